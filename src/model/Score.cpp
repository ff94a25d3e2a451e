/*
 * Stores and reads match scores. TScore holds each set's two scores and a tiebreak. The free
 * functions use the tournament's sport and the scoring format's set types to decide whether a set
 * or match is over, who won, how a walkover or retirement score is filled in, and how the sets are
 * printed. IsSetComplete is the base rule: IsMatchComplete counts the sets that pass it, and
 * CalculatedScore checks both again after each set it fills. Without a format, the set type is 0
 * and the tournament's DefaultScore and NumSets are used.
 */
#include "model/Score.h"

#include "model/ScoringFormat.h"
#include "model/Tournament.h"

#include <QStringList>

#include <algorithm>

// Checks all seven sets rather than stopping at the first unplayed one, so a score with a gap (set
// 1 at 0-0, set 2 entered) still counts as having a score.
bool TScore::HasScore() const {
    for (int s = 1; s <= MaxSets; ++s) {
        if (SetPlayed(s))
            return true;
    }
    return false;
}

void TScore::Clear() {
    // The tiebreak slot goes back to -1, not 0, because SetsText prints a tiebreak for any value
    // of 0 or more, and 0 would print as "(0)".
    for (auto& set : FValues) {
        set[0] = 0;
        set[1] = 0;
        set[2] = -1;
    }
}

TScore TScore::Reversed() const {
    // Only the two side slots are swapped, so 6-7(5) becomes 7-6(5).
    TScore r = *this;
    for (auto& set : r.FValues)
        std::swap(set[0], set[1]);
    return r;
}

bool TScore::operator==(const TScore& other) const {
    // Compares all 21 ints as one flat array, tiebreaks included, so 6-4 with tiebreak -1 is not
    // equal to 6-4 with tiebreak 0.
    return std::equal(&FValues[0][0], &FValues[0][0] + MaxSets * 3, &other.FValues[0][0]);
}

// Some codes share a word: 1 and 6 give "w.o.", and 8, 10 and 11 give "Def.".
QString ScoreStatusWord(int scoreStatus) {
    switch (scoreStatus) {
    case 1:
    case 6:
        return QStringLiteral("w.o.");
    case 2:
        return QStringLiteral("Ret.");
    case 3:
        return QStringLiteral("Dis.");
    case 4:
        return QStringLiteral("No Match");
    case 5:
        return QStringLiteral("Penalties");
    case 7:
        return QStringLiteral("Abandoned");
    case 8:
    case 10:
    case 11:
        return QStringLiteral("Def.");
    case 9:
        return QStringLiteral("Not Played");
    case 12:
        return QStringLiteral("Withdrawal");
    case 13:
        return QStringLiteral("No Show");
    case 14:
        return QStringLiteral("Extra Time");
    case 15:
        return QStringLiteral("w.o. Medical");
    case 21:
        return QStringLiteral("Promoted");
    default:
        return QString();
    }
}

namespace {

// A null format gives set type 0, which each sport branch in IsSetComplete handles as its default
// rule.
int SetTypeOf(const TScoringFormat* format, int setNr) {
    return format ? format->SetTypeForSet(setNr) : 0;
}

int WinningScore(const TTournament& tournament, const TScoringFormat* format, int setNr) {
    return format ? format->SetScore(setNr) : tournament.DefaultScore();
}

int SetsToWin(const TTournament& tournament, const TScoringFormat* format) {
    return format ? format->NumSetsToWin() : TScoringFormat::SetsToWinOf(tournament.NumSets());
}

// hi and lo are the larger and smaller score, and byTwo means a lead of exactly two. For type 103:
// 7-5 is complete, 7-6 is not, 8-6 is complete and 9-6 is not.
bool CompleteSport0(int type, int hi, int lo, bool byTwo) {
    switch (type) {
    case 101:
    case 106:
        return (hi > 10 && byTwo) || (hi == 10 && lo < 9);
    case 102:
        return hi == 1 && lo == 0;
    case 103:
    case 107:
        return (hi >= 8 && byTwo) || (hi == 7 && lo < 6);
    case 105:
        return (hi >= 7 && byTwo) || (hi == 6 && lo < 5);
    case 108:
        return (hi == 8 && lo <= 6) || (hi == 9 && (lo == 7 || lo == 8));
    case 109:
    case 114:
        return hi == 4 && lo < 4;
    case 110:
        return hi == 10 && lo < 10;
    case 112:
        return hi == 7 && lo <= 6;
    case 113:
        return (hi > 15 && byTwo) || (hi == 15 && lo < 14);
    default:
        return true;
    }
}

// Type 0 shares type 300's rule: 21-19 is complete, 21-20 is not, 22-20 is complete, and at 30 a
// lead of one or two ends it. For type 302, set 5 ends at 5 or at a three-point lead from 3-0 or
// 4-1.
bool CompleteSport2(int type, int setNr, int hi, int lo, bool byTwo) {
    switch (type) {
    case 0:
    case 300:
        return (hi == 21 && lo < 20) || (hi > 21 && hi < 30 && byTwo) ||
               (hi == 30 && (lo == 28 || lo == 29));
    case 301:
        return hi == 11 && lo <= 10;
    case 302:
        if (setNr != 5)
            return hi == 9 && lo < 9;
        return (hi == 5 && lo < 5) || (lo <= 1 && hi == lo + 3);
    case 303:
        return hi == 15 && lo < 15;
    case 304:
        return (hi == 11 && lo < 10) || (hi > 11 && hi <= 15 && byTwo) || (hi == 15 && lo == 14);
    case 305:
        return (hi == 13 && lo >= 10 && lo < 13) || (hi == 11 && lo < 10);
    case 307:
        return hi % 11 == 0;
    case 308:
        return hi % 15 == 0;
    case 309:
        return (hi == 13 && lo > 10 && lo < 13) || (hi == 11 && lo < 10) || (hi == 12 && lo == 10);
    case 351:
        return (hi > 16 && byTwo) || (hi == 16 && lo < 15);
    default:
        return true;
    }
}

} // namespace

// SetsText uses this to decide whether the last counted set is shown in brackets.
bool IsTiebreakSetType(int setType) {
    switch (setType) {
    case 101:
    case 102:
    case 103:
    case 110:
    case 112:
    case 113:
        return true;
    default:
        return false;
    }
}

// The sport picks the rules, and a type no branch names counts as complete. In sports 0 and 15,
// types 0 and 100: 6-4 is complete, 6-5 is not, 7-5 and 7-6 are complete. In sport 1's default
// branch the rule applies only when the winning score c is 11. 11-11 is not complete, but any lead
// of up to two above 11 is, so 12-11 counts.
bool IsSetComplete(const TTournament& tournament, const TScoringFormat* format, int setNr,
                   int score1, int score2) {
    const int type = SetTypeOf(format, setNr);
    const int c = WinningScore(tournament, format, setNr);
    const int hi = std::max(score1, score2);
    const int lo = std::min(score1, score2);
    const bool byTwo = hi == lo + 2;
    switch (tournament.Sport()) {
    case 0:
    case 15:
        if (type == 0 || type == 100)
            return (hi == 6 && lo < 5) || (hi == 7 && (lo == 5 || lo == 6));
        return tournament.Sport() == 0 ? CompleteSport0(type, hi, lo, byTwo) : true;
    case 1:
        switch (type) {
        case 204:
            return (hi == 9 && lo < 8) || (hi == 10 && (lo == 8 || lo == 9));
        case 206:
            return hi == 11 && lo <= 10;
        case 299:
            return true;
        default:
            return c != 11 || (hi > 11 && hi - lo <= 2) || (hi == 11 && lo <= 10);
        }
    case 2:
        return CompleteSport2(type, setNr, hi, lo, byTwo);
    case 3:
        return c != 11 || (hi > 11 && byTwo) || (hi == 11 && lo < 10);
    case 4:
        if (type == 1101)
            return (hi > 15 && byTwo) || (hi == 15 && lo < 14);
        if (type == 1102)
            return (hi >= 26 && byTwo) || (hi == 25 && lo < 24);
        return true;
    case 13:
        // Complete only when the winner has exactly 1, 5, 7 or 10 and the loser has 0.
        if (type == 0)
            return (hi == 1 || hi == 5 || hi == 7 || hi == 10) && lo == 0;
        return true;
    default:
        return true;
    }
}

// Skips level sets and sets that are not complete, so an unplayed 0-0 or an unfinished 5-5 adds
// nothing. Example: with two sets to win, 6-4 3-6 6-2 gives 2-1 and is complete.
bool IsMatchComplete(const TTournament& tournament, const TScoringFormat* format,
                     const TScore& score) {
    int won1 = 0, won2 = 0;
    for (int s = 1; s <= TScore::MaxSets; ++s) {
        const int a = score.Get(s, TScore::Side1);
        const int b = score.Get(s, TScore::Side2);
        if (a == b || !IsSetComplete(tournament, format, s, a, b))
            continue;
        ++(a > b ? won1 : won2);
    }
    const int toWin = SetsToWin(tournament, format);
    return won1 >= toWin || won2 >= toWin;
}

// Any set with a higher score counts as won without IsSetComplete, so an unfinished 3-1 set counts
// for side 1.
int DetermineWinner(const TTournament& tournament, const TScore& score,
                    const TScoringFormat* format) {
    int played = 0, won1 = 0, won2 = 0, total1 = 0, total2 = 0;
    for (int s = 1; s <= TScore::MaxSets; ++s) {
        const int a = score.Get(s, TScore::Side1);
        const int b = score.Get(s, TScore::Side2);
        if (a != 0 || b != 0)
            ++played;
        if (a > b)
            ++won1;
        else if (b > a)
            ++won2;
        total1 += a;
        total2 += b;
    }
    // Points type 2 compares the point totals over all sets. Equal totals above zero give a draw
    // (3), and all zeros give 0.
    if (tournament.PointsType() == 2) {
        if (total1 > total2)
            return 1;
        if (total1 < total2)
            return 2;
        return total1 > 0 ? 3 : 0;
    }
    // Derives the sets to win from NumSets, while IsMatchComplete uses the format's NumSetsToWin.
    const int toWin =
        TScoringFormat::SetsToWinOf(format ? format->NumSets() : tournament.NumSets());
    int winner = 0;
    bool level = false;
    if (format && format->SetType() == 299) {
        winner = total1 > total2 ? 1 : total1 < total2 ? 2 : 0;
        level = total1 == total2;
    } else {
        if (won1 > won2 && won1 >= toWin)
            winner = 1;
        else if (won2 > won1 && won2 >= toWin)
            winner = 2;
        level = won1 == won2;
    }
    // Equal set counts with any set played give 3 even when neither side reached toWin, so 6-4 4-6
    // with no third set is a draw. An all-zero score gives 0.
    return played > 0 && level ? 3 : winner;
}

// A null tournament counts as points type 0, so the result is false.
bool CompletesCalculatedScores(const TTournament* tournament) {
    const int pointsType = tournament ? tournament->PointsType() : 0;
    return pointsType == 10 || pointsType == 102 || pointsType == 300;
}

TScore CalculatedScore(const TTournament& tournament, const TScoringFormat* format,
                       const TScore& scores, int winner, int scoreStatus) {
    // Returns the copy unchanged unless the points type is 10, 102 or 300 and the winner is side 1
    // or 2. The loser is 3 - winner (1→2, 2→1).
    TScore r = scores;
    const int pointsType = tournament.PointsType();
    if (pointsType != 10 && pointsType != 102 && pointsType != 300)
        return r;
    if (winner != 1 && winner != 2)
        return r;
    const int w = winner;
    const int l = 3 - winner;
    // Statuses 1 and 15 ("w.o." and "w.o. Medical") overwrite the first SetsToWin sets with a
    // winning score to 0, whatever was entered. For example, two sets to win with c 6 gives 6-0
    // 6-0. Later sets are left as they were.
    if (scoreStatus == 1 || scoreStatus == 15) {
        const int sets = std::min(SetsToWin(tournament, format), int(TScore::MaxSets));
        for (int s = 1; s <= sets; ++s) {
            r.Set(s, w, WinningScore(tournament, format, s));
            r.Set(s, l, 0);
        }
        return r;
    }
    if (scoreStatus != 2 && scoreStatus != 8 && scoreStatus != 10 && scoreStatus != 11)
        return r;
    // Goes through the sets in order and stops once the filled sets complete the match. It skips
    // sets that are already complete and raises only the winner's score in open sets, keeping the
    // loser's score.
    const int sets = format ? format->SetCount() : TScoringFormat::SetCountOf(tournament.NumSets());
    for (int s = 1; s <= sets; ++s) {
        if (IsMatchComplete(tournament, format, r))
            break;
        if (IsSetComplete(tournament, format, s, r.Get(s, 1), r.Get(s, 2)))
            continue;
        const int c = WinningScore(tournament, format, s);
        const int other = r.Get(s, l);
        switch (SetTypeOf(format, s)) {
        case 0:
        case 100:
        case 104:
        case 108:
        case 114:
            // With c 6: a loser at 3 gives 6, and a loser at 5 or 6 gives 7.
            r.Set(s, w, other == c || other == c - 1 ? c + 1 : c);
            break;
        case 999:
            r.Set(s, w, c);
            break;
        case 101:
        case 103:
        case 105:
        case 106:
        case 107:
        case 113:
            // Keeps a two-point lead once the loser is within two of c. With c 10: loser 7 gives
            // 10, loser 8 gives 10, loser 9 gives 11.
            r.Set(s, w, other < c - 2 ? c : other + 2);
            break;
        case 102:
            r.Set(s, w, 1);
            break;
        case 109:
        case 111:
            r.Set(s, w, 4);
            break;
        case 110:
            r.Set(s, w, 10);
            break;
        case 112:
            r.Set(s, w, 7);
            break;
        default:
            break;
        }
    }
    return r;
}

QString SetsText(const TScore& score, const TScoringFormat* format, bool reverse) {
    // Without a format lastSet is 0, so no set is bracketed. Unplayed sets are skipped, so gaps do
    // not print.
    const int lastSet = format ? TScoringFormat::CountedSetsOf(format->NumSets()) : 0;
    const bool bracketLast = format && IsTiebreakSetType(format->LastSetType());
    QStringList parts;
    for (int s = 1; s <= TScore::MaxSets; ++s) {
        if (!score.SetPlayed(s))
            continue;
        int a = score.Get(s, TScore::Side1);
        int b = score.Get(s, TScore::Side2);
        if (reverse)
            std::swap(a, b);
        QString text = bracketLast && s == lastSet ? QStringLiteral("[%1-%2]").arg(a).arg(b)
                                                   : QStringLiteral("%1-%2").arg(a).arg(b);
        // Not swapped by reverse; a 7-6 set with tiebreak 5 prints as "7-6(5)".
        const int tiebreak = score.Get(s, TScore::Tiebreak);
        if (tiebreak >= 0)
            text += QStringLiteral("(%1)").arg(tiebreak);
        parts.append(text);
    }
    return parts.join(u' ');
}
