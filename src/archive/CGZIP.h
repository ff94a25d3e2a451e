#pragma once

#include "archive/CBasic.h"

// Mode 3: one zlib stream (RFC 1950) after the uncompressed size.
class TCompressorGZip : public TCompressor {
public:
    // Input pieces of the inflate loop, and the first piece of output.
    static constexpr int BufferSize = 32768;

    TCompressMode Mode() const override { return TCompressMode::Zlib; }
    // Leaves the stream right after the zlib stream's last byte: input read
    // past it is given back.
    void Decompress(TFragmentedStream& stream, const TArchiveFATEntry& entry,
                    QByteArray& out) override;
    QByteArray Compress(QByteArrayView data) override;
};
