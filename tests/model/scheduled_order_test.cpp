#include "LeagueFixture.h"

#include "core/DateTime.h"
#include "model/Tournament.h"

#include <gtest/gtest.h>

namespace {

QList<int> IDs(const TMatchList& list) {
    QList<int> ids;
    for (const TMatch* m : list)
        ids.append(m->ID());
    return ids;
}

// Three matches of one evening at the same time and without courts, whose
// match order runs against their IDs, and one at a later time. The
// scheduled lists put same-time matches in match order; the plain time
// order would put them by ID.
class ScheduledOrder : public ::testing::Test {
protected:
    void SetUp() override {
        const TDateTime seven = DateTimeUtils::EncodeDateTime(2024, 4, 6, 19, 0, 0, 0);
        const TDateTime eight = DateTimeUtils::EncodeDateTime(2024, 4, 6, 20, 0, 0, 0);
        North = T.Locations().Add();
        North->SetID(1);
        South = T.Locations().Add();
        South->SetID(2);
        const struct {
            int Row, Column, ID, MatchOrder;
            TDateTime Time;
            TLocation* Location;
        } matches[] = {
            {1, 2, 11, 3, seven, North},
            {1, 3, 12, 2, seven, South},
            {1, 4, 13, 1, seven, North},
            {2, 3, 14, 0, eight, North},
        };
        for (const auto& m : matches) {
            TMatch* match = Poule.Match(m.Row, m.Column, m.ID);
            match->SetMatchOrder(m.MatchOrder);
            match->SetPlayTime(m.Time);
            match->SetLocation(m.Location);
            Matches.append(match);
        }
    }

    TTournament T;
    TTestPoule Poule{T, 4};
    TLocation* North = nullptr;
    TLocation* South = nullptr;
    QList<TMatch*> Matches;
};

} // namespace

TEST_F(ScheduledOrder, SameTimeMatchesFollowTheirMatchOrder) {
    EXPECT_EQ(T.ScheduledMatches().MatchSort(), msTimeMatchOrder);
    EXPECT_EQ(T.FilteredScheduledMatches().MatchSort(), msTimeMatchOrder);
    EXPECT_EQ(T.UnscheduledMatches().MatchSort(), msTime);
    EXPECT_EQ(T.FinishedMatches().MatchSort(), msTime);

    // A full classification.
    T.ClassifyAllMatches();
    EXPECT_EQ(IDs(T.ScheduledMatches()), (QList<int>{13, 12, 11, 14}));
    EXPECT_EQ(IDs(T.FilteredScheduledMatches()), (QList<int>{13, 12, 11, 14}));

    // One Save puts the saved match at its place by match order.
    Matches[0]->SetMatchOrder(0);
    Matches[0]->Save();
    EXPECT_EQ(IDs(T.ScheduledMatches()), (QList<int>{11, 13, 12, 14}));
    EXPECT_EQ(IDs(T.FilteredScheduledMatches()), (QList<int>{11, 13, 12, 14}));
    Matches[0]->SetMatchOrder(5);
    Matches[0]->Save();
    EXPECT_EQ(IDs(T.ScheduledMatches()), (QList<int>{13, 12, 11, 14}));

    // The filtered twin keeps that order, also for a match saved into it.
    T.SetLocationFilter(North);
    EXPECT_EQ(IDs(T.FilteredScheduledMatches()), (QList<int>{13, 11, 14}));
    Matches[1]->SetLocation(North);
    Matches[1]->SetMatchOrder(4);
    Matches[1]->Save();
    EXPECT_EQ(IDs(T.FilteredScheduledMatches()), (QList<int>{13, 12, 11, 14}));
    EXPECT_EQ(IDs(T.ScheduledMatches()), (QList<int>{13, 12, 11, 14}));
}
