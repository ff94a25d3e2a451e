// The wire path: our gzip members against bare zlib on the same snapshot
// bytes, and a whole SendXml round trip of the large snapshot on loopback.
//
//   bench_transport                          everything, then the ratios
//   bench_transport --benchmark_filter=RoundTrip
//
// Compress and decompress run ours and zlib's in turns and compare the
// fastest CPU time of each (the machines this runs on are shared: separate
// benchmarks there gave 1.02 and 1.35 for the same code). The yardsticks are
// what a bare zlib caller would write: level 6 raw deflate into a buffer of
// deflateBound, and inflate into a buffer of the known size followed by the
// CRC check.
//
// The round trip is wall time: the planner side (a thread of this process)
// compresses the snapshot for every request, the desk receives, inflates,
// parses and copies the reply into AReturnData. peak_MiB is how far the
// process's resident high-water mark rose above its size before the first
// round trip (both sides count, the snapshot text the planner holds does
// not); run it alone for a figure not lowered by memory earlier benchmarks
// left with the allocator.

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
#include <time.h>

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

const QByteArray& Snapshot(TSnapshotSize size) {
    static std::map<TSnapshotSize, QByteArray> cache;
    auto it = cache.find(size);
    if (it == cache.end())
        it = cache.emplace(size, SnapshotBytes(size)).first;
    return it->second;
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

double ThreadCpu() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Ours and zlib's in turns within each iteration, the order swapped every
// time, keeping the fastest CPU time of each side: work elsewhere on the
// machine only ever adds time, and taking both sides in the same minute keeps
// it from favouring one of them.
void Pair(benchmark::State& state, TSnapshotSize size, bool compress) {
    const QByteArray& xml = Snapshot(size);
    const QByteArray member = Gzip::Compress(xml);
    const QByteArray raw = member.mid(10, member.size() - 18);
    const quint32 crc =
        quint32(crc32_z(0, reinterpret_cast<const Bytef*>(xml.constData()), size_t(xml.size())));
    auto run = [&](bool ours) {
        QByteArray out;
        if (compress)
            out = ours ? Gzip::Compress(xml) : ZlibDeflate(xml);
        else
            out = ours ? Gzip::Decompress(member) : ZlibInflate(raw, xml.size(), crc);
        benchmark::DoNotOptimize(out.constData());
        return out.size();
    };
    double best[2] = {1e9, 1e9}; // zlib, ours
    bool oursFirst = true;
    qsizetype outSize[2] = {0, 0};
    for (auto _ : state) {
        for (bool ours : {oursFirst, !oursFirst}) {
            const double start = ThreadCpu();
            outSize[ours] = run(ours);
            best[ours] = std::min(best[ours], ThreadCpu() - start);
        }
        oursFirst = !oursFirst;
    }
    if (!compress && (outSize[0] != xml.size() || outSize[1] != xml.size()))
        state.SkipWithError("wrong size");
    state.counters["xml_MiB"] = double(xml.size()) / kMiB;
    state.counters["member_MiB"] = double(member.size()) / kMiB;
    state.counters["ours_ms"] = best[1] * 1e3;
    state.counters["zlib_ms"] = best[0] * 1e3;
    state.counters["ratio"] = best[1] / best[0];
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

qint64 StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0)
            return std::stoll(line.substr(n + 1));
    return 0;
}

void RoundTrip(benchmark::State& state, TSnapshotSize size) {
    const QByteArray& xml = Snapshot(size);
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
    const qint64 before = StatusKiB("VmRSS:");
    for (auto _ : state) {
        TRZMCXml reply;
        if (!desk.SendXml(request, reply))
            state.SkipWithError("the round trip failed");
        benchmark::DoNotOptimize(reply.XmlRoot());
    }
    const qint64 peak = StatusKiB("VmHWM:");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * xml.size());
    state.counters["xml_MiB"] = double(xml.size()) / kMiB;
    state.counters["peak_MiB"] = double(peak - before) / 1024.0;
    state.counters["rss_MiB"] = double(peak) / 1024.0;
}

class TCollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const auto ratio = r.counters.find("ratio");
            if (!r.error_occurred && ratio != r.counters.end())
                FRatios.emplace_back(r.benchmark_name(), ratio->second.value);
        }
    }
    std::vector<std::pair<std::string, double>> FRatios;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Generated up front, so no benchmark inherits the generator's garbage.
    for (TSnapshotSize size : {TSnapshotSize::Medium, TSnapshotSize::Large})
        Snapshot(size);
    for (TSnapshotSize size : {TSnapshotSize::Medium, TSnapshotSize::Large}) {
        const std::string tag = std::string("/") + SnapshotSizeName(size);
        const int turns = size == TSnapshotSize::Large ? 4 : 12;
        for (bool compress : {true, false})
            benchmark::RegisterBenchmark(((compress ? "Compress" : "Decompress") + tag).c_str(),
                                         [=](benchmark::State& s) { Pair(s, size, compress); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(turns);
    }
    benchmark::RegisterBenchmark("RoundTrip/SendXml/Large",
                                 [](benchmark::State& s) { RoundTrip(s, TSnapshotSize::Large); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(3);
    TCollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nours / bare zlib, fastest CPU time of each (goal: at most 1.2):\n");
    for (const auto& [name, ratio] : reporter.FRatios)
        std::printf("  %-20s %.3f\n", name.c_str(), ratio);
    benchmark::Shutdown();
    return 0;
}
