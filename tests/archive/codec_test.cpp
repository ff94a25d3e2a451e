#include "archive/ArchiveError.h"
#include "archive/CFast.h"
#include "archive/CGZIP.h"
#include "archive/CGood.h"
#include "archive/FStream.h"
#include "archive/LZRW1KH.h"
#include "archive/Lzh.h"

#include "RawArchive.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Decodes one LZRW1-KH chunk; nullopt when the decoder refuses it.
std::optional<QByteArray> Chunk(const Bytes& chunk) {
    std::vector<std::uint8_t> out(LZRW1KH::BufferSize);
    const int n = LZRW1KH::Decompress(chunk.data(), int(chunk.size()), out.data());
    if (n < 0)
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(out.data()), n);
}

TEST(LZRW1KH, ChunkItems) {
    // Control words are read most significant bit first; a 1 bit is a copy or run.
    EXPECT_EQ(Chunk({128, 'a', 'b', 'c'}), QByteArray("abc"));
    EXPECT_EQ(Chunk({64, 0x00, 0x00, 'x', 'y'}), QByteArray("xy"));
    // Literal x, then a copy with offset 1 and length 18: nineteen x.
    EXPECT_EQ(Chunk({64, 0x40, 0x00, 'x', 0x00, 0x1F}), QByteArray(19, 'x'));
    // Offset 0: a run of (b1 * 256 + b2) + 16 copies of b3.
    EXPECT_EQ(Chunk({64, 0x80, 0x00, 0x00, 0x00, 0x00, 65}), QByteArray(16, 'A'));
    EXPECT_EQ(Chunk({64, 0x80, 0x00, 0x00, 0x01, 0x02, 'r'}), QByteArray(256 + 2 + 16, 'r'));
    // Overlapping copy: "ab" then offset 2, length 5 repeats the pair.
    EXPECT_EQ(Chunk({64, 0x20, 0x00, 'a', 'b', 0x00, 0x22}), QByteArray("abababa"));
    // Chunks shorter than 2 bytes yield nothing.
    EXPECT_EQ(Chunk({}), QByteArray());
    EXPECT_EQ(Chunk({128}), QByteArray());
}

TEST(LZRW1KH, SeventeenthItemReadsTheNextControlWord) {
    Bytes chunk = {64, 0x00, 0x00};
    for (int i = 0; i < 16; ++i)
        chunk.push_back(std::uint8_t('a' + i));
    // Next control word: a run item first.
    for (const int b : {0x80, 0x00, 0x00, 0x00, 0x00, int('!')})
        chunk.push_back(std::uint8_t(b));
    EXPECT_EQ(Chunk(chunk), QByteArray("abcdefghijklmnop") + QByteArray(16, '!'));
}

TEST(LZRW1KH, CorruptChunksAreRefused) {
    struct Case {
        const char* name;
        Bytes chunk;
    };
    Bytes overflow = {64, 0xFF, 0xFF};
    // Sixteen runs of 4111 bytes: well past the 32768 bytes a chunk may yield.
    for (int i = 0; i < 16; ++i)
        for (const int b : {0x00, 0x0F, 0xFF, int('z')})
            overflow.push_back(std::uint8_t(b));
    const Case cases[] = {
        {"copy before the start", {64, 0x80, 0x00, 0x00, 0x1F}},
        {"copy offset past the output", {64, 0x40, 0x00, 'x', 0x00, 0x2F}},
        {"copy cut off", {64, 0x80, 0x00, 0x00}},
        {"run cut off", {64, 0x80, 0x00, 0x00, 0x00, 0x00}},
        {"runs past the output", overflow},
        {"unknown flag", {65, 0x00, 0x00, 'x'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Chunk(c.chunk), std::nullopt);
    }
}

TEST(Lzh, DecodeTablesAreTheReferenceTables) {
    // d_code: 32 x 0, 16 each of 1 to 3, 8 each of 4 to 11, 4 each of 12 to 23,
    // 2 each of 24 to 47, 1 each of 48 to 63; d_len grows with them from 3 to 8.
    std::vector<int> code, len;
    auto add = [&](int from, int to, int each, int bits) {
        for (int v = from; v <= to; ++v)
            for (int k = 0; k < each; ++k) {
                code.push_back(v);
                len.push_back(bits);
            }
    };
    add(0, 0, 32, 3);
    add(1, 3, 16, 4);
    add(4, 11, 8, 5);
    add(12, 23, 4, 6);
    add(24, 47, 2, 7);
    add(48, 63, 1, 8);
    ASSERT_EQ(code.size(), 256u);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(Lzh::DTables.Code[i], code[size_t(i)]) << i;
        EXPECT_EQ(Lzh::DTables.Len[i], len[size_t(i)]) << i;
    }
}

TEST(Lzh, EncoderAndDecoderAgree) {
    // Text-like data long enough for many tree rebuilds, runs, and data whose
    // matches reach into the initial spaces of the ring buffer.
    QByteArray words;
    for (int i = 0; words.size() < 300000; ++i)
        words += QByteArray::number(i % 977) + (i % 7 ? " planner " : " court\n");
    const QByteArray cases[] = {QByteArray("a"),  QByteArray(5000, ' '),
                                QByteArray(70000, '\0'), Pseudorandom(20000, 7),
                                Pseudorandom(100000, 9, 3), words};
    for (const QByteArray& data : cases) {
        SCOPED_TRACE(data.size());
        const QByteArray packed = Lzh::Encode(data);
        QByteArray out("x");
        EXPECT_EQ(Lzh::Decode(packed, data.size(), out), data.size());
        EXPECT_TRUE(out == "x" + data);
    }
}

TEST(Lzh, StreamThatRunsPastItsEndIsCorrupt) {
    const QByteArray data = Pseudorandom(4000, 3, 16);
    const QByteArray packed = Lzh::Encode(data);
    QByteArray out;
    EXPECT_EQ(Lzh::Decode(packed.left(packed.size() / 2), data.size(), out), -1);
    EXPECT_TRUE(out.isEmpty());
    // Zeros alone decode to something, but not for long.
    EXPECT_EQ(Lzh::Decode({}, 1 << 20, out), -1);
}

// A fragment-less stream over the block, positioned at the block's start, as
// the archive hands it to a compressor.
struct TBlockStream {
    explicit TBlockStream(const QByteArray& block, const QByteArray& trailer = {})
        : Memory(TFragmentedStream::HeaderBytes(
                     TFragmentedStream::HeaderFor(block.size() + trailer.size(), -1)) +
                 block + trailer),
          Stream(&Memory.Device) {
        Stream.ReadHeader();
    }
    TMemoryDevice Memory;
    TFragmentedStream Stream;
};

TArchiveFATEntry EntryOf(std::int32_t size, const QByteArray& block) {
    TArchiveFATEntry e;
    e.Size = size;
    e.SizeInArchive = std::int32_t(block.size());
    return e;
}

QString DecodeError(TCompressor& c, const QByteArray& block, const TArchiveFATEntry& entry) {
    TBlockStream s(block);
    QByteArray out;
    try {
        c.Decompress(s.Stream, entry, out);
    } catch (const EArchiveError& e) {
        EXPECT_TRUE(out.isEmpty());
        return e.Message();
    }
    return QStringLiteral("no error");
}

const QString Corrupt = QStringLiteral("Archive Corrupt, extracted file corrupt");

TEST(CompressorGood, OriginalSizeMustMatchTheDecodedData) {
    // Ends in a copy, so a size one short is overrun by the last code.
    const QByteArray data = QByteArray("abcdefgh").repeated(40);
    TCompressorGood good;
    QByteArray block = good.Compress(data);
    QByteArray shorter = block;
    shorter.replace(4, 4, QByteArray::fromHex("3f010000")); // 319
    EXPECT_EQ(DecodeError(good, shorter, EntryOf(320, shorter)), Corrupt);
    // Sizes the entry or the block cannot have are refused before decoding.
    QByteArray larger = block;
    larger.replace(4, 4, QByteArray::fromHex("00000010")); // 256 MiB
    EXPECT_EQ(DecodeError(good, larger, EntryOf(0x7FFFFFFF, larger)), Corrupt);
    EXPECT_EQ(DecodeError(good, block, EntryOf(319, block)), Corrupt);
    // A block cut short runs into zeros and stops.
    const QByteArray cut = block.left(block.size() / 2);
    EXPECT_EQ(DecodeError(good, cut, EntryOf(320, cut)), Corrupt);
}

TEST(CompressorFast, ChunkLengthAndReadErrors) {
    TCompressorFast fast;
    const QByteArray data = Pseudorandom(70000, 5, 4);
    const QByteArray block = fast.Compress(data);
    struct Case {
        const char* name;
        std::function<void(QByteArray&)> change;
        std::int32_t size;
        QString message;
    };
    const Case cases[] = {
        {"chunk length 32784", [](QByteArray& b) { b.replace(8, 4, QByteArray::fromHex("10800000")); },
         70000, QStringLiteral("Chunk size too large.")},
        {"negative chunk length", [](QByteArray& b) { b.replace(8, 4, QByteArray(4, '\xff')); },
         70000, QStringLiteral("Chunk size too large.")},
        {"chunk cut", [](QByteArray& b) { b.truncate(100); }, 70000, QStringLiteral("Read Error.")},
        {"length cut", [](QByteArray& b) { b.truncate(10); }, 70000, QStringLiteral("Read Error.")},
        {"more output than the entry's size", [](QByteArray&) {}, 69999, Corrupt},
        {"corrupt chunk", [](QByteArray& b) { b[12] = 7; }, 70000, Corrupt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray b = block;
        c.change(b);
        EXPECT_EQ(DecodeError(fast, b, EntryOf(c.size, b)), c.message);
    }
}

TEST(CompressorGZip, GivesBackTheInputReadPastTheStream) {
    const QByteArray data = Pseudorandom(100000, 11, 8);
    TCompressorGZip zlib;
    const QByteArray block = zlib.Compress(data);
    const QByteArray trailer(40000, 'T');
    TBlockStream s(block, trailer);
    QByteArray out;
    zlib.Decompress(s.Stream, EntryOf(0, block), out);
    EXPECT_TRUE(out == data);
    EXPECT_EQ(s.Stream.Position(), block.size());
}

TEST(CompressorGZip, Errors) {
    const QByteArray data = Pseudorandom(100000, 11, 8);
    TCompressorGZip zlib;
    const QByteArray block = zlib.Compress(data);
    auto withSize = [&](std::int32_t size) {
        QByteArray le;
        ArchiveBytes::PutInt32(le, size);
        return QByteArray(block).replace(4, 4, le);
    };
    QByteArray badHeader = block;
    badHeader[8] = 0x79;
    // Output stops as soon as it passes the size: a bomb that claims a small
    // size costs no more than that size.
    QByteArray bomb;
    bomb += block.left(4);
    ArchiveBytes::PutInt32(bomb, 1000);
    {
        QByteArray zeros(10 << 20, '\0');
        uLongf n = compressBound(uLong(zeros.size()));
        QByteArray packed(qsizetype(n), Qt::Uninitialized);
        compress2(reinterpret_cast<Bytef*>(packed.data()), &n,
                  reinterpret_cast<const Bytef*>(zeros.constData()), uLong(zeros.size()), 9);
        bomb += packed.left(qsizetype(n));
    }
    EXPECT_EQ(DecodeError(zlib, withSize(99999), {}), Corrupt);
    EXPECT_EQ(DecodeError(zlib, withSize(100001), {}), Corrupt);
    EXPECT_EQ(DecodeError(zlib, withSize(-1), {}), Corrupt);
    EXPECT_EQ(DecodeError(zlib, block.left(block.size() - 10), {}), Corrupt);
    EXPECT_EQ(DecodeError(zlib, bomb, {}), Corrupt);
    EXPECT_EQ(DecodeError(zlib, badHeader, {}), QStringLiteral("incorrect header check"));
    TBlockStream s(badHeader);
    QByteArray out;
    EXPECT_THROW(zlib.Decompress(s.Stream, {}, out), EDecompressionError);
}

} // namespace
