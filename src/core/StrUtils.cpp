/*
 * String helpers that ignore the process locale. Comparison and upper-casing fold only a to z on
 * UTF-16 code units; trimming treats every unit at or below the space as blank. Search folding
 * decomposes to NFD, drops combining marks, replaces stroke letters and lower-cases, so
 * accent-free needles match accented text.
 */
#include "core/StrUtils.h"

bool SameText(QStringView a, QStringView b) noexcept {
    const qsizetype n = a.size();
    if (n != b.size())
        return false;
    const char16_t* pa = a.utf16();
    const char16_t* pb = b.utf16();
    // Two views over the same buffer with the same length are equal without a scan.
    if (pa == pb)
        return true;
    for (qsizetype i = 0; i < n; ++i) {
        // Equal units skip the upper-casing; the fold runs only on a mismatch.
        if (pa[i] != pb[i] && AsciiUpper(pa[i]) != AsciiUpper(pb[i]))
            return false;
    }
    return true;
}

bool SameText(QLatin1StringView a, QStringView b) noexcept {
    const qsizetype n = a.size();
    if (n != b.size())
        return false;
    const char* pa = a.data();
    const char16_t* pb = b.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        // The byte is widened through unsigned char so bytes above 127 become U+0080 to U+00FF
        // rather than negative values.
        const char16_t ca = char16_t(static_cast<unsigned char>(pa[i]));
        if (ca != pb[i] && AsciiUpper(ca) != AsciiUpper(pb[i]))
            return false;
    }
    return true;
}

QString AsciiUpperCase(QStringView s) {
    // One output unit per input unit; surrogates and non-ASCII letters are copied unchanged.
    QString r(s.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(r.data());
    for (qsizetype i = 0; i < s.size(); ++i)
        out[i] = AsciiUpper(s.utf16()[i]);
    return r;
}

QStringView TrimControl(QStringView s) noexcept {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= u' ')
        ++b;
    while (e > b && s[e - 1].unicode() <= u' ')
        --e;
    // The result is a slice of the input, so it is valid only while the input's storage lives; an
    // all-blank input gives an empty view.
    return s.sliced(b, e - b);
}

namespace {

// Letters with a stroke or a ligature, which decomposition leaves alone.
const char* StrokeLetter(char16_t c) {
    switch (c) {
    case u'\u0141': // Ł
    case u'\u0142':
        return "l";
    case u'\u00D8': // Ø
    case u'\u00F8':
        return "o";
    case u'\u0110': // Đ
    case u'\u0111':
        return "d";
    case u'\u0126': // Ħ
    case u'\u0127':
        return "h";
    case u'\u0131': // dotless i
        return "i";
    case u'\u00DF': // ß
        return "ss";
    default:
        return nullptr;
    }
}

} // namespace

QString FoldForSearch(QStringView s) {
    // NFD splits "ó" into "o" followed by a combining acute, whose mark category is skipped below.
    const QString decomposed = s.toString().normalized(QString::NormalizationForm_D);
    QString r;
    r.reserve(decomposed.size());
    for (QChar c : decomposed) {
        switch (c.category()) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
            continue;
        default:
            break;
        }
        // "ß" becomes two characters, so the result may be longer than the input.
        if (const char* plain = StrokeLetter(c.unicode()))
            r.append(QLatin1String(plain));
        else
            r.append(c.toLower());
    }
    return r;
}

bool ContainsFolded(QStringView text, QStringView needle) {
    // The cheaper case-insensitive search runs first; both sides are folded only when it fails.
    return text.contains(needle, Qt::CaseInsensitive) ||
           FoldForSearch(text).contains(FoldForSearch(needle));
}
