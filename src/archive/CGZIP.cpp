/*
 * The Zlib method. The header's int32 is the uncompressed size, and a zlib stream follows it.
 * Decompress first refuses sizes the remaining input could not produce. It then inflates piece by
 * piece straight into out, growing the room geometrically up to one byte past the expected size,
 * and requires the exact size at the end. Input read past the stream's end is given back with a
 * seek. TInflater ties inflateInit to inflateEnd, so every throw releases zlib's state.
 */
#include "archive/CGZIP.h"

#include "archive/ArchiveError.h"
#include "archive/FStream.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace {

// The most inflate can make of one input byte (deflate's longest match costs
// just over two bits).
constexpr qint64 MaxInflateExpansion = 1032;

class TInflater {
public:
    TInflater() {
        // Z is zero-initialised, so zlib uses its default allocators and starts with no input.
        const int rc = inflateInit(&Z);
        if (rc != Z_OK)
            throw EDecompressionError(Message(rc), TParseErrorKind::Malformed);
        // Set only after a successful init, so the destructor never ends a stream that was never
        // started.
        FActive = true;
    }
    ~TInflater() {
        if (FActive)
            inflateEnd(&Z);
    }
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;

    QString Message(int rc) const {
        // Prefers zlib's detailed message in msg and falls back to the generic text for the code.
        return QString::fromLatin1(Z.msg ? Z.msg : zError(rc));
    }

    z_stream Z{};

private:
    bool FActive = false;
};

} // namespace

void TCompressorGZip::Decompress(TFragmentedStream& stream, const TArchiveFATEntry&,
                                 QByteArray& out) {
    const qint64 at = stream.Position() + TFragmentHeader::ByteSize;
    const std::int32_t originalDataSize = ReadHeader(stream);
    const qint64 begin = stream.Position();
    // Remaining is measured after the header. With 100 bytes left, for example, at most 100 * 1032
    // + 32768 = 135968 bytes are accepted.
    if (originalDataSize < 0 ||
        originalDataSize > stream.Remaining() * MaxInflateExpansion + BufferSize)
        throw ECompressorError(CorruptMessage(), TParseErrorKind::TooLarge, at + 4);

    const qsizetype start = out.size();
    // Restores out and throws. The position reported is where the zlib data starts.
    auto corrupt = [&](TParseErrorKind kind) {
        out.resize(start);
        throw ECompressorError(CorruptMessage(), kind, begin + TFragmentHeader::ByteSize);
    };

    TInflater inflater;
    z_stream& z = inflater.Z;
    std::vector<Bytef> input(BufferSize);
    // Inflated straight into out, which grows with what actually comes out;
    // one byte of room past the expected size is enough to see an overrun.
    const qint64 limit = qint64(originalDataSize) + 1;
    qint64 produced = 0;
    // A small entry gets only what it needs: an expected size of 10 gives 11 bytes of room.
    out.resize(start + std::min<qint64>(limit, BufferSize));
    for (;;) {
        // Input is refilled only once zlib has used it all. A read of nothing before Z_STREAM_END
        // means the block ends too early.
        if (z.avail_in == 0) {
            const qint64 n = stream.Read(reinterpret_cast<char*>(input.data()), BufferSize);
            if (n <= 0)
                corrupt(TParseErrorKind::Truncated);
            z.next_in = input.data();
            z.avail_in = uInt(n);
        }
        // When out is full, the room doubles with at least BufferSize, capped at the limit. For
        // 100000 expected bytes the room grows 32768, 65536, 100001.
        if (start + produced == out.size())
            out.resize(start + std::min(limit, std::max<qint64>(2 * produced, BufferSize)));
        // avail_out is a uInt, so one call is offered at most 2^30 bytes.
        const qint64 room = std::min<qint64>(out.size() - start - produced, 1 << 30);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + start + produced);
        z.avail_out = uInt(room);
        const int rc = inflate(&z, Z_NO_FLUSH);
        const qint64 written = room - z.avail_out;
        produced += written;
        // This can only happen by writing into the spare byte, so nothing is ever written past
        // out's size.
        if (produced > originalDataSize)
            corrupt(TParseErrorKind::TooLarge);
        // Checked before the error codes, because a finished stream ends the loop whatever
        // remains.
        if (rc == Z_STREAM_END)
            break;
        if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) {
            out.resize(start);
            throw EDecompressionError(inflater.Message(rc), TParseErrorKind::Malformed,
                                      begin + TFragmentHeader::ByteSize);
        }
        // Both buffers had room and nothing moved: zlib cannot go on.
        if (rc == Z_BUF_ERROR && z.avail_in > 0 && written == 0)
            corrupt(TParseErrorKind::Malformed);
    }
    // Trims the room that was never filled.
    out.resize(start + produced);
    // Unused input is given back, so the stream stops right after the zlib stream's last byte.
    stream.Seek(stream.Position() - z.avail_in);
    // A stream that ended with fewer bytes than announced is as corrupt as one with more.
    if (produced != originalDataSize)
        corrupt(TParseErrorKind::Malformed);
}

QByteArray TCompressorGZip::Compress(QByteArrayView data) {
    // compressBound is zlib's worst case for this input. compress2 replaces bound with the length
    // it actually wrote.
    uLongf bound = compressBound(uLong(data.size()));
    QByteArray block;
    // The header is written first; the compressed bytes are then placed directly after it.
    WriteHeader(block, std::int32_t(data.size()));
    block.resize(HeaderSize + qsizetype(bound));
    const int rc = compress2(reinterpret_cast<Bytef*>(block.data() + HeaderSize), &bound,
                             reinterpret_cast<const Bytef*>(data.data()), uLong(data.size()),
                             Z_BEST_COMPRESSION);
    if (rc != Z_OK)
        throw EKestroError(QString::fromLatin1(zError(rc)));
    // Trims the block to the header plus the length compress2 reported.
    block.resize(HeaderSize + qsizetype(bound));
    return block;
}
