/*
 * Wraps a read-only QFile with reads at a given offset. ReadAt seeks only when the file is
 * elsewhere and loops until count bytes arrive. Failures give 0 or a short count instead of an
 * exception.
 */
#include "archive/CStream.h"

bool TBufferedFileStream::Open(const QString& fileName) {
    FFile.close();
    FFileName = fileName;
    FFile.setFileName(fileName);
    return FFile.open(QIODevice::ReadOnly);
}

qint64 TBufferedFileStream::ReadAt(qint64 offset, char* data, qint64 count) {
    if (!FFile.isOpen() || offset < 0 || count <= 0)
        return 0;
    if (FFile.pos() != offset && !FFile.seek(offset))
        return 0;
    qint64 total = 0;
    while (total < count) {
        const qint64 got = FFile.read(data + total, count - total);
        if (got <= 0)
            break;
        total += got;
    }
    return total;
}
