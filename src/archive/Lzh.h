#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

// LZHUF: LZSS over a 4096-byte ring buffer with adaptively Huffman-coded
// characters and table-coded match positions, with the constants of the
// public-domain reference coder, so that streams made by either side decode
// on the other.
namespace Lzh {

constexpr int N = 4096;        // ring buffer
constexpr int F = 60;          // look-ahead, the longest match
constexpr int Threshold = 2;   // matches of this length or shorter are coded as literals
constexpr int NChar = 256 - Threshold + F; // 314 character codes
constexpr int T = NChar * 2 - 1;           // 627 tree nodes
constexpr int R = T - 1;                   // the root
constexpr unsigned MaxFreq = 0x8000;

// The most output one input byte can yield: a 60-byte copy needs at least one
// bit of character code and nine bits of position.
constexpr qint64 MaxExpansion = 48;

// The reference's position tables: p_code and p_len for encoding, d_code and
// d_len (Code and Len below) for decoding.
extern const std::uint8_t PCode[64];
extern const std::uint8_t PLen[64];
struct TDecodeTables {
    std::uint8_t Code[256];
    std::uint8_t Len[256];
};
extern const TDecodeTables DTables;

// Decodes until originalSize bytes or more have been appended to out (the last
// copy may run past it). Bytes past the end of input count as 0, as in the
// reference; a stream that needs more than a few of them is corrupt. Returns
// the number of bytes appended, or -1 for such a stream.
qint64 Decode(QByteArrayView input, qint64 originalSize, QByteArray& out);

QByteArray Encode(QByteArrayView data);

} // namespace Lzh
