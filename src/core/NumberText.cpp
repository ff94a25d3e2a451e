/*
 * Converts numbers to and from text without the process locale. Integers are parsed by hand with
 * overflow checks; floats are validated character by character into an ASCII buffer, with the
 * caller's separator turned into '.', and handed to std::from_chars; currency is the parsed float
 * scaled by 10000. Output uses printf's scientific digits, trimmed of trailing zeros and laid out
 * in fixed or scientific notation.
 */
#include "core/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

TFormatSettings TFormatSettings::ForLocale(int /*lcid*/) {
    // The identifier is ignored: every locale gets the default '.' separator.
    return TFormatSettings{};
}

namespace NumberText {

bool TryToInt64(QStringView text, std::int64_t& result) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    // An empty string or a lone sign is refused; no blanks are accepted anywhere.
    if (i == n)
        return false;
    // Accumulate negatively so the minimum value fits.
    std::int64_t v = 0;
    constexpr std::int64_t lo = std::numeric_limits<std::int64_t>::min();
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        const int d = c - u'0';
        // For a negative dividend integer division rounds up, giving the least v for which v * 10
        // - d stays at or above the minimum.
        if (v < (lo + d) / 10)
            return false;
        v = v * 10 - d;
    }
    if (!negative) {
        // "9223372036854775808" reaches the minimum while accumulating and is refused here, while
        // "-9223372036854775808" is accepted.
        if (v == lo)
            return false;
        v = -v;
    }
    result = v;
    return true;
}

bool TryToInt(QStringView text, int& result) {
    std::int64_t v = 0;
    // Text longer than 12 characters is refused before parsing, even when leading zeros would
    // leave a value that fits.
    if (text.size() > 12 || !TryToInt64(text, v) || v < std::numeric_limits<int>::min() ||
        v > std::numeric_limits<int>::max())
        return false;
    result = int(v);
    return true;
}

bool TryToFloat(QStringView text, double& result, QChar decimalSeparator) {
    qsizetype b = 0, e = text.size();
    while (b < e && text[b] == u' ')
        ++b;
    while (e > b && text[e - 1] == u' ')
        --e;
    // Each input character adds at most one byte to the buffer, so this limit keeps writes inside
    // its 512 bytes.
    if (e - b > 400)
        return false;
    char buf[512];
    int n = 0;
    qsizetype i = b;
    auto digits = [&]() {
        int count = 0;
        while (i < e && text[i] >= u'0' && text[i] <= u'9') {
            buf[n++] = char(text[i].unicode());
            ++i;
            ++count;
        }
        return count;
    };
    if (i < e && (text[i] == u'+' || text[i] == u'-')) {
        // A '+' is dropped because std::from_chars does not accept a leading plus.
        if (text[i] == u'-')
            buf[n++] = '-';
        ++i;
    }
    int mantissa = digits();
    // The caller's separator becomes '.', the only one from_chars reads; ".5" and "5." pass, while
    // a lone separator leaves no mantissa digits.
    if (i < e && text[i] == decimalSeparator) {
        buf[n++] = '.';
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < e && (text[i] == u'e' || text[i] == u'E')) {
        buf[n++] = 'e';
        ++i;
        if (i < e && (text[i] == u'+' || text[i] == u'-'))
            buf[n++] = char(text[i++].unicode());
        // An 'e' must be followed by at least one digit, so "1e" and "1e+" are refused.
        if (digits() == 0)
            return false;
    }
    if (i != e)
        return false;
    double v = 0;
    const auto r = std::from_chars(buf, buf + n, v);
    // Values too large for a double come back as out of range or infinite and are refused.
    if (r.ec != std::errc() || r.ptr != buf + n || !std::isfinite(v))
        return false;
    result = v;
    return true;
}

bool TryToCurrency(QStringView text, std::int64_t& result, QChar decimalSeparator) {
    double v = 0;
    if (!TryToFloat(text, v, decimalSeparator))
        return false;
    // "12.34567" gives 123456.7, rounded to 123457.
    const double scaled = std::round(v * 10000.0);
    // Kept below the int64 limit of about 9.22e18 so the cast cannot overflow; the negated
    // comparison also refuses NaN.
    if (!(std::fabs(scaled) < 9.2e18))
        return false;
    result = std::int64_t(scaled);
    return true;
}

QString FromFloat(double value, QChar decimalSeparator) {
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Negative zero compares equal to 0 and also gives "0".
    if (value == 0)
        return QStringLiteral("0");

    // 15 significant digits: d.dddddddddddddde[+-]xx
    char sci[40];
    // One digit before the point and 14 after make the 15 significant digits.
    std::snprintf(sci, sizeof sci, "%.14e", std::fabs(value));
    char digits[16];
    int nd = 0;
    const char* p = sci;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits[nd++] = *p;
    const int exponent = std::atoi(p + 1);
    // 1234.5 yields "12345" with exponent 3 after the trailing zeros go.
    while (nd > 1 && digits[nd - 1] == '0')
        --nd;

    QString out;
    out.reserve(24);
    if (value < 0)
        out += QLatin1Char('-');
    if (exponent >= -5 && exponent <= 14) {
        if (exponent >= 0) {
            // For 1234.5 this writes "1234" and then ".5"; for 1500 (digits "15") the missing
            // places are padded with zeros.
            for (int i = 0; i <= exponent; ++i)
                out += QLatin1Char(i < nd ? digits[i] : '0');
            if (nd > exponent + 1) {
                out += decimalSeparator;
                for (int i = exponent + 1; i < nd; ++i)
                    out += QLatin1Char(digits[i]);
            }
        } else {
            out += QLatin1Char('0');
            out += decimalSeparator;
            // For 0.00015 (exponent -4) this writes "0.000" before the digits "15".
            for (int i = -1; i > exponent; --i)
                out += QLatin1Char('0');
            for (int i = 0; i < nd; ++i)
                out += QLatin1Char(digits[i]);
        }
    } else {
        out += QLatin1Char(digits[0]);
        if (nd > 1) {
            out += decimalSeparator;
            for (int i = 1; i < nd; ++i)
                out += QLatin1Char(digits[i]);
        }
        out += QLatin1Char('E');
        // 1.5e-6 gives "1.5E-6" and 1e20 gives "1E20"; QString::number writes the exponent without
        // a plus sign.
        out += QString::number(exponent);
    }
    return out;
}

} // namespace NumberText
