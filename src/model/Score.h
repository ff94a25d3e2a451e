#pragma once

#include <QString>

class TTournament;
class TScoringFormat;

// The result of a match: seven sets of side 1's score, side 2's score and
// the tiebreak score (-1 for none). A set is played when either side's
// score is non-zero; 0-0 means not played.
class TScore {
public:
    static constexpr int MaxSets = 7;
    enum TSlot { Side1 = 1, Side2 = 2, Tiebreak = 3 };

    TScore() { Clear(); }

    // Set numbers run 1..7 and slots 1..3; anything outside reads 0 and is
    // not written.
    int Get(int setNr, int slot) const {
        return InRange(setNr, slot) ? FValues[setNr - 1][slot - 1] : 0;
    }
    void Set(int setNr, int slot, int value) {
        if (InRange(setNr, slot))
            FValues[setNr - 1][slot - 1] = value;
    }
    void SetSet(int setNr, int score1, int score2, int tiebreak = -1) {
        Set(setNr, Side1, score1);
        Set(setNr, Side2, score2);
        Set(setNr, Tiebreak, tiebreak);
    }
    bool SetPlayed(int setNr) const { return Get(setNr, Side1) != 0 || Get(setNr, Side2) != 0; }
    bool HasScore() const;
    // Every set 0-0 without tiebreak.
    void Clear();
    // Side 1 and side 2 exchanged, tiebreaks kept.
    TScore Reversed() const;

    bool operator==(const TScore& other) const;
    bool operator!=(const TScore& other) const { return !(*this == other); }

private:
    static bool InRange(int setNr, int slot) {
        return setNr >= 1 && setNr <= MaxSets && slot >= 1 && slot <= 3;
    }
    int FValues[MaxSets][3];
};

// The word a score status adds to a score text ("w.o.", "Ret.", ...);
// empty for 0 and for codes without one.
QString ScoreStatusWord(int scoreStatus);

// Whether one set is over, by the tournament's sport and the set's type in
// the format (set type 0 without a format).
bool IsSetComplete(const TTournament& tournament, const TScoringFormat* format, int setNr,
                   int score1, int score2);
// Whether either side has won enough complete sets.
bool IsMatchComplete(const TTournament& tournament, const TScoringFormat* format,
                     const TScore& score);
// 0 none, 1 side 1, 2 side 2, 3 draw, as the sets stand.
int DetermineWinner(const TTournament& tournament, const TScore& score,
                    const TScoringFormat* format);
// The calculated score: a copy of the entered one, completed for a walkover
// or retirement in the tournaments whose points type counts such sets.
TScore CalculatedScore(const TTournament& tournament, const TScoringFormat* format,
                       const TScore& scores, int winner, int scoreStatus);
// Whether the tournament's points type completes calculated scores at all;
// when it does not, they are a plain copy and no scoring format is needed.
bool CompletesCalculatedScores(const TTournament* tournament);

// The sets part of a score text: "6-4 7-6(5) [10-8]", sides exchanged when
// `reverse`; empty when no set was played.
QString SetsText(const TScore& score, const TScoringFormat* format, bool reverse);
// Whether sets of this type count as one game each (match tiebreaks and the like).
bool IsTiebreakSetType(int setType);
