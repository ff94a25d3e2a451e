/*
 * Maps the archive's logical bytes onto one or more fragment files. Fragment 0 starts with a
 * 16-byte header: version, max fragment size, last fragment number, last fragment size. Logical
 * position p sits at physical offset p+16, in fragment (p+16)/max at the remainder; a negative max
 * means a single file. ReadHeader must run before Read, because it sets FHeader and FSize.
 * Fragments are looked up by bare name in FFolder, and OnDiskChange may move FFolder when a
 * fragment is missing. The writing half computes a header for a size and writes the fragments with
 * QSaveFile.
 */
#include "archive/FStream.h"

#include "archive/ArchiveError.h"
#include "archive/ByteIO.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>

#include <algorithm>
#include <limits>

namespace {

// Below this a fragment 0 could not even hold the fragment header.
constexpr std::int32_t MinFragmentSize = TFragmentHeader::ByteSize;

} // namespace

TFragmentedStream::TFragmentedStream(const QString& fileName)
    : FFileName(fileName), FFolder(QFileInfo(fileName).absolutePath()) {}

TFragmentedStream::TFragmentedStream(QIODevice* device) : FDevice(device) {}

TFragmentedStream::~TFragmentedStream() = default;

// Removes only the last suffix and appends the number: "data.arc" becomes "data.2", "a.b.arc"
// becomes "a.b.2", and "res" becomes "res.2". A folder is kept unless the name was given bare.
QString TFragmentedStream::FragmentFileName(const QString& archiveFileName, int fragmentNr) {
    const QFileInfo info(archiveFileName);
    QString base = info.completeBaseName();
    if (info.suffix().isEmpty())
        base = info.fileName();
    const QString name = base + QLatin1Char('.') + QString::number(fragmentNr);
    const QString folder = info.path();
    return folder == QLatin1String(".") && !archiveFileName.startsWith(QLatin1String("./"))
               ? name
               : folder + QLatin1Char('/') + name;
}

void TFragmentedStream::ReadHeader() {
    // Forces SelectFragment to reopen fragment 0 rather than reuse a file from an earlier archive.
    FCurrentFragment = -1;
    char raw[TFragmentHeader::ByteSize];
    // Reads fragment 0 directly at offset 0, because the logical mapping in Read needs the header
    // being read here.
    if (ReadFragment(0, 0, raw, sizeof raw) != qint64(sizeof raw))
        throw EArchiveError(QStringLiteral("Read header error."), TParseErrorKind::Truncated, 0);
    TFragmentHeader h;
    h.Version = ArchiveBytes::GetInt32(raw);
    h.MaxFragmentSize = ArchiveBytes::GetInt32(raw + 4);
    h.LastFragmentNr = ArchiveBytes::GetInt32(raw + 8);
    h.LastFragmentSize = ArchiveBytes::GetInt32(raw + 12);
    if (h.Version != TFragmentHeader::CurrentVersion)
        throw EArchiveError(QStringLiteral("Version error."), TParseErrorKind::Unsupported, 0);
    // A fragment size of 0 would divide by zero and a last fragment size of 0
    // or less would make every read step empty; neither can describe real files.
    if (h.MaxFragmentSize >= 0 && h.MaxFragmentSize < MinFragmentSize)
        throw EArchiveError(QStringLiteral("Fragment size error."), TParseErrorKind::Malformed, 4);
    if (h.LastFragmentNr < 0)
        throw EArchiveError(QStringLiteral("Fragment size error."), TParseErrorKind::Malformed, 8);
    if (h.LastFragmentSize <= 0)
        throw EArchiveError(QStringLiteral("Fragment size error."), TParseErrorKind::Malformed, 12);
    // Stored only after every check passes, so a rejected header leaves the previous one in place.
    FHeader = h;
    FPosition = 0;
    ComputeSize();
}

void TFragmentedStream::ComputeSize() {
    const qint64 m = FHeader.MaxFragmentSize;
    qint64 physical = 0;
    // A device serves only fragment 0, so with fragments set only the first max bytes count.
    if (FDevice) {
        physical = FDevice->size();
        if (m >= 0)
            physical = std::min(physical, m);
    } else if (m < 0) {
        // A missing single file gives -1, which the clamp below turns into size 0.
        physical = std::max<qint64>(FragmentFileSize(0), 0);
    } else if (OnDiskChange) {
        // Fragments may sit on media not yet inserted: trust the header.
        physical = qint64(FHeader.LastFragmentNr) * m + FHeader.LastFragmentSize;
    } else {
        // Reachable bytes end at the first missing or short fragment.
        for (qint64 k = 0; k <= FHeader.LastFragmentNr; ++k) {
            // For example, with max 1000 and fragments of 1000, 1000 and 300 bytes, physical is
            // 2300 and FSize 2284. If fragment 1 is missing, physical is 1000 and FSize 984.
            const qint64 s = FragmentFileSize(int(k));
            if (s < 0)
                break;
            // Bytes past max in an oversized fragment are ignored, as Read never reaches them.
            physical += std::min(s, m);
            if (s < m)
                break;
        }
    }
    // Logical size excludes the header and never goes below 0.
    FSize = std::max<qint64>(physical - TFragmentHeader::ByteSize, 0);
}

qint64 TFragmentedStream::FragmentFileSize(int fragmentNr) const {
    const QString name = fragmentNr == 0 ? FFileName : FragmentFileName(FFileName, fragmentNr);
    // Only the bare name is used, so FFolder decides where each fragment is looked for.
    const QFileInfo info(QDir(FFolder).filePath(QFileInfo(name).fileName()));
    return info.isFile() ? info.size() : -1;
}

bool TFragmentedStream::SelectFragment(int fragmentNr) {
    // The open fragment is reused, so consecutive reads in one fragment do not reopen the file.
    if (FCurrentFragment == fragmentNr && FFile.IsOpen())
        return true;
    FFile.Close();
    FCurrentFragment = -1;
    const QString name = fragmentNr == 0 ? FFileName : FragmentFileName(FFileName, fragmentNr);
    const QString bare = QFileInfo(name).fileName();
    for (;;) {
        const QString path = QDir(FFolder).filePath(bare);
        if (QFileInfo(path).isFile() && FFile.Open(path)) {
            FCurrentFragment = fragmentNr;
            return true;
        }
        QString folder = FFolder;
        // The callback gets the fragment number and may change the folder; returning true retries
        // there. The loop goes on until the file opens or the callback declines or is absent.
        if (!OnDiskChange || !OnDiskChange(fragmentNr, folder))
            return false;
        FFolder = folder;
    }
}

qint64 TFragmentedStream::ReadFragment(int fragmentNr, qint64 offset, char* data, qint64 count) {
    if (FDevice) {
        // The device holds fragment 0 only, and offsets on it are absolute.
        if (fragmentNr != 0 || !FDevice->seek(offset))
            return 0;
        qint64 total = 0;
        while (total < count) {
            const qint64 got = FDevice->read(data + total, count - total);
            if (got <= 0)
                break;
            total += got;
        }
        return total;
    }
    if (!SelectFragment(fragmentNr))
        return 0;
    return FFile.ReadAt(offset, data, count);
}

qint64 TFragmentedStream::Read(char* data, qint64 count) {
    qint64 total = 0;
    const qint64 m = FHeader.MaxFragmentSize;
    while (total < count) {
        // With max 1000 and FPosition 1990, physical is 2006: fragment 2, offset 6, and a piece of
        // at most 994 bytes.
        const qint64 physical = FPosition + TFragmentHeader::ByteSize;
        int fragment = 0;
        qint64 offset = physical;
        qint64 piece = count - total;
        if (m < 0) {
            // In a single file the offset keeps growing, and each piece is at most
            // LastFragmentSize bytes.
            piece = std::min<qint64>(piece, FHeader.LastFragmentSize);
        } else {
            const qint64 k = physical / m;
            // A position past the last fragment ends the read short.
            if (k > FHeader.LastFragmentNr)
                break;
            fragment = int(k);
            offset = physical % m;
            piece = std::min(piece, m - offset);
        }
        const qint64 got = ReadFragment(fragment, offset, data + total, piece);
        total += got;
        FPosition += got;
        // A short piece ends the loop, and the caller sees the shortfall in the returned count.
        if (got < piece)
            break;
    }
    return total;
}

TFragmentHeader TFragmentedStream::HeaderFor(qint64 logicalSize, std::int32_t maxFragmentSize) {
    const qint64 physical = logicalSize + TFragmentHeader::ByteSize;
    TFragmentHeader h;
    if (maxFragmentSize < 0) {
        if (physical > std::numeric_limits<std::int32_t>::max())
            throw EKestroError(QStringLiteral("Archive too large."));
        h.MaxFragmentSize = -1;
        h.LastFragmentNr = 0;
        h.LastFragmentSize = std::int32_t(physical);
        return h;
    }
    // Uses the same minimum ReadHeader enforces, so any archive written here can be read back.
    if (maxFragmentSize < MinFragmentSize)
        throw EKestroError(QStringLiteral("Fragment size error."));
    // For example, 2284 logical bytes with max 1000 give physical 2300, last 2 and a last size of
    // 300. Physical 2000 gives last 1 and size 1000, never 0, as ReadHeader requires.
    const qint64 last = (physical - 1) / maxFragmentSize;
    if (last > std::numeric_limits<std::int32_t>::max())
        throw EKestroError(QStringLiteral("Archive too large."));
    h.MaxFragmentSize = maxFragmentSize;
    h.LastFragmentNr = std::int32_t(last);
    h.LastFragmentSize = std::int32_t(physical - last * maxFragmentSize);
    return h;
}

QByteArray TFragmentedStream::HeaderBytes(const TFragmentHeader& header) {
    QByteArray out;
    // The field order matches the offsets ReadHeader reads: 0, 4, 8 and 12.
    ArchiveBytes::PutInt32(out, header.Version);
    ArchiveBytes::PutInt32(out, header.MaxFragmentSize);
    ArchiveBytes::PutInt32(out, header.LastFragmentNr);
    ArchiveBytes::PutInt32(out, header.LastFragmentSize);
    return out;
}

void TFragmentedStream::WriteFragments(const QString& fileName, QByteArrayView logical,
                                       std::int32_t maxFragmentSize) {
    const TFragmentHeader h = HeaderFor(logical.size(), maxFragmentSize);
    QByteArray physical = HeaderBytes(h);
    physical.append(logical.data(), logical.size());

    // An unsplit archive is written whole as fragment 0.
    const qint64 step = maxFragmentSize < 0 ? physical.size() : qint64(maxFragmentSize);
    for (qint64 k = 0; k <= h.LastFragmentNr; ++k) {
        const QString name = k == 0 ? fileName : FragmentFileName(fileName, int(k));
        // QSaveFile replaces a file only on commit, so each fragment appears whole or not at all.
        // Fragments already written stay if a later one fails.
        QSaveFile file(name);
        const qint64 from = k * step;
        // Only the last fragment gets the remainder, which equals LastFragmentSize.
        const qint64 n = std::min<qint64>(step, physical.size() - from);
        if (!file.open(QIODevice::WriteOnly) || file.write(physical.constData() + from, n) != n ||
            !file.commit())
            throw EKestroError(QStringLiteral("Cannot write %1: %2").arg(name, file.errorString()));
    }
}
