/*
 * Converts between Windows-1252 bytes and UTF-16 text, one code unit per byte. Bytes 0x80 to 0x9F
 * go through a 32-entry table; every other byte maps to the same code point.
 */
#include "core/Cp1252.h"

namespace {

// 0x80 to 0x9F; the rest of the code page equals Latin-1.
constexpr char16_t High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

QString DecodeCp1252(QByteArrayView bytes) {
    // Every element is written in the loop, so the string needs no initial fill.
    QString s(bytes.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(s.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out[i] = (b >= 0x80 && b < 0xA0) ? High[b - 0x80] : char16_t(b);
    }
    return s;
}

bool EncodeCp1252(QStringView text, QByteArray& bytes) {
    bytes.resize(text.size());
    char* out = bytes.data();
    const char16_t* in = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = in[i];
        // Code points below 0x80 and from 0xA0 to 0xFF map to themselves. Anything else must
        // appear in the table, which is searched linearly, so surrogate halves and other
        // characters outside it fail.
        if (c < 0x80 || (c >= 0xA0 && c < 0x100)) {
            out[i] = char(c);
            continue;
        }
        int found = -1;
        for (int k = 0; k < 32; ++k) {
            if (High[k] == c) {
                found = k;
                break;
            }
        }
        if (found < 0)
            return false;
        out[i] = char(0x80 + found);
    }
    return true;
}
