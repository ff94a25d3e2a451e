/*
 * The Fast method. The header's int32 is the total byte count of the chunk records that follow.
 * Each record is a 4-byte packed length and then an LZRW1KH chunk. Compress cuts the input into
 * ChunkSize pieces and packs each one. Decompress reads records until their bytes reach that
 * total, decodes each into a fixed buffer and appends the result. If decoding fails anywhere, out
 * is rolled back to its length before the call.
 */
#include "archive/CFast.h"

#include "archive/ArchiveError.h"
#include "archive/ByteIO.h"
#include "archive/FStream.h"
#include "archive/LZRW1KH.h"

#include <algorithm>
#include <vector>

namespace {

void DecodeChunks(TFragmentedStream& stream, std::int32_t packedDataSize, std::int32_t size,
                  QByteArray& out) {
    const qsizetype start = out.size();
    std::vector<std::uint8_t> chunk(LZRW1KH::BufferSize);
    std::vector<std::uint8_t> decoded(LZRW1KH::BufferSize);
    qint64 consumed = 0;
    // Each record counts 4 plus its length. Lengths 100 and 50, for example, bring consumed to 104
    // and then 158. A total of 0 or less decodes nothing.
    while (consumed < packedDataSize) {
        const qint64 at = stream.Position() + TFragmentHeader::ByteSize;
        char b[4];
        if (stream.Read(b, 4) != 4)
            throw ECompressorError(QStringLiteral("Read Error."), TParseErrorKind::Truncated, at);
        // Unsigned, so that a negative length is refused as a huge one.
        const std::uint32_t length = std::uint32_t(ArchiveBytes::GetInt32(b));
        if (length >= std::uint32_t(TCompressorFast::MaxChunkLength))
            throw ECompressorError(QStringLiteral("Chunk size too large."),
                                   TParseErrorKind::TooLarge, at);
        if (stream.Read(reinterpret_cast<char*>(chunk.data()), length) != qint64(length))
            throw ECompressorError(QStringLiteral("Read Error."), TParseErrorKind::Truncated,
                                   at + 4);
        const int n = LZRW1KH::Decompress(chunk.data(), int(length), decoded.data());
        // More output than the entry's size is as corrupt as a broken chunk, and
        // stopping here bounds what a small block can make us produce.
        if (n < 0 || out.size() - start + n > size)
            throw ECompressorError(TCompressor::CorruptMessage(), TParseErrorKind::Malformed,
                                   at + 4);
        // Only after the size check is the decoded chunk appended, so out never passes entry.Size.
        out.append(reinterpret_cast<const char*>(decoded.data()), n);
        consumed += 4 + qint64(length);
    }
}

} // namespace

void TCompressorFast::Decompress(TFragmentedStream& stream, const TArchiveFATEntry& entry,
                                 QByteArray& out) {
    const std::int32_t packedDataSize = ReadHeader(stream);
    // ReadHeader throws before anything is appended, so only chunk decoding needs the rollback.
    const qsizetype start = out.size();
    try {
        DecodeChunks(stream, packedDataSize, entry.Size, out);
    } catch (...) {
        // Drops partly appended chunks and rethrows the same exception.
        out.resize(start);
        throw;
    }
}

QByteArray TCompressorFast::Compress(QByteArrayView data) {
    QByteArray body;
    // Sized for the worst-case packing of one full chunk and reused for every chunk.
    std::vector<std::uint8_t> packed(LZRW1KH::MaxCompressedSize(LZRW1KH::ChunkSize));
    const auto* src = reinterpret_cast<const std::uint8_t*>(data.data());
    for (qsizetype pos = 0; pos < data.size(); pos += LZRW1KH::ChunkSize) {
        // Only the final chunk can be short. With the 32768-byte chunks CFast.h gives, 70000 bytes
        // become 32768, 32768 and 4464.
        const int n = int(std::min<qsizetype>(LZRW1KH::ChunkSize, data.size() - pos));
        const int length = LZRW1KH::Compress(src + pos, n, packed.data());
        ArchiveBytes::PutInt32(body, length);
        body.append(reinterpret_cast<const char*>(packed.data()), length);
    }
    QByteArray block;
    block.reserve(HeaderSize + body.size());
    // The int32 counts the records including their length prefixes, matching how Decompress adds
    // to consumed. Empty data gives a total of 0 and an 8-byte block.
    WriteHeader(block, std::int32_t(body.size()));
    block.append(body);
    return block;
}
