/*
 * Tests that TSnapshotLoader::Load turns a planner reply into a linked, classified tournament and
 * that it withstands bad input. TLoad runs a load with every hook writing into its own fields, so
 * a test can check both the tournament and what the loader reported: events in order, the
 * tournament code, log lines and saved rubbers. Replies come from the fixture's Reply and
 * BuildLeague, sometimes with one small change, and are loaded into a TTournament, sometimes
 * twice, to show that a reload replaces rather than adds. The last tests load a generated league
 * and randomly damaged bytes, and check counts and the consistency of links.
 */
#include "sync/SnapshotLoader.h"

#include "SyncFixture.h"

#include "SnapshotGenerator.h"
#include "model/Tournament.h"

#include <gtest/gtest.h>

#include <random>

using namespace SyncFixture;

namespace {

// Builds a QString from UTF-8 text, so literals with non-ASCII characters compare correctly
// against the loader's strings.
QString S(const char* text) {
    return QString::fromUtf8(text);
}

// Loads `reply` into `t` and keeps what the hooks were told.
struct TLoad {
    // Every line the loader passed to OnLog, in order; Logged searches it by substring.
    QStringList Log;
    // The last tournament code reported; each call overwrites it.
    QString Code;
    // Records the order of the cleared, name, sport and club hooks, so a test can check the order
    // in which the loader calls them.
    QStringList Events;
    // IDs of rubbers saved through OnSaveSubMatch, which is only hooked once OnCleared has fired.
    std::vector<int> SavedRubbers;
    // Each saved rubber's score as it was when saved.
    std::vector<QString> SavedScores;

    // Nothing here is reset between calls, so a test that runs two loads through one TLoad sees
    // the records of both. Each hook captures this, and OnCleared also captures t by reference, so
    // both must outlive the load.
    void Run(TTournament& t, const TRZMCXml& reply) {
        TSnapshotLoader::THooks h;
        // The save hook is installed on the tournament only when the loader reports the clear, so
        // only saves made after that point are recorded. A second Run installs a fresh hook that
        // writes to the same lists.
        h.OnCleared = [this, &t] {
            Events << S("cleared");
            t.OnSaveSubMatch = [this](TSubMatch* s) {
                SavedRubbers.push_back(s->ID());
                SavedScores.push_back(s->Score());
            };
        };
        h.OnTournamentCode = [this](const QString& code) { Code = code; };
        h.OnTournamentName = [this] { Events << S("name"); };
        h.OnSport = [this](int sport) { Events << QStringLiteral("sport %1").arg(sport); };
        h.OnClubName = [this](const QString& club) { Events << S("club ") + club; };
        h.OnLog = [this](const QString& line) { Log << line; };
        TSnapshotLoader::Load(t, reply, h);
    }
    // True when any logged line contains part; QStringList::filter is case-sensitive by default,
    // so tests match a fragment such as "match 710" rather than a full message.
    bool Logged(const char* part) const { return !Log.filter(S(part)).isEmpty(); }
};

// Loads the fixture's unchanged league and checks each link the loader resolves from IDs: sources,
// team, court and location, rubber to team match, court to current rubber, and the derived playing
// flags and scheduled lists.
TEST(SnapshotLoad, LeagueIsWiredAndClassified) {
    TTournament t;
    TLoad load;
    load.Run(t, *Reply());

    EXPECT_EQ(load.Code, Code);
    EXPECT_EQ(t.TournamentInformation().TournamentName(), Name);
    EXPECT_EQ(t.Sport(), 2);
    EXPECT_EQ(t.NumSets(), 3); // badminton's defaults came with the sport
    EXPECT_EQ(t.ClubName(), S("Club Nord"));
    EXPECT_EQ(load.Events,
              (QStringList{S("cleared"), S("name"), S("sport 2"), S("club Club Nord")}));

    TMatch* m = t.Matches().ItemByID(710);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Source1(), t.Matches().ItemByID(701));
    EXPECT_EQ(m->Source2(), t.Matches().ItemByID(702));
    EXPECT_EQ(m->Player1(), t.Teams().ItemByID(201));
    EXPECT_EQ(m->MatchNr(), 7);
    EXPECT_EQ(m->FixtureMatchNr(), 7);
    EXPECT_EQ(m->Court(), t.Courts().ItemByID(11));
    EXPECT_EQ(t.ScheduledMatches().Count(), 1);
    EXPECT_EQ(t.ScheduledMatches().First(), m);
    EXPECT_EQ(t.FilteredScheduledMatches().Count(), 1);

    TSubMatch* r = t.SubMatches().ItemByID(801);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Match(), m);
    // Rows are sets 1 to 3 and columns are slots 1 to 3; -1 marks an absent third value, as in
    // sets 1 and 3.
    const int expected[3][3] = {{6, 4, -1}, {6, 7, 5}, {3, 2, -1}};
    for (int set = 1; set <= 3; ++set)
        for (int slot = 1; slot <= 3; ++slot)
            EXPECT_EQ(r->GetScores(set, slot), expected[set - 1][slot - 1]) << set << "/" << slot;
    // Only three sets were given, so set 4 must read as unplayed.
    EXPECT_FALSE(r->SetPlayed(4));

    EXPECT_EQ(t.Courts().ItemByID(11)->SubMatch(), r);
    EXPECT_EQ(t.Courts().ItemByID(11)->Location(), t.Locations().ItemByID(1));
    EXPECT_EQ(t.Courts().ItemByID(12)->SubMatch(), nullptr);
    // Players 101 and 105 are flagged because court 11's current rubber is 801; the SubMatchID 0
    // case shows 101 losing the flag when that link goes.
    EXPECT_TRUE(t.Players().ItemByID(101)->IsPlaying());
    EXPECT_TRUE(t.Players().ItemByID(105)->IsPlaying());
    EXPECT_FALSE(t.Players().ItemByID(102)->IsPlaying());
    EXPECT_EQ(t.TeamPlayers().Count(), 8);
    EXPECT_EQ(t.Players().ItemByID(101)->PlayerType(), TPlayer::ptPlayer);
    EXPECT_EQ(t.Teams().ItemByID(201)->PlayerType(), TPlayer::ptTeam);
    EXPECT_TRUE(load.SavedRubbers.empty()); // partners already in order
    EXPECT_TRUE(load.Log.isEmpty());
}

// One change to the league and what it must do to the loaded tournament.
struct TEdgeCase {
    // Passed to SCOPED_TRACE so that a failure names its case.
    const char* Name;
    // Runs after BuildLeague on the same reply, so it edits or extends the full league.
    std::function<void(TRZMCXml&, TXMLNode*)> Change;
    // Gets the tournament after the load together with the TLoad, so it can inspect log lines and
    // saved rubbers.
    std::function<void(TTournament&, const TLoad&)> Check;
};

// Each case builds a fresh league, applies its change and loads into a fresh tournament and TLoad,
// so no case sees another's data.
TEST(SnapshotLoad, ReferenceEdgeCases) {
    const TEdgeCase cases[] = {
        {"court 0 gives no court",
         [](TRZMCXml& x, TXMLNode* t) {
             // A CourtID of 0 means no court, rather than a lookup of a court with ID 0.
             SetInt(x, Child(x, t, S("Matches"), 710), S("CourtID"), 0);
         },
         [](TTournament& t, const TLoad&) {
             EXPECT_EQ(t.Matches().ItemByID(710)->Court(), nullptr);
         }},
        {"an unknown court gives no court",
         [](TRZMCXml& x, TXMLNode* t) {
             // 99 is not among the league's courts; the loader leaves the match without a court
             // instead of failing.
             SetInt(x, Child(x, t, S("Matches"), 710), S("CourtID"), 99);
         },
         [](TTournament& t, const TLoad&) {
             EXPECT_EQ(t.Matches().ItemByID(710)->Court(), nullptr);
         }},
        {"SubMatchID 0 frees a court a rubber names",
         [](TRZMCXml& x, TXMLNode* t) {
             // Only the court's side is cleared: the rubber still names court 11, but the court
             // holds no current rubber, and player 101's playing flag follows the court side.
             SetInt(x, Child(x, t, S("Courts"), 11), S("SubMatchID"), 0);
         },
         [](TTournament& t, const TLoad&) {
             EXPECT_EQ(t.Courts().ItemByID(11)->SubMatch(), nullptr);
             EXPECT_EQ(t.SubMatches().ItemByID(801)->Court(), t.Courts().ItemByID(11));
             EXPECT_FALSE(t.Players().ItemByID(101)->IsPlaying());
         }},
        {"an unknown SubMatchID frees the court",
         [](TRZMCXml& x, TXMLNode* t) {
             // 4444 names no rubber, so the court ends up free, just as with 0.
             SetInt(x, Child(x, t, S("Courts"), 11), S("SubMatchID"), 4444);
         },
         [](TTournament& t, const TLoad&) {
             EXPECT_EQ(t.Courts().ItemByID(11)->SubMatch(), nullptr);
         }},
        {"a team player naming an unknown team or player is not added",
         [](TRZMCXml& x, TXMLNode* t) {
             // The first entry names team 999 and the second names player 999, neither of which is
             // in the league, so the count stays at the league's 8.
             x.AddTeamPlayer(t, 999, 101);
             x.AddTeamPlayer(t, 201, 999);
         },
         [](TTournament& t, const TLoad&) { EXPECT_EQ(t.TeamPlayers().Count(), 8); }},
        {"a fee is fixed point; one out of range reads as 0 and is logged",
         [](TRZMCXml& x, TXMLNode* t) {
             // The expected 71235 shows that fees are held as integers in units of 1/10000 and
             // rounded: 7.12349 × 10000 = 71234.9, which becomes 71235. The 1e300 fee is out of
             // range and reads as 0.
             x.AddStringItem(x.AddEvent(t, 302, S("Cup")), S("Fee"), S("7.12349"));
             x.AddStringItem(Child(x, t, S("Events"), 301), S("Fee"), S("1e300"));
             // The payment's -9.3e14 also reads as 0, which accounts for the second of the two
             // expected log lines.
             x.GetItem(x.AddPayment(t, 1, 0), u"Amount")->SetText(S("-9.3e14"));
         },
         [](TTournament& t, const TLoad& load) {
             EXPECT_EQ(t.Events().ItemByID(302)->Fee(), 71235);
             EXPECT_EQ(t.Events().ItemByID(301)->Fee(), 0);
             EXPECT_EQ(t.Payments().ItemByID(1)->Amount(), 0);
             EXPECT_EQ(load.Log.size(), 2);
             EXPECT_TRUE(load.Logged("fee of event 301"));
         }},
        {"a team match naming itself as a source gets none",
         [](TRZMCXml& x, TXMLNode* t) {
             // From2 1002 is 710's own planning number (the hostile-values test reads Planning()
             // 1002 for 710), so the loader drops that source, keeps From1 and logs the match.
             SetInt(x, Child(x, t, S("Matches"), 710), S("From2"), 1002);
         },
         [](TTournament& t, const TLoad& load) {
             TMatch* m = t.Matches().ItemByID(710);
             EXPECT_EQ(m->Source1(), t.Matches().ItemByID(701));
             EXPECT_EQ(m->Source2(), nullptr);
             EXPECT_TRUE(load.Logged("match 710"));
         }},
        {"the source that would close a cycle is left out",
         [](TRZMCXml& x, TXMLNode* t) {
             // 720 <- 740, 730 <- 720, 740 <- 730: the last link read closes the cycle.
             const int ids[] = {720, 730, 740};
             // AddMatch gives 720, 730 and 740 the planning numbers 3001, 3002 and 3003. So From1
             // 3003 points 720 at 740, 3001 points 730 at 720, and 3002 points 740 at 730.
             const int from[] = {3003, 3001, 3002};
             for (int i = 0; i < 3; ++i)
                 SetInt(x, x.AddMatch(t, ids[i], 501, 3001 + i), S("From1"), from[i]);
         },
         [](TTournament& t, const TLoad& load) {
             EXPECT_EQ(t.Matches().ItemByID(720)->Source1(), t.Matches().ItemByID(740));
             EXPECT_EQ(t.Matches().ItemByID(730)->Source1(), t.Matches().ItemByID(720));
             EXPECT_EQ(t.Matches().ItemByID(740)->Source1(), nullptr);
             EXPECT_TRUE(load.Logged("match 740"));
         }},
        {"names of groups and items in any case, children whatever their name",
         [](TRZMCXml& x, TXMLNode* t) {
             // The group and item names differ in case from the league's, and the day node has an
             // arbitrary name; the day must still be read.
             TXMLNode* g = x.AddGroup(t, S("TOURNAMENTDAYS"));
             TXMLNode* day = x.AddGroup(g, S("Anything"));
             x.AddIntegerItem(day, S("id"), 5);
             x.AddDateTimeItem(day, S("DATE"), DateTimeUtils::EncodeDate(2024, 3, 9));
             x.AddIntegerItem(Child(x, t, S("Matches"), 710), S("matchnr"), 8); // the first wins
         },
         [](TTournament& t, const TLoad&) {
             ASSERT_EQ(t.TournamentDays().Count(), 1);
             EXPECT_EQ(t.TournamentDays().ItemByID(5)->Date(),
                       DateTimeUtils::EncodeDate(2024, 3, 9));
             // MatchNr stays 7 because the league's own MatchNr item comes before the added
             // lowercase one.
             EXPECT_EQ(t.Matches().ItemByID(710)->MatchNr(), 7);
         }},
        {"a round-robin position node keeps its ranking, a team match does not",
         [](TRZMCXml& x, TXMLNode* t) {
             // 701 is one of the position nodes and 710 is the team match, so only 701 gets
             // ranking stats.
             SetInt(x, Child(x, t, S("Matches"), 701), S("Ranking"), 2);
             SetInt(x, Child(x, t, S("Matches"), 710), S("Ranking"), 1);
         },
         [](TTournament& t, const TLoad&) {
             ASSERT_TRUE(t.Matches().ItemByID(701)->EntryStats());
             EXPECT_EQ(t.Matches().ItemByID(701)->EntryStats()->ManualRanking(), 2);
             EXPECT_EQ(t.Matches().ItemByID(710)->EntryStats(), nullptr);
         }},
        {"settings apply in document order; unknown ones are skipped",
         [](TRZMCXml& x, TXMLNode* t) {
             // The added 1001 overrides the league's name. 4711 is skipped, 1004 with 99 is logged
             // and leaves the sport at 2, and 1121 with 5 shows up as PointsSetWon(1).
             x.AddSetting(t, 1001, S("Renamed"));
             x.AddSetting(t, 4711, S("ignored"));
             x.AddSetting(t, 1004, 99);
             x.AddSetting(t, 1121, 5);
         },
         [](TTournament& t, const TLoad& load) {
             EXPECT_EQ(t.TournamentInformation().TournamentName(), S("Renamed"));
             EXPECT_EQ(t.Sport(), 2);
             EXPECT_TRUE(load.Logged("sport 99"));
             EXPECT_EQ(t.PointsSetWon(1), 5);
         }},
        {"set scores beyond the planner's bound are read as none and logged",
         [](TRZMCXml& x, TXMLNode* t) {
             TXMLNode* r = Child(x, t, S("PlayerMatches"), 802);
             // AddSet appends sets 1 and 2. Out-of-range values read as none: 2147483647 and -3 in
             // the first slot become 0, and 2147483647 in the third slot becomes -1. 15 and 9999
             // are kept, so 9999 lies within the bound.
             x.AddSet(r, 2147483647, 15, -1);
             x.AddSet(r, -3, 9999, 2147483647);
         },
         [](TTournament& t, const TLoad& load) {
             const TSubMatch* r = t.SubMatches().ItemByID(802);
             EXPECT_EQ(r->GetScores(1, 1), 0);
             EXPECT_EQ(r->GetScores(1, 2), 15);
             EXPECT_EQ(r->GetScores(2, 1), 0);
             EXPECT_EQ(r->GetScores(2, 2), 9999);
             EXPECT_EQ(r->GetScores(2, 3), -1);
             EXPECT_TRUE(load.Logged("2147483647 is out of range"));
         }},
        {"a sport without a set-up of its own stores only its code",
         [](TRZMCXml& x, TXMLNode* t) {
             // 1004 with 7 changes only the sport code, so NumSets keeps the 3 set up for the
             // league's sport 2. 1002 with 0 is checked as TournamentType 0, and the rule setting
             // leaves an active rule with ID 3 first.
             x.AddSetting(t, 1102, S("3,1"));
             x.AddSetting(t, 1002, 0);
             x.AddSetting(t, 1004, 7);
         },
         [](TTournament& t, const TLoad&) {
             EXPECT_EQ(t.Sport(), 7);
             EXPECT_EQ(t.TournamentType(), 0);
             ASSERT_FALSE(t.Rules().isEmpty());
             EXPECT_EQ(t.Rules().front().ID, 3);
             EXPECT_TRUE(t.Rules().front().Active);
             EXPECT_EQ(t.NumSets(), 3); // badminton's, from the sport before
         }},
        {"partners out of order are swapped and the whole rubber saved",
         [](TRZMCXml& x, TXMLNode* t) {
             TXMLNode* r = Child(x, t, S("PlayerMatches"), 802);
             // 102 is placed before 101 as team 1's partners. The loader swaps them and saves the
             // rubber once, after its sets are read, so the saved score already starts with 21-15.
             SetInt(x, r, S("Team1Player1ID"), 102);
             SetInt(x, r, S("Team1Player2ID"), 101);
             x.AddSet(r, 21, 15, -1);
         },
         [](TTournament& t, const TLoad& load) {
             EXPECT_EQ(t.SubMatches().ItemByID(802)->Team1Player1(), t.Players().ItemByID(101));
             EXPECT_EQ(load.SavedRubbers, std::vector<int>{802});
             ASSERT_EQ(load.SavedScores.size(), 1u);
             EXPECT_TRUE(load.SavedScores[0].startsWith(S("21-15")));
         }},
    };
    for (const TEdgeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTournament t;
        TLoad load;
        // A builder given to Reply replaces the default league, so BuildLeague is called first and
        // the case's change then edits its output.
        load.Run(t, *Reply([&c](TRZMCXml& x, TXMLNode* tournament) {
                     BuildLeague(x, tournament);
                     c.Change(x, tournament);
                 }));
        c.Check(t, load);
    }
}

// Loading twice into one tournament must replace rather than append: every count equals one
// league's, and team 201 keeps four team players. The filters set between the loads must point to
// the objects with the same IDs afterwards.
TEST(SnapshotLoad, AReloadLeavesOneCopyAndKeepsFiltersThatStillExist) {
    TTournament t;
    TLoad load;
    load.Run(t, *Reply());
    t.SetLocationFilter(t.Locations().ItemByID(2));
    t.SetCourtFilter(t.Courts().ItemByID(13));
    // The one scheduled match is not at location 2 on court 13, so the filtered list is empty.
    EXPECT_EQ(t.FilteredScheduledMatches().Count(), 0);

    load.Run(t, *Reply());
    EXPECT_EQ(t.Matches().Count(), 3);
    EXPECT_EQ(t.SubMatches().Count(), 2);
    EXPECT_EQ(t.Players().Count(), 8);
    EXPECT_EQ(t.TeamPlayers().Count(), 8);
    EXPECT_EQ(t.Courts().Count(), 3);
    EXPECT_EQ(t.ScheduledMatches().Count(), 1);
    EXPECT_EQ(t.Teams().ItemByID(201)->TeamPlayers().Count(), 4);
    ASSERT_TRUE(t.LocationFilter());
    EXPECT_EQ(t.LocationFilter(), t.Locations().ItemByID(2));
    EXPECT_EQ(t.CourtFilter(), t.Courts().ItemByID(13));
}

TEST(SnapshotLoad, AFilterWhoseObjectVanishedIsCleared) {
    TTournament t;
    TLoad load;
    load.Run(t, *Reply());
    t.SetLocationFilter(t.Locations().ItemByID(2));
    t.SetCourtFilter(t.Courts().ItemByID(13));

    // This reply holds only location 1 and court 11, so location 2 and court 13 are gone after the
    // load and both filters drop to null.
    load.Run(t, *Reply([](TRZMCXml& x, TXMLNode* tournament) {
                 x.AddLocation(tournament, 1, S("Hall North"));
                 x.AddCourt(tournament, 11, S("Court 1"));
             }));
    EXPECT_EQ(t.LocationFilter(), nullptr);
    EXPECT_EQ(t.CourtFilter(), nullptr);
}

// Each malformed reply is loaded after a full one, which shows that the earlier data is cleared
// even when no snapshot is found.
TEST(SnapshotLoad, AReplyWithoutSnapshotLeavesAnEmptyTournamentAndSaysSo) {
    const struct {
        const char* Name;
        std::function<std::unique_ptr<TRZMCXml>()> Make;
        const char* Logged;
    } cases[] = {
        {"no Result",
         [] {
             // An envelope with only an action result and no Result group.
             auto x = std::make_unique<TRZMCXml>(S("REPLY"), QString(), QString());
             x->AddActionResult(S("SENDTOURNAMENTINFO"), 1);
             return x;
         },
         "\"Result\""},
        {"no Tournament",
         [] {
             auto x = std::make_unique<TRZMCXml>(S("REPLY"), QString(), QString());
             x->AddGroup(x->XmlRoot(), S("Result"));
             return x;
         },
         "\"Tournament\""},
        {"no envelope at all", [] { return std::make_unique<TRZMCXml>(); }, "\"Result\""},
    };
    // The empty message in the last case is reported as a missing Result, the first group the
    // loader looks for.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTournament t;
        TLoad load;
        load.Run(t, *Reply());
        load.Run(t, *c.Make());
        EXPECT_EQ(t.Matches().Count(), 0);
        EXPECT_EQ(t.Courts().Count(), 0);
        EXPECT_EQ(t.ScheduledMatches().Count(), 0);
        EXPECT_TRUE(load.Logged(c.Logged));
        EXPECT_EQ(load.Events.count(S("cleared")), 2); // the events are installed all the same
        EXPECT_GT(t.Countries().Count(), 0);
    }
}

// Loads the Small generated league twice into one tournament. In each round the counts must match
// the generator's shape: matches hold team matches plus position nodes, and the three classified
// lists together hold as many entries as there are team matches.
TEST(SnapshotLoad, GeneratedLeagueLoadsCompletely) {
    const TSnapshotShape shape = SnapshotShape(TSnapshotSize::Small);
    const std::unique_ptr<TRZMCXml> reply = BuildSnapshot(TSnapshotSize::Small);
    TTournament t;
    TLoad load;
    for (int round = 0; round < 2; ++round) {
        load.Run(t, *reply);
        EXPECT_EQ(t.Matches().Count(), shape.TeamMatches + shape.PositionNodes);
        EXPECT_EQ(t.SubMatches().Count(), shape.Rubbers);
        EXPECT_EQ(t.Players().Count(), shape.Players);
        EXPECT_EQ(t.Teams().Count(), shape.Teams);
        EXPECT_EQ(t.Courts().Count(), shape.Courts);
        EXPECT_EQ(t.ScheduledMatches().Count() + t.UnscheduledMatches().Count() +
                      t.FinishedMatches().Count(),
                  shape.TeamMatches);
    }
    EXPECT_EQ(load.Code, SnapshotTournamentCode());
    // On failure the log is printed, joined by newlines, so the unexpected lines are visible.
    EXPECT_TRUE(load.Log.isEmpty()) << load.Log.join(u'\n').toStdString();
}

// One reply mixes a duplicate, dangling references and numbers that do not fit. The load must keep
// the first 710, keep a rubber whose team match is unknown, and default what does not fit.
TEST(SnapshotLoad, HostileValuesAreHeldOrDefaulted) {
    TTournament t;
    TLoad load;
    load.Run(t, *Reply([](TRZMCXml& x, TXMLNode* tournament) {
                 BuildLeague(x, tournament);
                 // A second team match 710, a rubber of an unknown team match with
                 // twelve sets, numbers that fit no integer, negative IDs.
                 x.AddMatch(tournament, 710, 501, 1003);
                 // Team match 9999 does not exist, so rubber 900 is kept with no match. AddSet
                 // puts the set number in the first slot, so GetScores(7, 1) reading 7 shows the
                 // seventh set was read in its place.
                 TXMLNode* r = x.AddPlayerMatch(tournament, 900, 9999, 1, 1);
                 for (int set = 1; set <= 12; ++set)
                     x.AddSet(r, set, 0, -1);
                 // 99999999999 exceeds 2147483647, and the duration reads as 0.
                 x.AddStringItem(r, S("Duration"), S("99999999999"));
                 // A negative ID is kept like any other: rubber -5 links to team match 710 and is
                 // named by court 13.
                 x.AddPlayerMatch(tournament, -5, 710, 1, 2);
                 SetInt(x, Child(x, tournament, S("Courts"), 13), S("SubMatchID"), -5);
             }));
    EXPECT_EQ(t.Matches().Count(), 4);
    EXPECT_EQ(t.Matches().ItemByID(710)->Planning(), 1002); // the first of the two
    TSubMatch* r = t.SubMatches().ItemByID(900);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Match(), nullptr);
    EXPECT_EQ(r->Duration(), 0);
    EXPECT_EQ(r->GetScores(7, 1), 7);
    EXPECT_EQ(t.Courts().ItemByID(13)->SubMatch(), t.SubMatches().ItemByID(-5));
    EXPECT_EQ(t.SubMatches().ItemByID(-5)->Match(), t.Matches().ItemByID(710));
}

TEST(SnapshotLoad, DamagedSnapshotsLoadWithoutHarm) {
    // Random cuts, copies and byte changes of the league's text, loaded one
    // after the other into the same tournament.
    const QByteArray text = Reply()->SaveToBytes();
    // The fixed seed makes the 300 damaged variants the same on every run, so a failure can be
    // reproduced from its SCOPED_TRACE index.
    std::mt19937 random(7);
    TTournament t;
    for (int i = 0; i < 300; ++i) {
        QByteArray damaged = text;
        // Makes one to eight changes per variant. The loop stops early if the text has been cut to
        // nothing, because the modulo below needs a non-zero size.
        const int changes = 1 + int(random() % 8);
        for (int c = 0; c < changes && !damaged.isEmpty(); ++c) {
            const qsizetype at = qsizetype(random() % quint32(damaged.size()));
            // Each change overwrites one byte, removes 1 to 16 bytes, or inserts 1 to 64 bytes
            // copied from a random place in the intact text.
            switch (random() % 3) {
            case 0:
                damaged[at] = char(random());
                break;
            case 1:
                damaged.remove(at, 1 + qsizetype(random() % 16));
                break;
            default:
                damaged.insert(at, text.mid(qsizetype(random() % quint32(text.size())),
                                            1 + qsizetype(random() % 64)));
                break;
            }
        }
        SCOPED_TRACE(i);
        TRZMCXml reply;
        // Whatever LoadFromBytes makes of the damaged bytes is loaded into the tournament left by
        // the earlier variants, so every reload starts from a possibly odd state.
        reply.LoadFromBytes(damaged);
        TLoad load;
        load.Run(t, reply);
        // Whatever was read is consistent: the lists hold the tournament's
        // own matches, every rubber's team match is one of them.
        for (TMatchList* list :
             {&t.ScheduledMatches(), &t.UnscheduledMatches(), &t.FinishedMatches()})
            for (TMatch* m : *list)
                ASSERT_EQ(t.Matches().Items(m->Index()), m);
        // Items(Index()) returning the same pointer shows the object still sits in its owning list
        // at the index it records, so no link points at an object that a reload removed.
        for (TSubMatch* s : t.SubMatches()) {
            if (s->Match()) {
                ASSERT_EQ(t.Matches().Items(s->Match()->Index()), s->Match());
            }
        }
        for (TCourt* c : t.Courts()) {
            if (c->SubMatch()) {
                ASSERT_EQ(t.SubMatches().Items(c->SubMatch()->Index()), c->SubMatch());
            }
        }
    }
}

} // namespace
