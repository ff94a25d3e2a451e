// Feeds arbitrary bytes to the gzip member reader, in memory and through a
// device read in chunks. Whatever it accepts must come back unchanged from a
// compress and decompress round trip, and both readers must agree.
#include "messaging/GzipStream.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
// Small enough to keep runs fast, large enough for real messages.
constexpr qint64 Limit = qint64(8) << 20;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    QByteArray out;
    bool ok = true;
    try {
        TGzipHeader header;
        const qint64 used = Gzip::Decompress(input, out, Limit, &header);
        if (used < 18 || used > input.size())
            std::abort();
    } catch (const EKestroError&) {
        ok = false;
    }

    QBuffer source;
    source.setData(input.toByteArray());
    source.open(QIODevice::ReadOnly);
    QBuffer streamed;
    streamed.open(QIODevice::WriteOnly);
    bool streamOk = true;
    try {
        Gzip::Decompress(source, streamed, Limit);
    } catch (const EKestroError&) {
        streamOk = false;
    }
    if (ok != streamOk || (ok && streamed.data() != out))
        std::abort();

    if (ok && Gzip::Decompress(Gzip::Compress(out), Limit) != out)
        std::abort();
    return 0;
}
