// The gzip member reader on two kinds of input, picked by the first byte:
//  - even: the rest is taken as a member as it stands, read in memory and
//    through a device; both readers must agree, and whatever they accept
//    must survive a compress and decompress round trip;
//  - odd: the rest is content; it is compressed and the member damaged by
//    one flipped byte or a cut, both placed by the input's last bytes. A
//    damaged member may fail, but what it gives when it does not fail must
//    be the content.
#include "messaging/GzipStream.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Small enough to keep runs fast, large enough for real messages.
constexpr qint64 Limit = qint64(8) << 20;

void ReadAsMember(QByteArrayView input) {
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
}

void DamageAndRead(QByteArrayView content) {
    TGzipHeader header;
    if (content.size() > 8 && content[0] == 'N')
        header.FileName = content.sliced(1, 7).toByteArray();
    QByteArray member;
    Gzip::Compress(content, member, header);
    if (content.size() >= 3) {
        const auto* tail = reinterpret_cast<const uchar*>(content.data() + content.size() - 3);
        const qsizetype at = (tail[0] | tail[1] << 8) % member.size();
        if (tail[2] == 0)
            member.truncate(at);
        else
            member[at] = char(member[at] ^ tail[2]);
    }
    QByteArray out;
    try {
        Gzip::Decompress(member, out, Limit);
    } catch (const EKestroError&) {
        return;
    }
    if (out != content)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const QByteArrayView rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (data[0] & 1)
        DamageAndRead(rest);
    else
        ReadAsMember(rest);
    return 0;
}
