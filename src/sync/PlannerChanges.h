#pragma once

#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class TCourt;
class TMatch;
class TSubMatch;
class TTournament;

// What another desk changed: an object as this desk has it against the same
// object in a snapshot the planner sent later. Only what an operator enters
// and a store would write back counts: for a rubber its players, score,
// status, winner, court, umpires, order and duration; for a team match its
// score, winner, status, penalty points, court, note and which side is
// home. Times are left out: the planner keeps them to the millisecond only.
//
// The texts name the values as the later snapshot holds them, sides as its
// team match displays them ("score 21-15 21-18, winner BC Lyon").
namespace PlannerChanges {

// Empty when the two agree.
QString Rubber(const TSubMatch& mine, const TSubMatch& theirs);
QString TeamMatch(const TMatch& mine, const TMatch& theirs);
// The rubber on `theirs` when `mine` is free ("MS1 Dupont - Martin");
// empty when `mine` holds one too, or `theirs` none.
QString CourtFilled(const TCourt& mine, const TCourt& theirs);

// A rubber as a line names it: its type and the players' last names,
// home first ("MD1 Dupont/Leroy - Martin/Petit").
QString RubberName(const TSubMatch& r);

// How `next` differs from `current`, object by object, for the log of a
// background update.
struct TSummary {
    // Team matches whose own values or any of whose rubbers' values differ
    // (or that only one of them has).
    int ChangedTeamMatches = 0;
    // One line per rubber of `next` whose score, status or winner differs:
    // "BC Lyon - TC Nord MS1 Dupont - Martin: score 21-15 21-18, winner BC Lyon".
    QStringList Results;
};
// Objects by kind (1 team match, 2 rubber) and ID.
using TObjectKeys = QSet<QPair<int, int>>;

// The team matches and rubbers whose values differ between two snapshots'
// tournaments, or that only one of them has. Touches nothing but the two,
// so it may run on any thread.
TObjectKeys Differences(TTournament& before, TTournament& after);

// `skip(kind, id)` leaves out objects whose difference is this desk's own
// (a change still on its way to the planner). With `only`, just those
// objects are looked at: what Differences found between the snapshot the
// desk loaded last and the next one, and what the desk saved since.
TSummary Compare(TTournament& current, TTournament& next,
                 const std::function<bool(int kind, int id)>& skip,
                 const TObjectKeys* only = nullptr);

} // namespace PlannerChanges
