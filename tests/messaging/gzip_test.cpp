/*
 * Checks the gzip member reader and writer against the gzip format: the fixed header, the CRC-32
 * and length trailer, the optional header fields of other writers, and interoperation with the
 * system gzip tool. Helpers build headers, raw deflate data and trailers by hand, so that single
 * bytes of a member can be broken and the exact error kind and byte position checked. Tests also
 * cover truncation at every offset, zlib's own error text, the output size limit and failing
 * source or destination devices.
 */
#include "messaging/GzipStream.h"

#include "support/FaultyDevice.h"

#include <QBuffer>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace {

// The header the compressor writes when no fields are set: the two gzip ID bytes, method 8
// (deflate), and zero flags, time and the last two bytes.
const QByteArray WireHeader("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x00", 10);

QByteArray Xmlish(int repeats) {
    QByteArray out;
    for (int i = 0; i < repeats; ++i)
        out += "<ITEM ID=\"Match\" TYPE=\"Integer\">" + QByteArray::number(i * 7919 % 100003) +
               "</ITEM>";
    return out;
}

// Seeded, so every run gets the same bytes; random bytes barely compress, so the output stays
// close to the input size.
QByteArray Noise(int size) {
    QByteArray out(size, Qt::Uninitialized);
    QRandomGenerator rng(42);
    for (char& c : out)
        c = char(rng.bounded(256));
    return out;
}

// gzip stores its time, CRC and length fields least significant byte first.
quint32 Le32(const QByteArray& bytes, qsizetype at) {
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

// Only works because Compress writes the bare ten-byte header and the eight-byte trailer, leaving
// the deflate data between them.
QByteArray RawDeflate(const QByteArray& data) {
    // Our own compressor minus header and trailer.
    const QByteArray member = Gzip::Compress(data);
    return member.mid(10, member.size() - 18);
}

// CRC-32 from zlib and the input length, each in four little-endian bytes, as a gzip member ends.
QByteArray Trailer(const QByteArray& data) {
    const quint32 crc = quint32(crc32_z(0, reinterpret_cast<const Bytef*>(data.constData()),
                                        size_t(data.size())));
    const quint32 size = quint32(data.size());
    QByteArray out;
    for (quint32 v : {crc, size})
        for (int i = 0; i < 4; ++i)
            out.append(char((v >> (8 * i)) & 0xFF));
    return out;
}

struct TDataError {
    TParseErrorKind Kind;
    qint64 Position; // -1: not checked
};

// Every header or trailer fault carries the message "Data error"; the position is compared only
// when a case gives a non-negative one.
void ExpectDataError(const QByteArray& member, TDataError expected) {
    QByteArray out;
    try {
        Gzip::Decompress(member, out);
        ADD_FAILURE() << "decompressed without an error";
    } catch (const EGzipError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Data error"));
        EXPECT_EQ(int(e.Kind()), int(expected.Kind));
        if (expected.Position >= 0) {
            EXPECT_EQ(e.Position(), expected.Position);
        }
    }
}

} // namespace

TEST(Gzip, MembersCarryTheWireHeaderAndTheContentsCrcAndLength) {
    const struct {
        const char* Name;
        QByteArray Data;
    } cases[] = {
        {"empty", QByteArray()},
        {"one byte", QByteArray("x")},
        {"envelope", Xmlish(40)},
        {"noise over two copy buffers", Noise(1'200'000)},
        {"text over two copy buffers", Xmlish(30'000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QByteArray member = Gzip::Compress(c.Data);
        EXPECT_TRUE(member.startsWith(WireHeader));
        EXPECT_EQ(member.right(8), Trailer(c.Data));
        EXPECT_EQ(Gzip::Decompress(member), c.Data);

        // The device forms: from the source's position, to the destination's.
        QBuffer source;
        source.setData("skipped" + c.Data);
        source.open(QIODevice::ReadOnly);
        // Skips the seven-byte "skipped", so compression must start at the source's current
        // position and not at its start.
        source.seek(7);
        QBuffer packed;
        packed.open(QIODevice::ReadWrite);
        Gzip::Compress(source, packed);
        EXPECT_EQ(packed.data(), member);

        // Bytes after the member must not be read: the reader has to stop at the trailer, which
        // the final pos check shows.
        packed.write("after"); // bytes after the member are left alone
        packed.seek(0);
        QBuffer unpacked;
        unpacked.open(QIODevice::WriteOnly);
        Gzip::Decompress(packed, unpacked);
        EXPECT_EQ(unpacked.data(), c.Data);
        EXPECT_EQ(packed.pos(), member.size());
    }
}

TEST(Gzip, OptionalHeaderFieldsAreWrittenAndReadBack) {
    TGzipHeader written;
    written.FileName = QByteArray("match\xE9s.xml"); // 8-bit, as stored
    written.Comment = QByteArray("desk\0cut here", 13);
    written.ModificationTime = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    QByteArray member;
    Gzip::Compress(Xmlish(10), member, written);

    // Flag 8 marks a stored file name and 16 a stored comment.
    EXPECT_EQ(uchar(member[3]), 8 | 16);
    EXPECT_EQ(Le32(member, 4), 1'700'000'000u);
    TGzipHeader read;
    QByteArray out;
    // The return value is the number of bytes the member used, so the text after it is not
    // counted.
    EXPECT_EQ(Gzip::Decompress(member + "trailing", out, Gzip::DefaultMaxInflatedSize, &read),
              member.size());
    EXPECT_EQ(out, Xmlish(10));
    EXPECT_EQ(read.FileName, written.FileName);
    EXPECT_EQ(read.Comment, QByteArray("desk")); // a zero byte would end the field
    EXPECT_EQ(read.ModificationTime, written.ModificationTime);
}

TEST(Gzip, HeaderFieldsOfOtherWritersAreSkipped) {
    const QByteArray data = Xmlish(30);
    const QByteArray body = RawDeflate(data) + Trailer(data);
    // Bytes 0 to 2 are the ID and method, then the given flags; the six zero bytes are the time
    // and the two bytes after it.
    auto header = [](uchar flags) { return QByteArray("\x1F\x8B\x08", 3) + char(flags) +
                                           QByteArray(6, '\0'); };
    const struct {
        const char* Name;
        QByteArray Member;
        QByteArray FileName;
    } cases[] = {
        {"FEXTRA of five bytes", header(4) + QByteArray("\x05\x00" "ABCDE", 7) + body, {}},
        {"FEXTRA of zero bytes", header(4) + QByteArray("\x00\x00", 2) + body, {}},
        {"FNAME", header(8) + QByteArray("a.xml", 6) + body, "a.xml"},
        {"FHCRC, unchecked", header(2) + QByteArray("\xDE\xAD", 2) + body, {}},
        {"FTEXT", header(1) + body, {}},
        {"all of them", header(1 | 2 | 4 | 8 | 16) + QByteArray("\x02\x00" "XYa\0c\0\x01\x02", 10) +
                            body, "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TGzipHeader read;
        QByteArray out;
        EXPECT_NO_THROW(Gzip::Decompress(c.Member, out, Gzip::DefaultMaxInflatedSize, &read));
        EXPECT_EQ(out, data);
        EXPECT_EQ(read.FileName, c.FileName);
    }
}

TEST(Gzip, InteroperatesWithTheSystemGzipTool) {
    const QString gzip = QStandardPaths::findExecutable(QStringLiteral("gzip"));
    if (gzip.isEmpty())
        GTEST_SKIP() << "no gzip tool";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray data = Xmlish(5000);
    const QString path = dir.filePath(QStringLiteral("snapshot.xml"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    // gzip stores the file name (FLG 8) and the time.
    QProcess p;
    // -k keeps the source file and -9 asks for the strongest compression; the .gz file is read
    // back below.
    p.start(gzip, {QStringLiteral("-k"), QStringLiteral("-9"), path});
    ASSERT_TRUE(p.waitForFinished(10000));
    QFile packed(path + QStringLiteral(".gz"));
    ASSERT_TRUE(packed.open(QIODevice::ReadOnly));
    const QByteArray member = packed.readAll();
    ASSERT_EQ(uchar(member[3]) & 8, 8);
    TGzipHeader read;
    QByteArray out;
    Gzip::Decompress(member, out, Gzip::DefaultMaxInflatedSize, &read);
    EXPECT_EQ(out, data);
    EXPECT_EQ(read.FileName, QByteArray("snapshot.xml"));

    // And the other way round: the tool accepts what we write.
    p.start(gzip, {QStringLiteral("-dc")});
    ASSERT_TRUE(p.waitForStarted());
    p.write(Gzip::Compress(data));
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(p.readAllStandardOutput(), data);
}

TEST(Gzip, FramingFaultsAreDataErrors) {
    const QByteArray data = Xmlish(50);
    const QByteArray good = Gzip::Compress(data);
    // with sets one byte to a given value and flipped toggles its lowest bit, leaving the rest of
    // the good member as it is.
    auto with = [&](qsizetype at, char value) {
        QByteArray m = good;
        m[at] = value;
        return m;
    };
    auto flipped = [&](qsizetype at) { return with(at, char(good[at] ^ 0x01)); };
    const qsizetype trailer = good.size() - 8;
    using K = TParseErrorKind;
    const struct {
        const char* Name;
        QByteArray Member;
        TDataError Expected;
    } cases[] = {
        {"empty input", QByteArray(), {K::Truncated, 0}},
        {"nine bytes", good.left(9), {K::Truncated, 9}},
        {"wrong ID1", with(0, 0x1E), {K::Malformed, 0}},
        {"wrong ID2", with(1, 0x00), {K::Malformed, 1}},
        {"method other than deflate", with(2, 7), {K::Unsupported, 2}},
        {"FLG bit 5", with(3, 0x20), {K::Unsupported, 3}},
        {"FLG bit 7", with(3, char(0x80)), {K::Unsupported, 3}},
        {"header only", good.left(10), {K::Truncated, 10}},
        {"name runs to the end", WireHeader.left(3) + char(8) + WireHeader.mid(4) + "abc",
         {K::Truncated, 13}},
        {"FEXTRA longer than the input", WireHeader.left(3) + char(4) + WireHeader.mid(4) +
                                             QByteArray("\xFF\xFF" "abc", 5),
         {K::Truncated, 15}},
        {"deflate data cut short", good.left(good.size() / 2), {K::Truncated, -1}},
        {"trailer missing", good.left(trailer), {K::Truncated, trailer}},
        {"trailer one byte short", good.left(good.size() - 1), {K::Truncated, good.size() - 1}},
        {"CRC byte 0", flipped(trailer), {K::Checksum, trailer}},
        {"CRC byte 3", flipped(trailer + 3), {K::Checksum, trailer}},
        {"length byte 0", flipped(trailer + 4), {K::Checksum, trailer + 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ExpectDataError(c.Member, c.Expected);
    }
}

TEST(Gzip, EveryTruncationFailsAndNoneHangs) {
    const QByteArray data = Xmlish(400) + Noise(3000);
    const QByteArray good = Gzip::Compress(data);
    // Every shorter prefix of the member, from zero bytes to one byte short, must throw rather
    // than return data or wait.
    for (qsizetype cut = 0; cut < good.size(); ++cut) {
        SCOPED_TRACE(cut);
        QByteArray out;
        EXPECT_THROW(Gzip::Decompress(good.left(cut), out), EGzipError);
    }
    // The streaming reader, fed a byte at a time, ends the same way.
    for (qsizetype cut : {qsizetype(5), qsizetype(40), good.size() / 2, good.size() - 3}) {
        SCOPED_TRACE(cut);
        auto device = TFaultyDevice::OneByteAtATime(good.left(cut));
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        EXPECT_THROW(Gzip::Decompress(*device, out), EGzipError);
    }
}

TEST(Gzip, BrokenDeflateDataCarriesTheInflatersText) {
    // The bytes after the header begin a block of a type deflate does not define, so zlib's own
    // message comes through with kind Malformed.
    QByteArray member = WireHeader + QByteArray("\xFF\xFF\xFF\xFF", 4) + QByteArray(8, '\0');
    QByteArray out;
    try {
        Gzip::Decompress(member, out);
        FAIL() << "no error";
    } catch (const EGzipError& e) {
        EXPECT_EQ(int(e.Kind()), int(TParseErrorKind::Malformed));
        EXPECT_EQ(e.Message(), QStringLiteral("invalid block type"));
    }
}

TEST(Gzip, OutputStopsAtTheLimit) {
    const QByteArray zeros(8 << 20, '\0');
    const QByteArray bomb = Gzip::Compress(zeros);
    ASSERT_LT(bomb.size(), 16 * 1024);

    QByteArray out;
    try {
        Gzip::Decompress(bomb, out, 1 << 20);
        FAIL() << "no error";
    } catch (const EGzipError& e) {
        EXPECT_EQ(int(e.Kind()), int(TParseErrorKind::TooLarge));
    }
    // Inflation may overrun the limit by at most one byte before it stops.
    EXPECT_LE(out.size(), (1 << 20) + 1);
    // At a limit equal to the output size the same member decodes in full, so the limit is
    // inclusive.
    EXPECT_EQ(Gzip::Decompress(bomb, zeros.size()).size(), zeros.size());

    // A trailer that claims more than the data can hold does not size the output.
    QByteArray liar = Gzip::Compress("tiny");
    // The trailer's length field now claims 0x7FFFFFFF bytes for four bytes of data.
    liar.replace(liar.size() - 4, 4, QByteArray("\xFF\xFF\xFF\x7F", 4));
    QByteArray small;
    EXPECT_THROW(Gzip::Decompress(liar, small), EGzipError);
    // The buffer is not sized from the trailer's claim, or the capacity would be far over 1 MiB.
    EXPECT_LT(small.capacity(), 1 << 20);
}

TEST(Gzip, DeviceFailuresSurfaceAsErrors) {
    QBuffer source;
    source.setData(Xmlish(20000));
    source.open(QIODevice::ReadOnly);
    auto dest = TFaultyDevice::FailsAfter(100);
    // A destination that fails after 100 bytes ends compression with an error.
    EXPECT_THROW(Gzip::Compress(source, *dest), EKestroError);

    const QByteArray member = Gzip::Compress(Xmlish(20000));
    auto failingSource = TFaultyDevice::FailsAfter(member.size() / 2, member);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // A source that fails halfway through the member ends decompression with a gzip error.
    EXPECT_THROW(Gzip::Decompress(*failingSource, out), EGzipError);
}
