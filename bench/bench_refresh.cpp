// The desk's refresh of the generated league snapshots against pugixml's
// parse of the same text, and the time from saving a rubber until the
// planner has it.
//
//   bench_refresh                            everything, 5 repetitions, then the summary
//   bench_refresh --benchmark_filter=Medium  one size
//
// Refresh/ours is the whole refresh as the desk does it once the reply's
// bytes are in: inflate the gzip member, parse the envelope, load the
// snapshot into the tournament (clearing the previous one, resolving every
// reference, ranking, classifying, playing flags, the partner-order saves
// into the outbox) and free the reply. No window is painted. Refresh/pugixml
// is xml_document::load_buffer on the inflated text alone. Both are "cold":
// the previous document (for us: the previous reply) is gone and free memory
// handed back to the system (malloc_trim) before each one, the allocator
// pinned as in bench_xml, and the time is the CPU time of the calling thread
// (wall_ms beside it). The phases inflate, parse and load are shown as
// counters of the same iterations.
//
// SaveToDelivered is wall time on loopback: a rubber's Save (its copy
// written to the outbox with a full sync) until the planner test server
// holds the "SENDUPDATE" carrying it; the sender's status report 11 runs on
// this thread, which processes events while it waits. 200 saves, one at a
// time; median, 90th percentile and maximum.

#include "CollectingReporter.h"
#include "SnapshotGenerator.h"

#include "messaging/GzipStream.h"
#include "model/Tournament.h"
#include "support/CoreApplication.h"
#include "support/PlannerTestServer.h"
#include "sync/DeskSession.h"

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
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

double ThreadCpu() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double Wall() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct TSnapshotData {
    QByteArray Text;   // the stream form, as inside the gzip member
    QByteArray Member; // as it arrives from the planner
};

const TSnapshotData& Snapshot(TSnapshotSize size) {
    static std::array<TSnapshotData, 3> cache;
    TSnapshotData& d = cache[size_t(size)];
    if (d.Text.isEmpty()) {
        d.Text = SnapshotBytes(size);
        d.Member = Gzip::Compress(d.Text);
    }
    return d;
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

void Refresh(benchmark::State& state, TSnapshotSize size) {
    const TSnapshotData& data = Snapshot(size);
    TDeskSession& session = Session();
    {
        // The first load of a league saves the rubbers whose partners it
        // puts in order; every later one finds those saves waiting.
        TRZMCXml reply;
        reply.LoadFromBytes(Gzip::Decompress(data.Member));
        session.LoadTournament(reply);
    }
    double inflate = 0, parse = 0, load = 0, wall = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const double cpu0 = ThreadCpu();
        const double wall0 = Wall();
        double cpu1 = 0, cpu2 = 0, cpu3 = 0;
        {
            auto reply = std::make_unique<TRZMCXml>();
            {
                const QByteArray xml = Gzip::Decompress(data.Member);
                cpu1 = ThreadCpu();
                reply->LoadFromBytes(xml);
            }
            cpu2 = ThreadCpu();
            session.LoadTournament(*reply);
            cpu3 = ThreadCpu();
        }
        const double cpu = ThreadCpu() - cpu0;
        wall += Wall() - wall0;
        inflate += cpu1 - cpu0;
        parse += cpu2 - cpu1;
        load += cpu3 - cpu2;
        state.SetIterationTime(cpu);
    }
    const double n = double(state.iterations());
    state.counters["inflate_ms"] = inflate / n * 1e3;
    state.counters["parse_ms"] = parse / n * 1e3;
    state.counters["load_ms"] = load / n * 1e3;
    state.counters["wall_ms"] = wall / n * 1e3;
    state.counters["team_matches"] = double(session.Tournament().Matches().Count());
    state.SetBytesProcessed(std::int64_t(state.iterations()) * data.Text.size());
}

void Pugi(benchmark::State& state, TSnapshotSize size) {
    const TSnapshotData& data = Snapshot(size);
    std::unique_ptr<pugi::xml_document> doc;
    double wall = 0;
    for (auto _ : state) {
        doc.reset();
        malloc_trim(0);
        doc = std::make_unique<pugi::xml_document>();
        const double cpu0 = ThreadCpu();
        const double wall0 = Wall();
        const pugi::xml_parse_result result =
            doc->load_buffer(data.Text.constData(), size_t(data.Text.size()));
        state.SetIterationTime(ThreadCpu() - cpu0);
        wall += Wall() - wall0;
        if (!result)
            state.SkipWithError(result.description());
    }
    doc.reset();
    state.counters["wall_ms"] = wall / double(state.iterations()) * 1e3;
    state.SetBytesProcessed(std::int64_t(state.iterations()) * data.Text.size());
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

void RegisterAll() {
    for (TSnapshotSize size : AllSnapshotSizes) {
        const std::string tag = SnapshotSizeName(size);
        benchmark::RegisterBenchmark(("Refresh/ours/cold/" + tag).c_str(),
                                     [size](benchmark::State& s) { Refresh(s, size); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Refresh/pugixml/cold/" + tag).c_str(),
                                     [size](benchmark::State& s) { Pugi(s, size); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("SaveToDelivered/loopback", SaveToDelivered)
        ->UseManualTime()
        ->Iterations(200)
        ->Repetitions(1)
        ->Unit(benchmark::kMillisecond);
}

void PrintSummary(const TCollectingReporter& reporter) {
    std::printf("\nrefresh (inflate, parse, load, classify) / pugixml cold parse "
                "(ms of CPU; medians when repeated)\n");
    double previousPerByte = 0;
    const char* previousTag = nullptr;
    for (TSnapshotSize size : AllSnapshotSizes) {
        const std::string tag = SnapshotSizeName(size);
        const auto ours = reporter.Figures.find("Refresh/ours/cold/" + tag);
        const auto theirs = reporter.Figures.find("Refresh/pugixml/cold/" + tag);
        if (ours == reporter.Figures.end())
            continue;
        const double bytes = double(Snapshot(size).Text.size());
        const double perByte = ours->second.Time * 1e6 / bytes; // ns per byte
        std::printf("  %-7s refresh %8.1f ms (inflate %.1f, parse %.1f, load %.1f)  %.2f ns/byte",
                    tag.c_str(), ours->second.Time, ours->second.Counters.at("inflate_ms"),
                    ours->second.Counters.at("parse_ms"), ours->second.Counters.at("load_ms"),
                    perByte);
        if (theirs != reporter.Figures.end() && theirs->second.Time > 0) {
            const double r = ours->second.Time / theirs->second.Time;
            std::printf("  pugixml %7.1f ms  %5.2fx", theirs->second.Time, r);
            if (size != TSnapshotSize::Small)
                std::printf("  goal <= 5x %s", r <= 5.0 ? "met" : "MISSED");
        }
        std::printf("\n");
        if (previousTag) {
            const double growth = perByte / previousPerByte;
            std::printf("          time per byte %s -> %s: %.2fx  goal <= 1.3x %s\n", previousTag,
                        tag.c_str(), growth, growth <= 1.3 ? "met" : "MISSED");
        }
        previousPerByte = perByte;
        previousTag = SnapshotSizeName(size);
    }
    const auto latency = reporter.Figures.find("SaveToDelivered/loopback");
    if (latency != reporter.Figures.end()) {
        const double median = latency->second.Counters.at("median_ms");
        std::printf("save to delivered, loopback: median %.2f ms, p90 %.2f ms, max %.2f ms  "
                    "goal median < 50 ms %s\n",
                    median, latency->second.Counters.at("p90_ms"),
                    latency->second.Counters.at("max_ms"), median < 50 ? "met" : "MISSED");
    }
}

} // namespace

int main(int argc, char** argv) {
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    EnsureCoreApplication();

    std::vector<char*> args(argv, argv + argc);
    bool repetitionsGiven = false, color = isatty(STDOUT_FILENO) != 0;
    for (int i = 1; i < argc; ++i) {
        repetitionsGiven |= std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
        if (std::strcmp(argv[i], "--benchmark_color=false") == 0)
            color = false;
    }
    static char repetitions[] = "--benchmark_repetitions=5";
    static char aggregates[] = "--benchmark_display_aggregates_only=true";
    if (!repetitionsGiven) {
        args.push_back(repetitions);
        args.push_back(aggregates);
    }
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    RegisterAll();
    TCollectingReporter reporter(color);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    gSession.reset();
    PrintSummary(reporter);
    benchmark::Shutdown();
    return 0;
}
