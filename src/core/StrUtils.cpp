#include "core/StrUtils.h"

bool SameText(QStringView a, QStringView b) noexcept {
    const qsizetype n = a.size();
    if (n != b.size())
        return false;
    const char16_t* pa = a.utf16();
    const char16_t* pb = b.utf16();
    if (pa == pb)
        return true;
    for (qsizetype i = 0; i < n; ++i) {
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
        const char16_t ca = char16_t(static_cast<unsigned char>(pa[i]));
        if (ca != pb[i] && AsciiUpper(ca) != AsciiUpper(pb[i]))
            return false;
    }
    return true;
}

QString AsciiUpperCase(QStringView s) {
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
    return s.sliced(b, e - b);
}
