#pragma once

#include <QFile>
#include <QString>

// A read-only archive file. QFile buffers on its own; this class only keeps the
// archive code independent of where the bytes come from and never throws.
class TBufferedFileStream {
public:
    TBufferedFileStream() = default;
    TBufferedFileStream(const TBufferedFileStream&) = delete;
    TBufferedFileStream& operator=(const TBufferedFileStream&) = delete;

    bool Open(const QString& fileName);
    void Close() { FFile.close(); }
    bool IsOpen() const { return FFile.isOpen(); }
    const QString& FileName() const { return FFileName; }

    qint64 Size() const { return FFile.size(); }
    // Reads up to count bytes at offset; returns how many arrived (0 at the end
    // or on an error).
    qint64 ReadAt(qint64 offset, char* data, qint64 count);

private:
    QFile FFile;
    QString FFileName;
};
