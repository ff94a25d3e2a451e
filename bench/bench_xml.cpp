// Loading and writing the league snapshot with our XML document against
// pugixml as the yardstick, on the same stream bytes.
//
//   bench_xml                           all sizes, 5 repetitions, then the ratios
//   bench_xml --benchmark_filter=Medium
//   bench_xml --snapshot-info           sizes of the generated snapshots only
//
// Only the parse or write call is timed, by the CPU time of the calling thread
// (user and system, so page faults count): the machines this runs on are
// shared with builds and fuzzers, and wall time swung by 2x between identical
// runs there. wall_ms is reported beside it.
//
// "cold" destroys the previous document and hands free memory back to the
// system (malloc_trim) before each parse; "warm" only destroys it. glibc would
// otherwise choose between the two by itself: big blocks go to mmap and back
// to the system on free, and its thresholds move with every such free, so
// figures depended on which benchmark ran before (a writer swung between 25
// and 165 ms). The allocator is therefore pinned at start-up: no mmap, no
// automatic trimming.
//
// heap_MiB is the growth of glibc's in-use heap (uordblks + hblkhd) across one
// parse, the document still alive.

#include "CollectingReporter.h"
#include "SnapshotGenerator.h"

#include "messaging/SimpleXML.h"

#include <QBuffer>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <malloc.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <ctime>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// CPU time of this thread and wall time across one measured call.
class TStopwatch {
public:
    TStopwatch() : FCpu(ThreadCpu()), FWall(std::chrono::steady_clock::now()) {}
    double CpuSeconds() const { return ThreadCpu() - FCpu; }
    double WallSeconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - FWall).count();
    }

private:
    static double ThreadCpu() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
    }
    double FCpu;
    std::chrono::steady_clock::time_point FWall;
};

const QByteArray& Snapshot(TSnapshotSize size) {
    static std::array<QByteArray, 3> cache;
    QByteArray& bytes = cache[size_t(size)];
    if (bytes.isEmpty())
        bytes = SnapshotBytes(size);
    return bytes;
}

double HeapInUse() {
    const struct mallinfo2 mi = mallinfo2();
    return double(mi.uordblks + mi.hblkhd);
}

constexpr double kMiB = 1024.0 * 1024.0;

enum class TTemperature { Cold, Warm };

// One timed parse per iteration into a fresh document of type Doc.
template <class Doc, class Parse>
void LoadLoop(benchmark::State& state, TSnapshotSize size, TTemperature temperature, Parse parse) {
    const QByteArray& bytes = Snapshot(size);
    double heapSum = 0, wallSum = 0;
    std::unique_ptr<Doc> doc;
    if (temperature == TTemperature::Warm) {
        // Whatever ran before may have left the heap trimmed: one untimed
        // parse makes the first timed one warm as well.
        doc = std::make_unique<Doc>();
        parse(*doc, bytes);
    }
    for (auto _ : state) {
        doc.reset();
        if (temperature == TTemperature::Cold)
            malloc_trim(0);
        doc = std::make_unique<Doc>();
        const double before = HeapInUse();
        TStopwatch watch;
        parse(*doc, bytes);
        const double cpu = watch.CpuSeconds();
        wallSum += watch.WallSeconds();
        heapSum += HeapInUse() - before;
        state.SetIterationTime(cpu);
    }
    doc.reset();
    state.counters["heap_MiB"] = heapSum / double(state.iterations()) / kMiB;
    state.counters["wall_ms"] = wallSum / double(state.iterations()) * 1e3;
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes.size());
}

void OursBytes(TSimpleXML& doc, const QByteArray& bytes) {
    doc.LoadFromBytes(bytes);
}

void OursStream(TSimpleXML& doc, const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    doc.LoadFromStream(buffer);
}

void Pugi(pugi::xml_document& doc, const QByteArray& bytes) {
    const pugi::xml_parse_result result = doc.load_buffer(bytes.constData(), size_t(bytes.size()));
    if (!result)
        std::fprintf(stderr, "pugixml: %s at %td\n", result.description(), result.offset);
}

struct TStringWriter : pugi::xml_writer {
    std::string Out;
    void write(const void* data, size_t size) override {
        Out.append(static_cast<const char*>(data), size);
    }
};

// Writers run on trees parsed from the snapshot bytes, kept for the whole run.
const TSimpleXML& OurTree(TSnapshotSize size) {
    static std::array<std::unique_ptr<TSimpleXML>, 3> trees;
    auto& tree = trees[size_t(size)];
    if (!tree) {
        tree = std::make_unique<TSimpleXML>();
        tree->LoadFromBytes(Snapshot(size));
    }
    return *tree;
}

const pugi::xml_document& PugiTree(TSnapshotSize size) {
    static std::array<std::unique_ptr<pugi::xml_document>, 3> trees;
    auto& tree = trees[size_t(size)];
    if (!tree) {
        tree = std::make_unique<pugi::xml_document>();
        Pugi(*tree, Snapshot(size));
    }
    return *tree;
}

// `write` returns the text it produced; freeing it is not timed.
template <class Write> void WriteLoop(benchmark::State& state, Write write) {
    std::int64_t bytes = 0;
    double wallSum = 0;
    (void)write(); // the output buffers' memory is then warm, as for every later call
    for (auto _ : state) {
        TStopwatch watch;
        auto out = write();
        state.SetIterationTime(watch.CpuSeconds());
        wallSum += watch.WallSeconds();
        bytes += std::int64_t(out.size()) * std::int64_t(sizeof(out[0]));
    }
    state.SetBytesProcessed(bytes);
    state.counters["out_MiB"] = double(bytes) / double(state.iterations()) / kMiB;
    state.counters["wall_ms"] = wallSum / double(state.iterations()) * 1e3;
}

void RegisterAll() {
    for (TSnapshotSize size : AllSnapshotSizes) {
        const std::string tag = SnapshotSizeName(size);
        for (TTemperature t : {TTemperature::Cold, TTemperature::Warm}) {
            const std::string temp = t == TTemperature::Cold ? "cold" : "warm";
            auto load = [&](const std::string& who, auto fn) {
                benchmark::RegisterBenchmark(("Load/" + who + "/" + temp + "/" + tag).c_str(), fn)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
            };
            load("ours_bytes",
                 [size, t](benchmark::State& s) { LoadLoop<TSimpleXML>(s, size, t, OursBytes); });
            load("ours_stream",
                 [size, t](benchmark::State& s) { LoadLoop<TSimpleXML>(s, size, t, OursStream); });
            load("pugixml", [size, t](benchmark::State& s) {
                LoadLoop<pugi::xml_document>(s, size, t, Pugi);
            });
        }
        auto write = [&](const std::string& who, auto fn) {
            benchmark::RegisterBenchmark(("Write/" + who + "/" + tag).c_str(), fn)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        };
        write("ours_AsString", [size](benchmark::State& s) {
            const TSimpleXML& tree = OurTree(size);
            WriteLoop(s, [&] { return tree.AsString(); });
        });
        write("ours_SaveToBytes", [size](benchmark::State& s) {
            const TSimpleXML& tree = OurTree(size);
            WriteLoop(s, [&] { return tree.SaveToBytes(); });
        });
        // format_raw is the compact form, the fair match for ours; the
        // default (indented) form is shown for reference.
        write("pugixml_raw", [size](benchmark::State& s) {
            const pugi::xml_document& tree = PugiTree(size);
            WriteLoop(s, [&] {
                TStringWriter w;
                tree.save(w, PUGIXML_TEXT(""), pugi::format_raw);
                return std::move(w.Out);
            });
        });
        write("pugixml_default", [size](benchmark::State& s) {
            const pugi::xml_document& tree = PugiTree(size);
            WriteLoop(s, [&] {
                TStringWriter w;
                tree.save(w);
                return std::move(w.Out);
            });
        });
    }
}

void PrintRatios(const TCollectingReporter& reporter) {
    struct TRow {
        const char* Label;
        const char* Ours;
        const char* Theirs;
        bool Heap;
        double Goal;
    };
    const TRow rows[] = {
        {"load cold, LoadFromStream", "Load/ours_stream/cold/", "Load/pugixml/cold/", false, 2.0},
        {"load warm, LoadFromStream", "Load/ours_stream/warm/", "Load/pugixml/warm/", false, 2.0},
        {"load cold, LoadFromBytes", "Load/ours_bytes/cold/", "Load/pugixml/cold/", false, 2.0},
        {"load warm, LoadFromBytes", "Load/ours_bytes/warm/", "Load/pugixml/warm/", false, 2.0},
        {"heap growth (MiB)", "Load/ours_stream/cold/", "Load/pugixml/cold/", true, 1.5},
        {"compact writer, SaveToBytes", "Write/ours_SaveToBytes/", "Write/pugixml_raw/", false,
         2.0},
        {"compact writer, AsString (UTF-16)", "Write/ours_AsString/", "Write/pugixml_raw/", false,
         2.0},
    };
    bool header = false;
    for (TSnapshotSize size : AllSnapshotSizes) {
        const std::string tag = SnapshotSizeName(size);
        for (const TRow& row : rows) {
            const auto ours = reporter.Figures.find(row.Ours + tag);
            const auto theirs = reporter.Figures.find(row.Theirs + tag);
            if (ours == reporter.Figures.end() || theirs == reporter.Figures.end())
                continue;
            const double a = row.Heap ? ours->second.Counter("heap_MiB") : ours->second.Time;
            const double b = row.Heap ? theirs->second.Counter("heap_MiB") : theirs->second.Time;
            if (b <= 0)
                continue;
            if (!header) {
                std::printf("\nours / pugixml (ms of CPU or MiB; medians when repeated)\n");
                header = true;
            }
            const double r = a / b;
            std::printf("  %-7s %-34s %9.1f %9.1f %6.2fx  goal <= %.1fx %s\n", tag.c_str(),
                        row.Label, a, b, r, row.Goal, r <= row.Goal ? "met" : "MISSED");
        }
    }
}

int PrintSnapshotInfo() {
    std::printf("%-7s %12s %8s %12s %9s %8s %8s\n", "size", "bytes", "MB", "team matches",
                "rubbers", "players", "courts");
    for (TSnapshotSize size : AllSnapshotSizes) {
        const TSnapshotShape s = SnapshotShape(size);
        const qsizetype bytes = Snapshot(size).size();
        std::printf("%-7s %12lld %8.2f %12d %9d %8d %8d\n", SnapshotSizeName(size),
                    static_cast<long long>(bytes), double(bytes) / 1e6, s.TeamMatches, s.Rubbers,
                    s.Players, s.Courts);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);

    std::vector<char*> args(argv, argv + argc);
    bool repetitionsGiven = false, aggregatesGiven = false, color = isatty(STDOUT_FILENO) != 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--snapshot-info") == 0)
            return PrintSnapshotInfo();
        repetitionsGiven |= std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
        aggregatesGiven |= std::strncmp(argv[i], "--benchmark_display_aggregates_only", 35) == 0;
        // Our reporter replaces the library's, which would have read this flag.
        if (std::strcmp(argv[i], "--benchmark_color=false") == 0)
            color = false;
    }
    // Medians of repeated runs by default; the flags still override.
    static char repetitions[] = "--benchmark_repetitions=5";
    static char aggregates[] = "--benchmark_display_aggregates_only=true";
    if (!repetitionsGiven)
        args.insert(args.begin() + 1, repetitions);
    if (!aggregatesGiven)
        args.insert(args.begin() + 1, aggregates);
    int n = int(args.size());
    args.push_back(nullptr);

    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data()))
        return 1;
    RegisterAll();
    TCollectingReporter reporter(color);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter);
    benchmark::Shutdown();
    return 0;
}
