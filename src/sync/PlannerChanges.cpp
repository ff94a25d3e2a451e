/*
 * Compares two copies of the same tournament object by object and turns the differences into short
 * texts. Rubbers and team matches are each described by a table of field entries, each pairing a
 * comparer with a text maker. Differs, Describe and TeamMatch all walk one of these tables, so the
 * order of the texts follows the order of the table. Objects from the two tournaments are matched
 * by ID, not by pointer. Differences collects the keys of whatever changed, and Compare walks team
 * matches (all of them, or only those reached from given keys) to count the changed ones and build
 * result lines for their rubbers.
 */
#include "sync/PlannerChanges.h"

#include "model/Court.h"
#include "model/Match.h"
#include "model/Player.h"
#include "model/Score.h"
#include "model/SubMatch.h"
#include "model/Tournament.h"

#include <algorithm>
#include <iterator>

namespace {

// Null counts as ID 0, so two empty references compare equal. Comparing IDs rather than pointers
// is what lets an object of one tournament match its copy in another.
int IdOf(const TCollectionItem* item) {
    return item ? item->ID() : 0;
}

// Team match sides as the match displays them: side 1 is home unless the
// match is shown reversed.
bool Reversed(const TMatch* m) {
    return m && m->ReverseHomeAway();
}

QString WinnerText(const TMatch* m, int winner) {
    if (winner == 3)
        return QStringLiteral("draw");
    // Any value other than 1, 2 or 3, zero included, reads as no winner.
    if (winner != 1 && winner != 2)
        return QStringLiteral("no winner");
    if (!m)
        return QStringLiteral("winner side %1").arg(winner);
    // Team1() and Team2() name the displayed sides; a stored side 1 is the
    // displayed side 2 when the match is reversed.
    const bool home = (winner == 1) != Reversed(m);
    return QStringLiteral("winner ") +
           (home ? m->Team1(false, false, true) : m->Team2(false, false, true));
}

QString StatusText(int status) {
    if (status == 0)
        return QStringLiteral("no status");
    // When the status has no word, its number is shown instead.
    const QString word = ScoreStatusWord(status);
    return QStringLiteral("status ") + (word.isEmpty() ? QString::number(status) : word);
}

QString CourtText(const TCourt* court) {
    return court ? QStringLiteral("court ") + court->Name() : QStringLiteral("no court");
}

QString SideNames(const TSubMatch& r, int side) {
    QStringList names;
    // Empty slots are skipped, so a singles side gives one name and a side with no players gives
    // an empty string.
    for (int slot = 1; slot <= 3; ++slot) {
        if (const TPlayer* p = r.Player(side, slot))
            names << p->Name();
    }
    return names.join(QLatin1Char('/'));
}

// --- rubbers ------------------------------------------------------------------

bool SamePlayers(const TSubMatch& a, const TSubMatch& b) {
    // The check goes slot by slot, so the same players in swapped slots count as a change.
    for (int side = 1; side <= 2; ++side)
        for (int slot = 1; slot <= 3; ++slot)
            if (IdOf(a.Player(side, slot)) != IdOf(b.Player(side, slot)))
                return false;
    return true;
}

// One comparable field of a rubber: Same decides whether two rubbers agree on it, and Text names
// its value as the given rubber holds it.
struct TRubberField {
    bool (*Same)(const TSubMatch& a, const TSubMatch& b);
    QString (*Text)(const TSubMatch& r);
    // Part of a result line in a background update's log.
    bool Result;
};

// In the order a person reads a result.
const TRubberField RubberFields[] = {
    {SamePlayers,
     [](const TSubMatch& r) {
         // Home is named first: a reversed match shows stored side 2 as home.
         const bool reversed = Reversed(r.Match());
         const QString home = SideNames(r, reversed ? 2 : 1);
         const QString away = SideNames(r, reversed ? 1 : 2);
         return home.isEmpty() && away.isEmpty()
                    ? QStringLiteral("no players")
                    : QStringLiteral("players ") + home + QStringLiteral(" - ") + away;
     },
     false},
    {[](const TSubMatch& a, const TSubMatch& b) { return a.Scores() == b.Scores(); },
     [](const TSubMatch& r) {
         // SetsText gets the reversed flag so the sets read home first, like the players.
         const QString sets = SetsText(r.Scores(), r.GetMatchScoringFormat(), Reversed(r.Match()));
         return sets.isEmpty() ? QStringLiteral("no score") : QStringLiteral("score ") + sets;
     },
     true},
    {[](const TSubMatch& a, const TSubMatch& b) { return a.ScoreStatus() == b.ScoreStatus(); },
     [](const TSubMatch& r) { return StatusText(r.ScoreStatus()); }, true},
    {[](const TSubMatch& a, const TSubMatch& b) { return a.Winner() == b.Winner(); },
     [](const TSubMatch& r) { return WinnerText(r.Match(), r.Winner()); }, true},
    {[](const TSubMatch& a, const TSubMatch& b) { return IdOf(a.Court()) == IdOf(b.Court()); },
     [](const TSubMatch& r) { return CourtText(r.Court()); }, false},
    {[](const TSubMatch& a, const TSubMatch& b) {
         // A change to either umpire counts; the text then names only the first umpire, or "no
         // umpire".
         return IdOf(a.Official1()) == IdOf(b.Official1()) &&
                IdOf(a.Official2()) == IdOf(b.Official2());
     },
     [](const TSubMatch& r) {
         return r.Official1() ? QStringLiteral("umpire ") + r.Official1()->GetFLName()
                              : QStringLiteral("no umpire");
     },
     false},
    {[](const TSubMatch& a, const TSubMatch& b) { return a.MatchOrder() == b.MatchOrder(); },
     [](const TSubMatch& r) { return QStringLiteral("order %1").arg(r.MatchOrder()); }, false},
    {[](const TSubMatch& a, const TSubMatch& b) { return a.Duration() == b.Duration(); },
     [](const TSubMatch& r) { return QStringLiteral("duration %1 min").arg(r.Duration()); }, false},
};

// True as soon as one field of the table disagrees; no text is built.
bool Differs(const TSubMatch& mine, const TSubMatch& theirs) {
    return std::any_of(std::begin(RubberFields), std::end(RubberFields),
                       [&](const TRubberField& f) { return !f.Same(mine, theirs); });
}

// Collects, in table order, the text of each differing field as `theirs` holds it. With
// resultsOnly, only entries flagged Result (score, status, winner) count, so a rubber whose only
// change is its court or order gives an empty string.
QString Describe(const TSubMatch& mine, const TSubMatch& theirs, bool resultsOnly) {
    QStringList parts;
    for (const TRubberField& f : RubberFields) {
        if ((!resultsOnly || f.Result) && !f.Same(mine, theirs))
            parts << f.Text(theirs);
    }
    return parts.join(QStringLiteral(", "));
}

// --- team matches -------------------------------------------------------------

// A note as the planner hands it back: line ends may come back as CR LF.
QString PlainNote(const QString& note) {
    // Both sides are normalised before comparing, so a note that only came back with CR LF or
    // extra outer whitespace is not a change.
    QString n = note;
    n.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return n.trimmed();
}

struct TMatchField {
    bool (*Same)(const TMatch& a, const TMatch& b);
    QString (*Text)(const TMatch& m);
};

const TMatchField MatchFields[] = {
    {[](const TMatch& a, const TMatch& b) { return a.ReverseHomeAway() == b.ReverseHomeAway(); },
     [](const TMatch& m) {
         return QStringLiteral("home ") + m.Team1(false, false, true) + QStringLiteral(", away ") +
                m.Team2(false, false, true);
     }},
    {[](const TMatch& a, const TMatch& b) { return a.Scores() == b.Scores(); },
     [](const TMatch& m) {
         const bool reversed = m.ReverseHomeAway();
         // Scores are read per stored side and swapped when reversed, so the home team's figure
         // comes first.
         return QStringLiteral("score %1-%2")
             .arg(m.GetScores(1, reversed ? 2 : 1))
             .arg(m.GetScores(1, reversed ? 1 : 2));
     }},
    {[](const TMatch& a, const TMatch& b) { return a.ScoreStatus() == b.ScoreStatus(); },
     [](const TMatch& m) { return StatusText(m.ScoreStatus()); }},
    {[](const TMatch& a, const TMatch& b) { return a.Winner() == b.Winner(); },
     [](const TMatch& m) { return WinnerText(&m, m.Winner()); }},
    {[](const TMatch& a, const TMatch& b) {
         return a.Team1PenaltyPoints() == b.Team1PenaltyPoints() &&
                a.Team2PenaltyPoints() == b.Team2PenaltyPoints() &&
                a.Team1PenaltyPointsRubbers() == b.Team1PenaltyPointsRubbers() &&
                a.Team2PenaltyPointsRubbers() == b.Team2PenaltyPointsRubbers();
     },
     [](const TMatch& m) {
         // Each penalty figure is swapped the same way, so both pairs read home first.
         const bool r = m.ReverseHomeAway();
         return QStringLiteral("penalty points %1-%2 (rubbers %3-%4)")
             .arg(r ? m.Team2PenaltyPoints() : m.Team1PenaltyPoints())
             .arg(r ? m.Team1PenaltyPoints() : m.Team2PenaltyPoints())
             .arg(r ? m.Team2PenaltyPointsRubbers() : m.Team1PenaltyPointsRubbers())
             .arg(r ? m.Team1PenaltyPointsRubbers() : m.Team2PenaltyPointsRubbers());
     }},
    {[](const TMatch& a, const TMatch& b) { return IdOf(a.Court()) == IdOf(b.Court()); },
     [](const TMatch& m) { return CourtText(m.Court()); }},
    {[](const TMatch& a, const TMatch& b) { return PlainNote(a.Note()) == PlainNote(b.Note()); },
     [](const TMatch& m) {
         const QString note = PlainNote(m.Note());
         if (note.isEmpty())
             return QStringLiteral("no note");
         // One line, short enough for a question.
         QString line = note.simplified();
         // A 50-character note becomes its first 39 characters plus one ellipsis, 40 in all.
         if (line.size() > 40)
             line = line.left(39) + QChar(0x2026);
         return QStringLiteral("note \"%1\"").arg(line);
     }},
};

bool Differs(const TMatch& mine, const TMatch& theirs) {
    return std::any_of(std::begin(MatchFields), std::end(MatchFields),
                       [&](const TMatchField& f) { return !f.Same(mine, theirs); });
}

} // namespace

namespace PlannerChanges {

// Lists every differing field, whether it is part of a result or not.
QString Rubber(const TSubMatch& mine, const TSubMatch& theirs) {
    return Describe(mine, theirs, false);
}

// Works like Rubber for team matches: the text of each differing entry of MatchFields, joined with
// commas.
QString TeamMatch(const TMatch& mine, const TMatch& theirs) {
    QStringList parts;
    for (const TMatchField& f : MatchFields) {
        if (!f.Same(mine, theirs))
            parts << f.Text(theirs);
    }
    return parts.join(QStringLiteral(", "));
}

QString RubberName(const TSubMatch& r) {
    // The sides are swapped for a reversed match, so the home players always come first.
    const bool reversed = Reversed(r.Match());
    return r.GetMatchTypeName() + QLatin1Char(' ') + SideNames(r, reversed ? 2 : 1) +
           QStringLiteral(" - ") + SideNames(r, reversed ? 1 : 2);
}

QString CourtFilled(const TCourt& mine, const TCourt& theirs) {
    // A name comes back only for a court that is free here and taken in `theirs`. Both taken, both
    // free, or a court freed in `theirs` all give empty.
    if (mine.SubMatch() || !theirs.SubMatch())
        return QString();
    return RubberName(*theirs.SubMatch());
}

// Kind 1 is a team match and kind 2 a rubber. Objects present only in `after` or only in `before`
// are added too, so additions and removals show alongside changed values, and the set holds each
// key once.
TObjectKeys Differences(TTournament& before, TTournament& after) {
    TObjectKeys keys;
    for (const TMatch* m : after.Matches()) {
        const TMatch* b = before.Matches().ItemByID(m->ID());
        if (!b || Differs(*b, *m))
            keys.insert({1, m->ID()});
    }
    for (const TMatch* b : before.Matches())
        if (!after.Matches().ItemByID(b->ID()))
            keys.insert({1, b->ID()});
    for (const TSubMatch* r : after.SubMatches()) {
        const TSubMatch* b = before.SubMatches().ItemByID(r->ID());
        if (!b || Differs(*b, *r))
            keys.insert({2, r->ID()});
    }
    for (const TSubMatch* b : before.SubMatches())
        if (!after.SubMatches().ItemByID(b->ID()))
            keys.insert({2, b->ID()});
    return keys;
}

TSummary Compare(TTournament& current, TTournament& next,
                 const std::function<bool(int kind, int id)>& skip, const TObjectKeys* only) {
    TSummary summary;
    // Without `only`, every object is looked at.
    const auto looked = [only](int kind, int id) { return !only || only->contains({kind, id}); };
    const auto compareMatch = [&](const TMatch& theirs) {
        const TMatch* mine = current.Matches().ItemByID(theirs.ID());
        // A team match this desk lacks counts as changed outright. Its own fields are compared
        // only when it is looked at and not skipped.
        bool changed = !mine;
        if (mine && looked(1, theirs.ID()) && !skip(1, theirs.ID()))
            changed = Differs(*mine, theirs);
        for (const TSubMatch* r : theirs.SubMatches()) {
            if (!looked(2, r->ID()))
                continue;
            const TSubMatch* before = current.SubMatches().ItemByID(r->ID());
            // A rubber new to this desk marks its team match changed but gives no result line,
            // since there is nothing to compare it with.
            if (!before) {
                changed = true;
                continue;
            }
            if (skip(2, r->ID()) || !Differs(*before, *r))
                continue;
            changed = true;
            // Only score, status and winner make a line. A rubber whose only change is its court
            // or order still marks its team match changed.
            const QString result = Describe(*before, *r, true);
            if (!result.isEmpty())
                summary.Results << theirs.Team1(false, false, true) + QStringLiteral(" - ") +
                                       theirs.Team2(false, false, true) + QLatin1Char(' ') +
                                       RubberName(*r) + QStringLiteral(": ") + result;
        }
        if (changed)
            ++summary.ChangedTeamMatches;
    };

    if (!only) {
        for (const TMatch* theirs : next.Matches())
            compareMatch(*theirs);
        // Team matches the planner no longer has changed too.
        for (const TMatch* mine : current.Matches())
            if (!next.Matches().ItemByID(mine->ID()))
                ++summary.ChangedTeamMatches;
        return summary;
    }
    // Only the team matches of the objects named, in the order of their IDs.
    QSet<int> ids;
    // A rubber key brings in its team match as either tournament holds it, so a rubber moved or
    // removed still reaches a team match. A rubber with no team match in either tournament is
    // dropped.
    for (const QPair<int, int>& key : *only) {
        if (key.first == 1) {
            ids.insert(key.second);
            continue;
        }
        for (TTournament* t : {&current, &next})
            if (const TSubMatch* r = t->SubMatches().ItemByID(key.second); r && r->Match())
                ids.insert(r->Match()->ID());
    }
    // QSet has no order; sorting makes the log list team matches by ID each time.
    QList<int> sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    for (int id : sorted) {
        if (const TMatch* theirs = next.Matches().ItemByID(id))
            compareMatch(*theirs);
        else if (current.Matches().ItemByID(id))
            ++summary.ChangedTeamMatches;
    }
    return summary;
}

} // namespace PlannerChanges
