#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

class TFragmentedStream;

// How an entry's data block is coded. Stored as one byte; a directory may hold
// other values, which only fail when the entry is extracted.
enum class TCompressMode : std::uint8_t {
    Store = 0,
    Fast = 1, // LZRW1-KH chunks
    Good = 2, // LZHUF
    Zlib = 3,
};

// What the writer is to do with an entry when the archive is rebuilt.
enum class TArchiveFATAction { None, Add, Replace, Delete };

class TArchiveFATEntry {
public:
    QString Name;
    // Empty at the archive's root; folders are separated by backslashes.
    QString Path;
    std::int32_t Size = 0;
    std::int32_t Position = 0;
    std::int32_t SizeInArchive = 0;
    std::uint8_t CompressMode = std::uint8_t(TCompressMode::Good);

    // Kept in memory only, never in the file.
    std::uint32_t CRC = 0;
    QString PhysicalFilename;
    TArchiveFATAction Action = TArchiveFATAction::None;
    void* UserData = nullptr;

    // What FilenameToIndex compares: Name alone at the root, otherwise Path, a
    // backslash unless Path already ends in one, and Name.
    QString Key() const;
};

class TArchiveFAT {
public:
    int Count() const { return int(FItems.size()); }
    // nullptr for an index outside 0 to Count() - 1.
    const TArchiveFATEntry* GetFATEntry(int index) const;
    TArchiveFATEntry* GetFATEntry(int index);
    void Add(TArchiveFATEntry entry) { FItems.push_back(std::move(entry)); }
    void Clear() { FItems.clear(); }

    // Index of the first entry whose key equals fileName in any ASCII case, or -1.
    int FilenameToIndex(QStringView fileName) const;

    // Reads count entries stored with the given directory version; throws
    // EArchiveError. Nothing is allocated for a count the stream cannot hold.
    void Read(TFragmentedStream& stream, std::int32_t count, std::int32_t dirVersion);
    // Throws EKestroError when a name cannot be stored in a version 102 directory.
    void Write(QByteArray& out, std::int32_t dirVersion) const;
    // Bytes the entry takes in a directory of that version.
    static qint64 EntryByteSize(const TArchiveFATEntry& entry, std::int32_t dirVersion);

    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    std::vector<TArchiveFATEntry> FItems;
};
