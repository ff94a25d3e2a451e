#pragma once

#include <QString>
#include <QStringView>

// Case-insensitive comparison for the letters A to Z only: every other
// character, accented letters included, must match exactly. Names in messages
// and archives compare this way whatever the process locale.
// The UTF-16 code units of a string (QString::utf16() is ushort-typed).
inline const char16_t* Utf16(const QString& s) {
    return reinterpret_cast<const char16_t*>(s.constData());
}

inline char16_t AsciiUpper(char16_t c) {
    return (c >= u'a' && c <= u'z') ? char16_t(c - (u'a' - u'A')) : c;
}

bool SameText(QStringView a, QStringView b) noexcept;
bool SameText(QLatin1StringView a, QStringView b) noexcept;
inline bool SameText(QStringView a, QLatin1StringView b) noexcept { return SameText(b, a); }

// Upper-cases A to Z only.
QString AsciiUpperCase(QStringView s);

// Removes every character at or below the space character from both ends,
// the trimming rule of the stored texts.
QStringView TrimControl(QStringView s) noexcept;

// Lower case without accents, so "lodz" finds "Łódź": combining marks are
// dropped after decomposition, and letters with a stroke, which do not
// decompose, become their plain letter.
QString FoldForSearch(QStringView s);
// Whether text contains needle ignoring case, or ignoring case and accents.
bool ContainsFolded(QStringView text, QStringView needle);
