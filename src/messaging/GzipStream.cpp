#include "messaging/GzipStream.h"

#include <QIODevice>

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr qint64 CrcChunk = 32 * 1024;
constexpr qint64 CopyChunk = 1024 * 1024;
// Deflate never expands data by more than this factor the other way round,
// so a member of n bytes cannot honestly claim more than n * 1032 bytes of
// content; the claim in the trailer is only a size hint.
constexpr qint64 MaxDeflateRatio = 1032;

constexpr uchar FlagHcrc = 2;
constexpr uchar FlagExtra = 4;
constexpr uchar FlagName = 8;
constexpr uchar FlagComment = 16;
constexpr uchar FlagReserved = 0xE0;

[[noreturn]] void DataError(TParseErrorKind kind, qint64 position) {
    throw EGzipError(QStringLiteral("Data error"), kind, position);
}

quint32 LittleEndian32(const uchar* p) {
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

void AppendLittleEndian32(QByteArray& out, quint32 v) {
    const char bytes[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF),
                           char((v >> 24) & 0xFF)};
    out.append(bytes, 4);
}

// A zero byte ends the field on reading, so it cannot be part of it.
QByteArray ZeroTerminated(const QByteArray& field) {
    const qsizetype zero = field.indexOf('\0');
    QByteArray out = zero < 0 ? field : field.left(zero);
    out.append('\0');
    return out;
}

QByteArray HeaderBytes(const TGzipHeader& header) {
    QByteArray out;
    uchar flags = 0;
    if (!header.FileName.isEmpty() && header.FileName.front() != '\0')
        flags |= FlagName;
    if (!header.Comment.isEmpty() && header.Comment.front() != '\0')
        flags |= FlagComment;
    quint32 mtime = 0;
    if (header.ModificationTime.isValid()) {
        const qint64 secs = header.ModificationTime.toSecsSinceEpoch();
        if (secs > 0 && secs <= qint64(UINT32_MAX))
            mtime = quint32(secs);
    }
    out.append(char(0x1F)).append(char(0x8B)).append(char(Z_DEFLATED)).append(char(flags));
    AppendLittleEndian32(out, mtime);
    out.append(char(0)).append(char(0)); // XFL, OS
    if (flags & FlagName)
        out.append(ZeroTerminated(header.FileName));
    if (flags & FlagComment)
        out.append(ZeroTerminated(header.Comment));
    return out;
}

// Input that arrives either as one buffer or in chunks read from a device.
class TByteSource {
public:
    explicit TByteSource(QByteArrayView all)
        : FNext(reinterpret_cast<const uchar*>(all.data())), FAvail(all.size()) {}
    explicit TByteSource(QIODevice& device) : FDevice(&device) {}

    // Makes input available; false at the end (a device that reports an
    // error ends the input there).
    bool Fill() {
        if (FAvail > 0)
            return true;
        if (!FDevice)
            return false;
        // No bigger than what a device says it holds: small members are common.
        qint64 want = CopyChunk;
        if (const qint64 available = FDevice->bytesAvailable(); available > 0)
            want = std::min(want, available);
        if (FChunk.size() < want)
            FChunk.resize(want);
        const qint64 n = FDevice->read(FChunk.data(), want);
        if (n <= 0)
            return false;
        FNext = reinterpret_cast<const uchar*>(FChunk.constData());
        FAvail = n;
        return true;
    }
    const uchar* Next() const { return FNext; }
    qint64 Avail() const { return FAvail; }
    void Advance(qint64 n) {
        FNext += n;
        FAvail -= n;
        FPosition += n;
    }
    // Bytes consumed since the start.
    qint64 Position() const { return FPosition; }

    int Byte() {
        if (!Fill())
            return -1;
        const int b = *FNext;
        Advance(1);
        return b;
    }
    qint64 Read(uchar* dest, qint64 count) {
        qint64 done = 0;
        while (done < count && Fill()) {
            const qint64 n = std::min(count - done, FAvail);
            std::memcpy(dest + done, FNext, size_t(n));
            Advance(n);
            done += n;
        }
        return done;
    }
    qint64 Skip(qint64 count) {
        qint64 done = 0;
        while (done < count && Fill()) {
            const qint64 n = std::min(count - done, FAvail);
            Advance(n);
            done += n;
        }
        return done;
    }
    QByteArray ReadZeroTerminated() {
        QByteArray field;
        while (Fill()) {
            const auto* zero = static_cast<const uchar*>(std::memchr(FNext, 0, size_t(FAvail)));
            const qint64 n = zero ? zero - FNext : FAvail;
            field.append(reinterpret_cast<const char*>(FNext), n);
            Advance(zero ? n + 1 : n);
            if (zero)
                break;
        }
        return field;
    }
    // Hands read-ahead bytes back to a seekable device, so it stands just
    // after what was consumed.
    void Release() {
        if (FDevice && FAvail > 0 && !FDevice->isSequential())
            FDevice->seek(FDevice->pos() - FAvail);
        FAvail = 0;
    }

private:
    QIODevice* FDevice = nullptr;
    QByteArray FChunk;
    const uchar* FNext = nullptr;
    qint64 FAvail = 0;
    qint64 FPosition = 0;
};

// Where output goes: room is asked for, then the bytes used are committed.
class TSink {
public:
    virtual ~TSink() = default;
    virtual uchar* Space(qint64& room) = 0;
    virtual void Commit(qint64 count) = 0;
};

// Appends to a byte array, growing it geometrically. Until destruction the
// array may carry unused room at its end; the destructor trims it, also when
// an error leaves a partial result.
class TArraySink : public TSink {
public:
    TArraySink(QByteArray& dest, qint64 expected) : FDest(dest), FUsed(dest.size()) {
        if (expected > 0)
            FDest.reserve(FUsed + expected);
    }
    ~TArraySink() override { FDest.resize(FUsed); }
    uchar* Space(qint64& room) override {
        if (FDest.size() - FUsed < 4096) {
            const qint64 want = FUsed + std::max<qint64>(64 * 1024, FUsed / 2);
            if (want > FDest.capacity())
                FDest.reserve(std::max<qint64>(want, FDest.capacity()));
            FDest.resize(std::max<qint64>(want, FDest.capacity()));
        }
        room = FDest.size() - FUsed;
        return reinterpret_cast<uchar*>(FDest.data()) + FUsed;
    }
    void Commit(qint64 count) override { FUsed += count; }

private:
    QByteArray& FDest;
    qint64 FUsed;
};

void WriteAll(QIODevice& dest, QByteArrayView bytes) {
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = dest.write(bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            throw EKestroError(
                QStringLiteral("Cannot write to the destination: %1").arg(dest.errorString()));
        done += n;
    }
}

// Writes through a buffer that starts small and doubles up to the copy
// chunk while output keeps coming.
class TDeviceSink : public TSink {
public:
    explicit TDeviceSink(QIODevice& dest) : FDest(dest) {}
    uchar* Space(qint64& room) override {
        if (FBuffer.size() < CopyChunk && FFilled >= FBuffer.size())
            FBuffer.resize(std::clamp<qint64>(2 * FBuffer.size(), 64 * 1024, CopyChunk));
        room = FBuffer.size();
        return reinterpret_cast<uchar*>(FBuffer.data());
    }
    void Commit(qint64 count) override {
        FFilled = count;
        WriteAll(FDest, QByteArrayView(FBuffer.constData(), count));
    }

private:
    QIODevice& FDest;
    QByteArray FBuffer;
    qint64 FFilled = 0; // of the last Space handed out
};

template <int (*End)(z_streamp)> struct TZStream : z_stream {
    TZStream() : z_stream{} {}
    ~TZStream() {
        if (FStarted)
            End(this);
    }
    bool FStarted = false;
};

uInt ChunkSize(qint64 n) {
    return uInt(std::min<qint64>(n, UINT_MAX));
}

void Deflate(TByteSource& in, TSink& out, int level) {
    TZStream<deflateEnd> zs;
    if (deflateInit2(&zs, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw EKestroError(QStringLiteral("Cannot start compression at level %1").arg(level));
    zs.FStarted = true;
    bool atEnd = false;
    for (;;) {
        if (!atEnd && !in.Fill())
            atEnd = true;
        const uInt given = ChunkSize(in.Avail());
        zs.next_in = const_cast<Bytef*>(in.Next());
        zs.avail_in = given;
        qint64 room = 0;
        uchar* space = out.Space(room);
        zs.next_out = space;
        zs.avail_out = ChunkSize(room);
        const int ret = deflate(&zs, atEnd ? Z_FINISH : Z_NO_FLUSH);
        in.Advance(given - zs.avail_in);
        out.Commit(zs.next_out - space);
        if (ret == Z_STREAM_END)
            return;
        if (ret != Z_OK && ret != Z_BUF_ERROR)
            throw EKestroError(QStringLiteral("Compression failed (%1)").arg(ret));
    }
}

struct TInflated {
    uLong Crc = 0;
    qint64 Size = 0;
};

TInflated Inflate(TByteSource& in, TSink& out, qint64 maxOutput) {
    TZStream<inflateEnd> zs;
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK)
        throw std::bad_alloc();
    zs.FStarted = true;
    TInflated result;
    for (;;) {
        // Out of input before the end of the deflate stream: truncated. We
        // fail here rather than wait for bytes that will never come.
        if (!in.Fill())
            DataError(TParseErrorKind::Truncated, in.Position());
        const uInt given = ChunkSize(in.Avail());
        zs.next_in = const_cast<Bytef*>(in.Next());
        zs.avail_in = given;
        qint64 room = 0;
        uchar* space = out.Space(room);
        // One byte beyond the limit is enough to know it was passed.
        room = std::min(room, maxOutput - result.Size + 1);
        zs.next_out = space;
        zs.avail_out = ChunkSize(room);
        const int ret = inflate(&zs, Z_NO_FLUSH);
        in.Advance(given - zs.avail_in);
        const qint64 produced = zs.next_out - space;
        result.Crc = crc32_z(result.Crc, space, size_t(produced));
        result.Size += produced;
        out.Commit(produced);
        if (result.Size > maxOutput)
            throw EGzipError(QStringLiteral("Uncompressed data exceeds %1 bytes").arg(maxOutput),
                             TParseErrorKind::TooLarge, in.Position());
        if (ret == Z_STREAM_END)
            return result;
        if (ret == Z_MEM_ERROR)
            throw std::bad_alloc();
        // zlib reports a stall as Z_BUF_ERROR; with room and input on both
        // sides that means the stream cannot go on.
        if (ret == Z_BUF_ERROR && produced == 0 && zs.avail_in == given)
            DataError(TParseErrorKind::Malformed, in.Position());
        if (ret == Z_DATA_ERROR || ret == Z_NEED_DICT || ret == Z_STREAM_ERROR)
            throw EGzipError(zs.msg ? QString::fromLatin1(zs.msg) : QStringLiteral("Data error"),
                             TParseErrorKind::Malformed, in.Position());
    }
}

// A member held whole in memory, with its size known from the trailer, is
// inflated by libdeflate in one call: about twice as fast as zlib's
// streaming inflate on a snapshot of tens of megabytes. Whatever it does not
// finish cleanly (a wrong size hint, damaged data) is left to the zlib path,
// whose errors and limits are the ones callers see. False leaves `dest` as
// it was.
bool InflateWhole(TByteSource& in, qint64 expected, QByteArray& dest, TInflated& content) {
    struct TFree {
        void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
    };
    thread_local std::unique_ptr<libdeflate_decompressor, TFree> decompressor(
        libdeflate_alloc_decompressor());
    if (!decompressor || expected <= 0 || in.Avail() <= 0)
        return false;
    const qsizetype old = dest.size();
    dest.resize(old + qsizetype(expected));
    size_t used = 0, made = 0;
    const libdeflate_result r =
        libdeflate_deflate_decompress_ex(decompressor.get(), in.Next(), size_t(in.Avail()),
                                         dest.data() + old, size_t(expected), &used, &made);
    if (r != LIBDEFLATE_SUCCESS) {
        dest.resize(old);
        return false;
    }
    dest.resize(old + qsizetype(made));
    in.Advance(qint64(used));
    content.Size = qint64(made);
    content.Crc = libdeflate_crc32(0, dest.constData() + old, made);
    return true;
}

void ReadHeader(TByteSource& in, TGzipHeader* header) {
    uchar fixed[10];
    if (in.Read(fixed, 10) < 10)
        DataError(TParseErrorKind::Truncated, in.Position());
    if (fixed[0] != 0x1F)
        DataError(TParseErrorKind::Malformed, 0);
    if (fixed[1] != 0x8B)
        DataError(TParseErrorKind::Malformed, 1);
    if (fixed[2] != Z_DEFLATED)
        DataError(TParseErrorKind::Unsupported, 2);
    const uchar flags = fixed[3];
    if (flags & FlagReserved)
        DataError(TParseErrorKind::Unsupported, 3);
    const quint32 mtime = LittleEndian32(fixed + 4);

    if (flags & FlagExtra) {
        uchar len[2];
        if (in.Read(len, 2) < 2)
            DataError(TParseErrorKind::Truncated, in.Position());
        in.Skip(qint64(len[0]) | qint64(len[1]) << 8);
    }
    QByteArray name, comment;
    if (flags & FlagName)
        name = in.ReadZeroTerminated();
    if (flags & FlagComment)
        comment = in.ReadZeroTerminated();
    if (flags & FlagHcrc)
        in.Skip(2); // not checked: nobody we talk to writes it
    if (!in.Fill())
        DataError(TParseErrorKind::Truncated, in.Position());
    if (header) {
        header->FileName = std::move(name);
        header->Comment = std::move(comment);
        header->ModificationTime =
            mtime ? QDateTime::fromSecsSinceEpoch(mtime, Qt::UTC) : QDateTime();
    }
}

void CheckTrailer(TByteSource& in, const TInflated& content) {
    const qint64 at = in.Position();
    uchar trailer[8];
    if (in.Read(trailer, 8) < 8)
        DataError(TParseErrorKind::Truncated, in.Position());
    if (LittleEndian32(trailer) != quint32(content.Crc))
        DataError(TParseErrorKind::Checksum, at);
    if (LittleEndian32(trailer + 4) != quint32(content.Size))
        DataError(TParseErrorKind::Checksum, at + 4);
}

} // namespace

namespace Gzip {

void Compress(QByteArrayView source, QByteArray& dest, const TGzipHeader& header, int level) {
    const uLong crc =
        crc32_z(0, reinterpret_cast<const Bytef*>(source.data()), size_t(source.size()));
    dest.append(HeaderBytes(header));
    {
        TByteSource in(source);
        // Text compresses several times over; start small and let it grow.
        TArraySink out(dest, source.size() / 6 + 64);
        Deflate(in, out, level);
    }
    AppendLittleEndian32(dest, quint32(crc));
    AppendLittleEndian32(dest, quint32(source.size()));
}

QByteArray Compress(QByteArrayView source, int level) {
    QByteArray out;
    Compress(source, out, {}, level);
    return out;
}

void Compress(QIODevice& source, QIODevice& dest, const TGzipHeader& header, int level) {
    if (source.isSequential())
        throw EKestroError(QStringLiteral("Compression needs a seekable source"));
    const qint64 start = source.pos();
    QByteArray chunk(CrcChunk, Qt::Uninitialized);
    uLong crc = 0;
    qint64 size = 0;
    for (qint64 n; (n = source.read(chunk.data(), CrcChunk)) > 0; size += n)
        crc = crc32_z(crc, reinterpret_cast<const Bytef*>(chunk.constData()), size_t(n));
    if (!source.seek(start))
        throw EKestroError(QStringLiteral("Cannot return to the start of the source"));

    WriteAll(dest, HeaderBytes(header));
    TByteSource in(source);
    TDeviceSink out(dest);
    Deflate(in, out, level);
    QByteArray trailer;
    AppendLittleEndian32(trailer, quint32(crc));
    AppendLittleEndian32(trailer, quint32(size));
    WriteAll(dest, trailer);
}

qint64 Decompress(QByteArrayView source, QByteArray& dest, qint64 maxOutput, TGzipHeader* header) {
    TByteSource in(source);
    ReadHeader(in, header);
    qint64 expected = 0;
    if (source.size() >= 18) {
        const auto* end = reinterpret_cast<const uchar*>(source.data() + source.size());
        expected =
            std::min({qint64(LittleEndian32(end - 4)), maxOutput, source.size() * MaxDeflateRatio});
    }
    TInflated content;
    if (!InflateWhole(in, expected, dest, content)) {
        // One spare byte, so a correct size hint needs no second allocation.
        TArraySink out(dest, expected + 1);
        content = Inflate(in, out, maxOutput);
    }
    CheckTrailer(in, content);
    return in.Position();
}

QByteArray Decompress(QByteArrayView source, qint64 maxOutput) {
    QByteArray out;
    Decompress(source, out, maxOutput);
    return out;
}

void Decompress(QIODevice& source, QIODevice& dest, qint64 maxOutput, TGzipHeader* header) {
    TByteSource in(source);
    ReadHeader(in, header);
    TDeviceSink out(dest);
    const TInflated content = Inflate(in, out, maxOutput);
    CheckTrailer(in, content);
    in.Release();
}

} // namespace Gzip
