/*
 * Builds archives in memory with TArchiveWriter and reads them back through TArchive. The tests
 * cover every compression mode, both directory versions, fragmented files on disk and the archive
 * shipped in the assets directory. A writer collects entries with Add, and the bytes are only
 * produced by ToBytes or Save. Encoding errors such as unrepresentable names therefore surface
 * there, not in Add. Fragments are separate files whose names come from the main file name plus a
 * fragment number.
 */
#include "archive/Archive.h"
#include "archive/ArchiveError.h"
#include "archive/ArchiveWriter.h"
#include "archive/ByteIO.h"
#include "archive/FStream.h"

#include "RawArchive.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// One archive entry: file name, backslash-separated directory path and content.
struct TItem {
    QString Name;
    QString Path;
    QByteArray Data;
};

// A mix of entries meant to hit edge cases in every codec. It holds an empty file, a single byte
// and text of about 150000 bytes with a path and non-ASCII name. It also holds 70000 bytes of
// noise that barely compresses and 100000 repeated bytes followed by a short tail.
std::vector<TItem> Items() {
    QByteArray text;
    while (text.size() < 150000)
        text += "Court 3: rubber 2 of the team match, 21-17 21-19. ";
    return {
        {QStringLiteral("empty.txt"), QString(), QByteArray()},
        {QStringLiteral("one"), QStringLiteral("img"), QByteArray("1")},
        {QStringLiteral("Z\u00fcrich \u20ac.txt"), QStringLiteral("a\\b\\"), text},
        {QStringLiteral("noise.bin"), QString(), Pseudorandom(70000, 1)},
        {QStringLiteral("runs.bin"), QString(), QByteArray(100000, 'r') + QByteArray(5, 's')},
    };
}

TEST(ArchiveWriter, EveryModeRoundTripsThroughTheReader) {
    for (const TCompressMode mode :
         {TCompressMode::Store, TCompressMode::Fast, TCompressMode::Good, TCompressMode::Zlib}) {
        for (const std::int32_t dirVersion : {102, 103}) {
            SCOPED_TRACE(testing::Message() << "mode " << int(mode) << " dir " << dirVersion);
            TArchiveWriter writer;
            writer.SetDirectoryVersion(dirVersion);
            const std::vector<TItem> items = Items();
            for (const TItem& item : items)
                writer.Add(item.Name, item.Path, item.Data, mode);
            // The reader is given a memory device, so a mode that corrupts data fails here without
            // touching disk.
            TMemoryDevice in(writer.ToBytes());
            TArchive archive;
            archive.OpenFromStream(&in.Device);
            EXPECT_EQ(archive.FATHeader().Version, dirVersion);
            ASSERT_EQ(archive.FAT().Count(), int(items.size()));
            for (int i = 0; i < int(items.size()); ++i) {
                const TArchiveFATEntry* e = archive.GetFATEntry(i);
                EXPECT_EQ(e->Name, items[size_t(i)].Name);
                EXPECT_EQ(e->Path, items[size_t(i)].Path);
                EXPECT_EQ(e->Size, items[size_t(i)].Data.size());
                EXPECT_EQ(e->CompressMode, std::uint8_t(mode));
                EXPECT_TRUE(archive.ExtractFile(i) == items[size_t(i)].Data) << i;
            }
            // Lookup joins path and name and ignores differences in ASCII case only. The ü and €
            // are written exactly as stored.
            EXPECT_EQ(archive.FilenameToIndex(u"A\\B\\Z\u00fcRICH \u20ac.TXT"), 2);
        }
    }
}

TEST(ArchiveWriter, CompressingModesShrinkWhatCanShrink) {
    const QByteArray text = Items()[2].Data;
    for (const TCompressMode mode : {TCompressMode::Fast, TCompressMode::Good, TCompressMode::Zlib}) {
        TArchiveWriter writer;
        writer.Add(QStringLiteral("t"), QString(), text, mode);
        // The limit includes archive and directory overhead, so a codec must compress the
        // repetitive text at least five to one.
        EXPECT_LT(writer.ToBytes().size(), text.size() / 5) << int(mode);
    }
}

TEST(ArchiveWriter, NamesOutsideCodePage1252NeedVersion103) {
    TArchiveWriter writer;
    writer.SetDirectoryVersion(102);
    // U+2713 has no code page 1252 form, so version 102 cannot store this name. The error appears
    // when the bytes are built.
    writer.Add(QStringLiteral("\u2713"), QString(), "x", TCompressMode::Store);
    EXPECT_THROW(writer.ToBytes(), EKestroError);
}

TEST(FragmentedArchive, SplitOverFilesAndReadBack) {
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("RZSYS.DAT"));
    TArchiveWriter writer;
    const std::vector<TItem> items = Items();
    for (const TItem& item : items)
        writer.Add(item.Name, item.Path, item.Data, TCompressMode::Fast);
    writer.Save(fileName, 4000);
    const qint64 total = writer.ToBytes().size();
    // Rounds up: a total of 12001 bytes needs four 4000-byte fragments.
    const int fragments = int((total + 3999) / 4000);
    ASSERT_GT(fragments, 3);
    // The main file holds only the first fragment, and later fragments go to numbered files
    // starting at 1.
    EXPECT_EQ(QFileInfo(fileName).size(), 4000);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("RZSYS.%1").arg(fragments - 1))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("RZSYS.%1").arg(fragments))));

    TArchive archive;
    archive.Open(fileName);
    EXPECT_EQ(archive.Header().MaxArchiveFileSize, 4000);
    for (int i = 0; i < int(items.size()); ++i)
        EXPECT_TRUE(archive.ExtractFile(i) == items[size_t(i)].Data) << i;

    // Without a middle fragment the entries behind it fail; those before it
    // still come out.
    archive.Close();
    // Removes one middle fragment. Entry 1 lies in earlier bytes and still extracts, while entry 4
    // comes after the gap.
    QFile::remove(dir.filePath(QStringLiteral("RZSYS.%1").arg(fragments / 2)));
    archive.Open(fileName);
    EXPECT_TRUE(archive.ExtractFile(1) == items[1].Data);
    EXPECT_THROW(archive.ExtractFile(4), EArchiveError);
}

TEST(FragmentedArchive, HeaderAndFragmentNames) {
    // With no fragment size the single file is 84 + 16 = 100 bytes. This shows that the header
    // adds 16 bytes.
    const TFragmentHeader single = TFragmentedStream::HeaderFor(84, -1);
    EXPECT_EQ(single.MaxFragmentSize, -1);
    EXPECT_EQ(single.LastFragmentNr, 0);
    EXPECT_EQ(single.LastFragmentSize, 100);
    // 100 bytes in 40-byte fragments are 40, 40 and 20, so the last fragment is number 2 and holds
    // 20 bytes.
    const TFragmentHeader split = TFragmentedStream::HeaderFor(84, 40);
    EXPECT_EQ(split.LastFragmentNr, 2);
    EXPECT_EQ(split.LastFragmentSize, 20);
    // 80 bytes fill exactly two fragments, so the last one is full rather than empty.
    const TFragmentHeader exact = TFragmentedStream::HeaderFor(64, 40);
    EXPECT_EQ(exact.LastFragmentNr, 1);
    EXPECT_EQ(exact.LastFragmentSize, 40);
    // The fragment number replaces only the last extension. A name with no extension gets it
    // appended.
    EXPECT_EQ(TFragmentedStream::FragmentFileName(QStringLiteral("/opt/desk/RZSYS.DAT"), 2),
              QStringLiteral("/opt/desk/RZSYS.2"));
    EXPECT_EQ(TFragmentedStream::FragmentFileName(QStringLiteral("res.v1.dat"), 12),
              QStringLiteral("res.v1.12"));
    EXPECT_EQ(TFragmentedStream::FragmentFileName(QStringLiteral("plain"), 1),
              QStringLiteral("plain.1"));
}

TEST(FragmentedArchive, MissingFileIsAHeaderError) {
    QTemporaryDir dir;
    TArchive archive;
    try {
        archive.Open(dir.filePath(QStringLiteral("RZSYS.DAT")));
        FAIL();
    } catch (const EArchiveError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Read header error."));
    }
    // A failed Open must leave the archive unloaded, so the object can be reused.
    EXPECT_EQ(archive.State(), TArchiveState::asNoFileLoaded);
}

// The archive the desk ships: its flag strip in the order of the country table.
TEST(ShippedArchive, HoldsTheFlagStrip) {
    TArchive archive;
    archive.Open(QStringLiteral(ORVANE_SOURCE_DIR "/assets/RZSYS.DAT"));
    const int index = archive.FilenameToIndex(u"flags.bmp");
    ASSERT_GE(index, 0);
    EXPECT_EQ(archive.GetFATEntry(index)->CompressMode, std::uint8_t(TCompressMode::Good));
    const QByteArray bmp = archive.ExtractFile(index);
    ASSERT_GT(bmp.size(), 54);
    EXPECT_TRUE(bmp.startsWith("BM"));
    // Offsets 18 and 22 are the width and height fields of the standard BMP info header.
    EXPECT_EQ(ArchiveBytes::GetInt32(bmp.constData() + 18), 5019); // 239 flags of 21 pixels
    EXPECT_EQ(ArchiveBytes::GetInt32(bmp.constData() + 22), 14);
}

} // namespace
