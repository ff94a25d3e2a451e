#pragma once

#include <QString>

#include <optional>

class TScore;
class TScoringFormat;
class TTournament;

// The rules the score edit box applies to what is typed, kept apart from
// the widget so they read as the tables they are and are testable alone.
namespace ScoreRules {

// The score a person can type or the planner can hold for one side of a
// set; values outside are brought to the nearest end, so no sum over
// seven sets can overflow.
inline constexpr int MaxScore = 9999;
int BoundScore(int value);
// A tie-break is -1 (none) or a score.
int BoundTieBreak(int value);

// The columns the box shows: the format's sets (the tournament's without
// a format), at least one and at most the seven a score holds.
int SetCount(const TTournament& tournament, const TScoringFormat* format);
// Sets one side must win.
int SetsToWin(const TTournament& tournament, const TScoringFormat* format);

// What the box proposes for the other side of set `setNr` after `typed`
// was typed on one side, whose opponent now shows `other`; nothing when the
// sport and set type propose nothing.
std::optional<int> Proposal(const TTournament& tournament, const TScoringFormat* format, int setNr,
                            int typed, int other);

// Whether set `setNr` standing at a-b went to a tie-break (7-6 in tennis).
bool NeedsTieBreak(const TScoringFormat* format, int setNr, int a, int b);

// The problems of a result about to be stored. Level 0: none; 1: problems
// the operator may accept; 2: problems that forbid storing it. `Errors`
// holds one message per problem, each followed by a carriage return.
struct TCheck {
    int Level = 0;
    QString Errors;
};
TCheck CheckResult(const TTournament& tournament, const TScoringFormat* format, const TScore& score,
                   int winner, int scoreStatus, bool allPlayersPresent);

} // namespace ScoreRules
