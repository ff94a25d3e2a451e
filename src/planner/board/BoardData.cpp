/*
 * Builds the JSON of a public board's three views (the courts, one day's team matches, one team
 * match with its rubbers) from the planner database, and caches each reply by view key. Get serves
 * the cached entry or calls Build, which reads the revision and all rows in one read transaction,
 * writes the head through TReader::Head and then one view. TReader keeps one connection's prepared
 * statements, the league's names and this build's court list. Courts, Today and Match refill that
 * list before WriteMatch and WriteRubber read it. A reversed team match is written with its sides,
 * scores and winner swapped.
 */
#include "planner/board/BoardData.h"

#include "core/Clock.h"
#include "messaging/GzipStream.h"
#include "planner/PlannerSql.h"
#include "planner/PlannerStore.h"
#include "planner/board/BoardJson.h"
#include "planner/board/BoardLeague.h"

#include <QVariant>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

using namespace PlannerSql;

namespace {

// Integer columns come as 64-bit values; taking them so skips a conversion.
int Int(const QSqlQuery& q, int column) {
    return int(q.value(column).toLongLong());
}

// The abbreviations of the rubber types, as the desk's "Type" column shows
// them (with the type's number appended).
struct TTypeName {
    int Type;
    const char* Abbreviation;
};
// A type missing from this table gets no abbreviation, so type 6 number 2 writes just "2".
constexpr TTypeName kTypeNames[] = {
    {1, "MS"},  {2, "WS"},  {3, "MD"},  {4, "WD"},  {5, "XD"},  {7, "QS"},  {11, "BS"},
    {12, "GS"}, {13, "BD"}, {14, "GD"}, {17, "QD"}, {101, "S"}, {102, "D"}, {103, "T"},
};

// "MS1": the abbreviation and, when not 0, the type's number.
struct TTypeText {
    // Every entry is scanned, and a matching type copies its abbreviation. to_chars stops one byte
    // short of the end, so Text keeps a terminating zero: type 3 number 2 gives "MD2".
    TTypeText(int type, int number) {
        char* p = Text;
        for (const TTypeName& t : kTypeNames)
            if (t.Type == type)
                p = std::copy(t.Abbreviation, t.Abbreviation + std::strlen(t.Abbreviation), p);
        if (number != 0)
            std::to_chars(p, Text + sizeof Text - 1, number);
    }
    char Text[24] = {};
};

// "2026-12-13T14:30:00" in the tournament's local time; empty for none.
// Written digit by digit: a view writes two for every court.
struct TIsoTime {
    explicit TIsoTime(TDateTime value) {
        // Zero means no time; Text stays all zeros, an empty string.
        if (value == 0)
            return;
        const TDateTimeParts p = DateTimeUtils::Decode(value);
        // The year is split into two two-digit parts, so 2026 gives 20 and 26, which are then
        // written with no separator between them. The clamp keeps every part at two digits, and
        // the whole text is 19 characters.
        const int parts[] = {p.Year / 100, p.Year % 100, p.Month, p.Day,
                             p.Hour,       p.Minute,     p.Second};
        const char separators[] = {'\0', '-', '-', 'T', ':', ':', '\0'};
        char* out = Text;
        for (size_t i = 0; i < std::size(parts); ++i) {
            const int v = std::clamp(parts[i], 0, 99);
            *out++ = char('0' + v / 10);
            *out++ = char('0' + v % 10);
            if (separators[i] != '\0')
                *out++ = separators[i];
        }
    }
    char Text[24] = {};
};

QString IsoDate(QDate date) {
    return date.toString(Qt::ISODate);
}

// Of the two mirror cells of a round robin only one is a match; the other
// only mirrors its result. The rule per draw type is the desk's; a source's
// planning code is the match's From1 or From2.
bool IsRealMatch(int drawType, int drawSize, int planning, int source1, int source2) {
    // The column is the low three digits of the planning code, so planning 1006 gives column 6. In
    // type 8 with drawSize 4, that cell with sources 7 and 3 is beyond column 4 and has 7 > 3, so
    // it is a mirror and is skipped.
    const int column = planning % 1000;
    switch (drawType) {
    case 2:
        return source1 <= source2;
    case 8:
        return column <= drawSize || source1 <= source2;
    case 12:
        return column <= 2 * drawSize || source1 <= source2;
    default:
        // Every cell of any other draw type is a match.
        return true;
    }
}

// A team match as stored: side 0 is the team of its first source.
struct TTeamMatch {
    int Id = 0;
    TDateTime Time = 0;
    bool Reversed = false;
    // Written as "finished" when not 0; WriteMatch swaps only the values 1 and 2.
    int Winner = 0;
    int Draw = 0, Planning = 0, From1 = 0, From2 = 0, Court = 0, Location = 0;
    // Rubbers won per stored side, set by CountWon or counted in Match.
    std::array<int, 2> Won = {0, 0};
};

// A rubber as stored: players and set scores by stored side.
struct TRubber {
    int Id = 0, TeamMatch = 0, Type = 0, TypeNumber = 0, Winner = 0, Order = 0, Court = 0;
    TDateTime Start = 0;
    // [stored side][slot]; 0 is an empty slot.
    std::array<std::array<int, 3>, 2> Players = {};
    // Games per stored side, in set order; sets scored 0-0 are not read.
    std::vector<std::array<int, 2>> Sets;
};

struct TCourt {
    int Id = 0, Location = 0;
    // The rubber on the court and its team match; 0 when the court is free.
    int Rubber = 0, TeamMatch = 0;
    // Already quoted, so it is written raw.
    QByteArray Name; // JSON string
};

// The columns ReadMatch and ReadRubber take, in their order.
#define BOARD_MATCH_COLUMNS                                                                        \
    "m.id, m.planned_time, m.reverse_home_away, m.winner, m.draw_id, m.planning, m.from1,"         \
    " m.from2, COALESCE(m.court_id, 0), COALESCE(m.location_id, 0)"
// Must equal the column count of BOARD_RUBBER_COLUMNS, since QCourtTiles reads the match columns
// from 3 + 14 = 17.
constexpr int kRubberColumns = 14;
// Side 1's three player slots, then side 2's.
#define BOARD_RUBBER_COLUMNS                                                                       \
    "p.id, p.team_match_id, p.match_type_id, p.match_type_no, p.winner, p.start_time,"             \
    " p.match_order, COALESCE(p.court_id, 0), COALESCE(p.team1_player1_id, 0),"                    \
    " COALESCE(p.team1_player2_id, 0), COALESCE(p.team1_player3_id, 0),"                           \
    " COALESCE(p.team2_player1_id, 0), COALESCE(p.team2_player2_id, 0),"                           \
    " COALESCE(p.team2_player3_id, 0)"

const char* const kMatchSelect = "SELECT " BOARD_MATCH_COLUMNS " FROM matches m ";
// Ends in IN, so each query appends its own subquery of team match IDs; it counts rubbers won by
// stored side 1 and side 2.
const char* const kCountSelect =
    "SELECT p.team_match_id, SUM(CASE WHEN p.winner = 1 THEN 1 ELSE 0 END),"
    " SUM(CASE WHEN p.winner = 2 THEN 1 ELSE 0 END) FROM player_matches p"
    " WHERE p.team_match_id IN ";
const char* const kRubberSelect = "SELECT " BOARD_RUBBER_COLUMNS " FROM player_matches p ";
const char* const kSetSelect = "SELECT s.player_match_id, s.t1, s.t2 FROM player_match_sets s"
                               " WHERE (s.t1 <> 0 OR s.t2 <> 0) AND s.player_match_id IN ";
// The rubbers on the courts of one location, or of all for 0 (bound twice).
const char* const kOnCourt = "FROM courts c JOIN court_rubbers r ON r.court_id = c.id"
                             " WHERE (? = 0 OR c.location_id = ?)";

// LEFT JOINs keep a free court as a row whose rubber columns are NULL.
#define BOARD_COURT_JOINS                                                                          \
    " LEFT JOIN court_rubbers r ON r.court_id = c.id"                                              \
    " LEFT JOIN player_matches p ON p.id = r.player_match_id"

// The queries of the views; the texts are composed once per connection.
enum TQueryId {
    // Indexes FQueries and FPrepared; QueryCount is their size.
    QCourts,
    QCourtTiles,
    QCourtCounts,
    QCourtSets,
    QDays,
    QDayMatches,
    QDayCounts,
    QMatch,
    QMatchRubbers,
    QMatchSets,
    QueryCount
};

QString QueryText(TQueryId id) {
    const auto text = [](const char* a, const char* b = "", const char* c = "") {
        return QString::fromLatin1(a) + QLatin1StringView(b) + QLatin1StringView(c);
    };
    // A half-open day: the caller binds the day's start and that start plus 1.0.
    const char* const day = "m.planned_time >= ? AND m.planned_time < ?";
    switch (id) {
    case QCourts:
        return text("SELECT c.id, c.name, COALESCE(c.location_id, 0), COALESCE(p.id, 0),"
                    " COALESCE(p.team_match_id, 0) FROM courts c" BOARD_COURT_JOINS
                    " ORDER BY COALESCE(c.location_id, 0), c.id");
    case QCourtTiles:
        // Every court with the rubber on it and that rubber's team match.
        return text("SELECT c.id, c.name, COALESCE(c.location_id, 0), " BOARD_RUBBER_COLUMNS
                    ", " BOARD_MATCH_COLUMNS " FROM courts c" BOARD_COURT_JOINS
                    " LEFT JOIN matches m ON m.id = p.team_match_id"
                    " ORDER BY COALESCE(c.location_id, 0), c.id");
    case QCourtCounts:
        return text(kCountSelect,
                    "(SELECT q.team_match_id FROM player_matches q WHERE q.id IN"
                    " (SELECT r.player_match_id ",
                    kOnCourt) +
               text(")) GROUP BY p.team_match_id");
    case QCourtSets:
        return text(kSetSelect, "(SELECT r.player_match_id ", kOnCourt) +
               text(") ORDER BY s.player_match_id, s.set_no");
    case QDays:
        // Yields times, not days; Today folds them into dates.
        return text("SELECT DISTINCT planned_time FROM matches WHERE planned_time > 0");
    case QDayMatches:
        return text(kMatchSelect, "WHERE ", day) +
               text(" AND m.from1 <> 0 AND m.from2 <> 0 ORDER BY m.planned_time, m.match_nr, m.id");
    case QDayCounts:
        return text(kCountSelect, "(SELECT m.id FROM matches m WHERE ", day) +
               text(") GROUP BY p.team_match_id");
    case QMatch:
        return text(kMatchSelect, "WHERE m.id = ? AND m.from1 <> 0 AND m.from2 <> 0");
    case QMatchRubbers:
        return text(kRubberSelect, "WHERE p.team_match_id = ? ORDER BY p.match_order, p.id");
    case QMatchSets:
        return text(kSetSelect, "(SELECT id FROM player_matches WHERE team_match_id = ?)",
                    " ORDER BY s.player_match_id, s.set_no");
    case QueryCount:
        break;
    }
    // Only QueryCount reaches here, giving an empty text.
    return {};
}

} // namespace

// The queries of one connection, prepared once, and the writers of the views.
class TBoardData::TReader {
public:
    explicit TReader(QSqlDatabase& db) : FDb(db) {}

    // Brings the league's names up to `revision`; writes "revision" and
    // "tournament".
    void Head(TBoardJson& j, qint64 revision);
    void Courts(TBoardJson& j, int location);
    void Today(TBoardJson& j, QDate date, QDate today);
    // False when there is no such team match.
    bool Match(TBoardJson& j, int id);

private:
    // Prepares on first use and keeps the statement for every later call on this connection.
    QSqlQuery& Query(TQueryId id) {
        QSqlQuery& q = FQueries[size_t(id)];
        if (!FPrepared[size_t(id)]) {
            q = Prepare(FDb, QueryText(id));
            FPrepared[size_t(id)] = true;
        }
        return q;
    }

    // Runs `id` with `values` bound, hands each row to `row`, and lets the
    // statement go before the next one runs.
    template <class TRow>
    void Each(TQueryId id, std::initializer_list<QVariant> values, TRow&& row) {
        // Values are bound positionally, in order, so their count must match the statement's
        // placeholders.
        QSqlQuery& q = Query(id);
        for (const QVariant& v : values)
            q.addBindValue(v);
        Exec(q);
        while (q.next())
            row(q);
        // A row callback must not run the same query id again, because that would reuse the
        // statement being read.
        q.finish();
    }

    // Every court, and which team matches have a rubber on one.
    void ReadCourts();
    // Team matches that are matches (not mirror cells), with the rubbers
    // each side won.
    std::vector<TTeamMatch> Matches(TQueryId id, TQueryId counts,
                                    std::initializer_list<QVariant> values);
    void CountWon(TQueryId counts, std::initializer_list<QVariant> values,
                  std::vector<TTeamMatch>& matches, const QHash<int, size_t>& index);
    void ReadSets(TQueryId sets, std::initializer_list<QVariant> values,
                  std::vector<TRubber>& rubbers);

    void WriteSide(TBoardJson& j, const char* key, const TTeamMatch& m, int from);
    void WriteMatch(TBoardJson& j, const TTeamMatch& m, int onCourt);
    void WriteRubber(TBoardJson& j, const TRubber& r, bool reversed);

    QSqlDatabase& FDb;
    std::array<QSqlQuery, QueryCount> FQueries;
    std::array<bool, QueryCount> FPrepared = {};
    TBoardLeague FLeague;
    // This build's courts, in the order they are shown, and by ID; the team
    // matches with a rubber on a court, and the first such court.
    std::vector<TCourt> FCourts;
    QHash<int, size_t> FCourtIndex;
    // Team match ID to the first court, in shown order, that holds one of its rubbers.
    QHash<int, int> FOnCourt;
};

void TBoardData::TReader::Head(TBoardJson& j, qint64 revision) {
    // The names are reloaded only when the loaded league does not hold at this revision.
    if (!FLeague.HoldsAt(FDb, revision))
        FLeague.Load(FDb, revision);
    j.Member("revision", revision);
    j.RawMember("tournament", FLeague.Tournament());
}

void TBoardData::TReader::ReadCourts() {
    FCourts.clear();
    FCourtIndex.clear();
    FOnCourt.clear();
    Each(QCourts, {}, [&](const QSqlQuery& q) {
        // Aggregate order is Id, Location, Rubber, TeamMatch, Name, which takes columns 0, 2, 3, 4
        // and 1.
        TCourt c{Int(q, 0), Int(q, 2), Int(q, 3), Int(q, 4),
                 TBoardJson::Quoted(q.value(1).toString())};
        // Courts come ordered by location and ID, so the first court seen is kept for a team
        // match.
        if (c.TeamMatch != 0 && !FOnCourt.contains(c.TeamMatch))
            FOnCourt.insert(c.TeamMatch, c.Id);
        FCourtIndex.insert(c.Id, FCourts.size());
        FCourts.push_back(std::move(c));
    });
}

namespace {

// `at` is the first column, so QMatch reads from 0 and QCourtTiles reads from 17.
TTeamMatch ReadMatch(const QSqlQuery& q, int at) {
    TTeamMatch m;
    m.Id = Int(q, at);
    m.Time = q.value(at + 1).toDouble();
    m.Reversed = Int(q, at + 2) != 0;
    m.Winner = Int(q, at + 3);
    m.Draw = Int(q, at + 4);
    m.Planning = Int(q, at + 5);
    m.From1 = Int(q, at + 6);
    m.From2 = Int(q, at + 7);
    m.Court = Int(q, at + 8);
    m.Location = Int(q, at + 9);
    return m;
}

TRubber ReadRubber(const QSqlQuery& q, int at) {
    TRubber r;
    r.Id = Int(q, at);
    r.TeamMatch = Int(q, at + 1);
    r.Type = Int(q, at + 2);
    r.TypeNumber = Int(q, at + 3);
    r.Winner = Int(q, at + 4);
    r.Start = q.value(at + 5).toDouble();
    r.Order = Int(q, at + 6);
    r.Court = Int(q, at + 7);
    // Slots 0 to 2 fill side 0 and slots 3 to 5 fill side 1: slot 4 goes to Players[1][1], from
    // column at + 12.
    for (int slot = 0; slot < 6; ++slot)
        r.Players[size_t(slot / 3)][size_t(slot % 3)] = Int(q, at + 8 + slot);
    return r;
}

} // namespace

std::vector<TTeamMatch> TBoardData::TReader::Matches(TQueryId id, TQueryId counts,
                                                     std::initializer_list<QVariant> values) {
    std::vector<TTeamMatch> out;
    QHash<int, size_t> index;
    Each(id, values, [&](const QSqlQuery& q) {
        const TTeamMatch m = ReadMatch(q, 0);
        const TBoardDraw* d = FLeague.Draw(m.Draw);
        // A match whose draw the league does not know is kept.
        if (d && !IsRealMatch(d->Type, d->Size, m.Planning, m.From1, m.From2))
            return;
        index.insert(m.Id, out.size());
        out.push_back(m);
    });
    // The counts query takes the same bound values; counts of skipped mirror cells find no index
    // and are dropped.
    CountWon(counts, values, out, index);
    return out;
}

void TBoardData::TReader::CountWon(TQueryId counts, std::initializer_list<QVariant> values,
                                   std::vector<TTeamMatch>& matches,
                                   const QHash<int, size_t>& index) {
    Each(counts, values, [&](const QSqlQuery& q) {
        const auto at = index.constFind(Int(q, 0));
        if (at != index.constEnd())
            matches[*at].Won = {Int(q, 1), Int(q, 2)};
    });
}

void TBoardData::TReader::ReadSets(TQueryId sets, std::initializer_list<QVariant> values,
                                   std::vector<TRubber>& rubbers) {
    QHash<int, size_t> index;
    // QHash::insert replaces, so for a repeated ID only its last position gets sets.
    for (size_t i = 0; i < rubbers.size(); ++i)
        index.insert(rubbers[i].Id, i);
    Each(sets, values, [&](const QSqlQuery& q) {
        const auto at = index.constFind(Int(q, 0));
        if (at != index.constEnd())
            rubbers[*at].Sets.push_back({Int(q, 1), Int(q, 2)});
    });
}

void TBoardData::TReader::WriteSide(TBoardJson& j, const char* key, const TTeamMatch& m, int from) {
    static const QByteArray none = QByteArrayLiteral("\"\"");
    // A team the league cannot name is written with an empty name and country.
    const TBoardShown* team = FLeague.Team(m.Draw, from);
    j.Key(key);
    j.BeginObject();
    j.RawMember("name", team ? team->Name : none);
    j.RawMember("country", team ? team->Country : none);
    j.EndObject();
}

// Sides as the desk shows them: a reversed match shows its second team as the
// home team, with scores and winner turned to match. `onCourt` is the court
// one of its rubbers is on, or 0.
void TBoardData::TReader::WriteMatch(TBoardJson& j, const TTeamMatch& m, int onCourt) {
    static const QByteArray none = QByteArrayLiteral("\"\"");
    // Index into the stored arrays: a reversed match shows stored side 1 first.
    const size_t home = m.Reversed ? 1 : 0, away = 1 - home;
    int winner = m.Winner;
    // Swaps 1 and 2 only: reversed with stored winner 1 shows 2, while 0 and 3 stay as they are.
    if (m.Reversed && (winner == 1 || winner == 2))
        winner = 3 - winner;
    // The match's own court first, else the court one of its rubbers is on.
    const auto court = FCourtIndex.constFind(m.Court != 0 ? m.Court : onCourt);
    const TCourt* c = court == FCourtIndex.constEnd() ? nullptr : &FCourts[*court];
    // Where it is played: the court's venue, the match's own, then the draw's.
    const TBoardDraw* d = FLeague.Draw(m.Draw);
    // The court's venue counts only when the match names that court itself; a court reached
    // through `onCourt` does not set the location.
    int location = m.Court != 0 && c ? c->Location : 0;
    if (location == 0)
        location = m.Location;
    if (location == 0 && d) {
        const auto drawCourt = FCourtIndex.constFind(d->Court);
        location = drawCourt != FCourtIndex.constEnd() ? FCourts[*drawCourt].Location : 0;
        if (location == 0)
            location = d->Location;
    }
    j.Member("id", m.Id);
    j.AsciiMember("time", TIsoTime(m.Time).Text);
    j.RawMember("draw", d ? d->Name : none);
    j.RawMember("location", FLeague.Location(location));
    j.RawMember("court", c ? c->Name : none);
    WriteSide(j, "team1", m, m.Reversed ? m.From2 : m.From1);
    WriteSide(j, "team2", m, m.Reversed ? m.From1 : m.From2);
    j.Key("score");
    j.BeginArray();
    j.Int(m.Won[home]);
    j.Int(m.Won[away]);
    j.EndArray();
    // A nonzero winner reads as finished even while a rubber is still on a court.
    j.AsciiMember("state", m.Winner != 0 ? "finished" : onCourt != 0 ? "oncourt" : "scheduled");
    j.Member("winner", winner);
}

// The sides follow the team match's Reversed, so rubbers line up with their team match.
void TBoardData::TReader::WriteRubber(TBoardJson& j, const TRubber& r, bool reversed) {
    static const QByteArray none = QByteArrayLiteral("\"\"");
    const size_t home = reversed ? 1 : 0, away = 1 - home;
    int winner = r.Winner;
    if (reversed && (winner == 1 || winner == 2))
        winner = 3 - winner;
    j.BeginObject();
    j.Member("id", r.Id);
    j.Member("order", r.Order);
    j.AsciiMember("type", TTypeText(r.Type, r.TypeNumber).Text);
    for (const auto& [key, side] : {std::pair{"team1", home}, std::pair{"team2", away}}) {
        j.Key(key);
        j.BeginArray();
        // Empty slots and players the league cannot name are skipped, so a side's array may hold
        // fewer than three entries.
        for (const int id : r.Players[side]) {
            const TBoardShown* p = id != 0 ? FLeague.Player(id) : nullptr;
            if (!p)
                continue;
            j.BeginObject();
            j.RawMember("name", p->Name);
            j.RawMember("country", p->Country);
            j.EndObject();
        }
        j.EndArray();
    }
    j.Key("sets");
    j.BeginArray();
    for (const auto& s : r.Sets) {
        j.BeginArray();
        // Set scores swap the same way as the sides.
        j.Int(s[home]);
        j.Int(s[away]);
        j.EndArray();
    }
    j.EndArray();
    j.Member("winner", winner);
    const auto court = FCourtIndex.constFind(r.Court);
    // The rubber's own court; empty when it has none or the court is not in this build's list.
    j.RawMember("court", court == FCourtIndex.constEnd() ? none : FCourts[*court].Name);
    j.AsciiMember("startTime", TIsoTime(r.Start).Text);
    j.EndObject();
}

// FOnCourt is left as it was: this view passes each court's ID to WriteMatch directly.
void TBoardData::TReader::Courts(TBoardJson& j, int location) {
    j.Key("locations");
    j.BeginArray();
    for (const int id : FLeague.Venues()) {
        j.BeginObject();
        j.Member("id", id);
        j.RawMember("name", FLeague.Location(id));
        j.EndObject();
    }
    j.EndArray();

    // The courts with the rubbers on them and their team matches, in one
    // pass; then the rubbers won and the set scores of those shown.
    FCourts.clear();
    FCourtIndex.clear();
    std::vector<TRubber> rubbers;
    std::vector<TTeamMatch> matches;
    QHash<int, size_t> byMatch;
    Each(QCourtTiles, {}, [&](const QSqlQuery& q) {
        // A court outside `location` is still indexed, but without its rubber, so WriteMatch and
        // WriteRubber can name any court.
        TCourt c{Int(q, 0), Int(q, 2), 0, 0, TBoardJson::Quoted(q.value(1).toString())};
        const bool shown = location == 0 || c.Location == location;
        // Column 3 is p.id; NULL there is a free court.
        if (shown && !q.isNull(3)) {
            const TRubber r = ReadRubber(q, 3);
            const TTeamMatch m = ReadMatch(q, 3 + kRubberColumns);
            c.Rubber = r.Id;
            c.TeamMatch = m.Id;
            // A team match with rubbers on two courts is kept once, while each court keeps its own
            // rubber.
            if (!byMatch.contains(m.Id)) {
                byMatch.insert(m.Id, matches.size());
                matches.push_back(m);
            }
            rubbers.push_back(r);
        }
        FCourtIndex.insert(c.Id, FCourts.size());
        FCourts.push_back(std::move(c));
    });
    // Both queries are skipped when no shown court is busy.
    if (!rubbers.empty()) {
        CountWon(QCourtCounts, {location, location}, matches, byMatch);
        ReadSets(QCourtSets, {location, location}, rubbers);
    }
    QHash<int, size_t> byRubber;
    for (size_t i = 0; i < rubbers.size(); ++i)
        byRubber.insert(rubbers[i].Id, i);

    j.Key("courts");
    j.BeginArray();
    for (const TCourt& c : FCourts) {
        if (location != 0 && c.Location != location)
            continue;
        j.BeginObject();
        j.Member("id", c.Id);
        j.RawMember("name", c.Name);
        j.Key("location");
        if (c.Location == 0) {
            j.Null();
        } else {
            j.BeginObject();
            j.Member("id", c.Location);
            j.RawMember("name", FLeague.Location(c.Location));
            j.EndObject();
        }
        j.Key("match");
        if (c.Rubber == 0) {
            j.Null();
        } else {
            // A court gets a nonzero Rubber only after that rubber is pushed, so the lookup finds
            // it.
            const TRubber& rubber = rubbers[byRubber.value(c.Rubber)];
            const TTeamMatch& m = matches[byMatch.value(c.TeamMatch)];
            j.BeginObject();
            // Passing the court makes the state "oncourt" unless the match is finished.
            WriteMatch(j, m, c.Id);
            j.Key("rubber");
            WriteRubber(j, rubber, m.Reversed);
            j.EndObject();
        }
        j.EndObject();
    }
    j.EndArray();
}

void TBoardData::TReader::Today(TBoardJson& j, QDate date, QDate today) {
    std::set<QDate> days;
    Each(QDays, {},
         [&](const QSqlQuery& q) { days.insert(DateTimeUtils::ToQDate(q.value(0).toDouble())); });
    if (!date.isValid()) {
        // The nearest day with matches; of two as near, the one to come.
        date = today;
        qint64 best = -1;
        for (const QDate d : days) {
            const qint64 distance = std::abs(today.daysTo(d));
            // With days two before and two after today, the earlier day is taken first (the set is
            // ascending), then the later one wins the tie. With no days, the date stays today.
            if (best < 0 || distance < best || (distance == best && d > today)) {
                best = distance;
                date = d;
            }
        }
    }
    j.Member("date", IsoDate(date));
    j.Key("days");
    j.BeginArray();
    for (const QDate d : days)
        j.String(IsoDate(d));
    j.EndArray();

    const TDateTime from = DateTimeUtils::FromQDate(date);
    // Refilled so FOnCourt marks this day's matches that have a rubber on a court.
    ReadCourts();
    j.Key("matches");
    j.BeginArray();
    for (const TTeamMatch& m : Matches(QDayMatches, QDayCounts, {from, from + 1.0})) {
        j.BeginObject();
        WriteMatch(j, m, FOnCourt.value(m.Id));
        j.EndObject();
    }
    j.EndArray();
}

bool TBoardData::TReader::Match(TBoardJson& j, int id) {
    std::vector<TTeamMatch> found;
    Each(QMatch, {id}, [&](const QSqlQuery& q) { found.push_back(ReadMatch(q, 0)); });
    const TBoardDraw* d = found.empty() ? nullptr : FLeague.Draw(found.front().Draw);
    // A mirror cell is refused the same as a missing ID.
    if (found.empty() || (d && !IsRealMatch(d->Type, d->Size, found.front().Planning,
                                            found.front().From1, found.front().From2)))
        return false;
    TTeamMatch& m = found.front();
    std::vector<TRubber> rubbers;
    Each(QMatchRubbers, {id}, [&](const QSqlQuery& q) { rubbers.push_back(ReadRubber(q, 0)); });
    ReadSets(QMatchSets, {id}, rubbers);
    // Won is counted here from the rubbers read; winners other than 1 or 2 are not counted.
    for (const TRubber& r : rubbers)
        if (r.Winner == 1 || r.Winner == 2)
            ++m.Won[size_t(r.Winner - 1)];
    j.Key("match");
    j.BeginObject();
    // Must come before WriteMatch, which reads FCourtIndex and FOnCourt.
    ReadCourts();
    WriteMatch(j, m, FOnCourt.value(m.Id));
    j.Key("rubbers");
    j.BeginArray();
    for (const TRubber& r : rubbers)
        WriteRubber(j, r, m.Reversed);
    j.EndArray();
    j.EndObject();
    return true;
}

TBoardData::TBoardData(TPlannerStore& store, int rebuildMs)
    : FStore(store), FRebuildMs(rebuildMs), FReader(std::make_unique<TReader>(store.Database())) {
    // The pages a view reads stay in memory between builds; the default
    // cache of 2 MB holds less than one view of a large league.
    if (store.Engine() == TEngine::SQLite)
        Exec(store.Database(), QStringLiteral("PRAGMA cache_size = -32768"));
}

TBoardData::~TBoardData() = default;

qint64 TBoardData::Revision() {
    // Asked on every poll of every board: prepared once.
    if (!FRevisionQuery) {
        FRevisionQuery = std::make_unique<QSqlQuery>(
            Prepare(FStore.Database(), QStringLiteral("SELECT revision FROM meta WHERE id = 1")));
    }
    QSqlQuery& q = *FRevisionQuery;
    Exec(q);
    // No meta row reads as revision 0.
    const qint64 revision = q.next() ? q.value(0).toLongLong() : 0;
    q.finish();
    return revision;
}

QString TBoardData::KeyOf(const TBoardQuery& query, TDateTime today) {
    switch (query.View) {
    case TBoardQuery::TView::Courts:
        return query.Location == 0 ? QStringLiteral("courts")
                                   : QStringLiteral("courts-%1").arg(query.Location);
    case TBoardQuery::TView::Today:
        // The day the planner chooses moves with its clock.
        return query.Date.isValid()
                   ? QStringLiteral("today-") + IsoDate(query.Date)
                   : QStringLiteral("today-at-") + IsoDate(DateTimeUtils::ToQDate(today));
    case TBoardQuery::TView::Match:
        return QStringLiteral("match-%1").arg(query.Match);
    }
    return {};
}

TBoardReply TBoardData::Build(const TBoardQuery& query, TDateTime today) {
    TBoardReply reply;
    reply.Key = KeyOf(query, today);
    // One read transaction: the revision and every row as of one commit.
    TTransaction transaction(FStore.Database(), TTransaction::TMode::Read);
    // The revision is read inside the transaction, so it matches every row written.
    reply.Revision = FStore.Revision();
    TBoardJson j;
    j.BeginObject();
    FReader->Head(j, reply.Revision);
    bool found = true;
    switch (query.View) {
    case TBoardQuery::TView::Courts:
        FReader->Courts(j, query.Location);
        break;
    case TBoardQuery::TView::Today:
        FReader->Today(j, query.Date, DateTimeUtils::ToQDate(today));
        break;
    case TBoardQuery::TView::Match:
        found = FReader->Match(j, query.Match);
        break;
    }
    j.EndObject();
    transaction.Commit();
    // A team match that is not found leaves Json empty; the transaction is still committed.
    if (found)
        reply.Json = j.Take();
    return reply;
}

TBoardReply TBoardData::Get(const TBoardQuery& query, TDateTime today, qint64 revision, bool gzip) {
    const QString key = KeyOf(query, today);
    const qint64 now = TClock::Instance().MonotonicMs();
    auto kept = FCache.find(key);
    // Rebuilt when missing, or when older than `revision` and at least FRebuildMs old. With
    // FRebuildMs 1000 and a build at revision 7 at 5000 ms, a request for 8 at 5600 ms gets 7, and
    // one at 6000 ms rebuilds.
    if (kept == FCache.end() || (kept->Revision < revision && now - kept->BuiltMs >= FRebuildMs)) {
        TBoardReply built = Build(query, today);
        // A new key on a full cache drops every entry at once; rebuilding a key already held does
        // not grow it.
        if (FCache.size() >= MaxCached && kept == FCache.end())
            FCache.clear();
        // insert replaces the old entry, so its Gzip starts empty again.
        kept = FCache.insert(key, {built.Revision, now, built.Json, {}});
    }
    // Compressed once per view, for every board that takes it so.
    if (gzip && kept->Gzip.isEmpty() && !kept->Json.isEmpty())
        kept->Gzip = Gzip::Compress(kept->Json, GzipLevel);
    // The revision returned may be below the one asked for while the entry waits out FRebuildMs.
    return {kept->Revision, key, kept->Json, gzip ? kept->Gzip : QByteArray()};
}
