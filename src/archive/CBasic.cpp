/*
 * Holds what all coding methods share: the factory that maps a mode byte to a method, and the
 * 8-byte compressor header used by Fast, Good and Zlib. Store has no header; its block is the
 * entry's bytes copied as they are.
 */
#include "archive/CBasic.h"

#include "archive/ArchiveError.h"
#include "archive/ByteIO.h"
#include "archive/CFast.h"
#include "archive/CGZIP.h"
#include "archive/CGood.h"
#include "archive/FStream.h"

QString TCompressor::CorruptMessage() {
    return QStringLiteral("Archive Corrupt, extracted file corrupt");
}

std::unique_ptr<TCompressor> TCompressor::Create(std::uint8_t mode) {
    switch (TCompressMode(mode)) {
    case TCompressMode::Store:
        return std::make_unique<TCompressorNull>();
    case TCompressMode::Fast:
        return std::make_unique<TCompressorFast>();
    case TCompressMode::Good:
        return std::make_unique<TCompressorGood>();
    case TCompressMode::Zlib:
        return std::make_unique<TCompressorGZip>();
    }
    // Reached for any mode byte outside the four known methods.
    return nullptr;
}

std::int32_t TCompressor::ReadHeader(TFragmentedStream& stream) {
    // Stream positions are logical. Adding the fragment header's size turns an error position into
    // a file offset.
    const qint64 at = stream.Position() + TFragmentHeader::ByteSize;
    char b[HeaderSize];
    const qint64 got = stream.Read(b, HeaderSize);
    // Only four bytes are needed to check version and type. A block cut short after them is
    // therefore still reported as a version or type error when those fields are wrong.
    if (got < 4)
        throw ECompressorError(QStringLiteral("Cannot read header"), TParseErrorKind::Truncated,
                               at);
    if (ArchiveBytes::GetUInt16(b) != HeaderVersion)
        throw ECompressorError(QStringLiteral("Version error."), TParseErrorKind::Unsupported, at);
    // The type field must name this method, so a block cannot be decoded by a method other than
    // the one that coded it.
    if (ArchiveBytes::GetUInt16(b + 2) != std::uint16_t(Mode()))
        throw ECompressorError(QStringLiteral("Compressor type error."),
                               TParseErrorKind::Malformed, at + 2);
    if (got < HeaderSize)
        throw ECompressorError(QStringLiteral("Cannot read header"), TParseErrorKind::Truncated,
                               at + 4);
    return ArchiveBytes::GetInt32(b + 4);
}

void TCompressor::WriteHeader(QByteArray& out, std::int32_t value) const {
    ArchiveBytes::PutUInt16(out, HeaderVersion);
    ArchiveBytes::PutUInt16(out, std::uint16_t(Mode()));
    ArchiveBytes::PutInt32(out, value);
}

void TCompressorNull::Decompress(TFragmentedStream& stream, const TArchiveFATEntry& entry,
                                 QByteArray& out) {
    const qint64 at = stream.Position() + TFragmentHeader::ByteSize;
    // Checked before anything is allocated for it.
    if (entry.SizeInArchive > stream.Remaining())
        throw EArchiveStreamError(QStringLiteral("Stream read error"), TParseErrorKind::Truncated,
                                  at);
    const qsizetype start = out.size();
    // New bytes go after whatever out already holds.
    out.resize(start + entry.SizeInArchive);
    if (stream.Read(out.data() + start, entry.SizeInArchive) != entry.SizeInArchive) {
        // A short read rolls out back, so earlier contents stay and no partial entry is left
        // behind.
        out.resize(start);
        throw EArchiveStreamError(QStringLiteral("Stream read error"), TParseErrorKind::Truncated,
                                  at);
    }
}
