/*
 * Reads and writes the two fixed headers that open an archive. The archive header is an int32
 * version, one byte of file count and an int32 maximum fragment size, nine bytes in all; the FAT
 * header is an int32 version and an int32 entry count. Write emits the fields in the order Read
 * consumes them.
 */
#include "archive/AHdr.h"

#include "archive/ArchiveError.h"
#include "archive/ByteIO.h"
#include "archive/FStream.h"

namespace {

qint64 Physical(const TFragmentedStream& stream) {
    return stream.Position() + TFragmentHeader::ByteSize;
}

std::int32_t ReadInt32(TFragmentedStream& stream) {
    const qint64 at = Physical(stream);
    char b[4];
    if (stream.Read(b, 4) != 4)
        throw EArchiveError(QStringLiteral("Read error."), TParseErrorKind::Truncated, at);
    return ArchiveBytes::GetInt32(b);
}

// Only an upper bound is checked, so any version up to the maximum is accepted, negatives
// included. The error offset names the version field itself.
std::int32_t ReadVersion(TFragmentedStream& stream, std::int32_t maxVersion) {
    const qint64 at = Physical(stream);
    const std::int32_t v = ReadInt32(stream);
    if (v > maxVersion)
        throw EArchiveError(QStringLiteral("Version error."), TParseErrorKind::Unsupported, at);
    return v;
}

} // namespace

void TArchiveHeader::Read(TFragmentedStream& stream) {
    Version = ReadVersion(stream, MaxVersion);
    const qint64 at = Physical(stream);
    char b;
    if (stream.Read(&b, 1) != 1)
        throw EArchiveError(QStringLiteral("Read error."), TParseErrorKind::Truncated, at);
    NrArchiveFiles = std::uint8_t(b);
    MaxArchiveFileSize = ReadInt32(stream);
}

void TArchiveHeader::Write(QByteArray& out) const {
    ArchiveBytes::PutInt32(out, Version);
    ArchiveBytes::PutByte(out, NrArchiveFiles);
    ArchiveBytes::PutInt32(out, MaxArchiveFileSize);
}

// NrFATEntries is not checked here; TArchiveFAT::Read bounds it against the remaining stream.
void TArchiveFATHeader::Read(TFragmentedStream& stream) {
    Version = ReadVersion(stream, MaxVersion);
    NrFATEntries = ReadInt32(stream);
}

void TArchiveFATHeader::Write(QByteArray& out) const {
    ArchiveBytes::PutInt32(out, Version);
    ArchiveBytes::PutInt32(out, NrFATEntries);
}
