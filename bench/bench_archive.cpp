// Extraction throughput of one 10 MB entry per coding method, and zlib's own
// inflate of the same zlib stream as the yardstick for the zlib method.
#include "archive/Archive.h"
#include "archive/ArchiveWriter.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QByteArray>

#include <zlib.h>

#include <map>

namespace {

// Each entry holds 10 << 20 = 10,485,760 bytes, and every throughput figure below counts that many
// bytes per iteration.
constexpr int EntrySize = 10 << 20;

// Something like what archives hold: text with repeated names and numbers,
// interleaved with stretches of bitmap-like rows.
const QByteArray& Payload() {
    // The payload is built once, on the first call, and then shared by every mode's archive.
    static const QByteArray data = [] {
        const char* words[] = {"court", "rubber", "team", "match", "planner", "set",
                               "winner", "umpire", "shuttle", "league", "draw", "flag"};
        QByteArray out;
        out.reserve(EntrySize + 256);
        unsigned start = 12345;
        while (out.size() < EntrySize) {
            // A 32-bit linear congruential step, wrapping modulo 2^32; the fixed seed gives the
            // same payload on every run, and the shift drops the weak low bits.
            start = start * 1103515245u + 12345u;
            const unsigned r = start >> 8;
            // On average one draw in forty appends 84 copies of a three-byte pixel (252 bytes);
            // the other draws append a word and a number.
            if (r % 40 == 0) {
                const char pixel[3] = {char(r), char(r >> 5), char(r >> 11)};
                for (int i = 0; i < 21 * 4; ++i)
                    out.append(pixel, 3);
            } else {
                out += words[r % 12];
                out += ' ';
                out += QByteArray::number(r % 1000);
                out += (r % 9 == 0) ? '\n' : ' ';
            }
        }
        // The last append can overshoot by up to 252 bytes, which the reserve of 256 covers; the
        // cut gives the exact size that Extract checks.
        out.truncate(EntrySize);
        return out;
    }();
    return data;
}

// Each mode's archive is written once and kept; std::map nodes do not move, so the returned
// reference stays valid when other modes are added.
const QByteArray& ArchiveFor(TCompressMode mode) {
    static std::map<TCompressMode, QByteArray> archives;
    auto it = archives.find(mode);
    if (it == archives.end()) {
        TArchiveWriter writer;
        writer.Add(QStringLiteral("data.bin"), QString(), Payload(), mode);
        it = archives.emplace(mode, writer.ToBytes()).first;
    }
    return it->second;
}

void Extract(benchmark::State& state, TCompressMode mode) {
    // The local copy is needed because QBuffer takes a non-const QByteArray.
    QByteArray bytes = ArchiveFor(mode);
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    for (auto _ : state) {
        TArchive archive;
        archive.OpenFromStream(&in);
        const QByteArray out = archive.ExtractFile(0);
        if (out.size() != EntrySize)
            state.SkipWithError("wrong size");
        benchmark::DoNotOptimize(out.constData());
    }
    state.SetBytesProcessed(state.iterations() * EntrySize);
    // Archive bytes per payload byte, below 1 when the method compresses.
    state.counters["ratio"] = double(bytes.size()) / EntrySize;
}

void BM_ExtractStore(benchmark::State& s) { Extract(s, TCompressMode::Store); }
void BM_ExtractFast(benchmark::State& s) { Extract(s, TCompressMode::Fast); }
void BM_ExtractGood(benchmark::State& s) { Extract(s, TCompressMode::Good); }
void BM_ExtractZlib(benchmark::State& s) { Extract(s, TCompressMode::Zlib); }

// The zlib stream of the zlib entry, inflated by zlib alone into a buffer
// allocated once.
void BM_ZlibInflateYardstick(benchmark::State& state) {
    const QByteArray& archive = ArchiveFor(TCompressMode::Zlib);
    // One root entry "data.bin": the block follows 16 + 17 + 8 + 16 + 13 bytes.
    const qsizetype block = 16 + 17 + (4 + 2 * 8) + 4 + 13;
    // The block starts 70 bytes in, and the zlib stream 8 bytes after it, at byte 78.
    const QByteArray stream = archive.mid(block + 8);
    // Allocated once, outside the timed loop; uncompress writes over all of it.
    QByteArray out(EntrySize, Qt::Uninitialized);
    for (auto _ : state) {
        // Reset on each iteration because uncompress replaces it with the length it produced.
        uLongf n = uLongf(out.size());
        const int rc = uncompress(reinterpret_cast<Bytef*>(out.data()), &n,
                                  reinterpret_cast<const Bytef*>(stream.constData()),
                                  uLong(stream.size()));
        if (rc != Z_OK || n != uLongf(EntrySize))
            state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.constData());
    }
    state.SetBytesProcessed(state.iterations() * EntrySize);
}

} // namespace

BENCHMARK(BM_ExtractStore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractFast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractGood)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractZlib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibInflateYardstick)->Unit(benchmark::kMillisecond);
