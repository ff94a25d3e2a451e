// Loading and writing the league snapshot with our XML document against
// pugixml as the yardstick, on the same stream bytes.
//
//   bench_xml                           all sizes, 5 rounds, then the ratios
//   bench_xml --benchmark_filter=Medium
//   bench_xml --rounds=3 --benchmark_filter=Small
//   bench_xml --snapshot-info           sizes of the generated snapshots only
//
// The sides of each comparison (the three loaders, cold or warm; the four
// writers) run in turns within one run: every round runs each side once,
// each round starting one side later than the round before, and the figure
// of a side is its median over the rounds. Five rounds by default: a median
// of five is unmoved by two disturbed rounds on a machine shared with builds,
// and a whole run stays within a few minutes. Every input (the snapshots of
// the selected sizes and the trees the writers save) is made before the
// first timed run, so no run pays for the generator or inherits its garbage.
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

#include "BenchRun.h"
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
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// CPU time of this thread and wall time across one measured call.
class TStopwatch {
public:
    TStopwatch() : FCpu(ThreadCpuSeconds()), FWall(std::chrono::steady_clock::now()) {}
    double CpuSeconds() const { return ThreadCpuSeconds() - FCpu; }
    double WallSeconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - FWall).count();
    }

private:
    double FCpu;
    std::chrono::steady_clock::time_point FWall;
};

void Pugi(pugi::xml_document& doc, const QByteArray& bytes) {
    const pugi::xml_parse_result result = doc.load_buffer(bytes.constData(), size_t(bytes.size()));
    if (!result)
        std::fprintf(stderr, "pugixml: %s at %td\n", result.description(), result.offset);
}

// What the benchmarks of one size read: made in main, before any timing.
struct TInputs {
    QByteArray Bytes;
    // The writers save trees parsed from the same bytes, kept for the run.
    std::unique_ptr<TSimpleXML> OurTree;
    std::unique_ptr<pugi::xml_document> PugiTree;
};
std::array<TInputs, 3> gInputs;

TInputs& Inputs(TSnapshotSize size) {
    return gInputs[size_t(size)];
}

void MakeInputs(TSnapshotSize size, bool trees) {
    TInputs& in = Inputs(size);
    if (in.Bytes.isEmpty())
        in.Bytes = SnapshotBytes(size);
    if (trees && !in.OurTree) {
        in.OurTree = std::make_unique<TSimpleXML>();
        in.OurTree->LoadFromBytes(in.Bytes);
        in.PugiTree = std::make_unique<pugi::xml_document>();
        Pugi(*in.PugiTree, in.Bytes);
    }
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
    const QByteArray& bytes = Inputs(size).Bytes;
    if (bytes.isEmpty()) {
        state.SkipWithError("input not made");
        return;
    }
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

struct TStringWriter : pugi::xml_writer {
    std::string Out;
    void write(const void* data, size_t size) override {
        Out.append(static_cast<const char*>(data), size);
    }
};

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

// A writer's benchmark: skipped when its tree was not made.
template <class Tree, class Write>
std::function<void(benchmark::State&)> Writer(TSnapshotSize size, Tree tree, Write write) {
    return [size, tree, write](benchmark::State& s) {
        const auto* t = (Inputs(size).*tree).get();
        if (!t) {
            s.SkipWithError("input not made");
            return;
        }
        WriteLoop(s, [&] { return write(*t); });
    };
}

void Configure(benchmark::internal::Benchmark* b) {
    b->UseManualTime()->Unit(benchmark::kMillisecond);
}

// What one size needs made before timing: the bytes when any of its
// benchmarks is selected, the trees as well when a writer is.
struct TNeeds {
    bool Bytes = false;
    bool Trees = false;
};

// Registers every comparison in rounds and returns what each size needs.
std::array<TNeeds, 3> RegisterAll(int rounds) {
    std::array<TNeeds, 3> needs;
    for (TSnapshotSize size : AllSnapshotSizes) {
        const std::string tag = SnapshotSizeName(size);
        TNeeds& need = needs[size_t(size)];
        for (TTemperature t : {TTemperature::Cold, TTemperature::Warm}) {
            const std::string temp = t == TTemperature::Cold ? "cold" : "warm";
            const auto name = [&](const char* who) {
                return "Load/" + std::string(who) + "/" + temp + "/" + tag;
            };
            const std::vector<TRoundSide> loads = {
                {name("ours_bytes"),
                 [size, t](benchmark::State& s) { LoadLoop<TSimpleXML>(s, size, t, OursBytes); }},
                {name("ours_stream"),
                 [size, t](benchmark::State& s) { LoadLoop<TSimpleXML>(s, size, t, OursStream); }},
                {name("pugixml"),
                 [size, t](benchmark::State& s) {
                     LoadLoop<pugi::xml_document>(s, size, t, Pugi);
                 }},
            };
            need.Bytes |= AnyRoundSelected(loads, rounds);
            RegisterRounds(rounds, loads, Configure);
        }
        const auto name = [&](const char* who) { return "Write/" + std::string(who) + "/" + tag; };
        // format_raw is the compact form, the fair match for ours; the
        // default (indented) form is shown for reference.
        const std::vector<TRoundSide> writes = {
            {name("ours_AsString"),
             Writer(size, &TInputs::OurTree, [](const TSimpleXML& x) { return x.AsString(); })},
            {name("ours_SaveToBytes"),
             Writer(size, &TInputs::OurTree, [](const TSimpleXML& x) { return x.SaveToBytes(); })},
            {name("pugixml_raw"), Writer(size, &TInputs::PugiTree,
                                         [](const pugi::xml_document& x) {
                                             TStringWriter w;
                                             x.save(w, PUGIXML_TEXT(""), pugi::format_raw);
                                             return std::move(w.Out);
                                         })},
            {name("pugixml_default"), Writer(size, &TInputs::PugiTree,
                                             [](const pugi::xml_document& x) {
                                                 TStringWriter w;
                                                 x.save(w);
                                                 return std::move(w.Out);
                                             })},
        };
        if (AnyRoundSelected(writes, rounds))
            need.Bytes = need.Trees = true;
        RegisterRounds(rounds, writes, Configure);
    }
    return needs;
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
            const auto figure = [&row](const TCollectingReporter::TFigures& f) {
                return row.Heap ? f.Counter("heap_MiB") : f.Time;
            };
            const TRoundRatio r = CompareRounds(reporter, row.Ours + tag, row.Theirs + tag, figure);
            if (r.Rounds == 0)
                continue;
            if (!header) {
                std::printf("\nours / pugixml: medians over the rounds (ms of CPU or MiB), the "
                            "ratio of the medians and the range of the rounds' own ratios\n");
                header = true;
            }
            std::printf(
                "  %-7s %-34s %9.1f %9.1f %6.2fx (%.2f-%.2f, %d rounds)  goal <= %.1fx %s\n",
                tag.c_str(), row.Label, figure(reporter.Figures.at(row.Ours + tag)),
                figure(reporter.Figures.at(row.Theirs + tag)), r.Ratio, r.Low, r.High, r.Rounds,
                row.Goal, r.Ratio <= row.Goal ? "met" : "MISSED");
        }
    }
}

int PrintSnapshotInfo() {
    std::printf("%-7s %12s %8s %12s %9s %8s %8s\n", "size", "bytes", "MB", "team matches",
                "rubbers", "players", "courts");
    for (TSnapshotSize size : AllSnapshotSizes) {
        const TSnapshotShape s = SnapshotShape(size);
        const qsizetype bytes = SnapshotBytes(size).size();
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

    bool color = isatty(STDOUT_FILENO) != 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--snapshot-info") == 0)
            return PrintSnapshotInfo();
        // Our reporter replaces the library's, which would have read this flag.
        if (std::strcmp(argv[i], "--benchmark_color=false") == 0)
            color = false;
    }
    const int rounds = TakeRoundsFlag(argc, argv, 5);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const std::array<TNeeds, 3> needs = RegisterAll(rounds);
    std::printf("making the inputs...\n");
    std::fflush(stdout);
    for (TSnapshotSize size : AllSnapshotSizes)
        if (needs[size_t(size)].Bytes)
            MakeInputs(size, needs[size_t(size)].Trees);
    malloc_trim(0); // the generator's garbage goes back before the first run
    TCollectingReporter reporter(color);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter);
    benchmark::Shutdown();
    return 0;
}
