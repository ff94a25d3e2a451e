/*
 * Codes each entry as it is added and lays the archive out only when written. Bytes come out in
 * this order: archive header, directory header, directory, then the data blocks in the order they
 * were added. The directory's size depends only on the entries and the directory version, so it is
 * summed first; that sum fixes where every block starts. ToBytes puts a single-fragment header in
 * front. Save passes the same layout to TFragmentedStream::WriteFragments, which adds the fragment
 * header and splits the bytes into files.
 */
#include "archive/ArchiveWriter.h"

#include "archive/AHdr.h"
#include "archive/CBasic.h"
#include "archive/FStream.h"
#include "core/KestroError.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

void TArchiveWriter::Add(const QString& name, const QString& path, QByteArrayView data,
                         TCompressMode mode) {
    // Size is stored as an int32, so larger data cannot be described by its entry.
    if (data.size() > std::numeric_limits<std::int32_t>::max())
        throw EKestroError(QStringLiteral("%1 is too large for an archive.").arg(name));
    const auto compressor = TCompressor::Create(std::uint8_t(mode));
    TItem item;
    item.Entry.Name = name;
    item.Entry.Path = path;
    item.Entry.Size = std::int32_t(data.size());
    item.Entry.CompressMode = std::uint8_t(mode);
    // The CRC covers the uncompressed data; after the check above the size fits zlib's uInt.
    item.Entry.CRC = std::uint32_t(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
    item.Entry.Action = TArchiveFATAction::Add;
    item.Block = compressor->Compress(data);
    FItems.push_back(std::move(item));
}

QByteArray TArchiveWriter::LogicalStream(std::int32_t maxFragmentSize) const {
    TArchiveFAT fat;
    qint64 directorySize = 0;
    for (const TItem& item : FItems)
        directorySize += TArchiveFAT::EntryByteSize(item.Entry, FDirectoryVersion);
    // Archive header 9 bytes, directory header 8.
    qint64 position = 9 + 8 + directorySize;
    for (const TItem& item : FItems) {
        TArchiveFATEntry e = item.Entry;
        // Position and SizeInArchive are int32, so every block must end below that limit.
        if (position + item.Block.size() > std::numeric_limits<std::int32_t>::max())
            throw EKestroError(QStringLiteral("Archive too large."));
        e.Position = std::int32_t(position);
        e.SizeInArchive = std::int32_t(item.Block.size());
        position += item.Block.size();
        fat.Add(std::move(e));
    }

    TArchiveHeader header;
    // Any negative size is stored as -1, meaning one unsplit file.
    header.MaxArchiveFileSize = maxFragmentSize < 0 ? -1 : maxFragmentSize;
    const TFragmentHeader fragments = TFragmentedStream::HeaderFor(position, maxFragmentSize);
    // The archive header's count is a byte, so it is clamped at 255. An unsplit archive gets
    // LastFragmentNr 0, so the count is 1.
    header.NrArchiveFiles = std::uint8_t(std::min(fragments.LastFragmentNr + 1, 255));
    TArchiveFATHeader fatHeader;
    fatHeader.Version = FDirectoryVersion;
    fatHeader.NrFATEntries = std::int32_t(FItems.size());

    QByteArray out;
    out.reserve(position);
    header.Write(out);
    fatHeader.Write(out);
    fat.Write(out, FDirectoryVersion);
    for (const TItem& item : FItems)
        out.append(item.Block);
    return out;
}

QByteArray TArchiveWriter::ToBytes() const {
    const QByteArray logical = LogicalStream(-1);
    // Always uses -1 here, so the fragment header agrees with the MaxArchiveFileSize written by
    // LogicalStream(-1).
    QByteArray out = TFragmentedStream::HeaderBytes(TFragmentedStream::HeaderFor(logical.size(), -1));
    out.append(logical);
    return out;
}

void TArchiveWriter::Save(const QString& fileName, std::int32_t maxFragmentSize) const {
    TFragmentedStream::WriteFragments(fileName, LogicalStream(maxFragmentSize), maxFragmentSize);
}
