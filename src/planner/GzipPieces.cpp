/*
 * Compresses texts into separately flushed raw deflate pieces and joins any sequence of them into
 * one gzip member. Deflate runs a fresh raw deflater for each text, so no piece depends on
 * another's dictionary, and records the text's CRC-32 and length. Member writes the fixed header,
 * appends the pieces, closes the stream with an empty final stored block, and derives the whole
 * member's CRC from the pieces' CRCs without reading any text again.
 */
#include "planner/GzipPieces.h"

#include "planner/PlannerError.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace {

// ID1 ID2, deflate, no flags, no time stamp, XFL 0, OS 0: what
// Gzip::Compress writes for a member without optional fields.
constexpr char kHeader[10] = {'\x1F', '\x8B', '\x08', 0, 0, 0, 0, 0, 0, 0};
// BFINAL set, stored, LEN 0, NLEN FFFF.
constexpr char kFinalBlock[5] = {'\x01', 0, 0, '\xFF', '\xFF'};

// Writes the low byte first, as gzip's trailer fields require: 0x12345678 becomes 78 56 34 12.
void AppendLittleEndian32(QByteArray& out, quint32 v) {
    const char bytes[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF),
                           char((v >> 24) & 0xFF)};
    out.append(bytes, 4);
}

class TRawDeflater {
public:
    explicit TRawDeflater(int level) {
        // A negative window size makes zlib write raw deflate data with no zlib header or Adler-32
        // trailer, so the output can sit inside a gzip member.
        if (deflateInit2(&FStream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw EPlannerError(QStringLiteral("Cannot start compressing the snapshot"));
    }
    ~TRawDeflater() { deflateEnd(&FStream); }
    TRawDeflater(const TRawDeflater&) = delete;
    TRawDeflater& operator=(const TRawDeflater&) = delete;

    QByteArray Flushed(QByteArrayView text) {
        QByteArray out;
        // deflateBound covers a finished stream; the flush marker adds a few bytes.
        out.resize(qsizetype(deflateBound(&FStream, uLong(text.size()))) + 16);
        FStream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        qsizetype used = 0;
        qsizetype left = text.size();
        for (;;) {
            // avail_in is an unsigned int, so input longer than UINT_MAX is fed in chunks; only
            // the last chunk brings left to zero.
            const uInt chunk = uInt(std::min<qsizetype>(left, UINT_MAX));
            FStream.avail_in = chunk;
            left -= chunk;
            // The flush is asked for with the last input only; deflate returns
            // with room to spare once it has emitted everything.
            const int flush = left == 0 ? Z_FULL_FLUSH : Z_NO_FLUSH;
            do {
                // Doubles the buffer whenever fewer than 64 bytes remain free, so deflate is never
                // handed an almost full buffer.
                if (out.size() - used < 64)
                    out.resize(out.size() * 2);
                FStream.next_out = reinterpret_cast<Bytef*>(out.data() + used);
                const qsizetype room = std::min<qsizetype>(out.size() - used, UINT_MAX);
                FStream.avail_out = uInt(room);
                const int rc = deflate(&FStream, flush);
                used += room - qsizetype(FStream.avail_out);
                if (rc == Z_STREAM_ERROR)
                    throw EPlannerError(QStringLiteral("Cannot compress the snapshot"));
            } while (FStream.avail_out == 0 || FStream.avail_in > 0);
            if (left == 0)
                break;
        }
        out.truncate(used);
        return out;
    }

private:
    z_stream FStream{};
};

} // namespace

namespace GzipPieces {

TDeflatedPiece Deflate(QByteArrayView text, int level) {
    TDeflatedPiece piece;
    piece.Deflated = TRawDeflater(level).Flushed(text);
    // The CRC-32 is taken in UINT_MAX chunks for the same reason as the input to deflate.
    uLong crc = crc32(0L, Z_NULL, 0);
    const char* p = text.data();
    qsizetype left = text.size();
    while (left > 0) {
        const uInt chunk = uInt(std::min<qsizetype>(left, UINT_MAX));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(p), chunk);
        p += chunk;
        left -= chunk;
    }
    piece.Crc = quint32(crc);
    piece.Length = text.size();
    return piece;
}

QByteArray Member(const std::vector<TDeflatedPiece>& pieces) {
    qsizetype size = sizeof kHeader + sizeof kFinalBlock + 8;
    for (const TDeflatedPiece& p : pieces)
        size += p.Deflated.size();
    QByteArray out;
    out.reserve(size);
    out.append(kHeader, sizeof kHeader);
    uLong crc = crc32(0L, Z_NULL, 0);
    quint64 length = 0;
    for (const TDeflatedPiece& p : pieces) {
        out.append(p.Deflated);
        // crc32_combine joins the running CRC with the piece's CRC using the piece's length. An
        // empty vector leaves the initial CRC and a length of 0.
        crc = crc32_combine(crc, p.Crc, z_off_t(p.Length));
        length += quint64(p.Length);
    }
    out.append(kFinalBlock, sizeof kFinalBlock);
    AppendLittleEndian32(out, quint32(crc));
    // The size field holds the length modulo 2^32.
    AppendLittleEndian32(out, quint32(length & 0xFFFFFFFFu));
    return out;
}

} // namespace GzipPieces
