#pragma once

#include <QByteArray>

#include <cstdint>

class TFragmentedStream;

// At logical position 0 of every archive.
struct TArchiveHeader {
    static constexpr std::int32_t MaxVersion = 102;

    std::int32_t Version = MaxVersion;
    std::uint8_t NrArchiveFiles = 1;
    // -1 when the archive is not split over fragment files.
    std::int32_t MaxArchiveFileSize = -1;

    // Throws EArchiveError.
    void Read(TFragmentedStream& stream);
    void Write(QByteArray& out) const;
};

// Follows the archive header. Its version also chooses how directory names
// are stored.
struct TArchiveFATHeader {
    static constexpr std::int32_t MaxVersion = 103;
    // The one version whose names are length-prefixed 8-bit strings.
    static constexpr std::int32_t AnsiNamesVersion = 102;

    std::int32_t Version = MaxVersion;
    std::int32_t NrFATEntries = 0;

    // Throws EArchiveError.
    void Read(TFragmentedStream& stream);
    void Write(QByteArray& out) const;
};
