// Results of team matches: score texts, the team score counted from the
// rubbers, saving with reclassification, and result processing.
#include "model/Match.h"

#include "model/Court.h"
#include "model/Draw.h"
#include "model/Event.h"
#include "model/ScoringFormat.h"
#include "model/SubMatch.h"
#include "model/Tournament.h"

#include <QSet>

#include <cstdlib>

// Builds the score text for display, from side 2's view when `reverse` is set. Statuses 1, 6 and
// 15 give only their status word, plus Won/Lost/Draw in a round robin. Status 4 gives only its
// word. Any other status shows the set scores, and some of those statuses add their word after the
// scores.
QString TMatch::ScoreText(bool reverse) const {
    const TTournament* t = Tournament();
    const bool roundRobin = FDraw && FDraw->IsRoundRobin();
    auto resultWord = [&]() -> QString {
        int winner = FWinner;
        // Reversing swaps winners 1 and 2 only, so a draw (3) keeps its word. For example, winner
        // 1 reversed becomes 2 and reads " Lost".
        if (reverse && (winner == 1 || winner == 2))
            winner = 3 - winner;
        switch (winner) {
        case 1:
            return QStringLiteral(" Won");
        case 2:
            return QStringLiteral(" Lost");
        case 3:
            return QStringLiteral(" Draw");
        default:
            return QString();
        }
    };
    if (FScoreStatus == 1 || FScoreStatus == 6 || FScoreStatus == 15)
        return ScoreStatusWord(FScoreStatus) + (roundRobin ? resultWord() : QString());
    if (FScoreStatus == 4)
        return ScoreStatusWord(4);

    QString text;
    // For sport 3 only the first set is shown, as "a-b", and only when that set was played.
    if (t && t->Sport() == 3) {
        if (FScores.SetPlayed(1)) {
            int a = FScores.Get(1, TScore::Side1);
            int b = FScores.Get(1, TScore::Side2);
            if (reverse)
                std::swap(a, b);
            text = QStringLiteral("%1-%2").arg(a).arg(b);
        }
    } else {
        const TScoringFormat* format = GetMatchScoringFormat();
        text = SetsText(FScores, format, reverse);
        // For set type 299 the set text gets a balance prefix. Tiebreak-type sets count +1 or -1
        // and other sets add their point difference. For example, 21-15 and 18-21 in non-tiebreak
        // sets give 6 - 3 = 3, so the text is "+3 (…)". Elimination draws use the absolute value,
        // so their balance is never negative.
        if (format && format->SetType() == 299 && !text.isEmpty()) {
            int balance = 0;
            for (int s = 1; s <= TScore::MaxSets; ++s) {
                if (!FScores.SetPlayed(s))
                    continue;
                int a = FScores.Get(s, TScore::Side1);
                int b = FScores.Get(s, TScore::Side2);
                if (reverse)
                    std::swap(a, b);
                if (IsTiebreakSetType(format->SetTypeForSet(s)))
                    balance += a > b ? 1 : (a < b ? -1 : 0);
                else
                    balance += a - b;
            }
            if (FDraw && FDraw->IsElimination())
                balance = std::abs(balance);
            text = (balance > 0 ? QStringLiteral("+%1 (%2)") : QStringLiteral("%1 (%2)"))
                       .arg(balance)
                       .arg(text);
        }
    }

    switch (FScoreStatus) {
    case 2:
    case 3:
    case 5:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 21:
        // A status 2 match with no recorded sets still shows "0-0" before its status word.
        if (FScoreStatus == 2 && text.isEmpty())
            text = QStringLiteral("0-0");
        text = (text.isEmpty() ? QString() : text + u' ') + ScoreStatusWord(FScoreStatus);
        if (roundRobin)
            text += resultWord();
        break;
    default:
        break;
    }
    // Applies only when the status left the text empty. A decided match still shows "0-0" if the
    // tournament asks for it.
    if (text.isEmpty() && FWinner != 0 && t && t->Show0_0())
        text = QStringLiteral("0-0");
    return text;
}

// Packs winner, status, score and court into one string, for example "1|0|<score>C7". Save
// compares this key with the cached one to detect a changed result.
QString TMatch::ResultKey() const {
    QString key = QStringLiteral("%1|%2|%3").arg(FWinner).arg(FScoreStatus).arg(Score());
    if (FCourt)
        key += QStringLiteral("C%1").arg(FCourt->ID());
    return key;
}

// Snapshot taken before editing. Save uploads only if the key differs from this one, then clears
// it, so a Save without a fresh CacheUpdate never uploads.
void TMatch::CacheUpdate() {
    FCacheKey = ResultKey();
}

// Uses the tournament's calculated score when the tournament completes scores. Otherwise it keeps
// the entered scores unchanged.
void TMatch::InitCalcScore() {
    const TTournament* t = Tournament();
    FCalcScores = CompletesCalculatedScores(t)
                      ? CalculatedScore(*t, GetMatchScoringFormat(), FScores, FWinner, FScoreStatus)
                      : FScores;
}

// Tallies every rubber into team points, set points, sets and games, then returns the tally that
// SubPointsType selects. Returns a default TTeamScore without a tournament or when IsMatch is
// false.
TMatch::TTeamScore TMatch::CalculateTeamScore() const {
    const TTournament* t = Tournament();
    if (!t || !IsMatch())
        return {};
    int rubberPoints1 = 0, rubberPoints2 = 0, won1 = 0, won2 = 0;
    int setPoints1 = 0, setPoints2 = 0, sets1 = 0, sets2 = 0, games1 = 0, games2 = 0;
    int firstSet1 = 0, firstSet2 = 0;
    int firstRubbersWinner = 0;
    for (const TSubMatch* s : FSubMatches) {
        rubberPoints1 += s->TeamPoints1();
        rubberPoints2 += s->TeamPoints2();
        if (s->Winner() == 1)
            ++won1;
        else if (s->Winner() == 2)
            ++won2;
        // Undecided rubbers still add their team points but are left out of the rubber-won count,
        // sets, games and the first-set values.
        if (s->Winner() == 0)
            continue;
        // If several decided rubbers have number 1, the last one in the list sets this.
        if (s->MatchTypeNo() == 1)
            firstRubbersWinner = s->Winner();
        const TScore& calc = s->CalcScores();
        // Each set that has any points earns set points by its margin, from the tournament's
        // tables. A level non-zero set gives both sides the draw points.
        for (int set = 1; set <= TScore::MaxSets; ++set) {
            const int a = calc.Get(set, TScore::Side1);
            const int b = calc.Get(set, TScore::Side2);
            if (a == 0 && b == 0)
                continue;
            const int d = a - b;
            if (d > 0) {
                setPoints1 += t->PointsSetWon(d);
                setPoints2 += t->PointsSetLost(d);
            } else if (d < 0) {
                setPoints1 += t->PointsSetLost(-d);
                setPoints2 += t->PointsSetWon(-d);
            } else {
                setPoints1 += t->PointsSetDraw();
                setPoints2 += t->PointsSetDraw();
            }
        }
        sets1 += s->SetsFor();
        sets2 += s->SetsAgainst();
        games1 += s->GamesFor();
        games2 += s->GamesAgainst();
        // Overwritten for each decided rubber, so it ends holding the first set of the last
        // decided rubber.
        firstSet1 = calc.Get(1, TScore::Side1);
        firstSet2 = calc.Get(1, TScore::Side2);
    }

    // Decides the team match by rubbers won, then sets, then games, and for sport 1 finally by the
    // first rubber's winner. If all are level it stays 3. For example, 2-2 rubbers and 5-4 sets
    // give 1.
    int tie = 3;
    if (won1 != won2)
        tie = won1 > won2 ? 1 : 2;
    else if (sets1 != sets2)
        tie = sets1 > sets2 ? 1 : 2;
    else if (games1 != games2)
        tie = games1 > games2 ? 1 : 2;
    else if (t->Sport() == 1 && (firstRubbersWinner == 1 || firstRubbersWinner == 2))
        tie = firstRubbersWinner;

    int bonus1 = t->BonusPointsRubbersDraw();
    int bonus2 = t->BonusPointsRubbersDraw();
    if (tie == 1) {
        bonus1 = t->BonusPointsRubbersWon();
        bonus2 = t->BonusPointsRubbersLost();
    } else if (tie == 2) {
        bonus1 = t->BonusPointsRubbersLost();
        bonus2 = t->BonusPointsRubbersWon();
    }

    // Type 106 returns the last decided first set with no bonus. An unknown type returns a default
    // score.
    switch (t->SubPointsType()) {
    case 0:
        return {rubberPoints1 + bonus1, rubberPoints2 + bonus2};
    case 1:
        return {setPoints1 + bonus1, setPoints2 + bonus2};
    case 4:
        return {games1 + bonus1, games2 + bonus2};
    case 106:
        return {firstSet1, firstSet2};
    default:
        return {};
    }
}

// Each call recomputes the whole team score, so asking for both sides costs two full passes.
int TMatch::Team1CalcScore() const {
    return CalculateTeamScore().Score1;
}

int TMatch::Team2CalcScore() const {
    return CalculateTeamScore().Score2;
}

// Walks winner and loser links breadth-first for up to MaxSourceDepth levels. The `seen` set stops
// cycles and duplicates, and since it starts with this match, the match itself is never added.
// Followers are appended level by level.
void TMatch::CollectFollowers(TMatchList& into) const {
    QSet<const TMatch*> seen{this};
    QList<const TMatch*> frontier{this};
    for (int depth = 0; depth < MaxSourceDepth && !frontier.isEmpty(); ++depth) {
        QList<const TMatch*> next;
        for (const TMatch* node : frontier) {
            for (TMatch* follower : {node->FWinnerTo, node->FLoserTo}) {
                if (follower && !seen.contains(follower)) {
                    seen.insert(follower);
                    into.Add(follower);
                    next.append(follower);
                }
            }
        }
        frontier = next;
    }
}

// With a transaction open the match is queued once, otherwise it is written at once through
// OnSaveMatch. Classification and status updates then run in both cases.
void TMatch::Save() {
    TTournament* t = Tournament();
    if (t) {
        if (t->Transaction().IsOpen()) {
            if (!t->Transaction().MatchListSave.Contains(this))
                t->Transaction().MatchListSave.Add(this);
        } else if (t->OnSaveMatch) {
            t->OnSaveMatch(this);
        }
    }
    FModified = false;
    if (t) {
        t->ClassifyMatch(this);
        // In a round robin only a match without sources triggers reclassifying the whole draw. In
        // other draws every match downstream of this one is reclassified.
        if (FDraw && FDraw->IsRoundRobin()) {
            // A position node's team changes every match of its poule.
            if (!FSource1 && !FSource2)
                t->ClassifyMatches(FDraw->Matches());
        } else if (FDraw) {
            TMatchList followers;
            CollectFollowers(followers);
            if (!followers.IsEmpty())
                t->ClassifyMatches(followers);
        }
    }
    if (FDraw && FDraw->Event())
        FDraw->Event()->UpdateStatus();
    const QString key = ResultKey();
    // Uploads only if CacheUpdate ran since the last Save and the result key changed. The key is
    // then cleared either way.
    if (!FCacheKey.isEmpty() && FCacheKey != key && t && t->OnUploadMatch)
        t->OnUploadMatch(this);
    FCacheKey.clear();
}

// Only matches fed by source matches take an entry. The winner's source passes its entry on, or
// its link if it has no entry. Winner 0 or 3 leaves both empty.
void TMatch::ProcessWinner() {
    if (!FSource1 && !FSource2)
        return;
    const TMatch* from = FWinner == 1 ? FSource1 : (FWinner == 2 ? FSource2 : nullptr);
    if (from) {
        SetEntry(from->Entry());
        if (!from->Entry())
            SetLink(from->Link());
    } else {
        SetEntry(nullptr);
        SetLink(nullptr);
    }
    // Results are mirrored into the other leg of a round robin only; the
    // elimination forwarding is the planner's.
    if (FDraw && FDraw->IsRoundRobin()) {
        // The other leg gets the flipped winner and mirrored scores and is saved before this
        // match.
        if (TMatch* reverse = GetReverseMatch()) {
            reverse->SetWinner(FWinner == 1 || FWinner == 2 ? 3 - FWinner : FWinner);
            reverse->SetPlayTime(FPlayTime);
            reverse->SetCourt(FCourt);
            reverse->SetScoreStatus(FScoreStatus);
            reverse->SetDuration(FDuration);
            reverse->SetScoreArray(FScores.Reversed());
            reverse->Save();
        }
    }
    // The ranking is recalculated only after this match and any mirrored leg are saved.
    Save();
    if (FDraw)
        FDraw->CalculateRanking();
}

// Both legs are toggled and saved, so they stay opposite to each other.
void TMatch::SwapHomeAway() {
    FReverseHomeAway = !FReverseHomeAway;
    Save();
    if (TMatch* reverse = GetReverseMatch()) {
        reverse->FReverseHomeAway = !reverse->FReverseHomeAway;
        reverse->Save();
    }
}

void TMatch::ClearScore() {
    ClearScoreFrom(0);
}

// Clears this match and saves it. Then, for each next match that holds the entry just cleared and
// whose other source is a bye, it clears that match too, up to MaxSourceDepth deep. For example,
// an entry that advanced past a bye is pulled back out of the following match.
void TMatch::ClearScoreFrom(int depth) {
    TEntry* cleared = FEntry;
    SetEntry(nullptr);
    SetLink(nullptr);
    SetWinner(0);
    FEndTime = 0;
    SetDuration(0);
    SetScoreStatus(0);
    SetScoreArray(TScore());
    Save();
    if (FDraw) {
        FDraw->CalculateRanking();
        FDraw->Invalidate();
    }
    // If there was no entry to clear, nothing downstream can hold it, so propagation stops.
    if (!cleared || depth >= MaxSourceDepth)
        return;
    for (TMatch* next : {FWinnerTo, FLoserTo}) {
        if (!next || next == this || next->Entry() != cleared)
            continue;
        const TMatch* other = next->Source1() == this ? next->Source2() : next->Source1();
        if (other && other->IsBye())
            next->ClearScoreFrom(depth + 1);
    }
}

// Runs the tournament's properties hook first, then recalculates the ranking and repaints the
// draw, since the hook may have changed the match.
void TMatch::Properties() {
    TTournament* t = Tournament();
    if (t && t->OnMatchProperties)
        t->OnMatchProperties(this);
    if (FDraw) {
        FDraw->CalculateRanking();
        FDraw->Invalidate();
    }
}
