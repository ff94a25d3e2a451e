/*
 * Holds the score rules behind the score box: clamping of values, the set count and sets needed to
 * win, the proposal for the other side's score, whether a set needs a tie-break, and the check of
 * a whole result. A scoring format, when given, decides the set count, the set type and each set's
 * winning score; otherwise the tournament's set count and default score are used, with set type 0.
 * Proposal walks ProposalTable from the top, and the first row whose sport and set-type lists both
 * match computes the value through Apply. CheckResult goes over the sets once, then tests winner
 * and status against what it counted.
 */
#include "editing/ScoreRules.h"

#include "model/Score.h"
#include "model/ScoringFormat.h"
#include "model/Tournament.h"

#include <QCoreApplication>

#include <algorithm>
#include <vector>

namespace ScoreRules {

int BoundScore(int value) {
    return std::clamp(value, 0, MaxScore);
}

// Unlike other scores, a tie-break may be -1, its value for none.
int BoundTieBreak(int value) {
    return std::clamp(value, -1, MaxScore);
}

namespace {

int NumSetsOf(const TTournament& tournament, const TScoringFormat* format) {
    return format ? format->NumSets() : tournament.NumSets();
}

int SetTypeOf(const TScoringFormat* format, int setNr) {
    return format ? format->SetTypeForSet(setNr) : 0;
}

int WinningScoreOf(const TTournament& tournament, const TScoringFormat* format, int setNr) {
    return format ? format->SetScore(setNr) : tournament.DefaultScore();
}

// How a proposal follows from the typed value v, the set's winning score S
// and the two parameters of its row.
enum class TRule {
    None,
    Deuce,        // S + 1 after S - 1 or S, else S (a set won by two games)
    TwoClear,     // S below S - 2, else v + 2
    Fixed,        // A
    WinningScore, // S
    PlusTwo,      // v + 2
    PlusTwoFrom,  // A (S when A is 0) below B, else v + 2
    Capped,       // A below A - 1, v + 2 below B - 1, B at B - 1, nothing above
    Steps,        // the value of the first step whose bound v is below
    Decider302,   // 9 below 9 before set 5; from set 5 v + 3 below 2, else 5
    FillOther,    // S while the other side is 0 and v is not S
    TableTennis,  // PlusTwoFrom 11 below 10 when S is 11, else FillOther
};

struct TStep {
    int Below;
    int Value;
};

struct TProposalRow {
    std::vector<int> Sports;   // empty: any sport not matched above
    std::vector<int> SetTypes; // empty: any set type
    TRule Rule;
    int A = 0;
    int B = 0;
    std::vector<TStep> Steps = {};
};

// First matching row wins; each sport ends with its catch-all row.
const std::vector<TProposalRow>& ProposalTable() {
    // Built once on first use. Order matters: a sport's listed set types must stand before its row
    // with an empty set-type list, and the last row, with both lists empty, catches every sport
    // not named above.
    static const std::vector<TProposalRow> rows = {
        {{0, 15}, {0, 100, 104, 108}, TRule::Deuce},
        {{0, 15}, {101, 103, 105, 106, 107, 113}, TRule::TwoClear},
        {{0, 15}, {102}, TRule::Fixed, 1},
        {{0, 15}, {109, 110, 111, 112, 114}, TRule::WinningScore},
        {{0, 15}, {299}, TRule::PlusTwo},
        {{0, 15}, {999}, TRule::WinningScore},
        {{0, 15}, {}, TRule::None},
        {{1}, {0, 203}, TRule::PlusTwoFrom, 11, 10},
        {{1}, {204}, TRule::Deuce},
        {{1}, {206}, TRule::WinningScore},
        {{1}, {299}, TRule::PlusTwoFrom, 0, 20},
        {{1}, {999}, TRule::WinningScore},
        {{1}, {}, TRule::None},
        {{2}, {0, 300}, TRule::Capped, 21, 30},
        {{2}, {301}, TRule::Steps, 0, 0, {{11, 11}}},
        {{2}, {302}, TRule::Decider302},
        {{2}, {303}, TRule::Steps, 0, 0, {{15, 15}}},
        {{2}, {304}, TRule::Capped, 11, 15},
        {{2}, {305}, TRule::Steps, 0, 0, {{10, 11}, {13, 13}}},
        {{2}, {306}, TRule::Capped, 15, 21},
        {{2}, {307, 308}, TRule::None},
        {{2}, {309}, TRule::Steps, 0, 0, {{10, 11}, {11, 12}, {13, 13}}},
        {{2}, {351}, TRule::PlusTwo},
        {{2}, {}, TRule::FillOther},
        {{3}, {}, TRule::TableTennis},
        {{4}, {1101}, TRule::PlusTwoFrom, 15, 14},
        {{4}, {1102}, TRule::PlusTwoFrom, 25, 24},
        {{4}, {}, TRule::None},
        {{13}, {}, TRule::None},
        {{}, {}, TRule::FillOther},
    };
    return rows;
}

// An empty list matches any value.
bool Lists(const std::vector<int>& values, int value) {
    return values.empty() || std::find(values.begin(), values.end(), value) != values.end();
}

std::optional<int> Apply(const TProposalRow& row, int setNr, int s, int v, int other) {
    switch (row.Rule) {
    case TRule::None:
        return std::nullopt;
    case TRule::Deuce:
        // With S 21: typing 20 or 21 proposes 22, typing 15 proposes 21.
        return v == s - 1 || v == s ? s + 1 : s;
    case TRule::TwoClear:
        // With S 6: typing 3 proposes 6, typing 5 proposes 7.
        return v < s - 2 ? s : v + 2;
    case TRule::Fixed:
        return row.A;
    case TRule::WinningScore:
        return s;
    case TRule::PlusTwo:
        return v + 2;
    case TRule::PlusTwoFrom:
        return v < row.B ? (row.A ? row.A : s) : v + 2;
    case TRule::Capped:
        // With A 21 and B 30: 15 proposes 21, 22 proposes 24, 29 proposes 30, and 30 or more
        // proposes nothing.
        if (v < row.A - 1)
            return row.A;
        if (v < row.B - 1)
            return v + 2;
        if (v == row.B - 1)
            return row.B;
        return std::nullopt;
    case TRule::Steps:
        // Steps are tried in order: with {10, 11} and {13, 13}, 8 proposes 11, 12 proposes 13 and
        // 13 proposes nothing.
        for (const TStep& step : row.Steps) {
            if (v < step.Below)
                return step.Value;
        }
        return std::nullopt;
    case TRule::Decider302:
        // Before set 5, any value below 9 proposes 9; from set 5 on, 1 proposes 4 and 3 proposes
        // 5.
        if (setNr < 5)
            return v < 9 ? std::optional<int>(9) : std::nullopt;
        return v < 2 ? v + 3 : 5;
    case TRule::FillOther:
        // Only fills an empty other side: with S 21 and the other side 0, typing 10 proposes 21;
        // once the other side holds a value nothing is proposed.
        return other == 0 && v != s ? std::optional<int>(s) : std::nullopt;
    case TRule::TableTennis:
        if (s == 11)
            return v < 10 ? 11 : v + 2;
        return other == 0 && v != s ? std::optional<int>(s) : std::nullopt;
    }
    return std::nullopt;
}

QString Tr(const char* text) {
    return QCoreApplication::translate("TScoreEditBox", text);
}

// Codes of a result that needs no score: walkovers, no match, not played
// and the other ends decided off court.
bool IsDecidedOffCourt(int status) {
    switch (status) {
    case 1:
    case 4:
    case 6:
    case 8:
    case 9:
    case 10:
    case 11:
    case 15:
        return true;
    default:
        return false;
    }
}

bool IsWalkover(int status) {
    return status == 1 || status == 6 || status == 15;
}

} // namespace

int SetCount(const TTournament& tournament, const TScoringFormat* format) {
    return TScoringFormat::SetCountOf(NumSetsOf(tournament, format));
}

int SetsToWin(const TTournament& tournament, const TScoringFormat* format) {
    return TScoringFormat::SetsToWinOf(NumSetsOf(tournament, format));
}

std::optional<int> Proposal(const TTournament& tournament, const TScoringFormat* format, int setNr,
                            int typed, int other) {
    const int sport = tournament.Sport();
    const int type = SetTypeOf(format, setNr);
    // The first matching row decides even when it yields nothing, e.g. a None row ends the search
    // rather than falling through to a later row.
    for (const TProposalRow& row : ProposalTable()) {
        if (!Lists(row.Sports, sport) || !Lists(row.SetTypes, type))
            continue;
        const std::optional<int> value =
            Apply(row, setNr, WinningScoreOf(tournament, format, setNr), typed, other);
        // Proposals are clamped like typed scores, so v + 2 cannot pass the maximum.
        if (value)
            return BoundScore(*value);
        return std::nullopt;
    }
    return std::nullopt;
}

bool NeedsTieBreak(const TScoringFormat* format, int setNr, int a, int b) {
    // Without a format the set type is 0: a 7-6 or 6-7 set then needs a tie-break, type 114 needs
    // one at 4-3 or 3-4, and every other type needs none.
    switch (SetTypeOf(format, setNr)) {
    case 0:
    case 100:
        return (a == 7 && b == 6) || (a == 6 && b == 7);
    case 114:
        return (a == 4 && b == 3) || (a == 3 && b == 4);
    default:
        return false;
    }
}

TCheck CheckResult(const TTournament& tournament, const TScoringFormat* format, const TScore& score,
                   int winner, int scoreStatus, bool allPlayersPresent) {
    TCheck check;
    // Each problem adds one line ended by '\r' and sets Level to that problem's level.
    auto problem = [&check](const QString& text, int level) {
        check.Errors += text + QLatin1Char('\r');
        check.Level = level;
    };
    // Sports 0 and 15 word their messages in sets, the others in games.
    const bool setsWording = tournament.Sport() == 0 || tournament.Sport() == 15;
    const int n = SetCount(tournament, format);
    const int need = SetsToWin(tournament, format);
    const bool summed = format && format->SetType() == 299;
    int entered = 0, won1 = 0, won2 = 0, balance = 0;
    qint64 total1 = 0, total2 = 0;
    bool finished = false;
    for (int s = 1; s <= n; ++s) {
        const int a = score.Get(s, TScore::Side1);
        const int b = score.Get(s, TScore::Side2);
        // A 0-0 set counts as not entered; it still adds nothing to totals and wins.
        if (a != 0 || b != 0) {
            ++entered;
            if (finished && !summed)
                problem((setsWording ? Tr("The match is finished after %1 sets.")
                                     : Tr("The match is finished after %1 games."))
                            .arg(s - 1),
                        1);
            if (!IsSetComplete(tournament, format, s, a, b))
                problem((setsWording ? Tr("Please check the score in set %1.")
                                     : Tr("Please check the score in game %1."))
                            .arg(s),
                        1);
        }
        total1 += a;
        total2 += b;
        if (a > b) {
            ++won1;
            ++balance;
        } else if (a < b) {
            ++won2;
            --balance;
        }
        // With need 3, after three sets won by team 1 the match is finished, so a fourth entered
        // set is reported as coming after 3 sets, except where totals decide (summed).
        if (won1 >= need || won2 >= need)
            finished = true;
    }

    // A winner without any score is only questioned when both sides are present, the tournament
    // does not show 0-0, and the status is not one decided off court.
    if (allPlayersPresent && !tournament.Show0_0() && entered == 0 && winner != 0 &&
        !IsDecidedOffCourt(scoreStatus))
        problem(Tr("You selected a winner without entering a score."), 1);
    // Status 9 counts with the walkovers here: any entered score conflicts with it.
    if (entered > 0 && (IsWalkover(scoreStatus) || scoreStatus == 9))
        problem(Tr("You have entered a score, but also selected a walkover status."), 2);
    if (entered == 0 && winner == 0 && IsWalkover(scoreStatus))
        problem(Tr("You have selected a walkover status, but no winner."), 2);
    if (winner != 0 && scoreStatus == 9)
        problem(Tr("You have selected a winner, but the score status does not allow this."), 2);

    bool winnerFits;
    if (summed) {
        const qint64 d = total1 - total2;
        // With summed scores the point difference decides: totals 50 and 45 require winner 1,
        // equal totals with sets entered require a draw (3), and any entered score requires some
        // winner.
        winnerFits = (d <= 0 || winner == 1) && (d >= 0 || winner == 2) &&
                     (entered == 0 || d != 0 || winner == 3) && (entered == 0 || winner != 0);
    } else {
        // A side that has won exactly the sets needed must be the winner: with need 2 and sets won
        // 2 to 1, only winner 1 fits; a set balance of 0 with sets entered requires a draw.
        winnerFits = (won1 != need || winner == 1) && (won2 != need || winner == 2) &&
                     (entered == 0 || balance != 0 || winner == 3) && (entered == 0 || winner != 0);
    }
    if (!winnerFits)
        problem(Tr("Please check the selected winner."), 1);

    // Choosing winner 1 or 2 while neither side has won enough sets marks the score as incomplete,
    // unless players are missing or the status is decided off court.
    if (allPlayersPresent && (winner == 1 || winner == 2) && !IsDecidedOffCourt(scoreStatus) &&
        won1 < need && won2 < need)
        problem(Tr("The score is incomplete."), 1);
    return check;
}

} // namespace ScoreRules
