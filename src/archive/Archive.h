#pragma once

#include "archive/AFAT.h"
#include "archive/AHdr.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>

class QIODevice;
class TFragmentedStream;

enum class TArchiveState { asNoFileLoaded, asFileLoaded, asFileModified };

// The program's resource archive: a directory of named entries, each coded
// with one of four methods, in one file or spread over fragment files. Every
// format error is raised as an EArchiveError with the archive's own message.
class TArchive {
public:
    TArchive();
    ~TArchive();
    TArchive(const TArchive&) = delete;
    TArchive& operator=(const TArchive&) = delete;

    // Closes what is open, then reads headers and directory of the named file.
    // On failure the archive is left closed and the error propagates.
    void Open(const QString& fileName);
    // The same over a device holding a whole single-fragment archive from
    // offset 0. The device is not owned and must stay open until Close.
    void OpenFromStream(QIODevice* stream);
    void Close();

    TArchiveState State() const { return FState; }
    const TArchiveHeader& Header() const { return FHeader; }
    const TArchiveFATHeader& FATHeader() const { return FFATHeader; }
    const TArchiveFAT& FAT() const { return FFAT; }
    const TArchiveFATEntry* GetFATEntry(int index) const { return FFAT.GetFATEntry(index); }
    int FilenameToIndex(QStringView fileName) const { return FFAT.FilenameToIndex(fileName); }

    // Decodes entry index and appends its bytes to stream at its current
    // position. Nothing is written unless the whole entry decoded.
    void ExtractFileToStream(QIODevice* stream, int index);
    // The entry's bytes.
    QByteArray ExtractFile(int index);

    // The method for entries added to the archive; "good" unless changed.
    TCompressMode CompressMode() const { return FCompressMode; }
    void SetCompressMode(TCompressMode mode) { FCompressMode = mode; }
    std::int32_t MaxArchiveFileSize() const { return FMaxArchiveFileSize; }
    void SetMaxArchiveFileSize(std::int32_t size) { FMaxArchiveFileSize = size; }

    // Called after each extracted entry with its index.
    std::function<void(int index)> OnFileProgress;

private:
    void ReadDirectory();
    void Reset();

    std::unique_ptr<TFragmentedStream> FStream;
    TArchiveState FState = TArchiveState::asNoFileLoaded;
    TArchiveHeader FHeader;
    TArchiveFATHeader FFATHeader;
    TArchiveFAT FFAT;
    TCompressMode FCompressMode = TCompressMode::Good;
    std::int32_t FMaxArchiveFileSize = -1;
};
