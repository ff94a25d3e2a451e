// The tournament model of a generated league, built directly in memory (no
// snapshot parsing): classification of every match, reclassification of one
// match after a result change, and lookup by ID.
#include "BenchRandom.h"
#include "core/DateTime.h"
#include "model/Tournament.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace {

using TRandom = TBenchRandom;

// Rubbers of a team match: two men's and two women's singles, one men's and
// one women's doubles, two mixed doubles.
constexpr int kRubberTypes[8][2] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}, {4, 1}, {5, 1}, {5, 2}};

struct TLeague {
    std::unique_ptr<TTournament> T = std::make_unique<TTournament>();
    int TeamMatches = 0;
    int Rubbers = 0;
    std::vector<TMatch*> Scheduled;
};

// Double round-robin poules (draw type 8) of 8, 10 and 12 teams until the
// league holds `targetMatches` team matches, eight rubbers each. About two
// thirds of the season is played, a sixth is scheduled on courts and the
// rest has no time yet.
std::unique_ptr<TLeague> BuildLeague(int targetMatches) {
    auto league = std::make_unique<TLeague>();
    TTournament& t = *league->T;
    t.InitSport(0, ttRacquetLeague);
    TRandom random(0x4F7256616E65ull);
    TScoringFormat* format = t.ScoringFormats().Add();
    format->SetID(1);
    format->SetNumSets(3);
    format->SetLastSetType(101);
    format->SetIsDefault(true);
    const TDateTime seasonStart = DateTimeUtils::EncodeDate(2024, 4, 6);

    int nextID = 1;
    std::vector<TCourt*> courts;
    using TSquad = std::vector<TPlayer*>;
    struct TPending {
        TMatch* Match;
        const TSquad *HomeMen, *HomeWomen, *AwayMen, *AwayWomen;
        int Phase;
    };
    std::vector<TPending> pending;
    std::vector<std::vector<TSquad>> squads;
    TLocation* location = nullptr;
    for (int d = 0; league->TeamMatches < targetMatches; ++d) {
        const int teams = 8 + 2 * (d % 3);
        const int rounds = 2 * (teams - 1);
        TEvent* event = t.Events().Add();
        event->SetID(d + 1);
        event->SetName(QStringLiteral("Liga %1").arg(d + 1));
        TStage* stage = t.Stages().Add();
        stage->SetID(d + 1);
        stage->SetEvent(event);
        stage->SetScoringFormat(format);
        TDraw* draw = t.Draws().Add();
        draw->SetID(d + 1);
        draw->SetName(QStringLiteral("Gruppe %1").arg(d + 1));
        draw->SetDrawType(8);
        draw->SetDrawSize(teams);
        draw->SetEvent(event);
        draw->SetStage(stage);

        // Two poules share a venue of six courts.
        if (d % 2 == 0) {
            location = t.Locations().Add();
            location->SetID(d / 2 + 1);
            location->SetName(QStringLiteral("Halle %1").arg(d / 2 + 1));
            for (int c = 0; c < 6; ++c) {
                TCourt* court = t.Courts().Add();
                court->SetID(int(courts.size()) + 1);
                court->SetName(QStringLiteral("Platz %1").arg(c + 1));
                court->SetLocation(location);
                courts.push_back(court);
            }
        }

        std::vector<TMatch*> positions;
        std::vector<std::vector<TPlayer*>> men(static_cast<size_t>(teams));
        std::vector<std::vector<TPlayer*>> women(static_cast<size_t>(teams));
        for (int p = 1; p <= teams; ++p) {
            TPlayer* team = t.Teams().Add();
            team->SetPlayerType(TPlayer::ptTeam);
            team->SetID(nextID++);
            team->SetName(QStringLiteral("TC %1-%2").arg(d + 1).arg(p));
            for (int k = 0; k < 10; ++k) {
                TPlayer* player = t.Players().Add();
                player->SetID(nextID++);
                player->SetName(QStringLiteral("Spieler %1").arg(nextID));
                player->SetFirstName(QStringLiteral("Vorname %1").arg(k));
                player->SetGender(k < 6 ? 1 : 2);
                TTeamPlayer* membership = t.TeamPlayers().Add();
                membership->SetTeam(team);
                membership->SetPlayer(player);
                membership->SetPlayerOrder(k + 1);
                (k < 6 ? men : women)[size_t(p - 1)].push_back(player);
            }
            TEntry* entry = t.Entries().Add();
            entry->SetID(nextID++);
            entry->SetEvent(event);
            entry->SetPlayer1(team);
            TMatch* node = t.Matches().Add();
            node->SetID(nextID++);
            node->SetDraw(draw);
            node->SetPlanning(p * 1000);
            node->SetEntry(entry);
            positions.push_back(node);
        }

        int matchNr = 0;
        for (int r = 1; r <= teams; ++r) {
            for (int c = 1; c <= teams; ++c) {
                if (r == c)
                    continue;
                TMatch* m = t.Matches().Add();
                m->SetID(nextID++);
                m->SetDraw(draw);
                m->SetPlanning(r * 1000 + c);
                m->SetSource1(positions[size_t(r - 1)]);
                m->SetSource2(positions[size_t(c - 1)]);
                m->SetMatchNr(++matchNr);
                m->SetMatchOrder(matchNr);
                const int round = random.Below(rounds) + 1;
                m->SetRoundNr(round);
                m->SetLocation(location);
                const int phase = random.Below(6);
                if (phase < 5)
                    m->SetPlayTime(seasonStart + 7 * (round - 1) + (r % 2 ? 10.0 : 14.0) / 24);
                if (phase == 4)
                    m->SetCourt(courts[size_t(int(courts.size()) - 1 - random.Below(6))]);
                pending.push_back({m, &men[size_t(r - 1)], &women[size_t(r - 1)],
                                   &men[size_t(c - 1)], &women[size_t(c - 1)], phase});
                if (phase == 4)
                    league->Scheduled.push_back(m);
                ++league->TeamMatches;
            }
        }
        squads.push_back(std::move(men));
        squads.push_back(std::move(women));
    }

    // Rubbers after all team matches, as the snapshot loader creates them.
    for (const TPending& p : pending) {
        for (const auto& kind : kRubberTypes) {
            TSubMatch* s = t.SubMatches().Add();
            s->SetID(nextID++);
            s->SetMatchType(kind[0]);
            s->SetMatchTypeNo(kind[1]);
            s->SetMatch(p.Match);
            const bool womens = kind[0] == 2 || kind[0] == 4;
            const auto& home = womens ? *p.HomeWomen : *p.HomeMen;
            const auto& away = womens ? *p.AwayWomen : *p.AwayMen;
            const auto& homePartners = kind[0] == 3 ? *p.HomeMen : *p.HomeWomen;
            const auto& awayPartners = kind[0] == 3 ? *p.AwayMen : *p.AwayWomen;
            s->BeginUpdatePlayers();
            s->SetTeam1Player1(home[size_t(kind[1] - 1)]);
            s->SetTeam2Player1(away[size_t(kind[1] - 1)]);
            if (s->IsDoubles()) {
                s->SetTeam1Player2(homePartners[size_t(kind[1] + 1)]);
                s->SetTeam2Player2(awayPartners[size_t(kind[1] + 1)]);
            }
            s->EndUpdatePlayers();
            if (p.Phase < 4) {
                TScore score;
                const int winner = 1 + random.Below(2);
                score.SetSet(1, winner == 1 ? 6 : 3, winner == 1 ? 3 : 6);
                score.SetSet(2, winner == 1 ? 7 : 5, winner == 1 ? 5 : 7);
                s->SetScoreArray(score);
                s->SetWinner(winner);
            }
            ++league->Rubbers;
        }
    }
    for (TDraw* draw : t.Draws())
        draw->CalculateRanking();
    for (const TPending& p : pending) {
        if (p.Phase >= 4)
            continue;
        const TMatch::TTeamScore score = p.Match->CalculateTeamScore();
        p.Match->SetScores(1, 1, score.Score1);
        p.Match->SetScores(1, 2, score.Score2);
        p.Match->SetWinner(score.Score1 > score.Score2 ? 1 : score.Score1 < score.Score2 ? 2 : 3);
    }
    t.ClassifyAllMatches();
    return league;
}

TLeague& League(int targetMatches) {
    static std::map<int, std::unique_ptr<TLeague>> leagues;
    auto& slot = leagues[targetMatches];
    if (!slot)
        slot = BuildLeague(targetMatches);
    return *slot;
}

constexpr int kMedium = 2000;
constexpr int kLarge = 10000;

void BM_ClassifyAllMatches(benchmark::State& state) {
    TLeague& league = League(int(state.range(0)));
    for (auto _ : state)
        league.T->ClassifyAllMatches();
    state.counters["matches"] = league.TeamMatches;
    state.counters["rubbers"] = league.Rubbers;
    // Time per team match: compare medium and large for growth.
    state.counters["per_match"] =
        benchmark::Counter(league.TeamMatches, benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
}
BENCHMARK(BM_ClassifyAllMatches)->Arg(kMedium)->Arg(kLarge)->Unit(benchmark::kMillisecond);

// A result entered on a scheduled match: it leaves the scheduled list for
// the finished one; the next iteration takes it back, so every iteration is
// one reclassification between two long lists.
void BM_ClassifyMatchAfterResult(benchmark::State& state) {
    TLeague& league = League(int(state.range(0)));
    TTournament& t = *league.T;
    t.ClassifyAllMatches();
    TMatch* m = league.Scheduled.at(league.Scheduled.size() / 2);
    int winner = 0;
    for (auto _ : state) {
        winner = winner ? 0 : 1;
        m->SetWinner(winner);
        t.ClassifyMatch(m);
    }
    m->SetWinner(0);
    t.ClassifyMatch(m);
    state.counters["scheduled"] = t.ScheduledMatches().Count();
    state.counters["finished"] = t.FinishedMatches().Count();
}
BENCHMARK(BM_ClassifyMatchAfterResult)->Arg(kMedium)->Arg(kLarge)->Unit(benchmark::kMicrosecond);

// The same through TMatch::Save, as the desk does it (save event, result key, reclassification).
void BM_SaveAfterResult(benchmark::State& state) {
    TLeague& league = League(int(state.range(0)));
    TTournament& t = *league.T;
    t.ClassifyAllMatches();
    TMatch* m = league.Scheduled.at(league.Scheduled.size() / 3);
    int winner = 0;
    for (auto _ : state) {
        winner = winner ? 0 : 2;
        m->SetWinner(winner);
        m->Save();
    }
    m->SetWinner(0);
    m->Save();
}
BENCHMARK(BM_SaveAfterResult)->Arg(kMedium)->Arg(kLarge)->Unit(benchmark::kMicrosecond);

void BM_ItemByID(benchmark::State& state) {
    TLeague& league = League(int(state.range(0)));
    TSubMatches& rubbers = league.T->SubMatches();
    std::vector<int> ids;
    TRandom random(7);
    for (int i = 0; i < 4096; ++i)
        ids.push_back(rubbers.Items(random.Below(rubbers.Count()))->ID());
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(rubbers.ItemByID(ids[i]));
        i = (i + 1) & 4095;
    }
    state.counters["rubbers"] = rubbers.Count();
}
BENCHMARK(BM_ItemByID)->Arg(kMedium)->Arg(kLarge);

// Emptying the whole tournament in its safe order.
void BM_ClearLarge(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TLeague> league = BuildLeague(kLarge);
        state.ResumeTiming();
        league->T->Clear();
    }
}
BENCHMARK(BM_ClearLarge)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace
