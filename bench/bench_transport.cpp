// The wire path: our gzip members against bare zlib on the same snapshot
// bytes, and a whole SendXml round trip of the large snapshot on loopback.
//
//   bench_transport                          everything, 5 rounds, then the ratios
//   bench_transport --benchmark_filter=Medium
//   bench_transport --benchmark_filter=RoundTrip
//
// Compress and decompress run ours and zlib's in turns within one run: every
// round runs each side once, the two taking turns at going first, and the
// figure of a side is its median CPU time over the rounds (the machines this
// runs on are shared: separate benchmarks there gave 1.02 and 1.35 for the
// same code). Five rounds by default, so two disturbed rounds move no
// median. Every input (the snapshot text, its gzip member and the bare
// deflate stream with its CRC) is made before the first timed run. The
// yardsticks are what a bare zlib caller would write: level 6 raw deflate
// into a buffer of deflateBound, and inflate into a buffer of the known size
// followed by the CRC check.
//
// The round trip is wall time: the planner side (a thread of this process)
// compresses the snapshot for every request, the desk receives, inflates,
// parses and copies the reply into AReturnData; three repetitions, median.
// peak_MiB is how far the process's resident high-water mark rose above its
// size before the first round trip (both sides count, the snapshot text the
// planner holds does not); run it alone for a figure not lowered by memory
// earlier benchmarks left with the allocator.

#include "BenchRun.h"
#include "CollectingReporter.h"
#include "SnapshotGenerator.h"

#include "messaging/GzipStream.h"
#include "messaging/RZMCBase.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

// What the benchmarks of one size read: made in main, before any timing.
struct TWireInputs {
    QByteArray Xml;
    QByteArray Member; // our gzip member of Xml
    QByteArray Raw;    // its deflate stream alone, for zlib's inflate
    quint32 Crc = 0;
};
std::map<TSnapshotSize, TWireInputs> gInputs;

void MakeInputs(TSnapshotSize size) {
    TWireInputs& in = gInputs[size];
    if (!in.Xml.isEmpty())
        return;
    in.Xml = SnapshotBytes(size);
    in.Member = Gzip::Compress(in.Xml);
    in.Raw = in.Member.mid(10, in.Member.size() - 18);
    in.Crc = quint32(
        crc32_z(0, reinterpret_cast<const Bytef*>(in.Xml.constData()), size_t(in.Xml.size())));
}

const TWireInputs* Inputs(TSnapshotSize size) {
    const auto it = gInputs.find(size);
    return it == gInputs.end() ? nullptr : &it->second;
}

QByteArray ZlibDeflate(const QByteArray& in) {
    z_stream zs{};
    deflateInit2(&zs, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&zs, uLong(in.size()))), Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    zs.avail_in = uInt(in.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    if (deflate(&zs, Z_FINISH) != Z_STREAM_END)
        std::abort();
    out.resize(qsizetype(zs.total_out));
    deflateEnd(&zs);
    return out;
}

QByteArray ZlibInflate(const QByteArray& raw, qsizetype size, quint32 crc) {
    z_stream zs{};
    inflateInit2(&zs, -MAX_WBITS);
    QByteArray out(size, Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.constData()));
    zs.avail_in = uInt(raw.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    if (inflate(&zs, Z_FINISH) != Z_STREAM_END)
        std::abort();
    inflateEnd(&zs);
    if (crc32_z(0, reinterpret_cast<const Bytef*>(out.constData()), size_t(out.size())) != crc)
        std::abort();
    return out;
}

// One side of a comparison: each iteration compresses or decompresses the
// whole snapshot once, timed by the CPU time of this thread.
void Side(benchmark::State& state, TSnapshotSize size, bool compress, bool ours) {
    const TWireInputs* in = Inputs(size);
    if (!in) {
        state.SkipWithError("input not made");
        return;
    }
    qsizetype outSize = 0;
    for (auto _ : state) {
        const double start = ThreadCpuSeconds();
        QByteArray out;
        if (compress)
            out = ours ? Gzip::Compress(in->Xml) : ZlibDeflate(in->Xml);
        else
            out =
                ours ? Gzip::Decompress(in->Member) : ZlibInflate(in->Raw, in->Xml.size(), in->Crc);
        benchmark::DoNotOptimize(out.constData());
        state.SetIterationTime(ThreadCpuSeconds() - start);
        outSize = out.size();
    }
    if (!compress && outSize != in->Xml.size())
        state.SkipWithError("wrong size");
    state.counters["xml_MiB"] = double(in->Xml.size()) / kMiB;
    state.counters["out_MiB"] = double(outSize) / kMiB;
    state.SetBytesProcessed(std::int64_t(state.iterations()) * in->Xml.size());
}

// A planner that answers every request with the snapshot, compressing it anew.
class TSnapshotPlanner : public QThread {
public:
    explicit TSnapshotPlanner(QByteArray xml) : FXml(std::move(xml)) {}
    ~TSnapshotPlanner() override {
        requestInterruption();
        wait();
    }
    quint16 Listen() {
        start();
        while (!FPort.load() && !isFinished())
            msleep(1);
        return FPort.load();
    }

protected:
    void run() override {
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost, 0))
            return;
        FPort = server.serverPort();
        while (!isInterruptionRequested()) {
            if (!server.waitForNewConnection(20))
                continue;
            std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            try {
                const TWaitLimits limits{5000, -1};
                RZMCFraming::ReadMessage(*socket, 1 << 20, limits);
                RZMCFraming::WriteMessage(*socket, Gzip::Compress(FXml), limits);
                socket->disconnectFromHost();
                if (socket->state() != QAbstractSocket::UnconnectedState)
                    socket->waitForDisconnected(5000);
            } catch (const std::exception&) {
            }
        }
    }

private:
    const QByteArray FXml;
    std::atomic<quint16> FPort{0};
};

void RoundTrip(benchmark::State& state, TSnapshotSize size) {
    const TWireInputs* in = Inputs(size);
    if (!in) {
        state.SkipWithError("input not made");
        return;
    }
    const QByteArray& xml = in->Xml;
    TSnapshotPlanner planner(xml);
    TRZMCBase desk;
    desk.SetServerName(QStringLiteral("127.0.0.1"));
    desk.SetServerPort(planner.Listen());
    desk.SetTimeout(10000);
    const TRZMCXml request(QStringLiteral("SENDTOURNAMENTINFO"), QStringLiteral("pw"), QString());
    // Free memory goes back to the system, so the baseline is what is live;
    // then the high-water mark is reset to the resident size.
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const qint64 before = ProcStatusKiB("VmRSS:");
    for (auto _ : state) {
        TRZMCXml reply;
        if (!desk.SendXml(request, reply))
            state.SkipWithError("the round trip failed");
        benchmark::DoNotOptimize(reply.XmlRoot());
    }
    const qint64 peak = ProcStatusKiB("VmHWM:");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * xml.size());
    state.counters["xml_MiB"] = double(xml.size()) / kMiB;
    state.counters["peak_MiB"] = double(peak - before) / 1024.0;
    state.counters["rss_MiB"] = double(peak) / 1024.0;
}

constexpr TSnapshotSize kSizes[] = {TSnapshotSize::Medium, TSnapshotSize::Large};

// Registers every benchmark and returns the sizes whose inputs are needed.
std::vector<TSnapshotSize> RegisterAll(int rounds) {
    std::vector<TSnapshotSize> needed;
    const auto configure = [](benchmark::internal::Benchmark* b) {
        b->UseManualTime()->Unit(benchmark::kMillisecond);
    };
    for (TSnapshotSize size : kSizes) {
        const std::string tag = SnapshotSizeName(size);
        bool selected = false;
        for (bool compress : {true, false}) {
            const std::string what = compress ? "Compress/" : "Decompress/";
            std::vector<TRoundSide> sides;
            for (bool ours : {true, false})
                sides.push_back({what + (ours ? "ours/" : "zlib/") + tag,
                                 [=](benchmark::State& s) { Side(s, size, compress, ours); }});
            selected |= AnyRoundSelected(sides, rounds);
            RegisterRounds(rounds, sides, configure);
        }
        if (selected)
            needed.push_back(size);
    }
    benchmark::RegisterBenchmark("RoundTrip/SendXml/Large",
                                 [](benchmark::State& s) { RoundTrip(s, TSnapshotSize::Large); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(3)
        ->DisplayAggregatesOnly();
    if (SelectedByFilter("RoundTrip/SendXml/Large") &&
        std::find(needed.begin(), needed.end(), TSnapshotSize::Large) == needed.end())
        needed.push_back(TSnapshotSize::Large);
    return needed;
}

void PrintRatios(const TCollectingReporter& reporter) {
    bool header = false;
    for (TSnapshotSize size : kSizes) {
        const std::string tag = SnapshotSizeName(size);
        for (const char* what : {"Compress", "Decompress"}) {
            const std::string ours = std::string(what) + "/ours/" + tag;
            const std::string zlib = std::string(what) + "/zlib/" + tag;
            const auto time = [](const TCollectingReporter::TFigures& f) { return f.Time; };
            const TRoundRatio r = CompareRounds(reporter, ours, zlib, time);
            if (r.Rounds == 0)
                continue;
            if (!header) {
                std::printf("\nours / bare zlib: medians over the rounds (ms of CPU), the ratio "
                            "of the medians and the range of the rounds' own ratios\n");
                header = true;
            }
            std::printf("  %-7s %-10s %8.1f %8.1f %6.3fx (%.3f-%.3f, %d rounds)  goal <= 1.2x %s\n",
                        tag.c_str(), what, reporter.Figures.at(ours).Time,
                        reporter.Figures.at(zlib).Time, r.Ratio, r.Low, r.High, r.Rounds,
                        r.Ratio <= 1.2 ? "met" : "MISSED");
        }
    }
    const auto trip = reporter.Figures.find("RoundTrip/SendXml/Large");
    if (trip != reporter.Figures.end())
        std::printf("round trip, Large, loopback: median %.0f ms wall, peak %.0f MiB above the "
                    "start\n",
                    trip->second.Time, trip->second.Counter("peak_MiB"));
}

} // namespace

int main(int argc, char** argv) {
    const bool color = ColorWanted(argc, argv);
    const int rounds = TakeRoundsFlag(argc, argv, 5);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("making the inputs...\n");
    std::fflush(stdout);
    for (TSnapshotSize size : RegisterAll(rounds))
        MakeInputs(size);
    TCollectingReporter reporter(color);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter);
    benchmark::Shutdown();
    return 0;
}
