/*
 * Opens an archive from a file or an already open device, reads its headers and directory at once,
 * and extracts entries by index into memory. A failure while reading the directory resets every
 * member, so the object is either fully loaded or empty. Close and the destructor perform the same
 * reset.
 */
#include "archive/Archive.h"

#include "archive/ArchiveError.h"
#include "archive/CBasic.h"
#include "archive/FStream.h"

#include <QIODevice>

TArchive::TArchive() = default;

TArchive::~TArchive() {
    Close();
}

void TArchive::Open(const QString& fileName) {
    Close();
    FStream = std::make_unique<TFragmentedStream>(fileName);
    ReadDirectory();
}

void TArchive::OpenFromStream(QIODevice* stream) {
    Close();
    FStream = std::make_unique<TFragmentedStream>(stream);
    ReadDirectory();
}

// Order matters: the fragment header comes first, then the archive header, then the FAT header,
// then the entries whose count and name format the FAT header supplies.
void TArchive::ReadDirectory() {
    try {
        FStream->ReadHeader();
        FHeader.Read(*FStream);
        FFATHeader.Read(*FStream);
        FFAT.Read(*FStream, FFATHeader.NrFATEntries, FFATHeader.Version);
    } catch (...) {
        Reset();
        throw;
    }
    FState = TArchiveState::asFileLoaded;
}

void TArchive::Reset() {
    FStream.reset();
    FHeader = TArchiveHeader();
    FFATHeader = TArchiveFATHeader();
    FFAT.Clear();
    FState = TArchiveState::asNoFileLoaded;
}

void TArchive::Close() {
    Reset();
}

// Every check runs before the seek: open stream, index in range, known mode byte, then position
// and size. Only after all of them pass is the block decompressed from Position.
QByteArray TArchive::ExtractFile(int index) {
    if (!FStream)
        throw EArchiveError(QStringLiteral("No archive open."), TParseErrorKind::Malformed);
    const TArchiveFATEntry* entry = FFAT.GetFATEntry(index);
    if (!entry)
        throw EArchiveError(QStringLiteral("File index out of range."), TParseErrorKind::Malformed);
    const std::unique_ptr<TCompressor> compressor = TCompressor::Create(entry->CompressMode);
    if (!compressor)
        throw ECompressorError(QStringLiteral("Unknown compression type."),
                               TParseErrorKind::Unsupported);
    // Refused before anything is read or allocated for the entry. A block
    // that starts past the end is one whose header cannot be read, and says
    // so in the words a short header gives.
    if (entry->Position < 0)
        throw EArchiveError(QStringLiteral("Entry position error."), TParseErrorKind::Malformed);
    if (entry->Position > FStream->Size())
        throw ECompressorError(QStringLiteral("Cannot read header"), TParseErrorKind::Truncated,
                               qint64(entry->Position) + TFragmentHeader::ByteSize);
    if (entry->SizeInArchive < 0)
        throw EArchiveError(QStringLiteral("Entry size error."), TParseErrorKind::Malformed);
    FStream->Seek(entry->Position);
    QByteArray out;
    compressor->Decompress(*FStream, *entry, out);
    // The callback fires only after a successful decompression.
    if (OnFileProgress)
        OnFileProgress(index);
    return out;
}

void TArchive::ExtractFileToStream(QIODevice* stream, int index) {
    // The whole entry is held in memory first, and a short write throws with the device's error
    // text.
    const QByteArray data = ExtractFile(index);
    if (stream->write(data) != data.size())
        throw EKestroError(QStringLiteral("Cannot write the extracted file: %1")
                               .arg(stream->errorString()));
}
