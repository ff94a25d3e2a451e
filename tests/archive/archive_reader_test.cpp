/*
 * Drives the archive reader over archives built byte by byte with TRawArchive and wrapped in
 * TMemoryDevice. Well-formed archives must load, find entries by name without regard to case, and
 * extract their bytes exactly. Broken archives must raise EArchiveError with an expected message,
 * kind and byte position. ErrorOf turns a throwing call into a TOutcome, which the tables of cases
 * compare field by field. Header and directory faults are expected while opening and leave the
 * archive unloaded with an empty FAT. Faults in one entry are expected only when that entry is
 * extracted, and they leave the archive loaded.
 */
#include "archive/Archive.h"
#include "archive/ArchiveError.h"
#include "archive/CFast.h"
#include "archive/CGood.h"
#include "archive/CGZIP.h"
#include "archive/FStream.h"

#include "RawArchive.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <functional>

namespace {

// The length is given because the bytes contain a zero byte, and a QByteArray built from a bare
// char pointer would stop at that first zero.
const QByteArray Flags("BM flag bits \x00\x01\x02\xff", 17);

struct TOutcome {
    QString Message;
    TParseErrorKind Kind;
    std::int64_t Position;
};

// Runs f and returns the archive error it raised.
TOutcome ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const EArchiveError& e) {
        return {e.Message(), e.Kind(), e.Position()};
    }
    ADD_FAILURE() << "no archive error";
    return {};
}

// The device is declared before the archive, so it outlives every read the archive makes while
// extracting.
QByteArray ExtractOnly(const QByteArray& bytes, int index = 0) {
    TMemoryDevice in(bytes);
    TArchive archive;
    archive.OpenFromStream(&in.Device);
    return archive.ExtractFile(index);
}

TEST(ArchiveReader, SingleStoredEntryIsFoundInAnyCaseAndExtractedExactly) {
    // Both directory versions must behave the same: 102 writes each name as a length byte followed
    // by Latin-1 characters, and 103 writes a 32-bit length followed by 16-bit units.
    for (const std::int32_t dirVersion : {102, 103}) {
        SCOPED_TRACE(dirVersion);
        TRawArchive raw = TRawArchive::Stored(QStringLiteral("flags.bmp"), QString(), Flags);
        raw.DirVersion = dirVersion;
        TMemoryDevice in(raw.Bytes());
        TArchive archive;
        archive.OpenFromStream(&in.Device);
        EXPECT_EQ(archive.State(), TArchiveState::asFileLoaded);
        ASSERT_EQ(archive.FAT().Count(), 1);
        // Lookup ignores case but needs the whole name, so a shortened name gives -1; indexes
        // outside 0..Count-1 give no entry.
        EXPECT_EQ(archive.FilenameToIndex(u"FLAGS.BMP"), 0);
        EXPECT_EQ(archive.FilenameToIndex(u"flags.bm"), -1);
        EXPECT_EQ(archive.GetFATEntry(1), nullptr);
        EXPECT_EQ(archive.GetFATEntry(-1), nullptr);

        // Appended at the stream's current position.
        QByteArray target("keep");
        QBuffer out(&target);
        out.open(QIODevice::ReadWrite);
        // Seeking past the four bytes makes extraction append after them; the expectation fails if
        // the data overwrites or drops them.
        out.seek(4);
        archive.ExtractFileToStream(&out, 0);
        EXPECT_EQ(target, QByteArray("keep") + Flags);
    }
}

TEST(ArchiveReader, Version102NamesAreCodePage1252) {
    TRawArchive raw = TRawArchive::Stored(QString(), QString(), Flags);
    raw.DirVersion = 102;
    QByteArray bytes = raw.Bytes();
    // One-byte name "\x80" at offset 33: the euro sign in code page 1252.
    bytes.insert(34, '\x80');
    // Stored gives an empty name, so its length byte at 33 is 0; the inserted byte follows it, and
    // the length is raised to 1 to cover it.
    bytes[33] = 1;
    TMemoryDevice in(bytes);
    TArchive archive;
    archive.OpenFromStream(&in.Device);
    EXPECT_EQ(archive.GetFATEntry(0)->Name, QString(QChar(0x20AC)));
}

TEST(ArchiveReader, PathWithOrWithoutTrailingBackslash) {
    // With or without the trailing backslash, the path gives the same key, path plus backslash
    // plus name; the bare name and a doubled separator must not match.
    for (const QString& path : {QStringLiteral("img"), QStringLiteral("img\\")}) {
        SCOPED_TRACE(path.toStdString());
        TRawArchive raw = TRawArchive::Stored(QStringLiteral("flags.bmp"), path, Flags);
        TMemoryDevice in(raw.Bytes());
        TArchive archive;
        archive.OpenFromStream(&in.Device);
        EXPECT_EQ(archive.FilenameToIndex(u"img\\flags.bmp"), 0);
        EXPECT_EQ(archive.FilenameToIndex(u"IMG\\FLAGS.BMP"), 0);
        EXPECT_EQ(archive.FilenameToIndex(u"flags.bmp"), -1);
        EXPECT_EQ(archive.FilenameToIndex(u"img\\\\flags.bmp"), -1);
    }
}

TEST(ArchiveReader, FirstMatchingEntryWins) {
    TRawArchive raw = TRawArchive::Stored(QStringLiteral("a"), QString(), "one");
    // The second entry's name differs from the first only in case and carries its own three bytes.
    // Extraction by index still reaches it, but lookup by name returns index 0.
    raw.Entries.push_back({QStringLiteral("A"), QString(), 3, {}, {}, 0, "two"});
    EXPECT_EQ(ExtractOnly(raw.Bytes(), 1), "two");
    TMemoryDevice in(raw.Bytes());
    TArchive archive;
    archive.OpenFromStream(&in.Device);
    EXPECT_EQ(archive.FilenameToIndex(u"a"), 0);
}

// Offsets in a one-entry version 103 archive named "flags.bmp": fragment
// header 0, archive header 16, directory header 25, name 33, path 55,
// Size 59, Position 63, SizeInArchive 67, CompressMode 71, data 72.
TEST(ArchiveReader, HeaderAndDirectoryErrors) {
    // cutAt truncates the built bytes after change has been applied; position is the byte offset
    // the error must report, using the offsets listed above.
    struct Case {
        const char* name;
        std::function<void(TRawArchive&)> change;
        int cutAt; // -1: keep the whole file
        QString message;
        TParseErrorKind kind;
        std::int64_t position;
    };
    using K = TParseErrorKind;
    const QString versionError = QStringLiteral("Version error.");
    const QString fragmentError = QStringLiteral("Fragment size error.");
    const QString readError = QStringLiteral("Read error.");
    auto none = [](TRawArchive&) {};
    // Each expected position is the start of the field being read. The archive file-size int
    // begins at 21, after the archive version at 16 and one byte at 20, so a cut at 23 leaves it
    // two bytes short and the error reports 21.
    const Case cases[] = {
        {"fragment version 101", [](TRawArchive& a) { a.FragmentVersion = 101; }, -1, versionError,
         K::Unsupported, 0},
        {"archive version 103", [](TRawArchive& a) { a.ArchiveVersion = 103; }, -1, versionError,
         K::Unsupported, 16},
        {"directory version 104", [](TRawArchive& a) { a.DirVersion = 104; }, -1, versionError,
         K::Unsupported, 25},
        {"short fragment header", none, 10, QStringLiteral("Read header error."), K::Truncated, 0},
        {"empty file", none, 0, QStringLiteral("Read header error."), K::Truncated, 0},
        {"fragment size 0", [](TRawArchive& a) { a.MaxFragmentSize = 0; }, -1, fragmentError,
         K::Malformed, 4},
        {"last fragment size 0", [](TRawArchive& a) { a.LastFragmentSize = 0; }, -1,
         fragmentError, K::Malformed, 12},
        {"last fragment size negative", [](TRawArchive& a) { a.LastFragmentSize = -7; }, -1,
         fragmentError, K::Malformed, 12},
        {"negative last fragment number", [](TRawArchive& a) { a.LastFragmentNr = -1; }, -1,
         fragmentError, K::Malformed, 8},
        {"archive version cut", none, 18, readError, K::Truncated, 16},
        {"archive file size cut", none, 23, readError, K::Truncated, 21},
        {"directory version cut", none, 27, readError, K::Truncated, 25},
        {"entry count cut", none, 31, readError, K::Truncated, 29},
        {"entry cut short", none, 40, QStringLiteral("Directory size error."), K::TooLarge, 29},
        {"Size cut", none, 61, QStringLiteral("Read error : Size."), K::Truncated, 59},
        {"Position cut", none, 65, QStringLiteral("Read error : Position."), K::Truncated, 63},
        {"SizeInArchive cut", none, 69, QStringLiteral("Read error : SizeInArchive."),
         K::Truncated, 67},
        {"CompressMode cut", none, 71, QStringLiteral("Read error : CompressMode."), K::Truncated,
         71},
        {"more entries than bytes", [](TRawArchive& a) { a.NrFATEntries = 0x7FFFFFFF; }, -1,
         QStringLiteral("Directory size error."), K::TooLarge, 29},
        {"negative entry count", [](TRawArchive& a) { a.NrFATEntries = -1; }, -1,
         QStringLiteral("Directory size error."), K::TooLarge, 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRawArchive raw = TRawArchive::Stored(QStringLiteral("flags.bmp"), QString(), Flags);
        c.change(raw);
        QByteArray bytes = raw.Bytes();
        // A cut at 40 lands inside the entry's name, yet the case expects the entry count at 29 to
        // be refused as too large, the same error as a count of 0x7FFFFFFF.
        if (c.cutAt >= 0)
            bytes.truncate(c.cutAt);
        TMemoryDevice in(bytes);
        TArchive archive;
        const TOutcome o = ErrorOf([&] { archive.OpenFromStream(&in.Device); });
        EXPECT_EQ(o.Message, c.message);
        EXPECT_EQ(o.Kind, c.kind);
        EXPECT_EQ(o.Position, c.position);
        // A failed open must leave nothing loaded, whichever field failed.
        EXPECT_EQ(archive.State(), TArchiveState::asNoFileLoaded);
        EXPECT_EQ(archive.FAT().Count(), 0);
    }
}

TEST(ArchiveReader, HugeNameLengthIsRefusedBeforeAllocating) {
    QByteArray bytes = TRawArchive::Stored(QStringLiteral("flags.bmp"), QString(), Flags).Bytes();
    // Each pass overwrites the four bytes of the name's 32-bit length at offset 33 with a count
    // that the reader must refuse as too large, without first reserving memory for the name.
    for (const char* count : {"\xff\xff\xff\x7f", "\xff\xff\xff\xff"}) {
        bytes.replace(33, 4, QByteArray(count, 4));
        const TOutcome o = ErrorOf([&] { ExtractOnly(bytes); });
        EXPECT_EQ(o.Message, QStringLiteral("Stream read error"));
        EXPECT_EQ(o.Kind, TParseErrorKind::TooLarge);
    }
}

TEST(ArchiveReader, EntryErrorsAtExtraction) {
    struct Case {
        const char* name;
        std::function<void(TRawArchive::TEntry&)> change;
        QString message;
    };
    // Each case corrupts one field of the only entry. Opening still succeeds, and the error comes
    // when that entry is extracted. CompressorHeaderErrors uses modes 1 to 3 for the Fast, Good
    // and GZip compressors, so mode 4 matches none of them.
    const Case cases[] = {
        {"unknown compression type", [](auto& e) { e.Mode = 4; },
         QStringLiteral("Unknown compression type.")},
        {"position past the end", [](auto& e) { e.Position = 100000; },
         QStringLiteral("Cannot read header")},
        {"compressed block past the end",
         [](auto& e) {
             // With a compressed mode, a far position fails while reading the compressor header
             // rather than as a stored-data error.
             e.Mode = 2;
             e.Position = 100000;
         },
         QStringLiteral("Cannot read header")},
        {"negative position", [](auto& e) { e.Position = -1; },
         QStringLiteral("Entry position error.")},
        {"negative size in archive", [](auto& e) { e.SizeInArchive = -1; },
         QStringLiteral("Entry size error.")},
        {"stored block past the end", [](auto& e) { e.SizeInArchive = 0x7FFFFFFF; },
         QStringLiteral("Stream read error")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRawArchive raw = TRawArchive::Stored(QStringLiteral("flags.bmp"), QString(), Flags);
        c.change(raw.Entries[0]);
        TMemoryDevice in(raw.Bytes());
        TArchive archive;
        archive.OpenFromStream(&in.Device);
        QByteArray target("keep");
        QBuffer out(&target);
        out.open(QIODevice::ReadWrite);
        out.seek(4);
        EXPECT_EQ(ErrorOf([&] { archive.ExtractFileToStream(&out, 0); }).Message, c.message);
        // A failed extraction leaves the target as it was, with nothing appended after the four
        // bytes.
        EXPECT_EQ(target, "keep");
        // The archive stays usable.
        EXPECT_EQ(archive.State(), TArchiveState::asFileLoaded);
    }
}

TEST(ArchiveReader, CompressorHeaderErrors) {
    const QByteArray data("abcabcabcabcabc");
    struct Case {
        const char* name;
        std::uint8_t mode;
        std::function<void(QByteArray&)> change;
        QString message;
        std::int64_t position;
    };
    // Blocks start at offset 72 in this archive. The compressor header has a version byte at 72
    // and a type byte two bytes further on, at 74. A GZip block cut to six bytes fails on the
    // parameter at 76, and a Good block cut to three bytes fails on the header at 72.
    const Case cases[] = {
        {"no header", 2, [](QByteArray& b) { b.truncate(3); }, QStringLiteral("Cannot read header"),
         72},
        {"cut parameter", 3, [](QByteArray& b) { b.truncate(6); },
         QStringLiteral("Cannot read header"), 76},
        {"version 99", 1, [](QByteArray& b) { b[0] = 99; }, QStringLiteral("Version error."), 72},
        {"type of another method", 2, [](QByteArray& b) { b[2] = 3; },
         QStringLiteral("Compressor type error."), 74},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray block = c.mode == 1   ? TCompressorFast().Compress(data)
                           : c.mode == 2 ? TCompressorGood().Compress(data)
                                         : TCompressorGZip().Compress(data);
        c.change(block);
        TRawArchive raw = TRawArchive::Stored(QStringLiteral("flags.bmp"), QString(), {});
        // The entry is replaced so that Size is the 15 uncompressed bytes and the block is the
        // altered compressed one; Stored only supplies the other defaults.
        raw.Entries[0] = {QStringLiteral("flags.bmp"), QString(), 15, {}, {}, c.mode, block};
        const TOutcome o = ErrorOf([&] { ExtractOnly(raw.Bytes()); });
        EXPECT_EQ(o.Message, c.message);
        EXPECT_EQ(o.Position, c.position);
    }
}

TEST(ArchiveReader, CloseAndReopen) {
    TMemoryDevice good(TRawArchive::Stored(QStringLiteral("a"), QString(), Flags).Bytes());
    // Five zero bytes are shorter than the 16-byte fragment header, so opening this device fails.
    TMemoryDevice bad(QByteArray(5, '\0'));
    TArchive archive;
    archive.OpenFromStream(&good.Device);
    // The failed open also drops the archive that had been loaded from good.
    EXPECT_THROW(archive.OpenFromStream(&bad.Device), EArchiveError);
    EXPECT_EQ(archive.State(), TArchiveState::asNoFileLoaded);
    EXPECT_EQ(archive.FAT().Count(), 0);
    EXPECT_THROW(archive.ExtractFile(0), EArchiveError);
    // The same device opens again after the failure and extracts the original bytes.
    archive.OpenFromStream(&good.Device);
    EXPECT_EQ(archive.ExtractFile(0), Flags);
    // Close empties the FAT, just as a failed open does.
    archive.Close();
    EXPECT_EQ(archive.State(), TArchiveState::asNoFileLoaded);
    EXPECT_EQ(archive.FAT().Count(), 0);
}

} // namespace
