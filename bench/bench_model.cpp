// The tournament model of a generated league as the desk holds it after a
// refresh: classification of every match, reclassification of one match
// after a result change (alone, and through TMatch::Save), lookup by ID and
// emptying the tournament.
//
//   bench_model                             Medium and Large, 5 rounds, then the ratios
//   bench_model --benchmark_filter=Large
//   bench_model --rounds=3 --benchmark_filter=ClassifyAll
//
// Two inputs of each size, compared in turns within one run:
//   refresh  the generated snapshot (leaguegen), served by the planner test
//            server on loopback and loaded by TDeskSession::RefreshTournament,
//            exactly as the desk loads it;
//   memory   a league of about the same size built directly in memory (team
//            matches, then rubbers, each in creation order).
// Every round runs each input once, the two taking turns at going first, and
// the figure of an input is its median over the rounds (five by default, so
// two disturbed rounds move no median). Both inputs of every selected size
// are made before the first timed run.
//
// The figure is the CPU time of this thread per call (cpu_ns), measured
// across the whole loop; the machine is shared and its wall time swings.
// Save runs with the session's save hooks taken off (the outbox write and
// its disk flush are bench_editing's OkToOutbox): what is timed is the
// model's part, the same on both inputs.

#include "BenchRandom.h"
#include "BenchRun.h"
#include "CollectingReporter.h"
#include "SnapshotGenerator.h"

#include "core/DateTime.h"
#include "messaging/GzipStream.h"
#include "messaging/RZMCFraming.h"
#include "model/Tournament.h"
#include "support/CoreApplication.h"
#include "support/PlannerTestServer.h"
#include "sync/DeskSession.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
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

enum class TSource { Refresh, Memory };

const char* SourceName(TSource source) {
    return source == TSource::Refresh ? "refresh" : "memory";
}

// Team matches the in-memory league is built up to, next to the generated
// snapshot of the same size (2,016 and 10,024 team matches).
int MemoryTarget(TSnapshotSize size) {
    return size == TSnapshotSize::Large ? 10000 : 2000;
}

// One desk session per size, loaded by a refresh from the planner test
// server; freed at the end of main, while the application and the planner
// still exist.
struct TLoadedLeague {
    TDeskSessionView View;
    QTemporaryDir Dir;
    std::unique_ptr<TDeskSession> Session;
};

struct TInputs {
    std::unique_ptr<TPlannerTestServer> Planner;
    std::map<TSnapshotSize, QByteArray> Replies; // framed and compressed, as the planner sends
    std::map<TSnapshotSize, std::unique_ptr<TLoadedLeague>> Loaded;
    std::map<TSnapshotSize, std::unique_ptr<TLeague>> Memory;
};
TInputs gInputs;

// The snapshot reply of `size`, for the next "SENDTOURNAMENTINFO".
void Serve(TSnapshotSize size) {
    gInputs.Planner->Script(QStringLiteral("SENDTOURNAMENTINFO"),
                            TPlannerTestServer::Raw(gInputs.Replies.at(size)));
}

bool MakeInputs(TSnapshotSize size) {
    if (!gInputs.Planner)
        gInputs.Planner = std::make_unique<TPlannerTestServer>();
    const QByteArray body = Gzip::Compress(SnapshotBytes(size));
    gInputs.Replies[size] = RZMCFraming::LengthPrefix(quint32(body.size())) + body;
    Serve(size);
    auto loaded = std::make_unique<TLoadedLeague>();
    loaded->Session = std::make_unique<TDeskSession>(
        loaded->View, loaded->Dir.path(), TDeskSessionPorts{gInputs.Planner->Port(), -1});
    // A large reply needs longer than the desk's default between packets on
    // a busy machine.
    loaded->Session->SetTimeout(30000);
    if (loaded->Session->Login(QStringLiteral("127.0.0.1"), QStringLiteral("bench")) != 1 ||
        !loaded->Session->RefreshTournament()) {
        std::fprintf(stderr, "the refresh of the %s league failed: %s\n", SnapshotSizeName(size),
                     qPrintable(loaded->Session->LastFailure()));
        return false;
    }
    gInputs.Loaded[size] = std::move(loaded);
    gInputs.Memory[size] = BuildLeague(MemoryTarget(size));
    return true;
}

TTournament* Input(TSnapshotSize size, TSource source) {
    if (source == TSource::Refresh) {
        const auto it = gInputs.Loaded.find(size);
        return it == gInputs.Loaded.end() ? nullptr : &it->second->Session->Tournament();
    }
    const auto it = gInputs.Memory.find(size);
    return it == gInputs.Memory.end() ? nullptr : it->second->T.get();
}

// The CPU time of this thread across the whole measured loop, per
// iteration, as the counter cpu_ns. Started right before the loop.
class TLoopCpu {
public:
    explicit TLoopCpu(benchmark::State& state) : FState(state), FStart(ThreadCpuSeconds()) {}
    // Right after the loop.
    void Stop() {
        FState.counters["cpu_ns"] =
            (ThreadCpuSeconds() - FStart) * 1e9 /
            double(std::max<benchmark::IterationCount>(1, FState.iterations()));
    }

private:
    benchmark::State& FState;
    double FStart;
};

void Counts(benchmark::State& state, TTournament& t) {
    state.counters["matches"] = t.Matches().Count();
    state.counters["rubbers"] = t.SubMatches().Count();
    state.counters["scheduled"] = t.ScheduledMatches().Count();
    state.counters["finished"] = t.FinishedMatches().Count();
}

void ClassifyAll(benchmark::State& state, TTournament& t) {
    TLoopCpu cpu(state);
    for (auto _ : state)
        t.ClassifyAllMatches();
    cpu.Stop();
    Counts(state, t);
}

// Overwrites more memory than the processor caches hold, so the next call
// finds none of the tournament in them, as after a refresh, where the load
// has just gone through the whole reply.
void EvictCaches() {
    static std::vector<char> junk(size_t(256) << 20);
    static char value = 0;
    std::memset(junk.data(), ++value, junk.size());
    benchmark::DoNotOptimize(junk.data());
    benchmark::ClobberMemory();
}

// The classification as a refresh runs it: once, with cold caches.
void ClassifyAllCold(benchmark::State& state, TTournament& t) {
    double cpuSum = 0;
    for (auto _ : state) {
        EvictCaches();
        const double start = ThreadCpuSeconds();
        t.ClassifyAllMatches();
        const double cpu = ThreadCpuSeconds() - start;
        cpuSum += cpu;
        state.SetIterationTime(cpu);
    }
    state.counters["cpu_ns"] =
        cpuSum * 1e9 / double(std::max<benchmark::IterationCount>(1, state.iterations()));
}

// A scheduled match, picked the same way on both inputs: the one at
// `fraction` of the scheduled list, so a reclassification moves it between
// the middle of one long list and the other.
TMatch* ScheduledAt(TTournament& t, double fraction) {
    TMatchList& list = t.ScheduledMatches();
    return list.Count() ? list.Items(int(fraction * list.Count())) : nullptr;
}

// A result entered on a scheduled match: it leaves the scheduled list for
// the finished one; the next iteration takes it back, so every iteration is
// one reclassification between two long lists.
void ClassifyAfterResult(benchmark::State& state, TTournament& t) {
    t.ClassifyAllMatches();
    TMatch* m = ScheduledAt(t, 0.5);
    if (!m) {
        state.SkipWithError("no scheduled match");
        return;
    }
    const int original = m->Winner();
    int winner = 0;
    TLoopCpu cpu(state);
    for (auto _ : state) {
        winner = winner ? 0 : 1;
        m->SetWinner(winner);
        t.ClassifyMatch(m);
    }
    cpu.Stop();
    m->SetWinner(original);
    t.ClassifyMatch(m);
    Counts(state, t);
}

// The same through TMatch::Save (save event, result key, reclassification),
// the session's hooks off during the loop.
void SaveAfterResult(benchmark::State& state, TTournament& t) {
    t.ClassifyAllMatches();
    TMatch* m = ScheduledAt(t, 1.0 / 3);
    if (!m) {
        state.SkipWithError("no scheduled match");
        return;
    }
    const auto onSave = std::exchange(t.OnSaveMatch, nullptr);
    const auto onUpload = std::exchange(t.OnUploadMatch, nullptr);
    const int original = m->Winner();
    int winner = 0;
    TLoopCpu cpu(state);
    for (auto _ : state) {
        winner = winner ? 0 : 2;
        m->SetWinner(winner);
        m->Save();
    }
    cpu.Stop();
    m->SetWinner(original);
    m->Save();
    t.OnSaveMatch = onSave;
    t.OnUploadMatch = onUpload;
}

void ItemByID(benchmark::State& state, TTournament& t) {
    TSubMatches& rubbers = t.SubMatches();
    std::vector<int> ids;
    TRandom random(7);
    for (int i = 0; i < 4096; ++i)
        ids.push_back(rubbers.Items(random.Below(rubbers.Count()))->ID());
    size_t i = 0;
    TLoopCpu cpu(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(rubbers.ItemByID(ids[i]));
        i = (i + 1) & 4095;
    }
    cpu.Stop();
    state.counters["rubbers"] = rubbers.Count();
}

// Emptying the whole tournament in its safe order; each iteration first
// loads it again, untimed, as its input was made (a refresh, or a build).
// The last benchmark of a size: the input is left loaded for nothing after.
void Clear(benchmark::State& state, TSnapshotSize size, TSource source) {
    double cpuSum = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TTournament* t = nullptr;
        if (source == TSource::Refresh) {
            Serve(size);
            TDeskSession& session = *gInputs.Loaded.at(size)->Session;
            if (!session.RefreshTournament()) {
                state.SkipWithError("the refresh failed");
                break;
            }
            t = &session.Tournament();
        } else {
            gInputs.Memory[size] = BuildLeague(MemoryTarget(size));
            t = gInputs.Memory[size]->T.get();
        }
        state.ResumeTiming();
        const double start = ThreadCpuSeconds();
        t->Clear();
        const double cpu = ThreadCpuSeconds() - start;
        cpuSum += cpu;
        state.SetIterationTime(cpu);
    }
    state.counters["cpu_ns"] =
        cpuSum * 1e9 / double(std::max<benchmark::IterationCount>(1, state.iterations()));
}

struct TMeasure {
    const char* Name;
    void (*Run)(benchmark::State&, TTournament&);
    benchmark::TimeUnit Unit;
    // Timed per iteration (SetIterationTime) with this many iterations,
    // where each needs untimed work first; 0: the library's own loop.
    int ManualIterations = 0;
};

constexpr TSnapshotSize kSizes[] = {TSnapshotSize::Medium, TSnapshotSize::Large};
constexpr TMeasure kMeasures[] = {
    {"ClassifyAllMatches", ClassifyAll, benchmark::kMillisecond},
    {"ClassifyAllMatchesCold", ClassifyAllCold, benchmark::kMillisecond, 30},
    {"ClassifyMatchAfterResult", ClassifyAfterResult, benchmark::kMicrosecond},
    {"SaveAfterResult", SaveAfterResult, benchmark::kMicrosecond},
    {"ItemByID", ItemByID, benchmark::kNanosecond},
};

std::string SideName(const char* measure, TSource source, TSnapshotSize size) {
    return std::string(measure) + "/" + SourceName(source) + "/" + SnapshotSizeName(size);
}

// Registers every comparison in rounds and returns the sizes whose inputs
// are needed.
std::vector<TSnapshotSize> RegisterAll(int rounds) {
    std::vector<TSnapshotSize> needed;
    for (TSnapshotSize size : kSizes) {
        bool selected = false;
        const auto add = [&](const std::vector<TRoundSide>& sides, benchmark::TimeUnit unit,
                             bool manual, int iterations) {
            selected |= AnyRoundSelected(sides, rounds);
            RegisterRounds(rounds, sides, [=](benchmark::internal::Benchmark* b) {
                b->Unit(unit);
                if (manual)
                    b->UseManualTime();
                if (iterations)
                    b->Iterations(iterations);
            });
        };
        for (const TMeasure& m : kMeasures) {
            std::vector<TRoundSide> sides;
            for (TSource source : {TSource::Refresh, TSource::Memory})
                sides.push_back({SideName(m.Name, source, size),
                                 [run = m.Run, size, source](benchmark::State& s) {
                                     TTournament* t = Input(size, source);
                                     if (!t) {
                                         s.SkipWithError("input not made");
                                         return;
                                     }
                                     run(s, *t);
                                 }});
            add(sides, m.Unit, m.ManualIterations > 0, m.ManualIterations);
        }
        if (size == TSnapshotSize::Large) {
            std::vector<TRoundSide> sides;
            for (TSource source : {TSource::Refresh, TSource::Memory})
                sides.push_back({SideName("Clear", source, size),
                                 [size, source](benchmark::State& s) { Clear(s, size, source); }});
            add(sides, benchmark::kMillisecond, true, 2);
        }
        if (selected)
            needed.push_back(size);
    }
    return needed;
}

void PrintRatios(const TCollectingReporter& reporter) {
    bool header = false;
    for (TSnapshotSize size : kSizes) {
        for (const char* measure :
             {"ClassifyAllMatches", "ClassifyAllMatchesCold", "ClassifyMatchAfterResult",
              "SaveAfterResult", "ItemByID", "Clear"}) {
            const std::string refresh = SideName(measure, TSource::Refresh, size);
            const std::string memory = SideName(measure, TSource::Memory, size);
            const auto cpu = [](const TCollectingReporter::TFigures& f) {
                return f.Counter("cpu_ns");
            };
            const TRoundRatio r = CompareRounds(reporter, refresh, memory, cpu);
            if (r.Rounds == 0)
                continue;
            if (!header) {
                std::printf("\nloaded by a refresh / built in memory: medians over the rounds (CPU "
                            "per call), the ratio of the medians and the range of the rounds' own "
                            "ratios\n");
                header = true;
            }
            const auto shown = [](double ns) {
                char text[32];
                if (ns >= 1e6)
                    std::snprintf(text, sizeof text, "%.2f ms", ns / 1e6);
                else if (ns >= 1e3)
                    std::snprintf(text, sizeof text, "%.2f us", ns / 1e3);
                else
                    std::snprintf(text, sizeof text, "%.1f ns", ns);
                return std::string(text);
            };
            const TCollectingReporter::TFigures& a = reporter.Figures.at(refresh);
            std::printf("  %-7s %-25s %11s %11s %6.2fx (%.2f-%.2f, %d rounds)",
                        SnapshotSizeName(size), measure, shown(cpu(a)).c_str(),
                        shown(cpu(reporter.Figures.at(memory))).c_str(), r.Ratio, r.Low, r.High,
                        r.Rounds);
            if (std::strcmp(measure, "ClassifyAllMatches") == 0)
                std::printf("  refresh: %.0f matches, %.0f scheduled, %.0f finished; memory: %.0f, "
                            "%.0f, %.0f",
                            a.Counter("matches"), a.Counter("scheduled"), a.Counter("finished"),
                            reporter.Figures.at(memory).Counter("matches"),
                            reporter.Figures.at(memory).Counter("scheduled"),
                            reporter.Figures.at(memory).Counter("finished"));
            std::printf("\n");
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    EnsureCoreApplication();
    const bool color = ColorWanted(argc, argv);
    const int rounds = TakeRoundsFlag(argc, argv, 5);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("making the inputs (a refresh and a build of each size)...\n");
    std::fflush(stdout);
    for (TSnapshotSize size : RegisterAll(rounds))
        if (!MakeInputs(size))
            return 1;
    TCollectingReporter reporter(color);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter);
    benchmark::Shutdown();
    // The sessions go while Qt's network globals and their planner still exist.
    gInputs.Loaded.clear();
    gInputs.Planner.reset();
    return 0;
}
