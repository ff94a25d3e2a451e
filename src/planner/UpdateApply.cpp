// TPlannerStore::ApplyUpdate: the team matches, rubbers and courts of a
// "SENDUPDATE", checked completely before anything is written.
#include "planner/PlannerStore.h"

#include "messaging/RZMCXml.h"
#include "planner/ItemReader.h"
#include "planner/PlannerError.h"
#include "planner/PlannerSql.h"
#include "planner/SnapshotTables.h"
#include "planner/ValueBounds.h"

#include <QHash>
#include <QStringList>

#include <climits>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace PlannerSql;
using SnapshotTables::TEntityTable;
using SnapshotTables::TItemColumn;
using SnapshotTables::TItemKind;

namespace {

// An entry with more than seven children in its Sets group gets a problem and no sets; the list is
// not truncated.
constexpr int MaxSets = 7;
// Only the first 20 problems are spelled out, and Run appends a count of the rest: 23 problems
// show 20 followed by "... and 3 more".
constexpr int MaxListedProblems = 20;

// An item an update writes: its column, kind and reference as the snapshot
// carries it, and its range.
struct TWritten {
    const TItemColumn* Column = nullptr;
    // Null when ValueBounds has no bound for the column. Int then accepts any integer and Text any
    // length.
    const ValueBounds::TBound* Bound = nullptr;
};

// An entity group of the update whose entries overwrite rows as sent. Items
// left out are written at their default, as the desk leaves out what is
// empty.
struct TGroup {
    QString Group;
    QString Child;
    QString Noun;
    const TEntityTable* Entity = nullptr;
    // Written in this order.
    std::vector<TWritten> Written;
    // Written only when sent: a desk that knows them always sends them, and
    // one that does not must not wipe what another desk or an import stored.
    std::vector<TWritten> Extras;
    // Say which object the desk means: when sent, they must equal what is
    // stored, so a desk holding another tournament's picture changes nothing.
    std::vector<const TItemColumn*> Identity;
};

// Linear search of the snapshot list. Here it throws only while Groups is being built, when a
// group names a table that the list lacks.
const TEntityTable& EntityOf(const QString& table) {
    for (const TEntityTable& e : SnapshotTables::Entities())
        if (e.Table == table)
            return e;
    throw std::logic_error("update of a table the snapshot does not carry");
}

// Matches on the snapshot item name, not the column name, and throws when the entity has no such
// item.
const TItemColumn* ColumnOf(const TEntityTable& e, const char* item) {
    for (const TItemColumn& c : e.Columns)
        if (c.Item == QLatin1StringView(item))
            return &c;
    throw std::logic_error("update of an item the snapshot does not carry");
}

// Resolves each item name to the snapshot's own column descriptor and looks up its bound under the
// same table and column. A group can therefore write only items the snapshot carries, with the
// kinds it carries them as.
TGroup MakeGroup(const char* group, const char* child, const char* noun, const char* table,
                 std::initializer_list<const char*> identity,
                 std::initializer_list<const char*> written,
                 std::initializer_list<const char*> extras) {
    TGroup g{QString::fromLatin1(group),
             QString::fromLatin1(child),
             QString::fromLatin1(noun),
             &EntityOf(QString::fromLatin1(table)),
             {},
             {},
             {}};
    for (const char* item : identity)
        g.Identity.push_back(ColumnOf(*g.Entity, item));
    // Each written item keeps a pointer into the static snapshot list, so Column stays valid for
    // the program's life.
    auto add = [&g](std::vector<TWritten>& to, const char* item) {
        const TItemColumn* c = ColumnOf(*g.Entity, item);
        to.push_back({c, ValueBounds::Find(g.Entity->Table, c->Column)});
    };
    for (const char* item : written)
        add(g.Written, item);
    for (const char* item : extras)
        add(g.Extras, item);
    return g;
}

// The team matches and rubbers of an update; courts have a shape of their own.
const std::vector<TGroup>& Groups() {
    // Built on first use. If a name fails to resolve, the logic_error escapes this initializer,
    // and under the C++ rules the next call tries the initialization again.
    static const std::vector<TGroup> groups = {
        MakeGroup("Matches", "Match", "team match", "matches", {"DrawID", "PlanningID"},
                  {"Winner", "ScoreStatus", "Duration", "Highlight", "Note", "Status",
                   "ScoreSheetPrinted", "ReverseHomeAway", "Official1ID", "Official2ID", "CourtID"},
                  {"Team1PenaltyPoints", "Team2PenaltyPoints", "Team1PenaltyPointsRubbers",
                   "Team2PenaltyPointsRubbers", "ShootOutWinner", "NoteTimeStamp",
                   "MatchFormPrinted"}),
        MakeGroup("PlayerMatches", "PlayerMatch", "rubber", "player_matches", {"TeamMatchID"},
                  {"MatchTypeID", "MatchTypeNo", "Team1Player1ID", "Team1Player2ID",
                   "Team2Player1ID", "Team2Player2ID", "Winner", "MatchOrder", "ScoreStatus",
                   "Duration", "Official1ID", "Official2ID", "CourtID"},
                  {"StartTime", "Team1Player3ID", "Team2Player3ID"}),
    };
    return groups;
}

struct TSet {
    // TB is -1 when the set has no tiebreak item or its value is rejected, matching the fallback
    // Sets passes to Bounded.
    int T1 = 0, T2 = 0, TB = -1;
};

struct TEntry {
    const TGroup* Group = nullptr;
    int Id = 0;
    // The columns to set, in order, with their values.
    std::vector<std::pair<const TWritten*, QVariant>> Values;
    std::vector<TSet> Sets;
};

struct TCourtUpdate {
    int Id = 0;
    QString Name;
    // 0 means the court holds no rubber, and Run then deletes the court's row in court_rubbers.
    int SubMatch = 0;
};

// Turns 0 into a NULL of type int, so a Ref column stores NULL rather than 0. This matches
// RefValue, which reads a NULL back as 0.
QVariant Nullable(int id) {
    return id == 0 ? QVariant(QMetaType::fromType<int>()) : QVariant(id);
}

class TUpdater {
public:
    TUpdater(QSqlDatabase& db, const TRZMCXml& request) : FDb(db), FX(request) {}

    TUpdateSummary Run(const TXMLNode* tournament);
    // Notes every row the update wrote under `revision`, and forgets the
    // notes of revisions too old to be asked for.
    void RecordChanges(qint64 revision);

private:
    // Reading and checking one entry; problems are collected.
    void ReadEntry(const TGroup& group, const TXMLNode* n, int index);
    void ReadCourt(const TXMLNode* n, int index);
    QVariant Value(const TXMLNode* n, const TWritten& w);
    int Int(const TXMLNode* n, const QString& item, int lo, int hi, int fallback = 0);
    // Within `bound`, any integer without one.
    int Bounded(const TXMLNode* n, const QString& item, const ValueBounds::TBound* bound,
                int fallback = 0);
    bool Bool(const TXMLNode* n, const QString& item);
    QString Text(const TXMLNode* n, const QString& item, const ValueBounds::TBound* bound);
    int Ref(const TXMLNode* n, const QString& item, const QString& table);
    std::vector<TSet> Sets(const TXMLNode* n, const QString& setsTable);
    int Id(const TXMLNode* n, const QString& child, int index);
    bool Exists(const QString& table, int id);
    void Problem(const QString& what);

    void Write(const TEntry& e);
    void ApplySets(const QString& table, const QString& key, int id, const std::vector<TSet>& sets);

    QSqlDatabase& FDb;
    const TRZMCXml& FX;
    QString FWho;
    QStringList FProblems;
    int FProblemCount = 0;
    // Per table, the IDs already looked up and whether each one exists. FLookups holds the one
    // prepared query per table that fills it.
    QHash<QString, QHash<int, bool>> FKnown;
    QHash<QString, QSqlQuery> FLookups;
    std::vector<TEntry> FEntries;
    std::vector<TCourtUpdate> FCourts;
};

// Every problem is counted, but only the first MaxListedProblems are kept. Each is prefixed with
// FWho, which the latest Id call set.
void TUpdater::Problem(const QString& what) {
    if (++FProblemCount <= MaxListedProblems)
        FProblems << FWho + QStringLiteral(": ") + what;
}

// Hits and misses are both cached, so twenty references to court 7 cost one query. The cache lives
// as long as this updater, within one transaction.
bool TUpdater::Exists(const QString& table, int id) {
    QHash<int, bool>& known = FKnown[table];
    auto it = known.constFind(id);
    if (it != known.constEnd())
        return *it;
    // Prepared once per table: on PostgreSQL every preparation is a round
    // trip to the server, and so is its release.
    auto lookup = FLookups.find(table);
    if (lookup == FLookups.end())
        lookup = FLookups.insert(
            table, Prepare(FDb, QStringLiteral("SELECT 1 FROM %1 WHERE id = ?").arg(table)));
    QSqlQuery& q = *lookup;
    q.addBindValue(id);
    Exec(q);
    const bool found = q.next();
    // Releases the result set so the same prepared query can be bound and run again for the next
    // ID.
    q.finish();
    known.insert(id, found);
    return found;
}

// A value that is unreadable or outside lo..hi is reported and replaced by fallback. Reading goes
// on, so all of an update's problems are collected; Run then refuses before any replaced value is
// written.
int TUpdater::Int(const TXMLNode* n, const QString& item, int lo, int hi, int fallback) {
    QString error;
    const std::optional<int> v = ItemReader::Int(FX, n, item, error, fallback);
    if (!v) {
        Problem(error);
        return fallback;
    }
    if (*v < lo || *v > hi) {
        Problem(
            QStringLiteral("%1 %2 is out of range (%3 to %4)").arg(item).arg(*v).arg(lo).arg(hi));
        return fallback;
    }
    return *v;
}

int TUpdater::Bounded(const TXMLNode* n, const QString& item, const ValueBounds::TBound* bound,
                      int fallback) {
    // Without a bound the range is the whole int range, so only unreadable values are reported.
    return bound ? Int(n, item, bound->Min, bound->Max, fallback)
                 : Int(n, item, INT_MIN, INT_MAX, fallback);
}

bool TUpdater::Bool(const TXMLNode* n, const QString& item) {
    QString error;
    const std::optional<bool> v = ItemReader::Bool(FX, n, item, error);
    if (!v)
        Problem(error);
    // An unreadable value is reported and reads as false.
    return v.value_or(false);
}

QString TUpdater::Text(const TXMLNode* n, const QString& item, const ValueBounds::TBound* bound) {
    // Never NULL: a missing text is the empty text.
    QString text = FX.GetItemAsString(n, item).append(QLatin1StringView(""));
    // The length is checked against the column's bound. Overlong text is reported and cleared
    // rather than cut.
    if (bound && !bound->Contains(text.size())) {
        Problem(QStringLiteral("%1 is longer than %2 characters").arg(item).arg(bound->Max));
        text.clear();
    }
    return text;
}

int TUpdater::Ref(const TXMLNode* n, const QString& item, const QString& table) {
    // A negative ID is out of range. 0 means none and is accepted without a lookup; a court ID of
    // 12 with no court 12 is reported and read as 0.
    const int id = Int(n, item, 0, INT_MAX);
    if (id != 0 && !Exists(table, id)) {
        Problem(QStringLiteral("%1 %2 names nothing in \"%3\"").arg(item).arg(id).arg(table));
        return 0;
    }
    return id;
}

// With no Sets group the result is empty, and Write then deletes every stored set of the entry.
// Each set's items are bounded by the sets table's t1, t2 and tb columns.
std::vector<TSet> TUpdater::Sets(const TXMLNode* n, const QString& setsTable) {
    std::vector<TSet> sets;
    const TXMLNode* group = FX.GetGroup(n, u"Sets");
    if (!group)
        return sets;
    if (group->Nodes().Count() > MaxSets) {
        Problem(QStringLiteral("%1 sets, at most %2").arg(group->Nodes().Count()).arg(MaxSets));
        return sets;
    }
    const ValueBounds::TBound* t1 = ValueBounds::Find(setsTable, u"t1");
    const ValueBounds::TBound* t2 = ValueBounds::Find(setsTable, u"t2");
    const ValueBounds::TBound* tb = ValueBounds::Find(setsTable, u"tb");
    for (int sIndex = 0; sIndex < group->Nodes().Count(); ++sIndex) {
        const TXMLNode* s = group->Nodes().Items(sIndex);
        TSet set;
        set.T1 = Bounded(s, QStringLiteral("T1"), t1);
        set.T2 = Bounded(s, QStringLiteral("T2"), t2);
        set.TB = Bounded(s, QStringLiteral("TB"), tb, -1);
        sets.push_back(set);
    }
    return sets;
}

int TUpdater::Id(const TXMLNode* n, const QString& child, int index) {
    QString error;
    const int id = ItemReader::Int(FX, n, QStringLiteral("ID"), error).value_or(0);
    // Names the entry for the problems that follow: "Match 42", or "Match #3" for a third child
    // without a positive ID.
    FWho = id > 0 ? QStringLiteral("%1 %2").arg(child).arg(id)
                  : QStringLiteral("%1 #%2").arg(child).arg(index + 1);
    if (id <= 0)
        Problem(error.isEmpty() ? QStringLiteral("has no ID") : error);
    return id;
}

// Money has no reading here, so a Money item in a group would throw. The current groups name none.
QVariant TUpdater::Value(const TXMLNode* n, const TWritten& w) {
    const TItemColumn& c = *w.Column;
    switch (c.Kind) {
    case TItemKind::Int:
        return Bounded(n, c.Item, w.Bound);
    case TItemKind::Text:
        return Text(n, c.Item, w.Bound);
    case TItemKind::Bool:
        return int(Bool(n, c.Item));
    case TItemKind::Ref:
        return Nullable(Ref(n, c.Item, c.RefTable));
    case TItemKind::DateTime:
        // As an import reads it: a date that does not exist is none.
        return FX.GetItemAsDateTime(n, c.Item);
    case TItemKind::Money:
        break;
    }
    throw std::logic_error("update of an item kind it cannot read");
}

void TUpdater::ReadEntry(const TGroup& g, const TXMLNode* n, int index) {
    const int id = Id(n, g.Child, index);
    if (id <= 0)
        return;
    // The leading constant keeps column 0 for the existence check, so identity item i is read at
    // column i+1.
    QStringList columns{QStringLiteral("1")};
    for (const TItemColumn* c : g.Identity)
        columns << c->Column;
    QSqlQuery q = Prepare(
        FDb,
        QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(columns.join(u','), g.Entity->Table));
    q.addBindValue(id);
    Exec(q);
    if (!q.next()) {
        Problem(QStringLiteral("no such %1").arg(g.Noun));
        return;
    }
    // Identity items the desk did not send are skipped. A sent one that is unreadable falls back
    // to the stored value, so it is reported only once, by Int.
    for (size_t i = 0; i < g.Identity.size(); ++i) {
        const QString& item = g.Identity[i]->Item;
        const int stored = SnapshotTables::RefValue(q.value(int(i) + 1));
        if (!FX.GetItem(n, item))
            continue;
        const int sent = Int(n, item, INT_MIN, INT_MAX, stored);
        if (sent != stored)
            Problem(QStringLiteral("%1 differs from the stored %2 (sent %3)")
                        .arg(item)
                        .arg(stored)
                        .arg(sent));
    }
    // Written items are always set, at their default when missing. Extras are set only when the
    // node carries them.
    TEntry e{&g, id, {}, {}};
    e.Values.reserve(g.Written.size() + g.Extras.size());
    for (const TWritten& w : g.Written)
        e.Values.emplace_back(&w, Value(n, w));
    for (const TWritten& w : g.Extras)
        if (FX.GetItem(n, w.Column->Item))
            e.Values.emplace_back(&w, Value(n, w));
    e.Sets = Sets(n, g.Entity->SetsTable);
    FEntries.push_back(std::move(e));
}

void TUpdater::ReadCourt(const TXMLNode* n, int index) {
    TCourtUpdate c;
    c.Id = Id(n, QStringLiteral("Court"), index);
    if (c.Id <= 0)
        return;
    if (!Exists(QStringLiteral("courts"), c.Id)) {
        Problem(QStringLiteral("no such court"));
        return;
    }
    c.Name = Text(n, QStringLiteral("Name"), ValueBounds::Find(u"courts", u"name"));
    c.SubMatch = Ref(n, QStringLiteral("SubMatchID"), QStringLiteral("player_matches"));
    FCourts.push_back(std::move(c));
}

// Replaces rather than merges: every stored set of the row is deleted, then the sent ones are
// inserted numbered from 1 in the order sent.
void TUpdater::ApplySets(const QString& table, const QString& key, int id,
                         const std::vector<TSet>& sets) {
    QSqlQuery del = Prepare(FDb, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, key));
    del.addBindValue(id);
    Exec(del);
    if (sets.empty())
        return;
    QSqlQuery ins = Prepare(
        FDb, QStringLiteral("INSERT INTO %1 (%2, set_no, t1, t2, tb) VALUES (?, ?, ?, ?, ?)")
                 .arg(table, key));
    int setNo = 0;
    for (const TSet& s : sets) {
        ins.addBindValue(id);
        ins.addBindValue(++setNo);
        ins.addBindValue(s.T1);
        ins.addBindValue(s.T2);
        ins.addBindValue(s.TB);
        Exec(ins);
    }
}

// The assignments and the bound values come from the same Values vector, so their orders agree;
// the ID is bound last for the WHERE clause.
void TUpdater::Write(const TEntry& e) {
    const TGroup& g = *e.Group;
    QStringList assignments;
    for (const auto& [w, v] : e.Values)
        assignments << w->Column->Column + QStringLiteral(" = ?");
    QSqlQuery q = Prepare(FDb, QStringLiteral("UPDATE %1 SET %2 WHERE id = ?")
                                   .arg(g.Entity->Table, assignments.join(QStringLiteral(", "))));
    for (const auto& [w, v] : e.Values)
        q.addBindValue(v);
    q.addBindValue(e.Id);
    Exec(q);
    ApplySets(g.Entity->SetsTable, g.Entity->SetsKey, e.Id, e.Sets);
}

// Reads and checks the whole update first, team matches and rubbers before courts. Nothing is
// written unless no entry produced a problem.
TUpdateSummary TUpdater::Run(const TXMLNode* tournament) {
    for (const TGroup& g : Groups())
        if (const TXMLNode* group = FX.GetGroup(tournament, g.Group))
            for (int i = 0; i < group->Nodes().Count(); ++i)
                ReadEntry(g, group->Nodes().Items(i), i);
    if (const TXMLNode* group = FX.GetGroup(tournament, u"Courts"))
        for (int i = 0; i < group->Nodes().Count(); ++i)
            ReadCourt(group->Nodes().Items(i), i);
    if (FProblemCount > 0) {
        if (FProblemCount > MaxListedProblems)
            FProblems << QStringLiteral("... and %1 more").arg(FProblemCount - MaxListedProblems);
        throw EPlannerRefusal(QStringLiteral("Update refused, nothing applied. ") +
                              FProblems.join(QStringLiteral("; ")));
    }

    TUpdateSummary summary;
    for (const TEntry& e : FEntries) {
        Write(e);
        // Entries of matches count as team matches; everything else in FEntries is a rubber.
        ++(e.Group->Entity->Table == u"matches" ? summary.Matches : summary.PlayerMatches);
    }
    summary.Courts = int(FCourts.size());
    if (FCourts.empty())
        return summary;
    // The three statements are prepared once and reused for each court. Per court, SubMatch 0
    // frees the court, and any other value inserts or replaces its current rubber.
    QSqlQuery free = Prepare(FDb, QStringLiteral("DELETE FROM court_rubbers WHERE court_id = ?"));
    QSqlQuery take =
        Prepare(FDb, QStringLiteral("INSERT INTO court_rubbers (court_id, player_match_id)"
                                    " VALUES (?, ?) ON CONFLICT (court_id)"
                                    " DO UPDATE SET player_match_id = excluded.player_match_id"));
    QSqlQuery rename = Prepare(FDb, QStringLiteral("UPDATE courts SET name = ? WHERE id = ?"));
    for (const TCourtUpdate& c : FCourts) {
        if (c.SubMatch == 0) {
            free.addBindValue(c.Id);
            Exec(free);
        } else {
            take.addBindValue(c.Id);
            take.addBindValue(c.SubMatch);
            Exec(take);
        }
        // The name is sent only when it is not empty.
        if (!c.Name.isEmpty()) {
            rename.addBindValue(c.Name);
            rename.addBindValue(c.Id);
            Exec(rename);
        }
    }
    return summary;
}

// Notes each written entry and court under this revision. ON CONFLICT DO NOTHING keeps a row that
// appears twice from failing the insert.
void TUpdater::RecordChanges(qint64 revision) {
    QSqlQuery note =
        Prepare(FDb, QStringLiteral("INSERT INTO row_changes (revision, table_name, row_id)"
                                    " VALUES (?, ?, ?) ON CONFLICT DO NOTHING"));
    auto record = [&](const QString& table, int id) {
        note.addBindValue(revision);
        note.addBindValue(table);
        note.addBindValue(id);
        Exec(note);
    };
    for (const TEntry& e : FEntries)
        record(e.Group->Entity->Table, e.Id);
    for (const TCourtUpdate& c : FCourts)
        record(QStringLiteral("courts"), c.Id);
    QSqlQuery forget = Prepare(FDb, QStringLiteral("DELETE FROM row_changes WHERE revision <= ?"));
    // With revision 100, every note at or below 100 minus KeptChangeRevisions is dropped, so
    // ChangedRows returns nullopt for ranges reaching back that far.
    forget.addBindValue(revision - TPlannerStore::KeptChangeRevisions);
    Exec(forget);
}

} // namespace

TUpdateSummary TPlannerStore::ApplyUpdate(const TRZMCXml& request) {
    const TXMLNode* root = request.XmlRoot();
    // A missing root or Update group ends in the same refusal as a missing Tournament group.
    const TXMLNode* update = root ? request.GetGroup(root, u"Update") : nullptr;
    const TXMLNode* tournament = update ? request.GetGroup(update, u"Tournament") : nullptr;
    if (!tournament)
        throw EPlannerRefusal(
            QStringLiteral("The update has no group \"Tournament\" inside \"Update\""));

    return Retrying([&] {
        // The process-wide lock is taken before the write transaction begins.
        QMutexLocker writer(&WriteLock());
        TTransaction transaction(FDb, TTransaction::TMode::Write);
        // First, so that writers of every connection queue here, and every
        // check below reads what the writers before this one committed.
        const qint64 revision = BumpRevision();
        TUpdater updater(FDb, request);
        TUpdateSummary summary = updater.Run(tournament);
        // Rolling back also undoes BumpRevision, so an update that changed nothing uses no
        // revision number.
        if (summary.Total() == 0) {
            // Nothing to note: the revision stays as it was.
            transaction.Rollback();
            return summary;
        }
        updater.RecordChanges(revision);
        transaction.Commit();
        summary.Revision = revision;
        return summary;
    });
}

// Returns nullopt unless every revision in (since, upTo] has at least one note. For since 5 and
// upTo 8, revisions 6, 7 and 8 must all appear, giving a distinct count of 3.
std::optional<TChangedRows> TPlannerStore::ChangedRows(qint64 since, qint64 upTo) {
    if (upTo < since)
        return std::nullopt;
    QSqlQuery revisions =
        Prepare(FDb, QStringLiteral("SELECT COUNT(DISTINCT revision) FROM"
                                    " row_changes WHERE revision > ? AND revision <= ?"));
    revisions.addBindValue(since);
    revisions.addBindValue(upTo);
    Exec(revisions);
    if (!revisions.next() || revisions.value(0).toLongLong() != upTo - since)
        return std::nullopt;
    QSqlQuery rows =
        Prepare(FDb, QStringLiteral("SELECT DISTINCT table_name, row_id FROM"
                                    " row_changes WHERE revision > ? AND revision <= ?"));
    rows.addBindValue(since);
    rows.addBindValue(upTo);
    Exec(rows);
    TChangedRows changed;
    // Row IDs are grouped under their table name; DISTINCT lists a row changed in several
    // revisions only once.
    while (rows.next())
        changed[rows.value(0).toString()].push_back(rows.value(1).toLongLong());
    return changed;
}
