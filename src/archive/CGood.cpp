#include "archive/CGood.h"

#include "archive/ArchiveError.h"
#include "archive/FStream.h"
#include "archive/Lzh.h"

#include <algorithm>

void TCompressorGood::Decompress(TFragmentedStream& stream, const TArchiveFATEntry& entry,
                                 QByteArray& out) {
    const qint64 at = stream.Position() + TFragmentHeader::ByteSize;
    const std::int32_t originalDataSize = ReadHeader(stream);
    // The stream ends with the block; what lies beyond belongs to other entries.
    const qint64 inputSize =
        std::clamp<qint64>(qint64(entry.SizeInArchive) - HeaderSize, 0, stream.Remaining());
    // Refused before the output is allocated: a size the entry does not have, or
    // more than the block could ever expand to.
    if (originalDataSize < 0 || originalDataSize > entry.Size ||
        originalDataSize > (inputSize + 8) * Lzh::MaxExpansion + Lzh::F)
        throw ECompressorError(CorruptMessage(), TParseErrorKind::TooLarge, at + 4);
    QByteArray input(inputSize, Qt::Uninitialized);
    if (stream.Read(input.data(), inputSize) != inputSize)
        throw EArchiveStreamError(QStringLiteral("Stream read error"), TParseErrorKind::Truncated,
                                  at + HeaderSize);
    const qsizetype start = out.size();
    const qint64 appended = Lzh::Decode(input, originalDataSize, out);
    if (appended != originalDataSize) {
        out.resize(start);
        throw ECompressorError(CorruptMessage(), TParseErrorKind::Malformed, at + HeaderSize);
    }
}

QByteArray TCompressorGood::Compress(QByteArrayView data) {
    const QByteArray body = Lzh::Encode(data);
    QByteArray block;
    block.reserve(HeaderSize + body.size());
    WriteHeader(block, std::int32_t(data.size()));
    block.append(body);
    return block;
}
