// The desk's refresh of the generated league snapshots against pugixml's
// parse of the same text, the streamed snapshot loader against the
// tree-walking one it replaced, the memory a refresh takes, and the time
// from saving a rubber until the planner has it.
//
//   bench_refresh                             everything, 5 rounds, then the summary
//   bench_refresh --benchmark_filter=Large    one size
//   bench_refresh --rounds=3 --benchmark_filter='Refresh/.*/warm/Medium'
//
// Sides, each run as its own benchmark in every round (RegisterRounds: each
// round starts one side later than the round before; figures are medians
// over the rounds):
//
//   Refresh/desk/<t>/<size>     the desk's whole refresh once the reply's
//                               bytes are in: inflate the gzip member, read
//                               the reply's stream (TSnapshotRecords), free
//                               the text, TDeskSession::LoadTournament (clear,
//                               every group, sources, courts' rubbers,
//                               rankings, classification, playing flags, the
//                               pending changes), free the records. Counters
//                               inflate_ms, read_ms, load_ms.
//   Refresh/streamed/<t>/<size> inflate, read and TSnapshotLoader::Load into
//                               a tournament of its own, without the session
//   Refresh/tree/<t>/<size>     the same with the loader the desk had before:
//                               inflate, TRZMCXml::LoadFromBytes (the whole
//                               document) and TTreeSnapshotLoader::Load
//   Parse/pugixml/<t>/<size>    xml_document::load_buffer of the inflated text
//
// <t> is "warm" (one untimed run first, freed memory stays with the
// allocator) or "cold" (before each timed run what the previous one left is
// freed and handed back to the system with malloc_trim). Times are CPU time
// of the calling thread (user and system, so page faults count), wall_ms
// beside it. The allocator is pinned as in bench_xml: no mmap, no automatic
// trimming.
//
//   Memory/<side>/<size>        one refresh (or parse): peak_MiB is how far
//                               the process's resident high-water mark rose
//                               above its size before, above_loaded_MiB how far
//                               it rose above the size after (free memory
//                               handed back both times): what the refresh
//                               needed beyond the tournament it leaves.
//
// SaveToDelivered is wall time on loopback: a rubber's Save (its copy
// written to the outbox with a full sync) until the planner test server
// holds the "SENDUPDATE" carrying it; 200 saves one at a time.

#include "BenchRun.h"
#include "CollectingReporter.h"
#include "SnapshotGenerator.h"
#include "TreeSnapshotLoader.h"

#include "messaging/GzipStream.h"
#include "model/Tournament.h"
#include "support/CoreApplication.h"
#include "support/PlannerTestServer.h"
#include "sync/DeskSession.h"
#include "sync/SnapshotLoader.h"
#include "sync/SnapshotRecords.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

double Wall() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct TSnapshotData {
    QByteArray Text;   // the stream form, as inside the gzip member
    QByteArray Member; // as it arrives from the planner
};

std::array<TSnapshotData, 3> gSnapshots;

const TSnapshotData& Snapshot(TSnapshotSize size) {
    TSnapshotData& d = gSnapshots[size_t(size)];
    if (d.Text.isEmpty()) {
        d.Text = SnapshotBytes(size);
        d.Member = Gzip::Compress(d.Text);
    }
    return d;
}

QChar DecimalSeparator() {
    static const QChar separator = TRZMCXml().LocalFormatSettings().DecimalSeparator;
    return separator;
}

// One session for every size: a refresh replaces whatever was loaded. Its
// sender finds nobody on port 1 and, with no event processed here, waits on
// its first status report without taking CPU. It is freed before the
// program ends, while Qt's network globals still exist.
struct TBenchSession {
    TDeskSessionView View;
    QTemporaryDir Dir;
    TDeskSession Session{View, Dir.path(), TDeskSessionPorts{1, -1}};
};
std::unique_ptr<TBenchSession> gSession;

TDeskSession& Session() {
    if (!gSession) {
        gSession = std::make_unique<TBenchSession>();
        gSession->Session.SetServerProvider([] { return QStringLiteral("127.0.0.1"); });
    }
    return gSession->Session;
}

enum class TWay { Desk, Streamed, Tree, Pugixml };
enum class TTemperature { Warm, Cold };

const char* WayName(TWay way) {
    switch (way) {
    case TWay::Desk:
        return "desk";
    case TWay::Streamed:
        return "streamed";
    case TWay::Tree:
        return "tree";
    case TWay::Pugixml:
        return "pugixml";
    }
    return "";
}

// What a way keeps between runs: the loaded tournament (the desk's is the
// session's), pugixml's document.
struct TKept {
    TTournament Tournament;
    std::unique_ptr<pugi::xml_document> Document;
};
std::map<TWay, TKept> gKept;

// One refresh (or parse) of `data` the given way; the phases' CPU seconds go
// to `phases` (inflate, read or parse, load).
void RunOnce(TWay way, const TSnapshotData& data, std::array<double, 3>& phases) {
    TKept& kept = gKept[way];
    const double t0 = ThreadCpuSeconds();
    if (way == TWay::Pugixml) {
        kept.Document = std::make_unique<pugi::xml_document>();
        const pugi::xml_parse_result result =
            kept.Document->load_buffer(data.Text.constData(), size_t(data.Text.size()));
        if (!result)
            std::abort();
        phases[1] += ThreadCpuSeconds() - t0;
        return;
    }
    double t1 = 0, t2 = 0;
    if (way == TWay::Tree) {
        auto reply = std::make_unique<TRZMCXml>();
        {
            const QByteArray xml = Gzip::Decompress(data.Member);
            t1 = ThreadCpuSeconds();
            reply->LoadFromBytes(xml);
        }
        t2 = ThreadCpuSeconds();
        TTreeSnapshotLoader::Load(kept.Tournament, *reply, TTreeSnapshotLoader::THooks{});
    } else {
        auto records = std::make_unique<TSnapshotRecords>();
        {
            const QByteArray xml = Gzip::Decompress(data.Member);
            t1 = ThreadCpuSeconds();
            records->Read(xml, DecimalSeparator());
        }
        t2 = ThreadCpuSeconds();
        if (way == TWay::Desk)
            Session().LoadTournament(*records);
        else
            TSnapshotLoader::Load(kept.Tournament, *records, TSnapshotLoader::THooks{});
    }
    const double t3 = ThreadCpuSeconds();
    phases[0] += t1 - t0;
    phases[1] += t2 - t1;
    phases[2] += t3 - t2;
}

// Frees what the previous run left that the next one replaces anyway.
void DropKept(TWay way) {
    if (way == TWay::Pugixml)
        gKept[way].Document.reset();
}

// At the end of a run: the yardsticks' documents and the tournaments of the
// sides without a session go, so the heap the next side finds holds the
// desk's tournament and little else, as a desk's does. Free memory goes
// back to the system.
void EndRun(TWay way) {
    DropKept(way);
    if (way == TWay::Streamed || way == TWay::Tree)
        gKept[way].Tournament.Clear();
    malloc_trim(0);
}

void Timed(benchmark::State& state, TWay way, TTemperature temperature, TSnapshotSize size) {
    const TSnapshotData& data = Snapshot(size);
    std::array<double, 3> phases{};
    // The first load of a league into the session saves the rubbers whose
    // partners it puts in order; every later one finds those saves waiting.
    // A warm run starts from memory a run like it has used.
    RunOnce(way, data, phases);
    phases = {};
    double wall = 0;
    for (auto _ : state) {
        if (temperature == TTemperature::Cold) {
            DropKept(way);
            malloc_trim(0);
        }
        const double cpu0 = ThreadCpuSeconds();
        const double wall0 = Wall();
        RunOnce(way, data, phases);
        state.SetIterationTime(ThreadCpuSeconds() - cpu0);
        wall += Wall() - wall0;
    }
    EndRun(way);
    const double n = double(state.iterations());
    state.counters["inflate_ms"] = phases[0] / n * 1e3;
    state.counters[way == TWay::Tree || way == TWay::Pugixml ? "parse_ms" : "read_ms"] =
        phases[1] / n * 1e3;
    state.counters["load_ms"] = phases[2] / n * 1e3;
    state.counters["wall_ms"] = wall / n * 1e3;
    state.SetBytesProcessed(std::int64_t(state.iterations()) * data.Text.size());
}

void Memory(benchmark::State& state, TWay way, TSnapshotSize size) {
    const TSnapshotData& data = Snapshot(size);
    std::array<double, 3> phases{};
    // Loaded once already: the refresh measured replaces a tournament, as
    // every refresh but the first does.
    RunOnce(way, data, phases);
    double peak = 0, above = 0;
    for (auto _ : state) {
        DropKept(way);
        malloc_trim(0);
        const qint64 before = ProcStatusKiB("VmRSS:");
        std::ofstream("/proc/self/clear_refs") << "5";
        RunOnce(way, data, phases);
        const qint64 high = ProcStatusKiB("VmHWM:");
        malloc_trim(0);
        const qint64 after = ProcStatusKiB("VmRSS:");
        peak = double(high - before) / 1024.0;
        above = double(high - after) / 1024.0;
        state.SetIterationTime(1e-3);
    }
    EndRun(way);
    state.counters["xml_MiB"] = double(data.Text.size()) / kMiB;
    state.counters["peak_MiB"] = peak;
    state.counters["above_loaded_MiB"] = above;
}

void SaveToDelivered(benchmark::State& state) {
    EnsureCoreApplication();
    TPlannerTestServer planner;
    const QByteArray text = Snapshot(TSnapshotSize::Small).Text;
    TPlannerTestServer::TAnswer snapshot = TPlannerTestServer::Result(1);
    snapshot.Fill = [text](const TRZMCXml&, TRZMCXml& reply) { reply.LoadFromBytes(text); };
    planner.Script(QStringLiteral("SENDTOURNAMENTINFO"), snapshot);

    QTemporaryDir dir;
    TDeskSessionView view;
    TDeskSession session(view, dir.path(), TDeskSessionPorts{planner.Port(), -1});
    const auto drain = [&session] {
        while (session.PendingCount() > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    };
    if (session.Login(QStringLiteral("127.0.0.1"), QStringLiteral("pw")) != 1 ||
        !session.RefreshTournament()) {
        state.SkipWithError("no planner");
        return;
    }
    drain(); // the load's own saves
    int received = int(planner.Requests().size());
    TSubMatches& rubbers = session.Tournament().SubMatches();
    std::vector<double> samples;
    int i = 0;
    for (auto _ : state) {
        TSubMatch* r = rubbers.Items(i % rubbers.Count());
        r->SetDuration(1 + i % 500);
        ++i;
        const double t0 = Wall();
        r->Save();
        while (!planner.WaitForRequests(received + 1, 1))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const double t = Wall() - t0;
        ++received;
        samples.push_back(t);
        state.SetIterationTime(t);
        drain();
    }
    std::sort(samples.begin(), samples.end());
    const auto at = [&samples](double q) {
        return samples[std::min(samples.size() - 1, size_t(q * double(samples.size())))] * 1e3;
    };
    state.counters["median_ms"] = at(0.5);
    state.counters["p90_ms"] = at(0.9);
    state.counters["max_ms"] = samples.back() * 1e3;
}

std::string TimedName(TWay way, TTemperature t, TSnapshotSize size) {
    return std::string(way == TWay::Pugixml ? "Parse/" : "Refresh/") + WayName(way) + "/" +
           (t == TTemperature::Warm ? "warm/" : "cold/") + SnapshotSizeName(size);
}

std::string MemoryName(TWay way, TSnapshotSize size) {
    return std::string("Memory/") + WayName(way) + "/" + SnapshotSizeName(size);
}

int IterationsFor(TSnapshotSize size) {
    switch (size) {
    case TSnapshotSize::Small:
        return 20;
    case TSnapshotSize::Medium:
        return 4;
    default:
        return 2;
    }
}

// Registers the selected benchmarks and makes their inputs before any runs.
void RegisterAll(int rounds) {
    const auto timed = [](benchmark::internal::Benchmark* b, int iterations) {
        b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(iterations);
    };
    for (TSnapshotSize size : AllSnapshotSizes) {
        std::vector<TRoundSide> sides;
        for (TTemperature t : {TTemperature::Warm, TTemperature::Cold})
            for (TWay way : {TWay::Desk, TWay::Streamed, TWay::Tree, TWay::Pugixml})
                if (SelectedByFilter(TimedName(way, t, size)))
                    sides.push_back({TimedName(way, t, size), [way, t, size](benchmark::State& s) {
                                         Timed(s, way, t, size);
                                     }});
        std::vector<TRoundSide> memory;
        for (TWay way : {TWay::Desk, TWay::Tree, TWay::Pugixml})
            if (SelectedByFilter(MemoryName(way, size)))
                memory.push_back({MemoryName(way, size),
                                  [way, size](benchmark::State& s) { Memory(s, way, size); }});
        if (sides.empty() && memory.empty())
            continue;
        Snapshot(size);
        const int iterations = IterationsFor(size);
        RegisterRounds(rounds, sides,
                       [&](benchmark::internal::Benchmark* b) { timed(b, iterations); });
        RegisterRounds(rounds, memory, [&](benchmark::internal::Benchmark* b) { timed(b, 1); });
    }
    if (SelectedByFilter("SaveToDelivered/loopback"))
        benchmark::RegisterBenchmark("SaveToDelivered/loopback", SaveToDelivered)
            ->UseManualTime()
            ->Iterations(200)
            ->Repetitions(1)
            ->Unit(benchmark::kMillisecond);
}

const char* Verdict(bool met) {
    return met ? "met" : "MISSED";
}

void PrintSummary(const TCollectingReporter& reporter) {
    const auto figures =
        [&reporter](const std::string& name) -> const TCollectingReporter::TFigures* {
        const auto it = reporter.Figures.find(name);
        return it == reporter.Figures.end() ? nullptr : &it->second;
    };
    const auto time = [](const TCollectingReporter::TFigures& f) { return f.Time; };
    std::printf("\nmedians over the rounds, ms of CPU\n");
    double previousPerByte = 0;
    const char* previousTag = nullptr;
    for (TSnapshotSize size : AllSnapshotSizes) {
        const std::string tag = SnapshotSizeName(size);
        const double xmlMiB = double(Snapshot(size).Text.size()) / kMiB;
        for (TTemperature t : {TTemperature::Warm, TTemperature::Cold}) {
            const std::string temp = t == TTemperature::Warm ? "warm" : "cold";
            const auto* desk = figures(TimedName(TWay::Desk, t, size));
            const auto* pugi = figures(TimedName(TWay::Pugixml, t, size));
            if (desk) {
                std::printf("  %-6s %s  desk refresh %8.1f (inflate %.1f, read %.1f, load %.1f)",
                            tag.c_str(), temp.c_str(), desk->Time, desk->Counter("inflate_ms"),
                            desk->Counter("read_ms"), desk->Counter("load_ms"));
                if (pugi) {
                    const TRoundRatio r = CompareRounds(reporter, TimedName(TWay::Desk, t, size),
                                                        TimedName(TWay::Pugixml, t, size), time);
                    const double goal = t == TTemperature::Warm ? 3.0 : 1.2;
                    std::printf("  pugixml %7.1f  %.2fx (rounds %.2f-%.2f)", pugi->Time, r.Ratio,
                                r.Low, r.High);
                    if (size == TSnapshotSize::Large)
                        std::printf("  goal <= %.1fx %s", goal, Verdict(r.Ratio <= goal));
                }
                std::printf("\n");
                if (size == TSnapshotSize::Large && t == TTemperature::Warm)
                    std::printf("         LoadTournament %.1f ms  goal <= 150 ms %s\n",
                                desk->Counter("load_ms"), Verdict(desk->Counter("load_ms") <= 150));
            }
            const auto* tree = figures(TimedName(TWay::Tree, t, size));
            const auto* streamed = figures(TimedName(TWay::Streamed, t, size));
            if (tree && streamed) {
                const TRoundRatio r = CompareRounds(reporter, TimedName(TWay::Tree, t, size),
                                                    TimedName(TWay::Streamed, t, size), time);
                std::printf("         loader: tree %.1f (parse %.1f, load %.1f), streamed %.1f "
                            "(read %.1f, load %.1f): %.2fx faster (rounds %.2f-%.2f)\n",
                            tree->Time, tree->Counter("parse_ms"), tree->Counter("load_ms"),
                            streamed->Time, streamed->Counter("read_ms"),
                            streamed->Counter("load_ms"), r.Ratio, r.Low, r.High);
            }
            if (desk && t == TTemperature::Warm) {
                const double perByte = desk->Time * 1e6 / double(Snapshot(size).Text.size());
                if (previousTag)
                    std::printf("         time per byte %s -> %s: %.2fx  goal <= 1.3x %s\n",
                                previousTag, tag.c_str(), perByte / previousPerByte,
                                Verdict(perByte / previousPerByte <= 1.3));
                previousPerByte = perByte;
                previousTag = SnapshotSizeName(size);
            }
        }
        for (TWay way : {TWay::Desk, TWay::Tree, TWay::Pugixml}) {
            const auto* m = figures(MemoryName(way, size));
            if (!m)
                continue;
            std::printf("         memory %-8s peak +%.1f MiB, above what stays +%.1f MiB = %.2fx "
                        "the XML (%.1f MiB)",
                        WayName(way), m->Counter("peak_MiB"), m->Counter("above_loaded_MiB"),
                        m->Counter("above_loaded_MiB") / xmlMiB, xmlMiB);
            if (way == TWay::Desk && size == TSnapshotSize::Large)
                std::printf("  goal <= 1.5x %s",
                            Verdict(m->Counter("above_loaded_MiB") / xmlMiB <= 1.5));
            std::printf("\n");
        }
    }
    if (const auto* latency = figures("SaveToDelivered/loopback")) {
        const double median = latency->Counter("median_ms");
        std::printf("save to delivered, loopback: median %.2f ms, p90 %.2f ms, max %.2f ms  "
                    "goal median < 50 ms %s\n",
                    median, latency->Counter("p90_ms"), latency->Counter("max_ms"),
                    Verdict(median < 50));
    }
}

} // namespace

int main(int argc, char** argv) {
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    EnsureCoreApplication();

    const int rounds = TakeRoundsFlag(argc, argv, 5);
    const bool color = ColorWanted(argc, argv);
    benchmark::Initialize(&argc, argv);
    RegisterAll(rounds);
    TCollectingReporter reporter(color);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintSummary(reporter);
    gKept.clear();
    gSession.reset();
    benchmark::Shutdown();
    return 0;
}
