// TPlannerStore::Import: a snapshot document into the tables.
#include "planner/PlannerStore.h"

#include "messaging/RZMCXml.h"
#include "planner/ItemReader.h"
#include "planner/PlannerError.h"
#include "planner/PlannerSql.h"
#include "planner/SnapshotTables.h"
#include "planner/ValueBounds.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <optional>
#include <vector>

using namespace PlannerSql;
using namespace SnapshotTables;

namespace {

// This is the most sets stored for one owner row. An owner with more sets has none of them stored,
// and one problem is noted.
constexpr int MaxSets = 7;
// Every problem is collected, but a document that is wrong throughout is
// summed up after this many lines.
constexpr int MaxListedProblems = 20;

// Fills the emptied tables from one Tournament group. Problems are collected rather than thrown at
// once, so a bad document is reported in full. Run throws them together at the end, and then
// TPlannerStore::Import never reaches Commit.
class TImporter {
public:
    TImporter(QSqlDatabase& db, const TRZMCXml& doc) : FDb(db), FDoc(doc) {}

    void Run(const TXMLNode* tournament);

private:
    void Settings(const TXMLNode* group);
    void Entity(const TEntityTable& entity, const TXMLNode* group);
    void Sets(const TEntityTable& entity, const QString& who, int ownerId, const TXMLNode* child,
              QSqlQuery& insert);
    void CourtRubbers(const TXMLNode* group);
    void Problem(const QString& who, const QString& what);
    void Problem(const QString& line);
    // False, with the problem noted, when `value` lies outside `bound`.
    bool InBounds(const ValueBounds::TBound* bound, const QString& row, qint64 value);

    QSqlDatabase& FDb;
    const TRZMCXml& FDoc;
    // Filled as rows are inserted, never before. A Ref column resolves only against tables, or
    // earlier rows of its own table, that are already stored, and CourtRubbers checks its courts
    // and player_matches IDs here.
    QHash<QString, QSet<int>> FIds; // table -> IDs stored so far
    QStringList FProblems;
    int FProblemCount = 0;
};

// Labels a row in messages by its ID when it is above 0, and otherwise by its 1-based position: ID
// 0 at index 2 gives "Setting #3".
QString Who(const QString& child, int id, int index) {
    return id > 0 ? QStringLiteral("%1 %2").arg(child).arg(id)
                  : QStringLiteral("%1 #%2").arg(child).arg(index + 1);
}

void TImporter::Problem(const QString& who, const QString& what) {
    Problem(who + QStringLiteral(": ") + what);
}

void TImporter::Problem(const QString& line) {
    // The 21st problem and later ones only raise the count; Run adds the "... and N more" line.
    if (++FProblemCount <= MaxListedProblems)
        FProblems << line;
}

bool TImporter::InBounds(const ValueBounds::TBound* bound, const QString& row, qint64 value) {
    if (!bound || bound->Contains(value))
        return true;
    Problem(ValueBounds::OutOfRange(*bound, row, value));
    return false;
}

void TImporter::Run(const TXMLNode* tournament) {
    // Tables are emptied in the reverse of the order they are filled: court_rubbers first, then
    // the last entity first with each sets table before its owner, and settings last.
    Exec(FDb, QStringLiteral("DELETE FROM court_rubbers"));
    for (auto it = Entities().rbegin(); it != Entities().rend(); ++it) {
        if (!it->SetsTable.isEmpty())
            Exec(FDb, QStringLiteral("DELETE FROM ") + it->SetsTable);
        Exec(FDb, QStringLiteral("DELETE FROM ") + it->Table);
    }
    Exec(FDb, QStringLiteral("DELETE FROM settings"));

    // Entities go in Entities() order because Ref checks see only tables filled earlier. Court
    // rubbers need both courts and player_matches, so they come last.
    Settings(FDoc.GetGroup(tournament, u"Settings"));
    for (const TEntityTable& e : Entities())
        Entity(e, FDoc.GetGroup(tournament, e.Group));
    CourtRubbers(FDoc.GetGroup(tournament, u"Courts"));

    // With 25 problems the message lists 20 lines and then "... and 5 more".
    if (FProblemCount > 0) {
        if (FProblemCount > MaxListedProblems)
            FProblems << QStringLiteral("... and %1 more").arg(FProblemCount - MaxListedProblems);
        throw EPlannerRefusal(QStringLiteral("The snapshot cannot be imported:\n") +
                              FProblems.join(u'\n'));
    }
}

void TImporter::Settings(const TXMLNode* group) {
    if (!group)
        return;
    QSqlQuery insert = Prepare(
        FDb, QStringLiteral("INSERT INTO settings (id, value_type, value) VALUES (?, ?, ?)"));
    // Setting IDs are checked for duplicates only among themselves; they do not go into FIds.
    QSet<int> seen;
    int index = 0;
    for (int childIndex = 0; childIndex < group->Nodes().Count(); ++childIndex) {
        const TXMLNode* child = group->Nodes().Items(childIndex);
        QString error;
        const std::optional<int> id = ItemReader::Int(FDoc, child, QStringLiteral("ID"), error);
        const QString who = Who(QStringLiteral("Setting"), id.value_or(0), index++);
        // An unreadable ID reports the reader's error; an ID that reads as 0 reports "has no ID".
        if (!id || *id == 0) {
            Problem(who, id ? QStringLiteral("has no ID") : error);
            continue;
        }
        if (seen.contains(*id)) {
            Problem(who, QStringLiteral("appears twice"));
            continue;
        }
        seen.insert(*id);
        const TXMLNode* value = FDoc.GetItem(child, u"Value");
        // The TYPE attribute of the Value element picks the branch, ignoring case. A missing Value
        // element gives an empty type, and so a String setting with empty text.
        const QString type = value ? value->AttributeAsString(u"TYPE") : QString();
        QString stored;
        QVariant v;
        const QString valueId = QStringLiteral("Value");
        // In each typed branch a failed read leaves `stored` empty, and the check below reports
        // that with the reader's error.
        if (type.compare(u"Integer", Qt::CaseInsensitive) == 0) {
            if (auto i = ItemReader::Int(FDoc, child, valueId, error))
                v = *i, stored = QStringLiteral("Integer");
        } else if (type.compare(u"Bool", Qt::CaseInsensitive) == 0) {
            if (auto b = ItemReader::Bool(FDoc, child, valueId, error))
                v = int(*b), stored = QStringLiteral("Bool");
        } else if (type.compare(u"Float", Qt::CaseInsensitive) == 0) {
            if (auto f = ItemReader::Float(FDoc, child, valueId, error))
                v = *f, stored = QStringLiteral("Float");
        } else if (type.compare(u"DateTime", Qt::CaseInsensitive) == 0) {
            // DateTime has no failure path here: whatever the document yields is stored.
            v = FDoc.GetItemAsDateTime(child, valueId);
            stored = QStringLiteral("DateTime");
        } else {
            // As for Text columns below, the append keeps a missing text from being stored as
            // NULL.
            v = (value ? value->Text() : QString()).append(QLatin1StringView(""));
            stored = QStringLiteral("String");
        }
        if (stored.isEmpty()) {
            Problem(who, error);
            continue;
        }
        insert.addBindValue(*id);
        insert.addBindValue(stored);
        insert.addBindValue(v);
        Exec(insert);
    }
}

void TImporter::Entity(const TEntityTable& e, const TXMLNode* group) {
    if (!group)
        return;
    QStringList columns, marks;
    for (const TItemColumn& c : e.Columns) {
        columns << c.Column;
        marks << QStringLiteral("?");
    }
    QSqlQuery insert = Prepare(FDb, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                        .arg(e.Table, columns.join(u','), marks.join(u',')));
    std::optional<QSqlQuery> insertSet;
    if (!e.SetsTable.isEmpty())
        insertSet = Prepare(FDb, QStringLiteral("INSERT INTO %1 (%2, set_no, t1, t2, tb)"
                                                " VALUES (?, ?, ?, ?, ?)")
                                     .arg(e.SetsTable, e.SetsKey));
    QSet<int>& ids = FIds[e.Table];
    std::vector<const ValueBounds::TBound*> bounds;
    for (const TItemColumn& c : e.Columns)
        bounds.push_back(ValueBounds::Find(e.Table, c.Column));
    // Reused for every row. Each slot is assigned for every column, so nothing carries over from
    // the row before.
    std::vector<QVariant> values(e.Columns.size());
    int index = 0;
    for (int nodeIndex = 0; nodeIndex < group->Nodes().Count(); ++nodeIndex) {
        const TXMLNode* node = group->Nodes().Items(nodeIndex);
        const TXMLNode* child = node;
        QString error;
        int id = 0;
        if (e.HasId) {
            // With HasId the first column is the ID column. It is read here for the label and the
            // checks below, and read again in the column loop.
            const std::optional<int> v = ItemReader::Int(FDoc, child, e.Columns[0].Item, error);
            id = v.value_or(0);
        }
        const QString who = Who(e.Child, id, index++);
        // An empty error means the ID was read but is 0 or below; otherwise the reader's message
        // is reported.
        if (e.HasId && id <= 0) {
            Problem(who, error.isEmpty() ? QStringLiteral("has no ID above 0") : error);
            continue;
        }
        // Only rows actually inserted are in `ids`, so a repeat of a refused row is not reported
        // as a duplicate.
        if (e.HasId && ids.contains(id)) {
            Problem(who, QStringLiteral("appears twice"));
            continue;
        }
        // Every column is read even after one fails, so a row can report several problems at once.
        bool ok = true;
        for (size_t i = 0; i < e.Columns.size(); ++i) {
            const TItemColumn& c = e.Columns[i];
            // Cleared for each column so a message is reported once, under the column that caused
            // it.
            error.clear();
            QVariant v;
            switch (c.Kind) {
            case TItemKind::Int:
                if (auto x = ItemReader::Int(FDoc, child, c.Item, error)) {
                    v = *x;
                    // InBounds comes first so its problem is noted even when `ok` is already
                    // false.
                    ok = InBounds(bounds[i], QString::number(id), *x) && ok;
                }
                break;
            case TItemKind::Text: {
                // Never NULL: a missing text is the empty text.
                const QString text =
                    FDoc.GetItemAsString(child, c.Item).append(QLatin1StringView(""));
                v = text;
                // For text the bound applies to the length: a 40-character name is checked as 40.
                ok = InBounds(bounds[i], QString::number(id), text.size()) && ok;
                break;
            }
            case TItemKind::Bool:
                if (auto x = ItemReader::Bool(FDoc, child, c.Item, error))
                    v = int(*x);
                break;
            case TItemKind::DateTime:
                v = FDoc.GetItemAsDateTime(child, c.Item);
                break;
            case TItemKind::Money:
                if (auto x = ItemReader::Money(FDoc, child, c.Item, error))
                    v = *x;
                break;
            case TItemKind::Ref:
                if (auto x = ItemReader::Int(FDoc, child, c.Item, error)) {
                    // 0 means no reference and is stored as a typed NULL integer.
                    if (*x == 0) {
                        v = QVariant(QMetaType::fromType<int>());
                    } else if (!FIds.value(c.RefTable).contains(*x)) {
                        error = QStringLiteral("%1 %2 names nothing in \"%3\"")
                                    .arg(c.Item)
                                    .arg(*x)
                                    .arg(c.RefTable);
                    } else {
                        v = *x;
                    }
                }
                break;
            }
            if (!error.isEmpty()) {
                Problem(who, error);
                ok = false;
            }
            values[i] = v;
        }
        if (!ok)
            continue;
        for (const QVariant& v : values)
            insert.addBindValue(v);
        Exec(insert);
        if (e.HasId)
            ids.insert(id);
        // Sets are written after their owner, under the owner's ID and label.
        if (insertSet)
            Sets(e, who, id, child, *insertSet);
    }
}

void TImporter::Sets(const TEntityTable& e, const QString& who, int ownerId, const TXMLNode* child,
                     QSqlQuery& insert) {
    const TXMLNode* sets = FDoc.GetGroup(child, u"Sets");
    if (!sets)
        return;
    // An owner with 9 sets, for example, keeps none of them; the problem names both counts.
    if (sets->Nodes().Count() > MaxSets) {
        Problem(who, QStringLiteral("has %1 sets, at most %2 are kept")
                         .arg(sets->Nodes().Count())
                         .arg(MaxSets));
        return;
    }
    // Counts every set element, refused ones too, so a set's number is its position: after a
    // refused second set, the next one is still set 3.
    int setNo = 0;
    for (int setIndex = 0; setIndex < sets->Nodes().Count(); ++setIndex) {
        const TXMLNode* set = sets->Nodes().Items(setIndex);
        ++setNo;
        QString error;
        const auto t1 = ItemReader::Int(FDoc, set, QStringLiteral("T1"), error);
        const auto t2 = ItemReader::Int(FDoc, set, QStringLiteral("T2"), error);
        const auto tb = ItemReader::Int(FDoc, set, QStringLiteral("TB"), error, -1);
        if (!t1 || !t2 || !tb) {
            Problem(who, QStringLiteral("set %1: ").arg(setNo) + error);
            continue;
        }
        // Labels bound problems like "12 set 3" for set 3 of owner 12.
        const QString row = QStringLiteral("%1 set %2").arg(ownerId).arg(setNo);
        bool ok = InBounds(ValueBounds::Find(e.SetsTable, u"t1"), row, *t1);
        ok = InBounds(ValueBounds::Find(e.SetsTable, u"t2"), row, *t2) && ok;
        ok = InBounds(ValueBounds::Find(e.SetsTable, u"tb"), row, *tb) && ok;
        if (!ok)
            continue;
        insert.addBindValue(ownerId);
        insert.addBindValue(setNo);
        insert.addBindValue(*t1);
        insert.addBindValue(*t2);
        insert.addBindValue(*tb);
        Exec(insert);
    }
}

void TImporter::CourtRubbers(const TXMLNode* group) {
    if (!group)
        return;
    QSqlQuery insert = Prepare(
        FDb, QStringLiteral("INSERT INTO court_rubbers (court_id, player_match_id) VALUES (?, ?)"));
    const QSet<int>& courts = FIds[QStringLiteral("courts")];
    const QSet<int>& rubbers = FIds[QStringLiteral("player_matches")];
    int index = 0;
    for (int childIndex = 0; childIndex < group->Nodes().Count(); ++childIndex) {
        const TXMLNode* child = group->Nodes().Items(childIndex);
        QString error;
        // An unreadable court ID becomes 0. That only changes the label, and the court then counts
        // as refused below.
        const int id = ItemReader::Int(FDoc, child, QStringLiteral("ID"), error).value_or(0);
        const QString who = Who(QStringLiteral("Court"), id, index++);
        const auto rubber = ItemReader::Int(FDoc, child, QStringLiteral("SubMatchID"), error);
        if (!rubber) {
            Problem(who, error);
            continue;
        }
        // A court that was refused above has been reported already.
        if (*rubber == 0 || !courts.contains(id))
            continue;
        // A court's rubber must be a player_matches row that was stored.
        if (!rubbers.contains(*rubber)) {
            Problem(
                who,
                QStringLiteral("SubMatchID %1 names nothing in \"player_matches\"").arg(*rubber));
            continue;
        }
        insert.addBindValue(id);
        insert.addBindValue(*rubber);
        Exec(insert);
    }
}

} // namespace

void TPlannerStore::Import(const TRZMCXml& document) {
    const TXMLNode* root = document.XmlRoot();
    if (!root || root->Name().compare(u"KESTROXML", Qt::CaseInsensitive) != 0)
        throw EPlannerRefusal(QStringLiteral("Not a snapshot: the document has no KESTROXML root"));
    // Result and Tournament are required. The Settings, entity and Courts groups under Tournament
    // may each be absent, and an absent group leaves its table empty.
    const TXMLNode* result = document.GetGroup(root, u"Result");
    const TXMLNode* tournament = result ? document.GetGroup(result, u"Tournament") : nullptr;
    if (!tournament)
        throw EPlannerRefusal(QStringLiteral(
            "Not a snapshot: the document has no group \"Tournament\" inside \"Result\""));

    // A fresh TImporter is made each time the lambda runs, so its FIds and problem list always
    // start empty.
    Retrying([&] {
        QMutexLocker writer(&WriteLock());
        TTransaction transaction(FDb, TTransaction::TMode::Write);
        // First, as in every writer: see ApplyUpdate.
        BumpRevision();
        TImporter(FDb, document).Run(tournament);
        // Reached only when Run found no problem; a refusal leaves the revision bump and all
        // deletes uncommitted.
        transaction.Commit();
    });
}
