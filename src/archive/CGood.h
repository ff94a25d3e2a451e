#pragma once

#include "archive/CBasic.h"

// Mode 2: one LZHUF stream after the uncompressed size. The best ratio of the
// methods and the slowest; the default for new entries.
class TCompressorGood : public TCompressor {
public:
    TCompressMode Mode() const override { return TCompressMode::Good; }
    void Decompress(TFragmentedStream& stream, const TArchiveFATEntry& entry,
                    QByteArray& out) override;
    QByteArray Compress(QByteArrayView data) override;
};
