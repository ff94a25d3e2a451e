/*
 * Builds a league tournament in which every kind of reference is set, then deletes objects at
 * random and checks that nothing left points at a removed object. Build wires the objects
 * together: a hall with three courts, an umpire, a club, and two four-team poules with stages, a
 * link, team players, payments and three rubbers per match. It also sets filters and a player
 * list, opens a transaction and saves one match and one submatch inside it. The test then runs 400
 * random deletions from a generator seeded by the test parameter. Every tenth step it reclassifies
 * the matches, reads each match's team name and scores, and runs CheckConsistency. At the end it
 * commits, clears the tournament and expects no submatches to remain.
 */
#include "LeagueFixture.h"

#include "model/Tournament.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

// A small league with every kind of reference filled in, then objects of
// every kind deleted in random order. Every remaining reference must point
// at a live object and be mirrored in its back-reference list; under the
// sanitizers a dangling pointer fails the run.
class Lifetime : public ::testing::TestWithParam<unsigned> {
protected:
    void Build() {
        t.InitSport(0, ttRacquetLeague);
        InitCountries(t);
        TScoringFormat* format = t.ScoringFormats().Add();
        format->SetNumSets(3);
        TLeagueScoringFormat* scheme = t.LeagueScoringFormats().Add();
        TLeagueScoringFormatItem* item = t.LeagueScoringFormatItems().Add();
        item->SetLeagueScoringFormat(scheme);
        item->SetScoringFormat(format);
        TLeague* league = t.Leagues().Add();
        TLocation* hall = t.Locations().Add();
        // Country indexes 70 and 3 rely on InitCountries having filled at least 71 countries.
        hall->SetCountry(t.Countries().Items(70));
        for (int c = 0; c < 3; ++c)
            t.Courts().Add()->SetLocation(hall);
        TOfficial* umpire = t.Officials().Add();
        umpire->SetCountry(t.Countries().Items(3));
        TClub* club = t.Clubs().Add();
        club->SetLocation(hall);
        for (int d = 1; d <= 2; ++d) {
            // The fourth argument is 1 or 2, so the two poules differ in it.
            TTestPoule poule(t, 4, 2, d);
            poule.Event->SetLeague(league);
            poule.Event->SetLeagueScoringFormat(scheme);
            TStage* stage = t.Stages().Add();
            stage->SetEvent(poule.Event);
            stage->SetScoringFormat(format);
            poule.Draw->SetStage(stage);
            poule.Draw->SetCourt(t.Courts().Items(0));
            TLink* link = t.Links().Add();
            link->SetSourceDraw(poule.Draw);
            // The link's source is the poule's own draw, so deleting either the draw or the link
            // must clear the reference the other holds.
            poule.Positions[3]->SetLink(link);
            // Collects three players per team in team order, 12 per poule, so players[(r - 1) * 3
            // + k] is player k of the team in row r.
            std::vector<TPlayer*> players;
            for (TPlayer* team : poule.Teams) {
                team->SetClub(club);
                TStageEntry* se = t.StageEntries().Add();
                se->SetStage(stage);
                se->SetEntry(team->Entries().First());
                for (int k = 0; k < 3; ++k) {
                    TPlayer* p = AddPlayer(t, QStringLiteral("P%1").arg(k), QString(), 1 + k % 2);
                    p->SetCountry(t.Countries().Items(k));
                    p->SetClub(club);
                    TTeamPlayer* tp = t.TeamPlayers().Add();
                    tp->SetTeam(team);
                    tp->SetPlayer(p);
                    t.Payments().Add()->SetPlayer(p);
                    players.push_back(p);
                }
            }
            // Visits only the six upper cells r < c of the 4×4 poule.
            for (int r = 1; r <= 4; ++r) {
                for (int c = r + 1; c <= 4; ++c) {
                    TMatch* m = poule.Match(r, c);
                    // Courts are spread by index: for r = 1, c = 2 the court is 0; for r = 3, c =
                    // 4 it is 1. The original court is r % 3.
                    m->SetCourt(t.Courts().Items((r + c) % 3));
                    m->SetOrgCourt(t.Courts().Items(r % 3));
                    m->SetLocation(hall);
                    m->SetOfficial1(umpire);
                    m->SetScoringFormat(format);
                    m->SetWinnerTo(poule.Positions[0]);
                    for (int k = 0; k < 3; ++k) {
                        TSubMatch* s = AddRubber(t, m, k == 2 ? 5 : 1, k + 1);
                        // Team 1 gets players k and (k + 1) % 3 of row r's team. For r = 2, k = 2
                        // that is indexes 5 and 3, so players are shared across rubbers.
                        s->SetTeam1Players(players[size_t((r - 1) * 3 + k)],
                                           players[size_t((r - 1) * 3 + (k + 1) % 3)], nullptr);
                        s->SetTeam2Player1(players[size_t((c - 1) * 3 + k)]);
                        s->SetCourt(t.Courts().Items(k));
                        s->SetOfficial2(umpire);
                        s->SetScoringFormat(format);
                    }
                }
            }
        }
        // Makes courts point directly at a submatch and at a match, so deleting either must also
        // clear the court's pointer.
        t.Courts().Items(0)->SetSubMatch(t.SubMatches().Items(0));
        t.Courts().Items(1)->SetMatch(t.Matches().Items(10));
        t.ClassifyAllMatches();
        t.SetLocationFilter(hall);
        t.SetCourtFilter(t.Courts().Items(1));
        t.PlayersList().Add(t.Players().Items(0));
        // The transaction stays open, with pending saves, through every deletion, and is committed
        // only after the loop.
        t.BeginTransaction();
        t.Matches().Items(9)->Save();
        t.SubMatches().Items(4)->Save();
    }

    // Each check accepts a null reference, but a non-null one must appear in the target's
    // back-reference list or still have a non-negative Index.
    void CheckConsistency() {
        for (TMatch* m : t.Matches()) {
            EXPECT_TRUE(!m->Court() || m->Court()->Matches().Contains(m));
            EXPECT_TRUE(!m->Draw() || m->Draw()->Matches().Contains(m));
            EXPECT_TRUE(!m->Entry() || m->Entry()->Matches().Contains(m));
            for (TSubMatch* s : m->SubMatches())
                EXPECT_EQ(s->Match(), m);
        }
        for (TSubMatch* s : t.SubMatches()) {
            for (int side = 1; side <= 2; ++side) {
                for (int slot = 1; slot <= 3; ++slot) {
                    TPlayer* p = s->Player(side, slot);
                    EXPECT_TRUE(!p || p->SubMatches().Contains(s));
                }
            }
            EXPECT_TRUE(!s->Court() || s->Court()->SubMatches().Contains(s));
        }
        for (TCourt* c : t.Courts()) {
            EXPECT_TRUE(!c->SubMatch() || c->SubMatch()->Index() >= 0);
            EXPECT_TRUE(!c->Location() || c->Location()->Courts().Contains(c));
        }
        for (TPlayer* p : t.Players()) {
            EXPECT_TRUE(!p->Country() || p->Country()->Index() >= 0);
            for (TTeamPlayer* tp : p->TeamPlayers())
                EXPECT_TRUE(tp->Player() == p || tp->Team() == p);
        }
        // The derived match lists must hold only matches still indexed in the tournament.
        for (TMatchList* list : {&t.ScheduledMatches(), &t.UnscheduledMatches(),
                                 &t.FinishedMatches(), &t.FilteredUnscheduledMatches()}) {
            for (TMatch* m : *list)
                EXPECT_GE(m->Index(), 0);
        }
    }

    // Returns false without deleting when the collection is empty, so a deleter for an exhausted
    // kind becomes a no-op step. With Count 5, the chosen index is random() % 5, in 0..4.
    template <class T> static bool Delete(TCollection<T>& c, std::mt19937& random) {
        if (c.Count() == 0)
            return false;
        return c.Delete(c.Items(int(random() % unsigned(c.Count()))));
    }

    TTournament t;
};

TEST_P(Lifetime, RandomDeletionsLeaveNoDanglingReference) {
    Build();
    // Seeding from the parameter makes each of the five seeds replay the same deletion sequence.
    std::mt19937 random(GetParam());
    const std::vector<std::function<bool()>> deleters = {
        [&] { return Delete(t.Matches(), random); },
        [&] { return Delete(t.SubMatches(), random); },
        [&] { return Delete(t.Players(), random); },
        [&] { return Delete(t.Teams(), random); },
        [&] { return Delete(t.Courts(), random); },
        [&] { return Delete(t.Locations(), random); },
        [&] { return Delete(t.Draws(), random); },
        [&] { return Delete(t.Events(), random); },
        [&] { return Delete(t.Stages(), random); },
        [&] { return Delete(t.Entries(), random); },
        [&] { return Delete(t.Officials(), random); },
        [&] { return Delete(t.Countries(), random); },
        [&] { return Delete(t.Clubs(), random); },
        [&] { return Delete(t.Links(), random); },
        [&] { return Delete(t.ScoringFormats(), random); },
        [&] { return Delete(t.LeagueScoringFormats(), random); },
        [&] { return Delete(t.TeamPlayers(), random); },
        [&] { return Delete(t.Leagues(), random); },
    };
    for (int step = 0; step < 400; ++step) {
        // The deleter's result is ignored, so a step on an empty collection still counts towards
        // the 400.
        deleters[random() % deleters.size()]();
        // Runs on steps 0, 10, …, 390: forty consistency passes.
        if (step % 10 == 0) {
            t.ClassifyAllMatches();
            t.InitIsPlaying();
            // The results are discarded; these calls only walk the teams, entries, rubbers and
            // scores so that any stale pointer is dereferenced.
            for (TMatch* m : t.Matches()) {
                (void)m->Team1(true, true, true);
                (void)m->Score();
                (void)m->Team1CalcScore();
            }
            CheckConsistency();
        }
    }
    t.CommitTransaction();
    t.Clear();
    EXPECT_EQ(t.SubMatches().Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, Lifetime, ::testing::Values(1u, 2u, 3u, 4u, 5u));

} // namespace
