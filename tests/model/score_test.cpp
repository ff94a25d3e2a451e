/*
 * Exercises the score rules and score text on a tournament built fresh in each test. Sets turns
 * pairs into a TScore set by set, and Format adds a scoring format to the tournament with its set
 * count and set types. IsSetComplete, IsMatchComplete, DetermineWinner and CalculatedScore all
 * take the tournament together with a format, so InitSport and SetPointsType must be called first
 * wherever the sport or points type changes the answer. Later tests check the text of a team match
 * and of a rubber, the default format and lookups by type and name, and which format a match or
 * rubber falls back to.
 */
#include "LeagueFixture.h"

#include "model/Score.h"
#include "model/ScoringFormat.h"
#include "model/Tournament.h"

#include <gtest/gtest.h>

namespace {

// Sets are numbered from 1 in the order given, so Sets({{6, 4}, {6, 3}}) writes 6-4 into set 1 and
// 6-3 into set 2. Later sets keep what a default TScore holds.
TScore Sets(std::initializer_list<std::pair<int, int>> sets) {
    TScore s;
    int n = 1;
    for (auto [a, b] : sets)
        s.SetSet(n++, a, b);
    return s;
}

// A negative lastSetType, which is the default, gives the last set the same type as the others.
// Format(t, 3, 0, 101) gives three type-0 sets whose last set is type 101. Each call adds a new
// format to t, so two calls with equal arguments give two distinct formats.
TScoringFormat* Format(TTournament& t, int numSets, int setType, int lastSetType = -1) {
    TScoringFormat* f = t.ScoringFormats().Add();
    f->SetNumSets(numSets);
    f->SetSetType(setType);
    f->SetLastSetType(lastSetType < 0 ? setType : lastSetType);
    return f;
}

// One row of the completeness table: the sport passed to InitSport, the set type of a five-set
// format, the set number to check, the score, and the expected answer.
struct TSetCase {
    const char* Name;
    int Sport;
    int SetType;
    int SetNr;
    int Score1, Score2;
    bool Complete;
};

// Each row is checked with the scores both ways round, so a row must hold whichever side has the
// higher score. Name only labels the trace.
const TSetCase kSetCases[] = {
    {"tennis 7-6", 0, 0, 1, 7, 6, true},
    {"tennis 6-5", 0, 0, 1, 6, 5, false},
    {"tennis 6-4", 0, 0, 1, 6, 4, true},
    {"tennis 5-7 either side", 0, 0, 1, 5, 7, true},
    {"tennis 8-6", 0, 100, 1, 8, 6, false},
    {"sport 15 shares games sets", 15, 0, 1, 6, 4, true},
    {"sport 15 other types always", 15, 101, 1, 3, 1, true},
    {"tiebreak to 10 by two", 0, 101, 1, 12, 10, true},
    {"tiebreak 10-8", 0, 106, 1, 10, 8, true},
    {"tiebreak 10-9", 0, 101, 1, 10, 9, false},
    {"set type 102", 0, 102, 1, 1, 0, true},
    {"set type 102 2-0", 0, 102, 1, 2, 0, false},
    {"tiebreak to 7: 7-5", 0, 103, 1, 7, 5, true},
    {"tiebreak to 7: 7-6", 0, 107, 1, 7, 6, false},
    {"tiebreak to 7: 9-7", 0, 103, 1, 9, 7, true},
    {"short set 6-5", 0, 105, 1, 6, 5, false},
    {"short set 7-5", 0, 105, 1, 7, 5, true},
    {"eight games 8-6", 0, 108, 1, 8, 6, true},
    {"eight games 8-7", 0, 108, 1, 8, 7, false},
    {"eight games 9-8", 0, 108, 1, 9, 8, true},
    {"fast four 4-3", 0, 109, 1, 4, 3, true},
    {"fast four 4-4", 0, 114, 1, 4, 4, false},
    {"to ten 10-9", 0, 110, 1, 10, 9, true},
    {"to seven 7-6", 0, 112, 1, 7, 6, true},
    {"to fifteen 15-14", 0, 113, 1, 15, 14, false},
    {"to fifteen 17-15", 0, 113, 1, 17, 15, true},
    {"sport 1 type 204 9-8", 1, 204, 1, 9, 8, false},
    {"sport 1 type 204 10-9", 1, 204, 1, 10, 9, true},
    {"sport 1 type 206 11-10", 1, 206, 1, 11, 10, true},
    {"sport 1 type 299 always", 1, 299, 1, 0, 0, true},
    {"sport 1 to 11: 11-10", 1, 0, 1, 11, 10, true},
    {"sport 1 to 11: 11-11", 1, 0, 1, 11, 11, false},
    {"sport 1 to 11: 14-10", 1, 0, 1, 14, 10, false},
    {"sport 1 winning score not 11", 1, 105, 1, 2, 1, true},
    {"badminton 21-19", 2, 0, 1, 21, 19, true},
    {"badminton 21-20", 2, 0, 1, 21, 20, false},
    {"badminton 29-27", 2, 0, 1, 29, 27, true},
    {"badminton 30-29", 2, 300, 1, 30, 29, true},
    {"badminton 30-28", 2, 0, 1, 30, 28, true},
    {"badminton 23-20", 2, 0, 1, 23, 20, false},
    {"badminton 301", 2, 301, 1, 11, 10, true},
    {"badminton 302 set 1", 2, 302, 1, 9, 8, true},
    {"badminton 302 set 5 5-4", 2, 302, 5, 5, 4, true},
    {"badminton 302 set 5 4-1", 2, 302, 5, 4, 1, true},
    {"badminton 302 set 5 4-2", 2, 302, 5, 4, 2, false},
    {"badminton 303", 2, 303, 1, 15, 14, true},
    {"badminton 304 13-11", 2, 304, 1, 13, 11, true},
    {"badminton 304 11-10", 2, 304, 1, 11, 10, false},
    {"badminton 305 13-11", 2, 305, 1, 13, 11, true},
    {"badminton 305 13-9", 2, 305, 1, 13, 9, false},
    {"badminton 307 22-5", 2, 307, 1, 22, 5, true},
    {"badminton 307 12-3", 2, 307, 1, 12, 3, false},
    {"badminton 308 30-2", 2, 308, 1, 30, 2, true},
    {"badminton 309 12-10", 2, 309, 1, 12, 10, true},
    {"badminton 309 13-10", 2, 309, 1, 13, 10, false},
    {"badminton 351 18-16", 2, 351, 1, 18, 16, true},
    {"badminton 351 16-15", 2, 351, 1, 16, 15, false},
    {"table tennis 11-9", 3, 0, 1, 11, 9, true},
    {"table tennis 11-10", 3, 0, 1, 11, 10, false},
    {"table tennis 12-10", 3, 0, 1, 12, 10, true},
    {"table tennis other winning score", 3, 105, 1, 2, 1, true},
    {"sport 4 type 1101", 4, 1101, 1, 15, 13, true},
    {"sport 4 type 1102 25-24", 4, 1102, 1, 25, 24, false},
    {"sport 4 type 1102 26-24", 4, 1102, 1, 26, 24, true},
    {"sport 13 7-0", 13, 0, 1, 7, 0, true},
    {"sport 13 6-0", 13, 0, 1, 6, 0, false},
    {"sport 13 7-1", 13, 0, 1, 7, 1, false},
    {"unknown sport always", 5, 0, 1, 1, 0, true},
};

// A fresh tournament per row keeps one row's sport from leaking into the next. Format gives every
// set, the fifth included, the same type, so the type-302 rows for set 5 differ from set 1 only
// through the set number.
TEST(ScoreRules, SetCompletenessBySportAndSetType) {
    for (const TSetCase& c : kSetCases) {
        SCOPED_TRACE(c.Name);
        TTournament t;
        t.InitSport(c.Sport, ttRacquetLeague);
        TScoringFormat* f = Format(t, 5, c.SetType);
        EXPECT_EQ(IsSetComplete(t, f, c.SetNr, c.Score1, c.Score2), c.Complete);
        // The swapped call expects the same answer, so completeness never depends on which side
        // took the set.
        EXPECT_EQ(IsSetComplete(t, f, c.SetNr, c.Score2, c.Score1), c.Complete);
    }
}

// Best of three type-0 sets. 6-4 6-5 is not complete because its second set is open. 4-6 6-1 2-6
// is complete because side 2 holds two complete sets, the first and the third.
TEST(ScoreRules, MatchCompleteWhenEnoughCompleteSetsAreWon) {
    TTournament t;
    t.InitSport(0, ttRacquetLeague);
    TScoringFormat* f = Format(t, 3, 0);
    EXPECT_TRUE(IsMatchComplete(t, f, Sets({{6, 4}, {6, 3}})));
    EXPECT_FALSE(IsMatchComplete(t, f, Sets({{6, 4}, {6, 5}})));
    EXPECT_TRUE(IsMatchComplete(t, f, Sets({{4, 6}, {6, 1}, {2, 6}})));
}

// Winner codes as these cases use them: 1 or 2 for a side, 3 for level, 0 when nothing is decided.
// With best3, one set each gives 3, while a single set gives 0.
TEST(ScoreRules, DetermineWinner) {
    TTournament t;
    t.InitSport(0, ttRacquetLeague);
    TScoringFormat* best3 = Format(t, 3, 0);
    // A type-299 format decides on point totals. 21-15 10-21 gives 31 against 36, so side 2 wins.
    // 21-10 10-21 is level at 31 each and gives 3.
    TScoringFormat* rally = Format(t, 2, 299);
    struct {
        const char* Name;
        TScoringFormat* Format;
        TScore Score;
        int Winner;
    } cases[] = {
        {"two sets to side 1", best3, Sets({{6, 4}, {6, 3}}), 1},
        {"one set each is a draw", best3, Sets({{6, 4}, {3, 6}}), 3},
        {"two sets to side 2", best3, Sets({{3, 6}, {6, 4}, {4, 6}}), 2},
        {"one set is not enough", best3, Sets({{6, 4}}), 0},
        {"nothing played", best3, TScore(), 0},
        {"set type 299 by totals", rally, Sets({{21, 15}, {10, 21}}), 2},
        {"set type 299 level totals", rally, Sets({{21, 10}, {10, 21}}), 3},
        {"no format uses the tournament's sets", nullptr, Sets({{6, 4}, {6, 3}}), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(DetermineWinner(t, c.Score, c.Format), c.Winner);
    }
    // Points type 2 changes the result for the same format. 3-6 8-2 is one set each, yet it now
    // goes to side 1, where best3 under type 0 gave 3 for 6-4 3-6. A lone 5-5 set is level, and an
    // empty score still gives 0.
    t.SetPointsType(2);
    EXPECT_EQ(DetermineWinner(t, Sets({{3, 6}, {8, 2}}), best3), 1);
    EXPECT_EQ(DetermineWinner(t, Sets({{5, 5}}), best3), 3);
    EXPECT_EQ(DetermineWinner(t, TScore(), best3), 0);
}

// The planner's NumSets is unchecked: 0 counts as one set, and no set loop
// may run past the seven sets of a score.
TEST(ScoreRules, NumSetsOutsideOneToSevenIsBounded) {
    TTournament t;
    t.InitSport(0, ttRacquetLeague);
    // Points type 10 makes CalculatedScore complete scores. Under type 0 it copies the entered
    // score unchanged, as the next test shows.
    t.SetPointsType(10);
    TScoringFormat* none = Format(t, 0, 0);
    EXPECT_EQ(none->NumSetsToWin(), 1);
    EXPECT_EQ(none->SetCount(), 1);
    EXPECT_EQ(Format(t, 0, 0, 101)->SetTypeForSet(1), 101) << "set 1 is the last set";
    // With a one-set format, a single 6-4 decides the match for side 1 and completes it.
    EXPECT_EQ(DetermineWinner(t, Sets({{6, 4}}), none), 1);
    EXPECT_TRUE(IsMatchComplete(t, none, Sets({{6, 4}})));

    // SetCount caps 20 at 7. A walkover for side 1 from an empty score then gives side 1 six games
    // in each of sets 1 to 7.
    TScoringFormat* huge = Format(t, 20, 0);
    EXPECT_EQ(huge->SetCount(), 7);
    const TScore walkover = CalculatedScore(t, huge, TScore(), 1, 1);
    for (int s = 1; s <= 7; ++s)
        EXPECT_EQ(walkover.Get(s, 1), 6) << "set " << s;
    // Side 1 wins by retirement, status 2, while trailing 2-3 in set 1. The open set goes to side
    // 1 with 6 games, and the filling still reaches set 7.
    const TScore retired = CalculatedScore(t, huge, Sets({{2, 3}}), 1, 2);
    EXPECT_EQ(retired.Get(1, 1), 6);
    EXPECT_EQ(retired.Get(7, 1), 6);
}

TEST(ScoreRules, CalculatedScoreCompletesWalkoversAndRetirements) {
    TTournament t;
    t.InitSport(0, ttRacquetLeague);
    TScoringFormat* f = Format(t, 3, 0);
    const TScore entered = Sets({{6, 4}, {2, 3}});
    EXPECT_EQ(CalculatedScore(t, f, entered, 2, 2), entered) << "points type 0 copies";

    t.SetPointsType(10);
    // The fourth argument is the winner and the fifth the status. A walkover, status 1, gives side
    // 1 the two sets that best of three needs, each 6-0. Status 15 does the same for side 2.
    const TScore wo = CalculatedScore(t, f, TScore(), 1, 1);
    EXPECT_EQ(wo, Sets({{6, 0}, {6, 0}}));
    const TScore woMedical = CalculatedScore(t, f, TScore(), 2, 15);
    EXPECT_EQ(woMedical, Sets({{0, 6}, {0, 6}}));

    // Side 2 wins after side 1 retired at 6-4 2-3: the open sets go to side 2.
    EXPECT_EQ(CalculatedScore(t, f, entered, 2, 2), Sets({{6, 4}, {2, 6}, {0, 6}}));
    // A loser at 5 or 6 games pushes the winner to one more than the winning score.
    EXPECT_EQ(CalculatedScore(t, f, Sets({{5, 3}}), 2, 8), Sets({{5, 7}, {0, 6}}));
    // Here the last set is type 101 and stands at 9-8. It becomes 9-11, so side 2 ends two ahead
    // of the loser's 9 rather than on the winning score of 10 that SetScore reports for type 101
    // further down.
    TScoringFormat* tiebreak = Format(t, 3, 0, 101);
    EXPECT_EQ(CalculatedScore(t, tiebreak, Sets({{6, 4}, {4, 6}, {9, 8}}), 2, 10),
              Sets({{6, 4}, {4, 6}, {9, 11}}));
    EXPECT_EQ(CalculatedScore(t, f, entered, 0, 2), entered) << "no winner, nothing to complete";
    EXPECT_EQ(CalculatedScore(t, f, entered, 1, 7), entered) << "abandoned is not completed";
}

TEST(ScoreText, TeamMatch) {
    TTournament t;
    t.InitSport(0, ttRacquetLeague);
    TTestPoule poule(t, 2);
    TMatch* m = poule.Match(1, 2);
    TScoringFormat* f = Format(t, 3, 0, 101);
    m->SetScoringFormat(f);

    EXPECT_EQ(m->Score(), QString()) << "new match: no sets, no tiebreaks";
    m->SetWinner(1);
    EXPECT_EQ(m->Score(), QString());
    // A match with a winner but no sets reads 0-0 only once Show0_0 is on.
    t.SetShow0_0(true);
    EXPECT_EQ(m->Score(), QStringLiteral("0-0"));

    TScore s = Sets({{6, 4}, {6, 7}, {10, 8}});
    // Set 2 gets a tiebreak value of 0, which prints in round brackets after 6-7. The type-101
    // third set prints in square brackets.
    s.Set(2, TScore::Tiebreak, 0);
    m->SetScoreArray(s);
    EXPECT_EQ(m->Score(), QStringLiteral("6-4 6-7(0) [10-8]"));
    // ReverseScore swaps every pair, the bracketed last set included, and keeps the stored
    // tiebreak value.
    EXPECT_EQ(m->ReverseScore(), QStringLiteral("4-6 7-6(0) [8-10]"));

    // Status 2 appends Ret. and a result word, Won here and Lost in the reversed text.
    m->SetScoreStatus(2);
    EXPECT_EQ(m->Score(), QStringLiteral("6-4 6-7(0) [10-8] Ret. Won"));
    EXPECT_EQ(m->ReverseScore(), QStringLiteral("4-6 7-6(0) [8-10] Ret. Lost"));
    // With the sets cleared, status 2 still prints, behind a 0-0.
    m->SetScoreArray(TScore());
    EXPECT_EQ(m->Score(), QStringLiteral("0-0 Ret. Won"));

    // Status and winner together choose the words. Winner 1 adds Won, winner 2 adds Lost, and
    // winner 3 with status 15 gives Medical Draw. Statuses 4 and 7 print no result word even with
    // winner 1.
    struct {
        int Status;
        int Winner;
        const char16_t* Text;
    } statuses[] = {{1, 1, u"w.o. Won"},      {6, 2, u"w.o. Lost"},   {15, 3, u"w.o. Medical Draw"},
                    {4, 1, u"No Match"},      {7, 0, u"Abandoned"},   {12, 2, u"Withdrawal Lost"},
                    {21, 1, u"Promoted Won"}, {13, 1, u"No Show Won"}};
    // The score is still empty, yet none of these statuses puts a 0-0 in front, unlike status 2.
    for (const auto& c : statuses) {
        SCOPED_TRACE(c.Status);
        m->SetScoreStatus(c.Status);
        m->SetWinner(c.Winner);
        EXPECT_EQ(m->Score(), QString::fromUtf16(c.Text));
    }
}

TEST(ScoreText, TeamMatchRallyBalanceAndTableTennis) {
    TTournament t;
    t.InitSport(2, ttRacquetLeague);
    TTestPoule poule(t, 2);
    TMatch* m = poule.Match(1, 2);
    m->SetScoringFormat(Format(t, 2, 299));
    m->SetScoreArray(Sets({{21, 15}, {18, 21}}));
    // Type 299 prints the point balance before the sets: 21+18=39 against 15+21=36 gives +3, and
    // the reversed text gives -3.
    EXPECT_EQ(m->Score(), QStringLiteral("+3 (21-15 18-21)"));
    EXPECT_EQ(m->ReverseScore(), QStringLiteral("-3 (15-21 21-18)"));

    TTournament tt;
    tt.InitSport(3, ttRacquetLeague);
    TTestPoule ttPoule(tt, 2);
    TMatch* tm = ttPoule.Match(1, 2);
    tm->SetScoreArray(Sets({{3, 2}, {11, 9}}));
    // Table tennis, sport 3, with no format on the match prints only set 1, 3-2, and leaves the
    // 11-9 of set 2 out.
    EXPECT_EQ(tm->Score(), QStringLiteral("3-2"));
    EXPECT_EQ(tm->ReverseScore(), QStringLiteral("2-3"));
}

TEST(ScoreText, Rubber) {
    TTournament t;
    t.InitSport(0, ttRacquetLeague);
    TSubMatch* s = t.SubMatches().Add();
    s->SetScoringFormat(Format(t, 3, 0, 101));
    EXPECT_EQ(s->Score(), QString());
    s->SetWinner(2);
    // A rubber shows 0-0 as soon as it has a winner, without Show0_0. Its status words carry no
    // Won or Lost.
    EXPECT_EQ(s->Score(), QStringLiteral("0-0"));
    s->SetScoreStatus(2);
    EXPECT_EQ(s->Score(), QStringLiteral("0-0 Ret."));
    s->SetScoreArray(Sets({{6, 4}, {2, 6}, {7, 10}}));
    EXPECT_EQ(s->Score(), QStringLiteral("6-4 2-6 [7-10] Ret."));
    EXPECT_EQ(s->ReverseScore(), QStringLiteral("4-6 6-2 [10-7] Ret."));
    s->SetScoreStatus(9);
    EXPECT_EQ(s->Score(), QStringLiteral("6-4 2-6 [7-10] Not Played"));
    s->SetScoreStatus(12); // no word for a rubber
    EXPECT_EQ(s->Score(), QStringLiteral("6-4 2-6 [7-10]"));
    // The walkover flag overrides both the sets and the status, and prints w.o. alone.
    s->SetWalkover(true);
    EXPECT_EQ(s->Score(), QStringLiteral("w.o."));
}

TEST(ScoringFormats, DefaultsAndLookups) {
    TTournament t;
    int saved = 0;
    t.OnSaveScoringFormat = [&](TScoringFormat*) { ++saved; };
    // The first call creates the format named Default, flags it as default and saves it once
    // through OnSaveScoringFormat. Later calls return that same format.
    TScoringFormat* created = t.ScoringFormats().DefaultScoring();
    EXPECT_EQ(created->Name(), QStringLiteral("Default"));
    EXPECT_TRUE(created->IsDefault());
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(t.ScoringFormats().DefaultScoring(), created);

    TScoringFormat* other = Format(t, 5, 206, 206);
    // MakeDefault clears the flag on the previous default, so DefaultScoring then returns the new
    // one.
    other->MakeDefault();
    EXPECT_FALSE(created->IsDefault());
    EXPECT_EQ(t.ScoringFormats().DefaultScoring(), other);
    EXPECT_EQ(t.ScoringFormats().ItemByType(5, 206, 206), other);
    // ItemByType must match all three values. Same sets and set type with a different last set
    // type finds nothing.
    EXPECT_EQ(t.ScoringFormats().ItemByType(5, 206, 0), nullptr);
    // ItemByName finds Default from a lowercase name.
    EXPECT_EQ(t.ScoringFormats().ItemByName(QStringLiteral("default")), created);

    struct {
        int SetType;
        int Score;
    } scores[] = {{101, 10}, {102, 1},  {112, 7},  {114, 4},  {105, 6},  {108, 8}, {113, 15},
                  {204, 9},  {206, 11}, {299, 21}, {351, 16}, {1000, 0}, {300, 21}};
    // SetScore gives a winning score per set type, taken from this table. Type 1000 gives 0.
    t.InitSport(2, ttRacquetLeague);
    for (const auto& c : scores) {
        SCOPED_TRACE(c.SetType);
        EXPECT_EQ(Format(t, 3, c.SetType)->SetScore(1), c.Score);
    }
    TScoringFormat* own = Format(t, 3, 999);
    // AssignScore sets the winning score of a type outside the table, and set 2 then reads 25.
    own->AssignScore(25);
    EXPECT_EQ(own->SetScore(2), 25);
}

} // namespace

namespace {

TEST(ScoringFormats, WhichFormatAMatchAndARubberUse) {
    TTournament t;
    TTestPoule poule(t, 2);
    TMatch* m = poule.Match(1, 2);
    TMatch* consolation = poule.Match(1, 2);
    consolation->SetPlanning(101002);
    TScoringFormat* fallback = Format(t, 3, 0);
    fallback->SetIsDefault(true);
    TScoringFormat* stageFormat = Format(t, 5, 0);
    TScoringFormat* consFormat = Format(t, 1, 0);
    TScoringFormat* doublesFormat = Format(t, 3, 101);
    TScoringFormat* own = Format(t, 2, 0);

    // With no stage and no format of its own, a match takes the format flagged as default.
    EXPECT_EQ(m->GetMatchScoringFormat(), fallback);
    TStage* stage = t.Stages().Add();
    poule.Draw->SetStage(stage);
    stage->SetScoringFormat(stageFormat);
    stage->SetScoringFormatCons(consFormat);
    EXPECT_EQ(m->GetMatchScoringFormat(), stageFormat);
    // Once the draw has a stage, the stage's format applies. The match whose planning is set to
    // 101002 takes the stage's consolation format instead.
    EXPECT_EQ(consolation->GetMatchScoringFormat(), consFormat);
    m->SetScoringFormat(own);
    // The match's own format wins over the stage's.
    EXPECT_EQ(m->GetMatchScoringFormat(), own);

    TLeagueScoringFormat* scheme = t.LeagueScoringFormats().Add();
    TLeagueScoringFormatItem* item = t.LeagueScoringFormatItems().Add();
    item->SetLeagueScoringFormat(scheme);
    item->SetMatchType(3);
    item->SetScoringFormat(doublesFormat);
    // The doubles rubber, type 3, finds the scheme item for its type. The singles rubber, type 1,
    // has no item and falls back to the default format.
    TSubMatch* md = AddRubber(t, m, 3);
    TSubMatch* ms = AddRubber(t, m, 1);
    EXPECT_EQ(md->GetMatchScoringFormat(), doublesFormat)
        << "the default scheme without an event's";
    EXPECT_EQ(ms->GetMatchScoringFormat(), fallback);
    TLeagueScoringFormat* eventScheme = t.LeagueScoringFormats().Add();
    poule.Event->SetLeagueScoringFormat(eventScheme);
    // An event scheme without a type-3 item leaves the doubles rubber with the default format. The
    // scheme without an event is no longer consulted.
    EXPECT_EQ(md->GetMatchScoringFormat(), fallback) << "the event's scheme has no doubles item";
    ms->SetScoringFormat(own);
    EXPECT_EQ(ms->GetMatchScoringFormat(), own);

    // Formats going away leave no dangling reference behind.
    t.ScoringFormats().Delete(own);
    t.ScoringFormats().Delete(doublesFormat);
    // Deleting a format clears every reference checked here: the match's, the rubber's and the
    // scheme item's. Deleting a scheme clears the event's.
    EXPECT_EQ(m->ScoringFormat(), nullptr);
    EXPECT_EQ(ms->ScoringFormat(), nullptr);
    EXPECT_EQ(item->ScoringFormat(), nullptr);
    t.LeagueScoringFormats().Delete(eventScheme);
    EXPECT_EQ(poule.Event->LeagueScoringFormat(), nullptr);
}

} // namespace
