/*
 * Tests TMatchList sorting and lookup. The Sorting fixture adds six matches from two four-team
 * poules to one list, with play and end times, courts at two locations, match orders and match
 * numbers set. Sorted applies a sort key and direction and returns the IDs in order. Each test
 * compares those ID sequences for the sort keys, for descending order, for a sport-dependent
 * tie-break and for order-of-play rounds, and checks that InsertSorted agrees with a full sort. A
 * separate test covers lookups by draw and planning, ID and foreign ID, and nested locking.
 */
#include "LeagueFixture.h"

#include "core/DateTime.h"
#include "model/Tournament.h"

#include <gtest/gtest.h>

namespace {

using DateTimeUtils::EncodeDate;
using DateTimeUtils::EncodeDateTime;

// Six matches over two courts, two draws and two locations; each sort order
// is checked against its expected sequence of IDs.
class Sorting : public ::testing::Test {
protected:
    Sorting() : a(t, 4, 2, 1), b(t, 4, 2, 2) {
        TLocation* west = t.Locations().Add();
        west->SetName(QStringLiteral("west"));
        TLocation* east = t.Locations().Add();
        // The location names differ in case: "west" is lowercase, "East" capitalised.
        east->SetName(QStringLiteral("East"));
        court1 = t.Courts().Add();
        court1->SetLocation(west);
        court2 = t.Courts().Add();
        court2->SetLocation(east);
        b.Draw->SetName(QStringLiteral("A-Gruppe"));
        b.Event->SetName(QStringLiteral("Bezirk"));
        // b's event has sort order 1, ahead of a's 2, so event-ordered sorts list b's matches 6,
        // 4, 5 first.
        b.Event->SetSortOrder(1);
        a.Event->SetSortOrder(2);

        const TDateTime day = EncodeDate(2024, 4, 6);
        const TDateTime ten = EncodeDateTime(2024, 4, 6, 10, 0, 0, 0);
        Add(a, 1, 2, 1, ten, court2, 2, 3);
        Add(a, 1, 3, 2, ten, court1, 1, 4);
        Add(a, 2, 3, 3, day, court1, 3, 1); // date only: after the timed matches
        Add(b, 1, 2, 4, ten, nullptr, 1, 2);
        Add(b, 3, 4, 5, EncodeDate(2024, 4, 7), court2, 1, 6);
        // Match 6, at 9:00, is the earliest timed match and leads every time-based order.
        Add(b, 1, 4, 6, EncodeDateTime(2024, 4, 6, 9, 0, 0, 0), nullptr, 2, 5);
    }

    void Add(TTestPoule& poule, int row, int column, int id, TDateTime time, TCourt* court,
             int matchOrder, int matchNr) {
        TMatch* m = poule.Match(row, column, id);
        m->SetPlayTime(time);
        // End time equals play time, yet msEndtime breaks the 10:00 tie between 1, 2 and 4 in ID
        // order. msTime puts 2 (court1) before 1 (court2), then 4, which has no court.
        m->SetEndTime(time);
        m->SetCourt(court);
        m->SetMatchOrder(matchOrder);
        m->SetMatchNr(matchNr);
        list.Add(m);
    }

    // Sorts the shared list in place, so each call starts from the previous call's order.
    QList<int> Sorted(TMatchSort sort, bool ascending = true) {
        list.SetMatchSort(sort);
        list.SetSortAscending(ascending);
        list.Sort();
        QList<int> ids;
        for (const TMatch* m : list)
            ids.append(m->ID());
        return ids;
    }

    TTournament t;
    TTestPoule a, b;
    TCourt* court1 = nullptr;
    TCourt* court2 = nullptr;
    TMatchList list;
};

TEST_F(Sorting, ComparisonChains) {
    struct {
        const char* Name;
        TMatchSort Sort;
        QList<int> Expected;
    } cases[] = {
        {"time, court, ID", msTime, {6, 2, 1, 4, 3, 5}},
        {"time, match order, court", msTimeMatchOrder, {6, 2, 4, 1, 3, 5}},
        {"match number first", msMatchNrTime, {3, 4, 1, 2, 6, 5}},
        {"event order, event name, draw", msEventDrawTime, {6, 4, 5, 1, 2, 3}},
        {"draw name", msDrawEventTime, {6, 4, 5, 1, 2, 3}},
        {"court, then location, time", msCourt, {2, 3, 1, 5, 6, 4}},
        {"location by name", msLocation, {1, 5, 2, 3, 6, 4}},
        {"end time", msEndtime, {6, 1, 2, 4, 3, 5}},
        {"unknown order sorts by time", TMatchSort(42), {6, 2, 1, 4, 3, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Sorted(c.Sort), c.Expected);
    }
    list.SortLocationTime();
    QList<int> ids;
    for (const TMatch* m : list)
        ids.append(m->ID());
    EXPECT_EQ(ids, (QList<int>{1, 5, 2, 3, 6, 4}));
}

TEST_F(Sorting, DirectionTableTennisAndTeams) {
    // Descending order is the exact reverse of the ascending msTime order.
    EXPECT_EQ(Sorted(msTime, false), (QList<int>{5, 3, 4, 1, 2, 6}));
    t.InitSport(3, ttRacquetLeague); // court before match order
    // Under sport 3 the court is compared first, so msTimeMatchOrder gives the same result as
    // msTime.
    EXPECT_EQ(Sorted(msTimeMatchOrder), (QList<int>{6, 2, 1, 4, 3, 5}));
    t.Matches().ItemByID(1)->SetReverseHomeAway(true);
    EXPECT_EQ(Sorted(msTeam1).first(), 4) << "Team 1 against Team 2";
    EXPECT_EQ(Sorted(msTeam2).first(), 1) << "reversed: its Team2 is Team 1";
}

TEST_F(Sorting, OrderOfPlayRoundsBreakTimeTies) {
    TMatch* m1 = t.Matches().ItemByID(1);
    TMatch* m2 = t.Matches().ItemByID(2);
    // Both matches are at 10:00, on different courts.
    m1->SetOrderOfPlayItems({{7, 1}});
    m2->SetOrderOfPlayItems({{3, 2}});
    // With order-of-play entries, match 1 now comes before match 2, the reverse of the court-based
    // order 2, 1 seen without them.
    EXPECT_EQ(Sorted(msTime).mid(1, 2), (QList<int>{1, 2}));
    EXPECT_EQ(m1->PlayTimeAsString().endsWith(QStringLiteral(" #7")), true);
}

TEST_F(Sorting, InsertSortedPlacesLikeAFullSort) {
    // For each of these sorts, in both directions, removing any one match and reinserting it with
    // InsertSorted must give the full-sort order. The trace value is sort * 10 + ascending.
    for (TMatchSort sort : {msTime, msTimeMatchOrder, msCourt, msLocation}) {
        for (bool ascending : {true, false}) {
            SCOPED_TRACE(int(sort) * 10 + ascending);
            const QList<int> expected = Sorted(sort, ascending);
            for (int i = 0; i < list.Count(); ++i) {
                TMatch* m = list.Items(i);
                list.Delete(i);
                list.InsertSorted(m);
                QList<int> ids;
                for (const TMatch* x : list)
                    ids.append(x->ID());
                EXPECT_EQ(ids, expected);
            }
        }
    }
}

TEST(MatchList, LookupsAndSmallLists) {
    TTournament t;
    TTestPoule poule(t, 2, 2, 5);
    TMatch* m = poule.Match(1, 2, 12);
    TMatchList list;
    // Sorting an empty list and a one-item list must both work.
    list.Sort();
    list.Add(m);
    list.Sort();
    EXPECT_EQ(list.Count(), 1);
    // A position node in the list must not be returned by the lookups below.
    list.Add(poule.Positions[0]);
    EXPECT_EQ(list.ItemByDrawPlanning(5, 1002), m);
    EXPECT_EQ(list.ItemByDrawPlanning(5, 0), nullptr);
    EXPECT_EQ(list.ItemByDrawPlanning(4, 1002), nullptr);
    EXPECT_EQ(list.ItemByID(12), m);
    EXPECT_EQ(list.ItemByID(0), nullptr);
    EXPECT_EQ(t.Matches().MatchByDrawPlanning(5, 1002), m);
    EXPECT_EQ(t.Matches().MatchByDrawPlanning(5, -1), nullptr);
    m->SetForeignID(QStringLiteral("Ab-1"));
    // Foreign IDs match regardless of case.
    EXPECT_EQ(t.Matches().ItemByForeignID(QStringLiteral("aB-1")), m);
    EXPECT_EQ(t.Matches().ItemByForeignID(QStringLiteral(" ")), nullptr);
    list.Lock();
    list.Lock(); // re-entrant for the holder
    list.Unlock();
    list.Unlock();
}

} // namespace
