#pragma once

#include "archive/AFAT.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <vector>

// Builds archives for our tools and tests; the desk itself only reads them.
// Entries are coded when added; the layout is laid out when written.
class TArchiveWriter {
public:
    // 103 stores names as UTF-16, 102 as length-prefixed code page 1252.
    void SetDirectoryVersion(std::int32_t version) { FDirectoryVersion = version; }
    std::int32_t DirectoryVersion() const { return FDirectoryVersion; }

    // Path is empty for the root, folders separated by backslashes.
    void Add(const QString& name, const QString& path, QByteArrayView data, TCompressMode mode);
    int Count() const { return int(FItems.size()); }

    // The archive as one file (fragment header included). Throws EKestroError
    // when it cannot be laid out (too large, names unfit for the directory).
    QByteArray ToBytes() const;
    // Writes the archive, split into fragment files of maxFragmentSize bytes
    // unless that is negative.
    void Save(const QString& fileName, std::int32_t maxFragmentSize = -1) const;

private:
    QByteArray LogicalStream(std::int32_t maxFragmentSize) const;

    struct TItem {
        TArchiveFATEntry Entry;
        QByteArray Block;
    };
    std::vector<TItem> FItems;
    std::int32_t FDirectoryVersion = 103;
};
