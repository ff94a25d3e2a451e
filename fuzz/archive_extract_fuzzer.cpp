// Opens the input as an archive and extracts every entry; then wraps the input
// as the data block of a one-entry archive so that the decoders see it
// directly. Every outcome but an archive error is a finding.
#include "archive/Archive.h"
#include "archive/ArchiveError.h"
#include "archive/ByteIO.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

void OpenAndExtract(QByteArray& bytes) {
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    TArchive archive;
    try {
        archive.OpenFromStream(&in);
    } catch (const EArchiveError&) {
        return;
    }
    for (int i = 0; i < archive.FAT().Count() && i < 16; ++i) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        try {
            archive.ExtractFileToStream(&out, i);
        } catch (const EArchiveError&) {
        }
    }
}

// Fragment header, archive and directory headers, one entry "f" (directory
// version 103) whose block is the rest of the input, coded with the mode
// chosen by the first byte.
QByteArray WrapAsBlock(const std::uint8_t* data, size_t size) {
    using namespace ArchiveBytes;
    const std::uint8_t mode = data[0] % 5; // 4 exercises the unknown method
    const QByteArray block(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QByteArray logical;
    PutInt32(logical, 102);
    PutByte(logical, 1);
    PutInt32(logical, -1);
    PutInt32(logical, 103);
    PutInt32(logical, 1);
    PutInt32(logical, 1);
    PutUInt16(logical, u'f');
    PutInt32(logical, 0);
    PutInt32(logical, 1 << 20); // Size
    PutInt32(logical, std::int32_t(logical.size() + 9)); // Position: right after this entry
    PutInt32(logical, std::int32_t(block.size()));
    PutByte(logical, mode);
    logical += block;
    QByteArray bytes;
    PutInt32(bytes, 100);
    PutInt32(bytes, -1);
    PutInt32(bytes, 0);
    PutInt32(bytes, std::int32_t(logical.size() + 16));
    return bytes + logical;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    QByteArray whole(reinterpret_cast<const char*>(data), qsizetype(size));
    OpenAndExtract(whole);
    if (size > 0) {
        QByteArray wrapped = WrapAsBlock(data, size);
        OpenAndExtract(wrapped);
    }
    return 0;
}
