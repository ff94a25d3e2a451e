#pragma once

#include "archive/ByteIO.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

// `size` bytes from a linear congruential sequence, each below `alphabet`:
// the same bytes on every machine, compressible as much as the alphabet allows.
inline QByteArray Pseudorandom(int size, unsigned start, int alphabet = 256) {
    QByteArray out(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) {
        start = start * 1103515245u + 12345u;
        out[i] = char((start >> 16) % unsigned(alphabet));
    }
    return out;
}

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

// Archives laid out by hand, so that tests can set any field to any value.
// Fields left unset get the values a correct archive would have.
struct TRawArchive {
    struct TEntry {
        QString Name;
        QString Path;
        std::int32_t Size = 0;
        std::optional<std::int32_t> Position;
        std::optional<std::int32_t> SizeInArchive;
        std::uint8_t Mode = 0;
        QByteArray Block;
    };

    std::int32_t FragmentVersion = 100;
    std::int32_t MaxFragmentSize = -1;
    std::int32_t LastFragmentNr = 0;
    std::optional<std::int32_t> LastFragmentSize;
    std::int32_t ArchiveVersion = 102;
    std::int32_t DirVersion = 103;
    std::optional<std::int32_t> NrFATEntries;
    std::vector<TEntry> Entries;

    // One stored entry holding data.
    static TRawArchive Stored(const QString& name, const QString& path, const QByteArray& data) {
        TRawArchive a;
        a.Entries.push_back({name, path, std::int32_t(data.size()), {}, {}, 0, data});
        return a;
    }

    QByteArray Bytes() const {
        using namespace ArchiveBytes;
        auto name = [&](QByteArray& out, const QString& s) {
            if (DirVersion == 102) {
                PutByte(out, std::uint8_t(s.size()));
                out += s.toLatin1();
            } else {
                PutInt32(out, std::int32_t(s.size()));
                for (QChar c : s)
                    PutUInt16(out, c.unicode());
            }
        };
        QByteArray directory;
        for (const TEntry& e : Entries) {
            name(directory, e.Name);
            name(directory, e.Path);
            directory += QByteArray(13, '\0');
        }
        std::int32_t position = 9 + 8 + std::int32_t(directory.size());
        QByteArray logical;
        PutInt32(logical, ArchiveVersion);
        PutByte(logical, 1);
        PutInt32(logical, -1);
        PutInt32(logical, DirVersion);
        PutInt32(logical, NrFATEntries.value_or(std::int32_t(Entries.size())));
        QByteArray blocks;
        for (const TEntry& e : Entries) {
            name(logical, e.Name);
            name(logical, e.Path);
            PutInt32(logical, e.Size);
            PutInt32(logical, e.Position.value_or(position));
            PutInt32(logical, e.SizeInArchive.value_or(std::int32_t(e.Block.size())));
            PutByte(logical, e.Mode);
            position += std::int32_t(e.Block.size());
            blocks += e.Block;
        }
        logical += blocks;
        QByteArray out;
        PutInt32(out, FragmentVersion);
        PutInt32(out, MaxFragmentSize);
        PutInt32(out, LastFragmentNr);
        PutInt32(out, LastFragmentSize.value_or(std::int32_t(logical.size() + 16)));
        return out + logical;
    }
};

// A read-only device over bytes, kept alive with the archive that reads it.
struct TMemoryDevice {
    explicit TMemoryDevice(QByteArray bytes) : Bytes(std::move(bytes)), Device(&Bytes) {
        Device.open(QIODevice::ReadOnly);
    }
    QByteArray Bytes;
    QBuffer Device;
};
