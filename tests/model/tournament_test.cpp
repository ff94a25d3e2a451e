/*
 * Checks how the tournament sorts its matches into scheduled, unscheduled and finished lists and
 * their filtered twins. It also checks when a Save, a filter or a batch reclassifies, and which
 * lists are then announced through OnUpdateMatchList; the Classification fixture records each
 * announced list in order. Other tests cover the matches of a day, marking who is playing from the
 * courts, sport defaults, the order of standing rules, women-first ordering of mixed doubles, and
 * how a transaction holds saves until commit.
 */
#include "LeagueFixture.h"

#include "core/DateTime.h"
#include "model/Tournament.h"

#include <gtest/gtest.h>

namespace {

using DateTimeUtils::EncodeDateTime;

// Match IDs as strings in list order, so a failed comparison prints readable IDs.
QStringList Names(const TMatchList& list) {
    QStringList r;
    for (const TMatch* m : list)
        r.append(QString::number(m->ID()));
    return r;
}

class Classification : public ::testing::Test {
protected:
    void SetUp() override {
        // Hooked in SetUp, so notified records every announcement from the first classification
        // on.
        t.OnUpdateMatchList = [this](TMatchList* list) { notified.append(list); };
    }
    QList<TMatchList*> notified;
    TTournament t;
};

TEST_F(Classification, ListsByResultAndTime) {
    TTestPoule poule(t, 4);
    TMatch* scheduled = poule.Match(1, 2, 12);
    scheduled->SetPlayTime(EncodeDateTime(2024, 4, 6, 10, 0, 0, 0));
    poule.Match(1, 3, 13);
    TMatch* won = poule.Match(1, 4, 14);
    won->SetWinner(1);
    won->SetPlayTime(EncodeDateTime(2024, 4, 6, 10, 0, 0, 0));
    TMatch* walkover = poule.Match(2, 3, 23);
    // A winner or a non-zero score status makes a match finished whatever its time. Otherwise a
    // play time makes it scheduled, and no time leaves it unscheduled.
    walkover->SetScoreStatus(1);
    TMatch* mirror = poule.Match(2, 1, 21); // the other cell of 1-2 in a single round robin
    // The mirror cell stays out of every list despite its play time.
    mirror->SetPlayTime(1.0);

    t.ClassifyAllMatches();
    EXPECT_EQ(Names(t.ScheduledMatches()), QStringList{QStringLiteral("12")});
    EXPECT_EQ(Names(t.UnscheduledMatches()), QStringList{QStringLiteral("13")});
    // Finished lists 23, which has no time, before 14 at 10:00.
    EXPECT_EQ(Names(t.FinishedMatches()),
              (QStringList{QStringLiteral("23"), QStringLiteral("14")}));
    EXPECT_EQ(Names(t.FilteredFinishedMatches()), Names(t.FinishedMatches()));
    // Rebuilding the filtered lists notifies the three lists, and so does the classification.
    const QList<TMatchList*> once{&t.FinishedMatches(), &t.ScheduledMatches(),
                                  &t.UnscheduledMatches()};
    EXPECT_EQ(notified, once + once);

    // A result moves a scheduled match to the finished list on its next Save.
    notified.clear();
    scheduled->SetWinner(2);
    // Save reclassifies only this match and announces just the two lists it changed, finished
    // first.
    scheduled->Save();
    EXPECT_TRUE(t.ScheduledMatches().IsEmpty());
    EXPECT_TRUE(t.FinishedMatches().Contains(scheduled));
    EXPECT_TRUE(t.FilteredFinishedMatches().Contains(scheduled));
    EXPECT_EQ(notified, (QList<TMatchList*>{&t.FinishedMatches(), &t.ScheduledMatches()}));

    // Back to not finished only when Winner and ScoreStatus are both 0.
    notified.clear();
    scheduled->SetWinner(0);
    scheduled->SetScoreStatus(9);
    scheduled->Save();
    EXPECT_TRUE(t.FinishedMatches().Contains(scheduled));
    // Winner 0 with status 9 keeps the match finished, and only the finished list is announced.
    EXPECT_EQ(notified, QList<TMatchList*>{&t.FinishedMatches()});
    scheduled->SetScoreStatus(0);
    scheduled->Save();
    EXPECT_TRUE(t.ScheduledMatches().Contains(scheduled));
}

TEST_F(Classification, PositionNodesAndUnplayableMatchesAreInNoList) {
    TTestPoule poule(t, 3);
    TMatch* m = poule.Match(1, 2);
    // A match with a draw and only Source1 set is not classified into any list.
    TMatch* noSource = t.Matches().Add();
    noSource->SetDraw(poule.Draw);
    noSource->SetSource1(poule.Positions[0]);
    // Position 3 loses its team: nothing can come out of it.
    TMatch* unplayable = poule.Match(1, 3);
    poule.Positions[2]->SetEntry(nullptr);
    t.ClassifyAllMatches();
    for (TMatchList* list :
         {&t.ScheduledMatches(), &t.UnscheduledMatches(), &t.FinishedMatches()}) {
        for (const TMatch* p : poule.Positions)
            EXPECT_FALSE(list->Contains(p));
        EXPECT_FALSE(list->Contains(noSource));
        EXPECT_FALSE(list->Contains(unplayable));
    }
    EXPECT_TRUE(t.UnscheduledMatches().Contains(m));

    // Giving the position its team back and saving the node reclassifies its poule.
    poule.Positions[2]->SetEntry(t.Entries().Items(0));
    poule.Positions[2]->Save();
    EXPECT_TRUE(t.UnscheduledMatches().Contains(unplayable));
}

TEST_F(Classification, FiltersNotifyOnlyOnChange) {
    TTestPoule poule(t, 3);
    TLocation* north = t.Locations().Add();
    north->SetName(QStringLiteral("North"));
    TLocation* south = t.Locations().Add();
    TCourt* court = t.Courts().Add();
    court->SetLocation(south);
    TMatch* atNorth = poule.Match(1, 2, 12);
    atNorth->SetLocation(north);
    TMatch* onCourt = poule.Match(1, 3, 13);
    // The court's location overrides the match's own, so onCourt counts as south. byDraw passes
    // through its draw's location.
    onCourt->SetLocation(north); // the court's location wins
    onCourt->SetCourt(court);
    TMatch* byDraw = poule.Match(2, 3, 23);
    poule.Draw->SetLocation(north);
    t.ClassifyAllMatches();

    notified.clear();
    // Setting a filter rebuilds the filtered twins and announces all three lists. Setting the same
    // filter again announces nothing.
    t.SetLocationFilter(north);
    EXPECT_EQ(notified.size(), 3);
    EXPECT_EQ(Names(t.FilteredUnscheduledMatches()),
              (QStringList{QStringLiteral("12"), QStringLiteral("23")}));
    // The unfiltered list stays whole.
    EXPECT_EQ(t.UnscheduledMatches().Count(), 3);
    notified.clear();
    t.SetLocationFilter(north);
    EXPECT_TRUE(notified.isEmpty());

    t.SetLocationFilter(nullptr);
    // The court filter passes only the match on that court.
    t.SetCourtFilter(court);
    EXPECT_EQ(Names(t.FilteredUnscheduledMatches()), QStringList{QStringLiteral("13")});

    // A match saved while a filter is set lands in the filtered twin only when it passes.
    byDraw->SetCourt(court);
    byDraw->Save();
    EXPECT_EQ(Names(t.FilteredUnscheduledMatches()),
              (QStringList{QStringLiteral("13"), QStringLiteral("23")}));

    // Deleting the filtered court clears the filter.
    court->Delete();
    EXPECT_EQ(t.CourtFilter(), nullptr);
    // With the filter cleared, the twin again holds all three matches.
    EXPECT_EQ(t.FilteredUnscheduledMatches().Count(), 3);
}

TEST_F(Classification, ClassifyMatchesSortsOnceAndNotifiesOncePerList) {
    TTestPoule poule(t, 4);
    TMatch* a = poule.Match(1, 2, 12);
    TMatch* b = poule.Match(3, 4, 34);
    TMatch* c = poule.Match(1, 3, 13);
    t.ClassifyAllMatches();
    a->SetPlayTime(EncodeDateTime(2024, 4, 6, 14, 0, 0, 0));
    b->SetPlayTime(EncodeDateTime(2024, 4, 6, 10, 0, 0, 0));
    c->SetWinner(3);
    TMatchList batch;
    // The batch holds a twice. Classification handles it once, orders scheduled by time, 10:00
    // before 14:00, and announces each list once: finished, scheduled, unscheduled.
    for (TMatch* m : {a, b, c, a})
        batch.Add(m);
    notified.clear();
    t.ClassifyMatches(batch);
    EXPECT_EQ(Names(t.ScheduledMatches()),
              (QStringList{QStringLiteral("34"), QStringLiteral("12")}));
    EXPECT_EQ(Names(t.FinishedMatches()), QStringList{QStringLiteral("13")});
    EXPECT_TRUE(t.UnscheduledMatches().IsEmpty());
    EXPECT_EQ(notified, (QList<TMatchList*>{&t.FinishedMatches(), &t.ScheduledMatches(),
                                            &t.UnscheduledMatches()}));

    // An open batch only collects; committing classifies.
    t.BeginClassifyBatch();
    c->SetWinner(0);
    t.ClassifyMatch(c);
    // Inside the batch ClassifyMatch leaves c where it was. The commit moves it.
    EXPECT_TRUE(t.FinishedMatches().Contains(c));
    t.CommitClassifyBatch();
    EXPECT_TRUE(t.UnscheduledMatches().Contains(c));
}

TEST(Tournament, GetMatchesPerDay) {
    TTournament t;
    TTestPoule poule(t, 4);
    TMatch* midnight = poule.Match(1, 2, 12);
    midnight->SetPlayTime(EncodeDateTime(2024, 4, 6, 0, 0, 0, 0));
    TMatch* morning = poule.Match(1, 3, 13);
    morning->SetPlayTime(EncodeDateTime(2024, 4, 6, 9, 30, 0, 0));
    TMatch* done = poule.Match(1, 4, 14);
    done->SetPlayTime(EncodeDateTime(2024, 4, 6, 12, 0, 0, 0));
    done->SetWinner(1);
    TMatch* nextDay = poule.Match(2, 3, 23);
    nextDay->SetPlayTime(EncodeDateTime(2024, 4, 7, 9, 0, 0, 0));
    t.ClassifyAllMatches();

    TTournamentDay* day = t.TournamentDays().Add();
    day->SetDate(DateTimeUtils::EncodeDate(2024, 4, 6));
    TMatchList list;
    list.Add(nextDay);
    // The list's previous content, nextDay, is replaced by the matches of 6 April, finished 14
    // included. Midnight sorts after 9:30 and 12:00. A null day empties the list.
    t.GetMatchesPerDay(day, list);
    EXPECT_EQ(Names(list),
              (QStringList{QStringLiteral("13"), QStringLiteral("14"), QStringLiteral("12")}));
    t.GetMatchesPerDay(nullptr, list);
    EXPECT_TRUE(list.IsEmpty());
}

TEST(Tournament, InitIsPlayingFromTheCourts) {
    TTournament t;
    TTestPoule poule(t, 2);
    TMatch* m = poule.Match(1, 2);
    TPlayer* a = AddPlayer(t, QStringLiteral("A"), QString(), 1);
    TPlayer* b = AddPlayer(t, QStringLiteral("B"), QString(), 1);
    TPlayer* idle = AddPlayer(t, QStringLiteral("C"), QString(), 1);
    idle->SetIsPlaying(true);
    TSubMatch* rubber = AddRubber(t, m, 1);
    rubber->SetTeam1Player1(a);
    rubber->SetTeam2Player1(b);
    TCourt* c1 = t.Courts().Add();
    c1->SetSubMatch(rubber);
    TCourt* c2 = t.Courts().Add();
    c2->SetMatch(m);
    // Players of a court's rubber and both teams of a court's match are marked playing. A player
    // flagged by hand but on no court is cleared.
    t.InitIsPlaying();
    EXPECT_TRUE(a->IsPlaying());
    EXPECT_TRUE(b->IsPlaying());
    EXPECT_FALSE(idle->IsPlaying());
    EXPECT_TRUE(poule.Teams[0]->IsPlaying());
    EXPECT_TRUE(poule.Teams[1]->IsPlaying());
}

TEST(Tournament, InitSportSetsTheSportDefaults) {
    TTournament t;
    // A new tournament starts with five sets. Each InitSport then sets the points name, set count
    // and default score of its sport.
    EXPECT_EQ(t.NumSets(), 5);
    struct {
        int Sport;
        const char16_t* PointsName;
        int NumSets, DefaultScore;
    } cases[] = {{0, u"Games", 3, 6},
                 {1, u"Points", 5, 11},
                 {2, u"Points", 3, 21},
                 {3, u"Points", 7, 11},
                 {11, u"Legs", 5, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sport);
        t.InitSport(c.Sport, ttRacquetLeague);
        EXPECT_EQ(t.Sport(), c.Sport);
        EXPECT_EQ(t.PointsName(), QString::fromUtf16(c.PointsName));
        EXPECT_EQ(t.NumSets(), c.NumSets);
        EXPECT_EQ(t.DefaultScore(), c.DefaultScore);
    }
}

TEST(Tournament, SetStandingRulesPutsTheNamedRulesFirst) {
    TTournament t;
    t.InitSport(0, ttRacquetLeague);
    ASSERT_GE(t.Rules().size(), 5);
    // The IDs named in the list move to the front in that order and are active. The x, the
    // repeated 3 and 999 add nothing, and rule 2 follows them inactive. An empty string
    // deactivates every rule and keeps the order.
    t.SetStandingRules(QStringLiteral("3, x,1,3,999"));
    EXPECT_EQ(t.StandingRules(), QStringLiteral("3, x,1,3,999"));
    EXPECT_EQ(t.Rules().at(0).ID, 3);
    EXPECT_EQ(t.Rules().at(1).ID, 1);
    EXPECT_EQ(t.Rules().at(2).ID, 2);
    EXPECT_TRUE(t.Rules().at(0).Active);
    EXPECT_TRUE(t.Rules().at(1).Active);
    EXPECT_FALSE(t.Rules().at(2).Active);
    t.SetStandingRules(QString());
    EXPECT_EQ(t.Rules().at(0).ID, 3) << "the previous order is kept";
    EXPECT_FALSE(t.Rules().at(0).Active);
}

TEST(Tournament, ShowWomenFirstReordersOnlyOnANewNonZeroValue) {
    TTournament t;
    TTestPoule poule(t, 2);
    TSubMatch* xd = AddRubber(t, poule.Match(1, 2), 5);
    TPlayer* man = AddPlayer(t, QStringLiteral("Man"), QString(), 1);
    TPlayer* woman = AddPlayer(t, QStringLiteral("Woman"), QString(), 2);
    xd->SetTeam1Players(man, woman, nullptr);
    // Each new non-zero value reorders existing mixed rubbers at once, 1 putting the woman first
    // and 2 the man.
    t.SetShowWomenFirst(1);
    EXPECT_EQ(xd->Team1Player1(), woman);
    t.SetShowWomenFirst(2);
    EXPECT_EQ(xd->Team1Player1(), man);
    t.SetShowWomenFirst(0);
    EXPECT_EQ(xd->Team1Player1(), man) << "0 does not restore an earlier order";
}

TEST(Tournament, TransactionCollectsSavesOnceAndDeliversOnCommit) {
    TTournament t;
    TTestPoule poule(t, 2);
    TMatch* m = poule.Match(1, 2);
    QStringList log;
    t.OnSaveMatch = [&](TMatch*) { log.append(QStringLiteral("match")); };
    t.OnSavePlayer = [&](TPlayer*) { log.append(QStringLiteral("player")); };
    // Inside a transaction, saves are held. The commit delivers each object once: team 1, through
    // OnSavePlayer, before the match, although the match was saved first and twice.
    t.BeginTransaction();
    m->Save();
    m->Save();
    poule.Teams[0]->Save();
    EXPECT_TRUE(log.isEmpty());
    t.CommitTransaction();
    EXPECT_EQ(log, (QStringList{QStringLiteral("player"), QStringLiteral("match")}));
}

} // namespace
