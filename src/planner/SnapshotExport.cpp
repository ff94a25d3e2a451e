// TPlannerStore::Export: the tables back into a snapshot, through the
// snapshot builders.
#include "planner/PlannerStore.h"

#include "messaging/RZMCXml.h"
#include "planner/PlannerSql.h"
#include "planner/SnapshotTables.h"

#include <QHash>
#include <QStringList>

#include <vector>

using namespace PlannerSql;
using namespace SnapshotTables;

namespace {

void ExportSettings(QSqlDatabase& db, TRZMCXml& x, TXMLNode* t) {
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

// Sets arrive ordered by owner and set number and are walked alongside the
// owners, which come ordered by ID: one pass over each table.
class TSetCursor {
public:
    TSetCursor(QSqlDatabase& db, const TEntityTable& e)
        : FQuery(Prepare(db, QStringLiteral("SELECT %1, t1, t2, tb FROM %2 ORDER BY %1, set_no")
                                 .arg(e.SetsKey, e.SetsTable))) {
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

void ExportEntity(QSqlDatabase& db, TRZMCXml& x, TXMLNode* t, const TEntityTable& e,
                  QHash<int, TXMLNode*>* nodesById) {
    QStringList columns;
    for (const TItemColumn& c : e.Columns)
        columns << c.Column;
    QSqlQuery q = Prepare(db, QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                  .arg(columns.join(u','), e.Table,
                                       e.HasId ? QStringLiteral("id") : QStringLiteral("row_id")));
    Exec(q);
    std::optional<TSetCursor> sets;
    if (!e.SetsTable.isEmpty())
        sets.emplace(db, e);
    std::vector<QVariant> values(e.Columns.size());
    while (q.next()) {
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = q.value(int(i));
        TXMLNode* n = e.Build(x, t, values.data());
        for (size_t i = size_t(e.BuilderItems); i < values.size(); ++i)
            AddColumn(x, n, e.Columns[i], values[i]);
        if (sets)
            sets->AddSetsOf(x, n, values[0].toInt());
        if (nodesById)
            nodesById->insert(values[0].toInt(), n);
    }
}

} // namespace

qint64 TPlannerStore::Export(TRZMCXml& xml, TXMLNode* tournament) {
    // One read transaction: every table as of the same commit.
    TTransaction transaction(FDb, TTransaction::TMode::Read);
    const qint64 revision = Revision();
    ExportSettings(FDb, xml, tournament);
    QHash<int, TXMLNode*> courts;
    for (const TEntityTable& e : Entities())
        ExportEntity(FDb, xml, tournament, e, e.Table == u"courts" ? &courts : nullptr);
    QSqlQuery q =
        Prepare(FDb, QStringLiteral("SELECT court_id, player_match_id FROM court_rubbers"));
    Exec(q);
    while (q.next())
        if (TXMLNode* court = courts.value(q.value(0).toInt()))
            xml.AddIntegerItem(court, QStringLiteral("SubMatchID"), q.value(1).toInt());
    transaction.Commit();
    return revision;
}
