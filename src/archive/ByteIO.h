/*
 * Reads and writes the little-endian integers used in the archive's fields. Readers build values
 * from unsigned bytes, so the signedness of char has no effect; the caller must supply enough
 * bytes. Writers append to the end of a QByteArray.
 */
#pragma once

#include <QByteArray>

#include <cstdint>
#include <cstring>

// Little-endian field access for the archive's on-disk structures.
namespace ArchiveBytes {

inline std::int32_t GetInt32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    // The top bit carries into the sign after the cast, so FF FF FF FF reads as -1.
    return std::int32_t(std::uint32_t(u[0]) | std::uint32_t(u[1]) << 8 | std::uint32_t(u[2]) << 16 |
                        std::uint32_t(u[3]) << 24);
}

inline std::uint16_t GetUInt16(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return std::uint16_t(u[0] | u[1] << 8);
}

inline void PutInt32(QByteArray& out, std::int32_t v) {
    const auto u = std::uint32_t(v);
    const char b[4] = {char(u & 0xFF), char(u >> 8 & 0xFF), char(u >> 16 & 0xFF), char(u >> 24)};
    out.append(b, 4);
}

inline void PutUInt16(QByteArray& out, std::uint16_t v) {
    const char b[2] = {char(v & 0xFF), char(v >> 8)};
    out.append(b, 2);
}

inline void PutByte(QByteArray& out, std::uint8_t v) { out.append(char(v)); }

} // namespace ArchiveBytes
