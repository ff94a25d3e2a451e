#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

// A piece of a gzip member's content, compressed on its own: raw deflate
// blocks, none of them final, ending on a byte boundary after a full flush.
// Such pieces can be laid side by side in any order and number; a final
// empty block and the trailer then make one ordinary gzip member, which is
// how parallel gzip tools join their work. Replacing one piece costs only
// its own compression.
struct TDeflatedPiece {
    QByteArray Deflated;
    quint32 Crc = 0;   // CRC-32 of the uncompressed piece
    qint64 Length = 0; // its uncompressed length
};

namespace GzipPieces {

// Throws EPlannerError when zlib fails (out of memory).
TDeflatedPiece Deflate(QByteArrayView text, int level);

// The gzip member whose content is the pieces' texts in order: the header
// every member on the wire carries (no optional fields), the pieces, an
// empty final stored block, CRC-32 and length of the whole.
QByteArray Member(const std::vector<TDeflatedPiece>& pieces);

} // namespace GzipPieces
