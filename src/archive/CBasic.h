#pragma once

#include "archive/AFAT.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <memory>

class TFragmentedStream;

// One coding method of entry data blocks. Decoders read outside input: they
// stay inside their buffers on any byte sequence, do work bounded by the
// input, and raise an EArchiveError instead of producing a wrong result.
class TCompressor {
public:
    static constexpr std::uint16_t HeaderVersion = 100;
    // Version, type and the method's int32.
    static constexpr int HeaderSize = 8;
    // What the message "Archive Corrupt, extracted file corrupt" reports.
    static QString CorruptMessage();

    virtual ~TCompressor() = default;
    virtual TCompressMode Mode() const = 0;

    // Decodes the block of entry that starts at the stream's position and
    // appends the bytes to out.
    virtual void Decompress(TFragmentedStream& stream, const TArchiveFATEntry& entry,
                            QByteArray& out) = 0;
    // The whole data block for data, compressor header included.
    virtual QByteArray Compress(QByteArrayView data) = 0;

    // nullptr for a mode byte that names no method.
    static std::unique_ptr<TCompressor> Create(std::uint8_t mode);

protected:
    // Reads and checks the compressor header; returns the method's int32.
    std::int32_t ReadHeader(TFragmentedStream& stream);
    void WriteHeader(QByteArray& out, std::int32_t value) const;
};

// Mode 0: the bytes as they are, without a compressor header.
class TCompressorNull : public TCompressor {
public:
    TCompressMode Mode() const override { return TCompressMode::Store; }
    void Decompress(TFragmentedStream& stream, const TArchiveFATEntry& entry,
                    QByteArray& out) override;
    QByteArray Compress(QByteArrayView data) override { return data.toByteArray(); }
};
