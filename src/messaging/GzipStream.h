#pragma once

#include "core/KestroError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>

class QIODevice;

// A gzip member that cannot be read. Framing faults say "Data error", faults
// inside the deflate data carry the inflater's own text, and output beyond the
// caller's limit is TooLarge. The destination may hold a partial result.
class EGzipError : public EParseError {
public:
    using EParseError::EParseError;
};

// The optional header fields of a member. Written only when set; filled from
// the header when reading. Names and comments are 8-bit bytes as they stand
// in the member, without the terminating zero.
struct TGzipHeader {
    QByteArray FileName;
    QByteArray Comment;
    // Invalid (or outside the 32-bit seconds range) means no time stamp.
    QDateTime ModificationTime;
};

// One gzip member around a raw deflate stream: a ten-byte header, optional
// fields, the deflate data, then CRC-32 and length of the content. What goes
// on the wire carries no optional fields, so it always opens with
// 1F 8B 08 00 00 00 00 00 00 00.
namespace Gzip {

// Inflating stops with an error once the content passes this many bytes, so
// a small member cannot expand into unbounded memory.
inline constexpr qint64 DefaultMaxInflatedSize = qint64(256) << 20;
inline constexpr int DefaultLevel = -1; // zlib's default, level 6

// Appends one member holding `source` to `dest`.
void Compress(QByteArrayView source, QByteArray& dest, const TGzipHeader& header = {},
              int level = DefaultLevel);
QByteArray Compress(QByteArrayView source, int level = DefaultLevel);
// Reads `source` from its position to its end (it must be seekable: the data
// is read once for the CRC and once for deflating) and writes one member at
// `dest`'s position.
void Compress(QIODevice& source, QIODevice& dest, const TGzipHeader& header = {},
              int level = DefaultLevel);

// Reads the member at the start of `source` and appends its content to `dest`.
// Returns the member's length; bytes after it are not looked at.
qint64 Decompress(QByteArrayView source, QByteArray& dest,
                  qint64 maxOutput = DefaultMaxInflatedSize, TGzipHeader* header = nullptr);
QByteArray Decompress(QByteArrayView source, qint64 maxOutput = DefaultMaxInflatedSize);
// Reads one member from `source`'s position and writes its content at
// `dest`'s position. A seekable source is left just after the member. A
// sequential source must already hold the whole member: running out of
// input is a truncated member, not a reason to wait.
void Decompress(QIODevice& source, QIODevice& dest, qint64 maxOutput = DefaultMaxInflatedSize,
                TGzipHeader* header = nullptr);

} // namespace Gzip
