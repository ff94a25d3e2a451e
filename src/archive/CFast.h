#pragma once

#include "archive/CBasic.h"

// Mode 1: LZRW1-KH chunks of up to 32768 input bytes, each preceded by its
// packed length. Fast in both directions, modest ratio.
class TCompressorFast : public TCompressor {
public:
    // A packed chunk length at or above this is refused before it is read.
    static constexpr std::int32_t MaxChunkLength = 32784;

    TCompressMode Mode() const override { return TCompressMode::Fast; }
    void Decompress(TFragmentedStream& stream, const TArchiveFATEntry& entry,
                    QByteArray& out) override;
    QByteArray Compress(QByteArrayView data) override;
};
