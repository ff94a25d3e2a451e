/*
 * Reads and writes an archive's directory: for each entry a name, a folder path, three int32
 * fields and a mode byte. Read bounds the entry count against the remaining stream and decodes
 * names in the format the directory version picks. On short or oversized data it throws
 * EArchiveError with a kind and an offset. Write emits the same layout, and EntryByteSize gives
 * its length.
 */
#include "archive/AFAT.h"

#include "archive/AHdr.h"
#include "archive/ArchiveError.h"
#include "archive/ByteIO.h"
#include "core/Cp1252.h"
#include "archive/FStream.h"
#include "core/StrUtils.h"

namespace {

// Offsets in errors add the fragment header to the logical position, so they also count the bytes
// that come before logical position 0.
qint64 Physical(const TFragmentedStream& stream) {
    return stream.Position() + TFragmentHeader::ByteSize;
}

[[noreturn]] void ThrowStreamError(qint64 at, TParseErrorKind kind) {
    throw EArchiveStreamError(QStringLiteral("Stream read error"), kind, at);
}

QString ReadName(TFragmentedStream& stream, std::int32_t dirVersion) {
    const qint64 at = Physical(stream);
    // Version 102 names are one length byte followed by that many CP-1252 bytes, so the 255-byte
    // buffer always fits.
    if (dirVersion == TArchiveFATHeader::AnsiNamesVersion) {
        unsigned char n = 0;
        if (stream.Read(reinterpret_cast<char*>(&n), 1) != 1)
            ThrowStreamError(at, TParseErrorKind::Truncated);
        char buf[255];
        if (stream.Read(buf, n) != n)
            ThrowStreamError(at, TParseErrorKind::Truncated);
        return DecodeCp1252(QByteArrayView(buf, n));
    }
    char b[4];
    if (stream.Read(b, 4) != 4)
        ThrowStreamError(at, TParseErrorKind::Truncated);
    const qint64 units = ArchiveBytes::GetInt32(b);
    // Other versions store an int32 count of two-byte units. A count of 1,000,000 with 100 bytes
    // left is refused as TooLarge before anything is allocated.
    if (units < 0 || units * 2 > stream.Remaining())
        ThrowStreamError(at, TParseErrorKind::TooLarge);
    QString s(units, Qt::Uninitialized);
    QByteArray raw(units * 2, Qt::Uninitialized);
    if (stream.Read(raw.data(), raw.size()) != raw.size())
        ThrowStreamError(at, TParseErrorKind::Truncated);
    char16_t* out = reinterpret_cast<char16_t*>(s.data());
    for (qint64 i = 0; i < units; ++i)
        out[i] = ArchiveBytes::GetUInt16(raw.constData() + 2 * i);
    return s;
}

std::int32_t ReadField(TFragmentedStream& stream, const char* field) {
    const qint64 at = Physical(stream);
    char b[4];
    if (stream.Read(b, 4) != 4)
        throw EArchiveError(QStringLiteral("Read error : %1.").arg(QLatin1StringView(field)),
                            TParseErrorKind::Truncated, at);
    return ArchiveBytes::GetInt32(b);
}

void WriteName(QByteArray& out, const QString& name, std::int32_t dirVersion) {
    // The single length byte limits a version 102 name to 255 encoded bytes, and a character
    // outside CP-1252 cannot be stored at all.
    if (dirVersion == TArchiveFATHeader::AnsiNamesVersion) {
        QByteArray bytes;
        if (!EncodeCp1252(name, bytes) || bytes.size() > 255)
            throw EKestroError(
                QStringLiteral("The name \"%1\" cannot be stored in a version 102 directory.")
                    .arg(name));
        ArchiveBytes::PutByte(out, std::uint8_t(bytes.size()));
        out.append(bytes);
        return;
    }
    ArchiveBytes::PutInt32(out, std::int32_t(name.size()));
    for (const QChar c : name)
        ArchiveBytes::PutUInt16(out, c.unicode());
}

} // namespace

QString TArchiveFATEntry::Key() const {
    if (Path.isEmpty())
        return Name;
    if (Path.endsWith(QLatin1Char('\\')))
        return Path + Name;
    return Path + QLatin1Char('\\') + Name;
}

const TArchiveFATEntry* TArchiveFAT::GetFATEntry(int index) const {
    return index >= 0 && index < Count() ? &FItems[size_t(index)] : nullptr;
}

TArchiveFATEntry* TArchiveFAT::GetFATEntry(int index) {
    return index >= 0 && index < Count() ? &FItems[size_t(index)] : nullptr;
}

// The scan is linear, so when keys are duplicated the lowest index wins.
int TArchiveFAT::FilenameToIndex(QStringView fileName) const {
    for (int i = 0; i < Count(); ++i) {
        if (SameText(FItems[size_t(i)].Key(), fileName))
            return i;
    }
    return -1;
}

void TArchiveFAT::Read(TFragmentedStream& stream, std::int32_t count, std::int32_t dirVersion) {
    // The smallest entry: two empty names, three int32 and the mode byte.
    const qint64 minEntry = (dirVersion == TArchiveFATHeader::AnsiNamesVersion ? 2 : 8) + 13;
    // In a version 103 directory with 210 bytes left, each entry needs at least 8 + 13 = 21 bytes,
    // so any count above 10 is refused. The offset minus 4 points back at the count field read
    // just before.
    if (count < 0 || count > stream.Remaining() / minEntry)
        throw EArchiveError(QStringLiteral("Directory size error."), TParseErrorKind::TooLarge,
                            Physical(stream) - 4);
    // The list is cleared only after the count passes. A refused count therefore leaves the
    // earlier entries in place, and a failure inside the loop leaves the entries read so far.
    FItems.clear();
    FItems.reserve(size_t(count));
    for (std::int32_t i = 0; i < count; ++i) {
        TArchiveFATEntry e;
        e.Name = ReadName(stream, dirVersion);
        e.Path = ReadName(stream, dirVersion);
        e.Size = ReadField(stream, "Size");
        e.Position = ReadField(stream, "Position");
        e.SizeInArchive = ReadField(stream, "SizeInArchive");
        const qint64 at = Physical(stream);
        char mode;
        if (stream.Read(&mode, 1) != 1)
            throw EArchiveError(QStringLiteral("Read error : CompressMode."),
                                TParseErrorKind::Truncated, at);
        e.CompressMode = std::uint8_t(mode);
        FItems.push_back(std::move(e));
    }
}

// Fields go out in the order Read expects them; the entry count is not written here.
void TArchiveFAT::Write(QByteArray& out, std::int32_t dirVersion) const {
    for (const TArchiveFATEntry& e : FItems) {
        WriteName(out, e.Name, dirVersion);
        WriteName(out, e.Path, dirVersion);
        ArchiveBytes::PutInt32(out, e.Size);
        ArchiveBytes::PutInt32(out, e.Position);
        ArchiveBytes::PutInt32(out, e.SizeInArchive);
        ArchiveBytes::PutByte(out, e.CompressMode);
    }
}

// This must agree with Write. A version 103 entry with Name a.txt and an empty Path takes 8 + 10 +
// 13 = 31 bytes. Version 102 counts one byte per character, giving 2 + 5 + 13 = 20.
qint64 TArchiveFAT::EntryByteSize(const TArchiveFATEntry& entry, std::int32_t dirVersion) {
    const qint64 names = dirVersion == TArchiveFATHeader::AnsiNamesVersion
                             ? 2 + entry.Name.size() + entry.Path.size()
                             : 8 + 2 * (entry.Name.size() + entry.Path.size());
    return names + 13;
}
