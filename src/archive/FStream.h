#pragma once

#include "archive/CStream.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QIODevice;

// The 16 bytes at the start of fragment 0.
struct TFragmentHeader {
    static constexpr int ByteSize = 16;
    static constexpr std::int32_t CurrentVersion = 100;

    std::int32_t Version = CurrentVersion;
    // -1 (any negative value) for an archive kept in one file; otherwise the
    // size of every fragment file but the last.
    std::int32_t MaxFragmentSize = -1;
    std::int32_t LastFragmentNr = 0;
    // Counted from the start of the last fragment file, header included when
    // that is fragment 0.
    std::int32_t LastFragmentSize = 0;
};

// The archive's logical stream: everything after the fragment header, spread
// over the fragment files NAME.EXT, NAME.1, NAME.2 ... (or held by one device).
// Logical position p is physical offset p + 16 over the concatenated fragments.
class TFragmentedStream {
public:
    // Fragment 0 is fileName; the others lie beside it.
    explicit TFragmentedStream(const QString& fileName);
    // The device holds fragment 0, a whole single-fragment archive from offset
    // 0. It is not owned and must outlive this stream.
    explicit TFragmentedStream(QIODevice* device);
    ~TFragmentedStream();
    TFragmentedStream(const TFragmentedStream&) = delete;
    TFragmentedStream& operator=(const TFragmentedStream&) = delete;

    // Reads and checks the fragment header; throws EArchiveError.
    void ReadHeader();
    const TFragmentHeader& Header() const { return FHeader; }

    // Reads up to count logical bytes; fewer only where the data ends (a
    // missing or short fragment file ends it too).
    qint64 Read(char* data, qint64 count);
    // Any position at or after 0 is accepted; reading past Size() gives nothing.
    void Seek(qint64 position) { FPosition = position < 0 ? 0 : position; }
    qint64 Position() const { return FPosition; }
    // The logical bytes that can actually be read. Lengths and counts taken
    // from the file are checked against it before anything is allocated.
    qint64 Size() const { return FSize; }
    qint64 Remaining() const { return FPosition < FSize ? FSize - FPosition : 0; }

    // Asked for another folder when a fragment file is missing; returning false
    // cancels and the read ends short.
    std::function<bool(int fragmentNr, QString& folder)> OnDiskChange;

    // NAME.EXT -> NAME.n in the same folder.
    static QString FragmentFileName(const QString& archiveFileName, int fragmentNr);
    // Writes header and logical stream as fragment files of maxFragmentSize
    // bytes (negative: one file). Throws EKestroError when a file cannot be written.
    static void WriteFragments(const QString& fileName, QByteArrayView logical,
                               std::int32_t maxFragmentSize);
    // The fragment header that WriteFragments writes for a logical stream of
    // the given size, and its 16 bytes.
    static TFragmentHeader HeaderFor(qint64 logicalSize, std::int32_t maxFragmentSize);
    static QByteArray HeaderBytes(const TFragmentHeader& header);

private:
    qint64 ReadFragment(int fragmentNr, qint64 offset, char* data, qint64 count);
    bool SelectFragment(int fragmentNr);
    qint64 FragmentFileSize(int fragmentNr) const;
    void ComputeSize();

    QString FFileName;
    QString FFolder;
    QIODevice* FDevice = nullptr;
    TBufferedFileStream FFile;
    int FCurrentFragment = -1;
    TFragmentHeader FHeader;
    qint64 FPosition = 0;
    qint64 FSize = 0;
};
