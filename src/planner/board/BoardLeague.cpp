/*
 * Reads the league data that only an import changes, quotes its names as JSON strings once, and
 * keeps it with the revision it was read at. HoldsAt compares that revision with row_changes to
 * decide whether the kept copy can serve a later revision. Load fills every map and marks the copy
 * valid only at its end.
 */
#include "planner/board/BoardLeague.h"

#include "countrydata/CountryTable.h"
#include "planner/PlannerSql.h"
#include "planner/board/BoardJson.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

using namespace PlannerSql;

namespace {

// Setting IDs the board reads.
constexpr int kTournamentName = 1001;
constexpr int kSport = 1004;

// Draw in the high 32 bits, planning in the low: draw 3, planning 5 gives 0x0000000300000005.
quint64 PositionKey(int draw, int planning) {
    return quint64(quint32(draw)) << 32 | quint32(planning);
}

// Runs `sql` and hands each row to `row`.
template <class TRow> void Rows(QSqlDatabase& db, const QString& sql, TRow&& row) {
    QSqlQuery q = Prepare(db, sql);
    Exec(q);
    while (q.next())
        row(q);
}

TBoardShown Shown(const QString& name, const QString& country, int sport) {
    return {TBoardJson::Quoted(name),
            TBoardJson::Quoted(TBoardLeague::ShownCountry(country, sport))};
}

} // namespace

QString TBoardLeague::ShownCountry(const QString& stored, int sport) {
    // Built on the first call; when two records share an upper-cased code, the first one wins.
    static const QHash<QString, const TCountryRecord*> byKey = [] {
        QHash<QString, const TCountryRecord*> h;
        for (const TCountryRecord& r : CountryTable())
            if (!h.contains(r.KestroCode.toUpper()))
                h.insert(r.KestroCode.toUpper(), &r);
        return h;
    }();
    // A blank code returns empty without a lookup.
    if (stored.trimmed().isEmpty())
        return {};
    const TCountryRecord* r = byKey.value(stored.toUpper());
    // Table-tennis tournaments show their own codes where they have them.
    return r ? r->CodeForSport(sport) : QString();
}

bool TBoardLeague::HoldsAt(QSqlDatabase& db, qint64 revision) const {
    // Never loaded, or asked for an earlier revision: the caller must load again.
    if (FRevision < 0 || revision < FRevision)
        return false;
    if (revision == FRevision)
        return true;
    // Every revision since has its rows on record: none was an import.
    QSqlQuery q = Prepare(db, QStringLiteral("SELECT COUNT(DISTINCT revision) FROM row_changes"
                                             " WHERE revision > ? AND revision <= ?"));
    q.addBindValue(FRevision);
    q.addBindValue(revision);
    Exec(q);
    // Holds only if every revision in the gap recorded rows. Kept at 10 and asked at 13 needs
    // three distinct revisions; if 12 recorded none, the count is 2 and this returns false.
    return q.next() && q.value(0).toLongLong() == revision - FRevision;
}

void TBoardLeague::Load(QSqlDatabase& db, qint64 revision) {
    // Invalid first, so a query that throws leaves HoldsAt false until a whole Load completes.
    FRevision = -1;
    QString name;
    FSport = 0;
    Rows(db,
         QStringLiteral("SELECT id, value FROM settings WHERE id IN (%1, %2)")
             .arg(kTournamentName)
             .arg(kSport),
         [&](const QSqlQuery& q) {
             // The IN clause admits only two IDs, so any other row is the sport.
             if (q.value(0).toInt() == kTournamentName)
                 name = q.value(1).toString();
             else
                 FSport = q.value(1).toInt();
         });
    FTournament = TBoardJson::Quoted(name);

    // A position shows its entry's team, or the name of the link that is to
    // fill it until a team is placed.
    FTeams.clear();
    // Nodes fed by no earlier match are positions; the name falls back from team to link to empty.
    Rows(db,
         QStringLiteral("SELECT s.draw_id, s.planning, COALESCE(t.name, k.name, ''),"
                        " COALESCE(t.country, '') FROM matches s"
                        " LEFT JOIN entries e ON e.id = s.entry_id"
                        " LEFT JOIN teams t ON t.id = e.player1_id"
                        " LEFT JOIN links k ON k.id = s.link_id"
                        " WHERE s.from1 = 0 AND s.from2 = 0 AND s.draw_id IS NOT NULL"),
         [&](const QSqlQuery& q) {
             // A repeated key is overwritten, so the last row wins.
             FTeams.insert(PositionKey(q.value(0).toInt(), q.value(1).toInt()),
                           Shown(q.value(2).toString(), q.value(3).toString(), FSport));
         });

    // Last name first, as the desk lists players.
    FPlayers.clear();
    Rows(db, QStringLiteral("SELECT id, last_name, first_name, country FROM players"),
         [&](const QSqlQuery& q) {
             const QString last = q.value(1).toString(), first = q.value(2).toString();
             // Jane Doe shows as "Doe, Jane"; with no first name, just "Doe".
             FPlayers.insert(q.value(0).toInt(),
                             Shown(first.isEmpty() ? last : last + QStringLiteral(", ") + first,
                                   q.value(3).toString(), FSport));
         });

    FDraws.clear();
    Rows(db,
         QStringLiteral("SELECT id, name, draw_type_id, draw_size, COALESCE(court_id, 0),"
                        " COALESCE(location_id, 0) FROM draws"),
         [&](const QSqlQuery& q) {
             // A draw with no court or location stores 0 for it.
             FDraws.insert(q.value(0).toInt(),
                           {TBoardJson::Quoted(q.value(1).toString()), q.value(2).toInt(),
                            q.value(3).toInt(), q.value(4).toInt(), q.value(5).toInt()});
         });

    FLocations.clear();
    Rows(db, QStringLiteral("SELECT id, name FROM locations"), [&](const QSqlQuery& q) {
        FLocations.insert(q.value(0).toInt(), TBoardJson::Quoted(q.value(1).toString()));
    });
    // Updates rename courts and put rubbers on them, but never move them.
    FVenues.clear();
    // Locations with at least one court, in ascending ID order.
    Rows(db,
         QStringLiteral("SELECT id FROM locations WHERE id IN (SELECT location_id FROM courts)"
                        " ORDER BY id"),
         [&](const QSqlQuery& q) { FVenues.push_back(q.value(0).toInt()); });
    // Set only after every query above has succeeded.
    FRevision = revision;
}

const TBoardShown* TBoardLeague::Team(int draw, int planning) const {
    const auto it = FTeams.constFind(PositionKey(draw, planning));
    // Points into the hash and stays valid only until the next Load clears it.
    return it == FTeams.constEnd() ? nullptr : &*it;
}

const TBoardShown* TBoardLeague::Player(int id) const {
    const auto it = FPlayers.constFind(id);
    return it == FPlayers.constEnd() ? nullptr : &*it;
}

const TBoardDraw* TBoardLeague::Draw(int id) const {
    const auto it = FDraws.constFind(id);
    return it == FDraws.constEnd() ? nullptr : &*it;
}

const QByteArray& TBoardLeague::Location(int id) const {
    const auto it = FLocations.constFind(id);
    // An unknown ID yields FNoName, the JSON empty string.
    return it == FLocations.constEnd() ? FNoName : *it;
}
