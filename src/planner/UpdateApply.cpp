// TPlannerStore::ApplyUpdate: the team matches, rubbers and courts of a
// "SENDUPDATE", checked completely before anything is written.
#include "planner/PlannerStore.h"

#include "messaging/RZMCXml.h"
#include "planner/ItemReader.h"
#include "planner/PlannerError.h"
#include "planner/PlannerSql.h"

#include <QHash>
#include <QStringList>

#include <array>
#include <climits>
#include <optional>
#include <vector>

using namespace PlannerSql;

namespace {

constexpr int MaxSets = 7;
constexpr int MaxListedProblems = 20;
// Bounds that no real result reaches; beyond them a value is refused
// rather than stored.
constexpr int MaxScore = 9999;
constexpr int MaxCode = 9999;
constexpr int MaxDuration = 100000;
constexpr qsizetype MaxText = 4000;

struct TSet {
    int T1 = 0, T2 = 0, TB = -1;
};

struct TMatchUpdate {
    int Id = 0;
    std::vector<TSet> Sets;
    int Winner = 0, ScoreStatus = 0, Duration = 0, Highlight = 0, Status = 0;
    QString Note;
    bool ScoreSheetPrinted = false, ReverseHomeAway = false;
    int Official1 = 0, Official2 = 0, Court = 0;
};

struct TRubberUpdate {
    int Id = 0;
    int MatchType = 0, MatchTypeNo = 0;
    std::array<int, 4> Players{};
    std::vector<TSet> Sets;
    int Winner = 0, MatchOrder = 0, ScoreStatus = 0, Duration = 0;
    int Official1 = 0, Official2 = 0, Court = 0;
};

struct TCourtUpdate {
    int Id = 0;
    QString Name;
    int SubMatch = 0;
};

const char* const kPlayerItems[] = {"Team1Player1ID", "Team1Player2ID", "Team2Player1ID",
                                    "Team2Player2ID"};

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
    void ReadMatch(const TXMLNode* n, int index);
    void ReadRubber(const TXMLNode* n, int index);
    void ReadCourt(const TXMLNode* n, int index);
    int Int(const TXMLNode* n, const char* item, int lo, int hi, int fallback = 0);
    bool Bool(const TXMLNode* n, const char* item);
    QString Text(const TXMLNode* n, const char* item);
    int Ref(const TXMLNode* n, const char* item, const QString& table, const QString& what);
    std::vector<TSet> Sets(const TXMLNode* n);
    int Id(const TXMLNode* n, const QString& child, int index);
    bool Exists(const QString& table, int id);
    void Problem(const QString& what);

    void ApplySets(const QString& table, const QString& key, int id, const std::vector<TSet>& sets);

    QSqlDatabase& FDb;
    const TRZMCXml& FX;
    QString FWho;
    QStringList FProblems;
    int FProblemCount = 0;
    QHash<QString, QHash<int, bool>> FKnown;
    std::vector<TMatchUpdate> FMatches;
    std::vector<TRubberUpdate> FRubbers;
    std::vector<TCourtUpdate> FCourts;
};

void TUpdater::Problem(const QString& what) {
    if (++FProblemCount <= MaxListedProblems)
        FProblems << FWho + QStringLiteral(": ") + what;
}

bool TUpdater::Exists(const QString& table, int id) {
    QHash<int, bool>& known = FKnown[table];
    auto it = known.constFind(id);
    if (it != known.constEnd())
        return *it;
    QSqlQuery q = Prepare(FDb, QStringLiteral("SELECT 1 FROM %1 WHERE id = ?").arg(table));
    q.addBindValue(id);
    Exec(q);
    const bool found = q.next();
    known.insert(id, found);
    return found;
}

int TUpdater::Int(const TXMLNode* n, const char* item, int lo, int hi, int fallback) {
    QString error;
    const QString id = QString::fromLatin1(item);
    const std::optional<int> v = ItemReader::Int(FX, n, id, error, fallback);
    if (!v) {
        Problem(error);
        return fallback;
    }
    if (*v < lo || *v > hi) {
        Problem(QStringLiteral("%1 %2 is out of range (%3 to %4)").arg(id).arg(*v).arg(lo).arg(hi));
        return fallback;
    }
    return *v;
}

bool TUpdater::Bool(const TXMLNode* n, const char* item) {
    QString error;
    const std::optional<bool> v = ItemReader::Bool(FX, n, QString::fromLatin1(item), error);
    if (!v)
        Problem(error);
    return v.value_or(false);
}

QString TUpdater::Text(const TXMLNode* n, const char* item) {
    QString text = FX.GetItemAsString(n, QString::fromLatin1(item)).append(QLatin1StringView(""));
    if (text.size() > MaxText) {
        Problem(QStringLiteral("%1 is longer than %2 characters")
                    .arg(QString::fromLatin1(item))
                    .arg(MaxText));
        text.clear();
    }
    return text;
}

int TUpdater::Ref(const TXMLNode* n, const char* item, const QString& table, const QString& what) {
    const int id = Int(n, item, 0, INT_MAX);
    if (id != 0 && !Exists(table, id)) {
        Problem(
            QStringLiteral("%1 %2 names no %3").arg(QString::fromLatin1(item)).arg(id).arg(what));
        return 0;
    }
    return id;
}

std::vector<TSet> TUpdater::Sets(const TXMLNode* n) {
    std::vector<TSet> sets;
    const TXMLNode* group = FX.GetGroup(n, u"Sets");
    if (!group)
        return sets;
    if (group->Nodes().Count() > MaxSets) {
        Problem(QStringLiteral("%1 sets, at most %2").arg(group->Nodes().Count()).arg(MaxSets));
        return sets;
    }
    for (int sIndex = 0; sIndex < group->Nodes().Count(); ++sIndex) {
        const TXMLNode* s = group->Nodes().Items(sIndex);
        TSet set;
        set.T1 = Int(s, "T1", 0, MaxScore);
        set.T2 = Int(s, "T2", 0, MaxScore);
        set.TB = Int(s, "TB", -1, MaxScore, -1);
        sets.push_back(set);
    }
    return sets;
}

int TUpdater::Id(const TXMLNode* n, const QString& child, int index) {
    QString error;
    const int id = ItemReader::Int(FX, n, QStringLiteral("ID"), error).value_or(0);
    FWho = id > 0 ? QStringLiteral("%1 %2").arg(child).arg(id)
                  : QStringLiteral("%1 #%2").arg(child).arg(index + 1);
    if (id <= 0)
        Problem(error.isEmpty() ? QStringLiteral("has no ID") : error);
    return id;
}

void TUpdater::ReadMatch(const TXMLNode* n, int index) {
    TMatchUpdate m;
    m.Id = Id(n, QStringLiteral("Match"), index);
    if (m.Id <= 0)
        return;
    QSqlQuery q =
        Prepare(FDb, QStringLiteral("SELECT draw_id, planning FROM matches WHERE id = ?"));
    q.addBindValue(m.Id);
    Exec(q);
    if (!q.next()) {
        Problem(QStringLiteral("no such team match"));
        return;
    }
    // The draw and planning code say which match the desk means; a desk
    // holding another tournament's picture must not overwrite this one.
    const int draw = q.value(0).isNull() ? 0 : q.value(0).toInt();
    const int planning = q.value(1).toInt();
    if (FX.GetItem(n, u"DrawID") && Int(n, "DrawID", INT_MIN, INT_MAX, draw) != draw)
        Problem(QStringLiteral("DrawID differs from the team match's draw %1").arg(draw));
    if (FX.GetItem(n, u"PlanningID") &&
        Int(n, "PlanningID", INT_MIN, INT_MAX, planning) != planning)
        Problem(QStringLiteral("PlanningID differs from the team match's %1").arg(planning));
    m.Sets = Sets(n);
    m.Winner = Int(n, "Winner", 0, 3);
    m.ScoreStatus = Int(n, "ScoreStatus", 0, MaxCode);
    m.Duration = Int(n, "Duration", 0, MaxDuration);
    m.Highlight = Int(n, "Highlight", 0, MaxCode);
    m.Note = Text(n, "Note");
    m.Status = Int(n, "Status", 0, MaxCode);
    m.ScoreSheetPrinted = Bool(n, "ScoreSheetPrinted");
    m.ReverseHomeAway = Bool(n, "ReverseHomeAway");
    m.Official1 = Ref(n, "Official1ID", QStringLiteral("officials"), QStringLiteral("official"));
    m.Official2 = Ref(n, "Official2ID", QStringLiteral("officials"), QStringLiteral("official"));
    m.Court = Ref(n, "CourtID", QStringLiteral("courts"), QStringLiteral("court"));
    FMatches.push_back(std::move(m));
}

void TUpdater::ReadRubber(const TXMLNode* n, int index) {
    TRubberUpdate r;
    r.Id = Id(n, QStringLiteral("PlayerMatch"), index);
    if (r.Id <= 0)
        return;
    QSqlQuery q =
        Prepare(FDb, QStringLiteral("SELECT team_match_id FROM player_matches WHERE id = ?"));
    q.addBindValue(r.Id);
    Exec(q);
    if (!q.next()) {
        Problem(QStringLiteral("no such rubber"));
        return;
    }
    const int match = q.value(0).isNull() ? 0 : q.value(0).toInt();
    if (FX.GetItem(n, u"TeamMatchID") && Int(n, "TeamMatchID", INT_MIN, INT_MAX, match) != match)
        Problem(QStringLiteral("TeamMatchID differs from the rubber's team match %1").arg(match));
    r.MatchType = Int(n, "MatchTypeID", 0, MaxCode);
    r.MatchTypeNo = Int(n, "MatchTypeNo", 0, MaxCode);
    for (size_t i = 0; i < r.Players.size(); ++i)
        r.Players[i] = Ref(n, kPlayerItems[i], QStringLiteral("players"), QStringLiteral("player"));
    r.Sets = Sets(n);
    r.Winner = Int(n, "Winner", 0, 3);
    r.MatchOrder = Int(n, "MatchOrder", 0, MaxCode);
    r.ScoreStatus = Int(n, "ScoreStatus", 0, MaxCode);
    r.Duration = Int(n, "Duration", 0, MaxDuration);
    r.Official1 = Ref(n, "Official1ID", QStringLiteral("officials"), QStringLiteral("official"));
    r.Official2 = Ref(n, "Official2ID", QStringLiteral("officials"), QStringLiteral("official"));
    r.Court = Ref(n, "CourtID", QStringLiteral("courts"), QStringLiteral("court"));
    FRubbers.push_back(std::move(r));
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
    c.Name = Text(n, "Name");
    c.SubMatch = Ref(n, "SubMatchID", QStringLiteral("player_matches"), QStringLiteral("rubber"));
    FCourts.push_back(std::move(c));
}

void TUpdater::ApplySets(const QString& table, const QString& key, int id,
                         const std::vector<TSet>& sets) {
    QSqlQuery del = Prepare(FDb, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, key));
    del.addBindValue(id);
    Exec(del);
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

TUpdateSummary TUpdater::Run(const TXMLNode* tournament) {
    const struct {
        const char16_t* Group;
        void (TUpdater::*Read)(const TXMLNode*, int);
    } groups[] = {{u"Matches", &TUpdater::ReadMatch},
                  {u"PlayerMatches", &TUpdater::ReadRubber},
                  {u"Courts", &TUpdater::ReadCourt}};
    for (const auto& g : groups)
        if (const TXMLNode* group = FX.GetGroup(tournament, QStringView(g.Group))) {
            int index = 0;
            for (int i = 0; i < group->Nodes().Count(); ++i)
                (this->*g.Read)(group->Nodes().Items(i), index++);
        }
    if (FProblemCount > 0) {
        if (FProblemCount > MaxListedProblems)
            FProblems << QStringLiteral("... and %1 more").arg(FProblemCount - MaxListedProblems);
        throw EPlannerError(QStringLiteral("Update refused, nothing applied. ") +
                            FProblems.join(QStringLiteral("; ")));
    }

    QSqlQuery match =
        Prepare(FDb, QStringLiteral("UPDATE matches SET winner = ?, score_status = ?, duration = ?,"
                                    " highlight = ?, note = ?, status = ?, score_sheet_printed = ?,"
                                    " reverse_home_away = ?, official1_id = ?, official2_id = ?,"
                                    " court_id = ? WHERE id = ?"));
    for (const TMatchUpdate& m : FMatches) {
        for (const QVariant& v :
             {QVariant(m.Winner), QVariant(m.ScoreStatus), QVariant(m.Duration),
              QVariant(m.Highlight), QVariant(m.Note), QVariant(m.Status),
              QVariant(int(m.ScoreSheetPrinted)), QVariant(int(m.ReverseHomeAway)),
              Nullable(m.Official1), Nullable(m.Official2), Nullable(m.Court), QVariant(m.Id)})
            match.addBindValue(v);
        Exec(match);
        ApplySets(QStringLiteral("match_sets"), QStringLiteral("match_id"), m.Id, m.Sets);
    }
    QSqlQuery rubber = Prepare(
        FDb, QStringLiteral("UPDATE player_matches SET match_type_id = ?, match_type_no = ?,"
                            " team1_player1_id = ?, team1_player2_id = ?, team2_player1_id = ?,"
                            " team2_player2_id = ?, winner = ?, match_order = ?,"
                            " score_status = ?, duration = ?, official1_id = ?,"
                            " official2_id = ?, court_id = ? WHERE id = ?"));
    for (const TRubberUpdate& r : FRubbers) {
        for (const QVariant& v :
             {QVariant(r.MatchType), QVariant(r.MatchTypeNo), Nullable(r.Players[0]),
              Nullable(r.Players[1]), Nullable(r.Players[2]), Nullable(r.Players[3]),
              QVariant(r.Winner), QVariant(r.MatchOrder), QVariant(r.ScoreStatus),
              QVariant(r.Duration), Nullable(r.Official1), Nullable(r.Official2), Nullable(r.Court),
              QVariant(r.Id)})
            rubber.addBindValue(v);
        Exec(rubber);
        ApplySets(QStringLiteral("player_match_sets"), QStringLiteral("player_match_id"), r.Id,
                  r.Sets);
    }
    QSqlQuery free = Prepare(FDb, QStringLiteral("DELETE FROM court_rubbers WHERE court_id = ?"));
    QSqlQuery take = Prepare(FDb, QStringLiteral("INSERT OR REPLACE INTO court_rubbers"
                                                 " (court_id, player_match_id) VALUES (?, ?)"));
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
    return {int(FMatches.size()), int(FRubbers.size()), int(FCourts.size())};
}

void TUpdater::RecordChanges(qint64 revision) {
    QSqlQuery note =
        Prepare(FDb, QStringLiteral("INSERT OR IGNORE INTO row_changes"
                                    " (revision, table_name, row_id) VALUES (?, ?, ?)"));
    auto record = [&](const QString& table, int id) {
        note.addBindValue(revision);
        note.addBindValue(table);
        note.addBindValue(id);
        Exec(note);
    };
    for (const TMatchUpdate& m : FMatches)
        record(QStringLiteral("matches"), m.Id);
    for (const TRubberUpdate& r : FRubbers)
        record(QStringLiteral("player_matches"), r.Id);
    for (const TCourtUpdate& c : FCourts)
        record(QStringLiteral("courts"), c.Id);
    QSqlQuery forget = Prepare(FDb, QStringLiteral("DELETE FROM row_changes WHERE revision <= ?"));
    forget.addBindValue(revision - TPlannerStore::KeptChangeRevisions);
    Exec(forget);
}

} // namespace

TUpdateSummary TPlannerStore::ApplyUpdate(const TRZMCXml& request) {
    const TXMLNode* root = request.XmlRoot();
    const TXMLNode* update = root ? request.GetGroup(root, u"Update") : nullptr;
    const TXMLNode* tournament = update ? request.GetGroup(update, u"Tournament") : nullptr;
    if (!tournament)
        throw EPlannerError(
            QStringLiteral("The update has no group \"Tournament\" inside \"Update\""));

    QMutexLocker writer(&WriteLock());
    TTransaction transaction(FDb, TTransaction::TMode::Write);
    TUpdater updater(FDb, request);
    const TUpdateSummary summary = updater.Run(tournament);
    if (summary.Total() > 0) {
        BumpRevision();
        updater.RecordChanges(Revision());
    }
    transaction.Commit();
    return summary;
}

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
    while (rows.next())
        changed[rows.value(0).toString()].push_back(rows.value(1).toLongLong());
    return changed;
}
