/*
 * Tests TMatch behaviour on small poules built with TTestPoule, each test creating its own
 * TTournament. The areas covered are which planning cells count as matches for each draw type, and
 * whether a match is playable through chains of source matches, including self-feeding and cyclic
 * ones. They also cover team naming under seeds, countries and reversed home/away, field limits
 * and modified tracking, team scores summed from rubbers under the bonus and sub-point settings,
 * and copying a result into the mirror match. The last areas are the upload callback and clearing
 * of references when objects are deleted. Side effects are counted through the tournament's
 * OnSaveMatch and OnUploadMatch callbacks.
 */
#include "LeagueFixture.h"

#include "core/DateTime.h"
#include "model/Tournament.h"

#include <gtest/gtest.h>

namespace {

TEST(Match, IsMatchByDrawType) {
    struct {
        const char* Name;
        int DrawType;
        int Row, Column;
        bool IsMatch;
    } cases[] = {
        {"single round robin, upper cell", 2, 1, 2, true},
        {"single round robin, mirror cell", 2, 2, 1, false},
        {"double round robin, first half both ways", 8, 2, 1, true},
        {"double round robin, second half upper", 8, 1, 6, true},
        {"double round robin, second half lower", 8, 3, 5, false},
        {"type 12 below twice the size", 12, 3, 5, true},
        {"type 12 beyond twice the size", 12, 3, 7, false},
        {"type 17 always ordered", 17, 3, 2, false},
        {"elimination: no order condition", 1, 3, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTournament t;
        TTestPoule poule(t, 3, c.DrawType);
        TMatch* m = t.Matches().Add();
        m->SetDraw(poule.Draw);
        // Planning packs row and column as Row * 1000 + Column; row 3, column 5 gives 3005.
        m->SetPlanning(c.Row * 1000 + c.Column);
        m->SetSource1(poule.Positions[size_t(c.Row - 1)]);
        // Only three positions exist, so columns past 3 wrap: column 5 uses Positions[1], column 7
        // uses Positions[0].
        m->SetSource2(poule.Positions[size_t((c.Column - 1) % 3)]);
        EXPECT_EQ(m->IsMatch(), c.IsMatch);
    }
}

// Elimination: a final fed by two semi-finals; playability counts the teams
// each source can still deliver.
TEST(Match, PlayabilityThroughSourcesAndCycles) {
    TTournament t;
    TTestPoule poule(t, 4, 1);
    // The third argument gives the match its ID, here 101.
    TMatch* semi1 = poule.Match(1, 2, 101);
    TMatch* semi2 = poule.Match(3, 4, 102);
    TMatch* final = t.Matches().Add();
    final->SetDraw(poule.Draw);
    final->SetSource1(semi1);
    final->SetSource2(semi2);
    semi1->SetWinnerTo(final);
    semi2->SetWinnerTo(final);
    EXPECT_TRUE(final->IsPlayable());
    // Clearing the entries of positions 3 and 4 leaves semi 2 with no team at all.
    poule.Positions[2]->SetEntry(nullptr);
    poule.Positions[3]->SetEntry(nullptr);
    EXPECT_FALSE(final->IsPlayable()) << "semi 2 can deliver nobody";
    EXPECT_TRUE(semi2->IsByeWinner());
    EXPECT_EQ(final->Team2(false, false, false), QStringLiteral("Bye"));

    // A node that is its own source, and a longer cycle, must neither hang
    // nor crash.
    TMatch* self = t.Matches().Add();
    self->SetDraw(poule.Draw);
    // Feeding a match from itself on both sides is the smallest cycle.
    self->SetSource1(self);
    self->SetSource2(self);
    EXPECT_FALSE(self->IsPlayable());
    TMatch* a = t.Matches().Add();
    TMatch* b = t.Matches().Add();
    a->SetDraw(poule.Draw);
    b->SetDraw(poule.Draw);
    a->SetSource1(b);
    a->SetSource2(b);
    b->SetSource1(a);
    // b has one real source, position 1, and one cyclic source through a.
    b->SetSource2(poule.Positions[0]);
    a->SetWinnerTo(b);
    b->SetWinnerTo(a);
    EXPECT_TRUE(a->IsPlayable()) << "b still delivers position 1's team";
    EXPECT_FALSE(b->IsPlayable()) << "a can deliver nothing but through b";
    a->SetWinner(1);
    a->Save(); // reclassifies the followers along the cycle once each
    a->ClearScore();
    t.ClassifyAllMatches();
    // The self-fed match is never playable, so classification keeps it out of the unscheduled
    // list.
    EXPECT_FALSE(t.UnscheduledMatches().Contains(self));
}

TEST(Match, TeamNamesFollowHomeAndAway) {
    TTournament t;
    TTestPoule poule(t, 2);
    TCountry* ger = t.Countries().AddCountry(71, QStringLiteral("Germany"), QStringLiteral("GER"),
                                             QStringLiteral("GER"), QStringLiteral("DEU"));
    poule.Teams[0]->SetCountry(ger);
    TStage* stage = t.Stages().Add();
    poule.Draw->SetStage(stage);
    TStageEntry* seeded = t.StageEntries().Add();
    seeded->SetStage(stage);
    seeded->SetEntry(poule.Positions[0]->Entry());
    // Seed 2 on the stage entry for position 1 is what appears as "[2]" in the flagged name below.
    seeded->SetSeed1(2);

    TMatch* m = poule.Match(1, 2);
    EXPECT_EQ(m->Team1(false, false, false), QStringLiteral("Team 1"));
    // With the first and third flags set, the name gains the country code and the seed. Team 2 has
    // neither, so its flagged name stays plain.
    EXPECT_EQ(m->Team1(true, false, true), QStringLiteral("Team 1 (GER) [2]"));
    EXPECT_EQ(m->Team2(true, true, true), QStringLiteral("Team 2"));
    m->SetReverseHomeAway(true);
    m->SetWinner(1);
    EXPECT_EQ(m->Team1(false, false, false), QStringLiteral("Team 2"));
    EXPECT_EQ(m->Team2(false, false, false), QStringLiteral("Team 1"));
    EXPECT_EQ(m->Player1(), poule.Teams[0]) << "side 1 stays the team of Source1";
    EXPECT_EQ(m->Player3(), poule.Teams[1]);

    // A source still to be decided is named by its teams or by its number.
    m->SetWinner(0);
    TMatch* next = t.Matches().Add();
    next->SetDraw(poule.Draw);
    next->SetSource1(m);
    next->SetSource2(poule.Positions[1]);
    EXPECT_EQ(next->Team1(false, false, false), QStringLiteral("Team 1 or Team 2"));
    poule.Positions[1]->SetEntry(nullptr);
    // A position with no entry but a named link is shown by the link's name.
    poule.Positions[1]->SetLink(t.Links().Add());
    poule.Positions[1]->Link()->SetName(QStringLiteral("1st Gruppe B"));
    m->SetMatchNr(7);
    m->SetPlayTime(DateTimeUtils::EncodeDateTime(2024, 4, 6, 14, 0, 0, 0));
    // Once m has a match number and a play time, the undecided source is named from them. Only the
    // "Winner #7 - " prefix is checked.
    EXPECT_TRUE(next->Team1(false, false, false).startsWith(QStringLiteral("Winner #7 - ")));
    EXPECT_EQ(next->Team2(false, false, false), QStringLiteral("1st Gruppe B"));
}

TEST(Match, FieldRules) {
    TTournament t;
    TTestPoule poule(t, 2);
    TMatch* m = poule.Match(1, 2);
    // A set with no tiebreak value reads as -1.
    EXPECT_EQ(m->GetScores(1, TScore::Tiebreak), -1);
    m->SetDuration(1500);
    // Durations above 999 are clamped to 999.
    EXPECT_EQ(m->Duration(), 999);
    m->SetDuration(998);
    EXPECT_EQ(m->Duration(), 998);

    EXPECT_FALSE(m->Modified());
    m->SetWinner(0);
    EXPECT_FALSE(m->Modified()) << "an unchanged value does not mark the match";
    m->SetWinner(1);
    EXPECT_TRUE(m->Modified());
    // Changing the winner also marks the draw for reprinting.
    EXPECT_TRUE(poule.Draw->PrintModified());

    // The previous planned time is kept, and dropped when the time returns to it.
    const TDateTime a = DateTimeUtils::EncodeDateTime(2024, 4, 6, 10, 0, 0, 0);
    const TDateTime b = DateTimeUtils::EncodeDateTime(2024, 4, 6, 14, 0, 0, 0);
    // The trace runs like this: a then b leaves a as previous; 0 keeps b; returning to b drops the
    // previous time to 0; with updating disabled, moving to a leaves 0.
    m->SetPlayTime(a);
    EXPECT_EQ(m->PrevPlayTime(), 0);
    m->SetPlayTime(b);
    EXPECT_EQ(m->PrevPlayTime(), a);
    m->SetPlayTime(0);
    EXPECT_EQ(m->PrevPlayTime(), b);
    m->SetPlayTime(b);
    EXPECT_EQ(m->PrevPlayTime(), 0);
    m->SetUpdatePreviousPlayTime(false);
    m->SetPlayTime(a);
    EXPECT_EQ(m->PrevPlayTime(), 0);
}

class TeamScore : public ::testing::Test {
protected:
    // Each test starts from a two-team poule and its single match, team 1 against team 2.
    TeamScore() : poule(t, 2) { m = poule.Match(1, 2); }
    // Adds a rubber of the given type and number to the match and records its sets and winner.
    TSubMatch* Rubber(int type, int no, std::initializer_list<std::pair<int, int>> sets,
                      int winner) {
        TSubMatch* s = AddRubber(t, m, type, no);
        SetSets(s, sets, winner);
        return s;
    }
    TTournament t;
    TTestPoule poule;
    TMatch* m = nullptr;
};

TEST_F(TeamScore, NoRubbersGivesTheDrawBonus) {
    t.SetBonusPointsRubbersDraw(1);
    // With no rubbers at all, the match already counts as complete and finished, and both sides
    // receive the draw bonus.
    EXPECT_TRUE(m->SubMatchesComplete());
    EXPECT_TRUE(m->SubMatchesFinished());
    EXPECT_TRUE(m->TeamMatchCompleted());
    EXPECT_EQ(m->Team1CalcScore(), 1);
    EXPECT_EQ(m->Team2CalcScore(), 1);
    EXPECT_EQ(poule.Positions[0]->Team1CalcScore(), 0) << "a position node is no match";
}

TEST_F(TeamScore, RubberPointsAndTieDecision) {
    t.SetBonusPointsRubbersWon(3);
    t.SetBonusPointsRubbersLost(-1);
    t.SetBonusPointsRubbersDraw(1);
    Rubber(1, 1, {{6, 4}, {6, 4}}, 1);
    Rubber(1, 2, {{4, 6}, {4, 6}}, 2);
    // Each team has won one rubber, two sets and 20 games, so the tie stays level. The + 1 in each
    // sum is the draw bonus.
    EXPECT_EQ(m->Team1CalcScore(), 2 + 1) << "level rubbers, sets and games: a draw";
    EXPECT_EQ(m->Team2CalcScore(), 2 + 1);
    // Team 2 takes this rubber two sets to one, 6-0, 3-6, 6-7, which makes the totals unequal.
    TSubMatch* third = Rubber(2, 1, {{6, 0}, {3, 6}, {6, 7}}, 2);
    // The bonus term now reads −1 for the lost match and +3 for the won one.
    EXPECT_EQ(m->Team1CalcScore(), 2 - 1);
    EXPECT_EQ(m->Team2CalcScore(), 4 + 3);
    EXPECT_TRUE(m->SubMatchesInProgress());
    // Set totals add up per rubber: for team 1, 2 + 0 + 1 = 3; against it, 0 + 2 + 2 = 4.
    EXPECT_EQ(m->TeamSetsFor(), 3);
    EXPECT_EQ(m->TeamSetsAgainst(), 4);
    // Games add per set: 6+6, then 4+4, then 6+3+6 for team 1; 4+4, then 6+6, then 0+6+7 against.
    EXPECT_EQ(m->TeamGamesFor(), 12 + 8 + 15);
    EXPECT_EQ(m->TeamGamesAgainst(), 8 + 12 + 13);
    third->SetWinner(0);
    EXPECT_EQ(m->Team1CalcScore(), 2 + 1) << "an undecided rubber counts no sets";

    t.SetSubPointsType(1); // set points
    EXPECT_EQ(m->Team1CalcScore(), 2 + 2 + 0 + 0 + 1);
    t.SetSubPointsType(4); // games
    // Only the two decided rubbers give games, 12 + 8, plus the draw bonus of 1.
    EXPECT_EQ(m->Team1CalcScore(), 12 + 8 + 1);
    t.SetSubPointsType(106); // first set of the last decided rubber, no bonus
    // The last decided rubber is the second, whose first set was 4-6, giving 4 and 6 with no
    // bonus.
    EXPECT_EQ(m->Team1CalcScore(), 4);
    EXPECT_EQ(m->Team2CalcScore(), 6);
    t.SetSubPointsType(7);
    EXPECT_EQ(m->Team1CalcScore(), 0);
}

TEST_F(TeamScore, SportOneDecidesALevelTieByTheFirstRubbers) {
    // Under sport 1, team 2 wins the level match even though it won the rubber added second: that
    // rubber is numbered 1. Team 1 gets no bonus, since the lost bonus is left unset here.
    t.InitSport(1, ttRacquetLeague);
    t.SetBonusPointsRubbersWon(2);
    t.SetBonusPointsRubbersDraw(1);
    Rubber(1, 2, {{11, 5}}, 1);
    Rubber(1, 1, {{5, 11}}, 2);
    EXPECT_EQ(m->Team1CalcScore(), 2 + 0);
    EXPECT_EQ(m->Team2CalcScore(), 0 + 2 + 2);
    // Back under sport 0, the same level rubbers give the draw bonus again.
    t.InitSport(0, ttRacquetLeague);
    EXPECT_EQ(m->Team1CalcScore(), 2 + 1);
}

TEST(Match, ProcessWinnerMirrorsIntoTheReverseMatch) {
    TTournament t;
    TTestPoule poule(t, 3);
    TMatch* m = poule.Match(1, 2, 12);
    TMatch* mirror = poule.Match(2, 1, 21);
    TCourt* court = t.Courts().Add();
    QList<int> saved;
    t.OnSaveMatch = [&](TMatch* x) { saved.append(x->ID()); };
    m->SetWinner(2);
    m->SetScoreStatus(2);
    m->SetDuration(95);
    m->SetCourt(court);
    m->SetPlayTime(45000.5);
    TScore s;
    s.SetSet(1, 3, 5);
    // Set 2 is 4-6 with a third value of 7.
    s.SetSet(2, 4, 6, 7);
    m->SetScoreArray(s);
    m->ProcessWinner();
    // Winner 2 gives the match the entry of position 2.
    EXPECT_EQ(m->Entry(), poule.Positions[1]->Entry());
    EXPECT_EQ(mirror->Winner(), 1);
    EXPECT_EQ(mirror->ScoreStatus(), 2);
    EXPECT_EQ(mirror->Duration(), 95);
    EXPECT_EQ(mirror->Court(), court);
    EXPECT_EQ(mirror->PlayTime(), 45000.5);
    // In the mirror, set 2's game counts are swapped (4-6 becomes 6-4) and the third value 7
    // stays.
    EXPECT_EQ(mirror->GetScores(2, 1), 6);
    EXPECT_EQ(mirror->GetScores(2, 2), 4);
    EXPECT_EQ(mirror->GetScores(2, 3), 7);
    // The mirror, ID 21, is saved before the match itself, ID 12.
    EXPECT_EQ(saved, (QList<int>{21, 12}));
    m->SetWinner(3);
    m->ProcessWinner();
    // Winner 3 leaves the match without an entry. The mirror copies 3 unchanged rather than
    // swapping it.
    EXPECT_EQ(m->Entry(), nullptr);
    EXPECT_EQ(mirror->Winner(), 3);

    // No mirror cell in the poule: only this match is saved.
    saved.clear();
    // Poule cell 1-3 has no 3-1 counterpart, so no mirror exists.
    TMatch* lone = poule.Match(1, 3, 13);
    lone->SetWinner(1);
    lone->ProcessWinner();
    EXPECT_EQ(saved, QList<int>{13});
}

TEST(Match, SwapHomeAwayTogglesBothLegs) {
    TTournament t;
    TTestPoule poule(t, 2);
    TMatch* m = poule.Match(1, 2, 12);
    TMatch* mirror = poule.Match(2, 1, 21);
    int saves = 0;
    t.OnSaveMatch = [&](TMatch*) { ++saves; };
    m->SwapHomeAway();
    EXPECT_TRUE(m->ReverseHomeAway());
    EXPECT_TRUE(mirror->ReverseHomeAway());
    // One save for each leg.
    EXPECT_EQ(saves, 2);
    m->SwapHomeAway();
    EXPECT_FALSE(mirror->ReverseHomeAway());
}

TEST(Match, ClearScoreAndTheUploadKey) {
    TTournament t;
    TTestPoule poule(t, 2);
    TMatch* m = poule.Match(1, 2);
    int uploads = 0;
    t.OnUploadMatch = [&](TMatch*) { ++uploads; };
    // CacheUpdate records the current result; the Save that follows finds nothing changed, so
    // nothing is uploaded.
    m->CacheUpdate();
    m->Save();
    EXPECT_EQ(uploads, 0) << "unchanged result";
    m->CacheUpdate();
    m->SetWinner(1);
    m->SetScores(1, 1, 5);
    m->ProcessWinner();
    // The changed winner and score are uploaded once, by ProcessWinner.
    EXPECT_EQ(uploads, 1);
    m->Save();
    EXPECT_EQ(uploads, 1) << "the key was cleared by the last save";

    m->SetEndTime(45000);
    m->ClearScore();
    EXPECT_EQ(m->Winner(), 0);
    EXPECT_EQ(m->Entry(), nullptr);
    // ClearScore also resets the end time, not only the winner, entry and scores.
    EXPECT_EQ(m->EndTime(), 0);
    EXPECT_EQ(m->Scores(), TScore());
}

TEST(Match, DeletingObjectsLeavesNoDanglingReference) {
    TTournament t;
    TTestPoule poule(t, 3);
    TMatch* m = poule.Match(1, 2);
    TMatch* other = poule.Match(1, 3);
    TCourt* court = t.Courts().Add();
    TLocation* hall = t.Locations().Add();
    court->SetLocation(hall);
    TOfficial* umpire = t.Officials().Add();
    m->SetCourt(court);
    m->SetOfficial1(umpire);
    m->SetOfficial2(umpire);
    TSubMatch* rubber = AddRubber(t, m, 3);
    TPlayer* p = AddPlayer(t, QStringLiteral("P"), QString(), 1);
    rubber->SetTeam1Players(p, p, nullptr);
    rubber->SetCourt(court);
    court->SetSubMatch(rubber);
    t.ClassifyAllMatches();
    t.SetLocationFilter(hall);

    // The test drops its own pointer before the delete, so it keeps no copy of the removed
    // official.
    umpire = nullptr;
    // Deleting by index 0 must still clear both official slots of m, which point at the same
    // umpire.
    t.Officials().Delete(0);
    EXPECT_EQ(m->Official1(), nullptr);
    EXPECT_EQ(m->Official2(), nullptr);
    p->Delete();
    // One player deletion clears both team 1 slots, because the player was placed in both.
    EXPECT_EQ(rubber->Team1Player1(), nullptr);
    EXPECT_EQ(rubber->Team1Player2(), nullptr);
    rubber->Delete();
    EXPECT_EQ(court->SubMatch(), nullptr);
    EXPECT_TRUE(m->SubMatches().IsEmpty());
    t.Locations().Delete(hall);
    EXPECT_EQ(t.LocationFilter(), nullptr);
    EXPECT_EQ(court->Location(), nullptr);
    poule.Positions[0]->Delete();
    // Deleting position 1 clears Source1 of every match it fed, here both m and other.
    EXPECT_EQ(m->Source1(), nullptr);
    EXPECT_EQ(other->Source1(), nullptr);
    m->Delete();
    EXPECT_TRUE(court->Matches().IsEmpty());
    // m must also be gone from the classification lists that ClassifyAllMatches and the location
    // filter filled.
    for (TMatchList* list : {&t.UnscheduledMatches(), &t.FilteredUnscheduledMatches()})
        EXPECT_FALSE(list->Contains(m));
    EXPECT_EQ(poule.Draw->Matches().Count(), 3);
    t.Draws().Delete(poule.Draw);
    EXPECT_EQ(other->Draw(), nullptr);
    t.Clear();
    EXPECT_EQ(t.Matches().Count(), 0);
}

} // namespace
