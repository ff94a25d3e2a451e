// TPlannerStore::Export and the row writers it shares with the segmented
// reply: the tables back into a snapshot, through the snapshot builders.
#include "planner/PlannerStore.h"

#include "messaging/RZMCXml.h"
#include "planner/PlannerSql.h"
#include "planner/SnapshotRows.h"
#include "planner/SnapshotTables.h"

#include <QStringList>

using namespace PlannerSql;
using namespace SnapshotTables;

namespace SnapshotRows {

namespace {

// Items past the builder's are left out at their default: a reader takes a
// missing item as 0, false, empty or none, and the reply stays smaller.
void AddColumn(TRZMCXml& x, TXMLNode* n, const TItemColumn& c, const QVariant& v) {
    switch (c.Kind) {
    case TItemKind::Int:
        x.AddIntegerItem(n, c.Item, v.toInt(), 0);
        break;
    case TItemKind::Ref:
        if (!v.isNull())
            x.AddIntegerItem(n, c.Item, v.toInt());
        break;
    case TItemKind::Text:
        x.AddStringItem(n, c.Item, v.toString());
        break;
    case TItemKind::Bool:
        x.AddBooleanItem(n, c.Item, v.toInt() != 0, false);
        break;
    case TItemKind::DateTime:
        x.AddDateTimeItem(n, c.Item, v.toDouble());
        break;
    case TItemKind::Money:
        if (v.toLongLong() != 0)
            x.AddFloatItem(n, c.Item, double(v.toLongLong()) / 10000.0);
        break;
    }
}

QString KeyColumn(const TEntityTable& e) {
    return e.HasId ? QStringLiteral("id") : QStringLiteral("row_id");
}

void BindRange(QSqlQuery& q, const std::optional<TKeyRange>& keys) {
    if (keys) {
        q.addBindValue(keys->First);
        q.addBindValue(keys->Last);
    }
}

} // namespace

std::unique_ptr<TRZMCXml> NewSnapshotDocument(TXMLNode*& tournament) {
    // A reply carries neither password nor tournament code.
    auto xml = std::make_unique<TRZMCXml>(QStringLiteral("REPLY"), QString(), QString());
    xml->AddActionResult(QStringLiteral("SENDTOURNAMENTINFO"), 1);
    TXMLNode* result = xml->AddGroup(xml->XmlRoot(), QStringLiteral("Result"));
    tournament = xml->AddGroup(result, QStringLiteral("Tournament"));
    return xml;
}

void WriteSettings(QSqlDatabase& db, TRZMCXml& x, TXMLNode* t) {
    QSqlQuery q =
        Prepare(db, QStringLiteral("SELECT id, value_type, value FROM settings ORDER BY id"));
    Exec(q);
    while (q.next()) {
        const int id = q.value(0).toInt();
        const QString type = q.value(1).toString();
        const QVariant value = q.value(2);
        if (type == u"Integer") {
            x.AddSetting(t, id, value.toInt());
        } else if (type == u"Bool") {
            x.AddSetting(t, id, value.toInt() != 0);
        } else if (type == u"Float") {
            x.AddSetting(t, id, value.toDouble());
        } else if (type == u"DateTime") {
            // No builder takes a date: the same group by hand.
            TXMLNode* settings = x.GetGroup(t, u"Settings");
            if (!settings)
                settings = x.AddGroup(t, QStringLiteral("Settings"));
            TXMLNode* n = x.AddGroup(settings, QStringLiteral("Setting"));
            x.AddIntegerItem(n, QStringLiteral("ID"), id);
            x.AddDateTimeItem(n, QStringLiteral("Value"), value.toDouble());
        } else {
            x.AddSetting(t, id, value.toString());
        }
    }
}

// Sets arrive ordered by owner and set number and are walked alongside the
// owners, which come ordered by ID: one pass over each table.
class TEntityReader::TSetCursor {
public:
    TSetCursor(QSqlDatabase& db, const TEntityTable& e, const std::optional<TKeyRange>& keys)
        : FQuery(
              Prepare(db, QStringLiteral("SELECT %1, t1, t2, tb FROM %2%3 ORDER BY %1, set_no")
                              .arg(e.SetsKey, e.SetsTable,
                                   keys ? QStringLiteral(" WHERE %1 BETWEEN ? AND ?").arg(e.SetsKey)
                                        : QString()))) {
        BindRange(FQuery, keys);
        Exec(FQuery);
        FValid = FQuery.next();
    }
    void AddSetsOf(TRZMCXml& x, TXMLNode* owner, int ownerId) {
        while (FValid && FQuery.value(0).toInt() < ownerId)
            FValid = FQuery.next();
        while (FValid && FQuery.value(0).toInt() == ownerId) {
            x.AddSet(owner, FQuery.value(1).toInt(), FQuery.value(2).toInt(),
                     FQuery.value(3).toInt());
            FValid = FQuery.next();
        }
    }

private:
    QSqlQuery FQuery;
    bool FValid = false;
};

TEntityReader::TEntityReader(QSqlDatabase& db, const TEntityTable& e, std::optional<TKeyRange> keys)
    : FTable(e), FValues(e.Columns.size()) {
    QStringList columns;
    for (const TItemColumn& c : e.Columns)
        columns << c.Column;
    const QString key = KeyColumn(e);
    // The key goes last: a table without an ID does not write it.
    FQuery = Prepare(
        db, QStringLiteral("SELECT %1, %2 FROM %3%4 ORDER BY %2")
                .arg(columns.join(u','), key, e.Table,
                     keys ? QStringLiteral(" WHERE %1 BETWEEN ? AND ?").arg(key) : QString()));
    BindRange(FQuery, keys);
    Exec(FQuery);
    if (!e.SetsTable.isEmpty())
        FSets = std::make_unique<TSetCursor>(db, e, keys);
}

TEntityReader::~TEntityReader() = default;

bool TEntityReader::Next() {
    if (!FQuery.next())
        return false;
    for (size_t i = 0; i < FValues.size(); ++i)
        FValues[i] = FQuery.value(int(i));
    FKey = FQuery.value(int(FValues.size())).toLongLong();
    return true;
}

TXMLNode* TEntityReader::Write(TRZMCXml& x, TXMLNode* tournament) {
    TXMLNode* n = FTable.Build(x, tournament, FValues.data());
    for (size_t i = size_t(FTable.BuilderItems); i < FValues.size(); ++i)
        AddColumn(x, n, FTable.Columns[i], FValues[i]);
    if (FSets)
        FSets->AddSetsOf(x, n, FValues[0].toInt());
    return n;
}

void WriteCourtRubbers(QSqlDatabase& db, TRZMCXml& x, const QHash<int, TXMLNode*>& courts,
                       std::optional<TKeyRange> keys) {
    QSqlQuery q =
        Prepare(db, QStringLiteral("SELECT court_id, player_match_id FROM court_rubbers%1")
                        .arg(keys ? QStringLiteral(" WHERE court_id BETWEEN ? AND ?") : QString()));
    BindRange(q, keys);
    Exec(q);
    while (q.next())
        if (TXMLNode* court = courts.value(q.value(0).toInt()))
            x.AddIntegerItem(court, QStringLiteral("SubMatchID"), q.value(1).toInt());
}

} // namespace SnapshotRows

qint64 TPlannerStore::Export(TRZMCXml& xml, TXMLNode* tournament) {
    using namespace SnapshotRows;
    // One read transaction: every table as of the same commit.
    TTransaction transaction(FDb, TTransaction::TMode::Read);
    const qint64 revision = Revision();
    WriteSettings(FDb, xml, tournament);
    QHash<int, TXMLNode*> courts;
    for (const TEntityTable& e : Entities()) {
        const bool isCourts = e.Table == u"courts";
        TEntityReader rows(FDb, e);
        while (rows.Next()) {
            TXMLNode* n = rows.Write(xml, tournament);
            if (isCourts)
                courts.insert(int(rows.Key()), n);
        }
    }
    WriteCourtRubbers(FDb, xml, courts);
    transaction.Commit();
    return revision;
}
