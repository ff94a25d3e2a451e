#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

#include <cstdint>

// Number <-> text in the form the planner exchanges: decimal digits, the
// given decimal separator, never a thousands separator, independent of the
// process locale.
struct TFormatSettings {
    QChar DecimalSeparator = u'.';

    // The locale identifiers the messages are built with (1033, 127); both
    // mean "." and no thousands separator.
    static TFormatSettings ForLocale(int lcid);
};

namespace NumberText {

// Optional sign and decimal digits; false on anything else or on overflow.
bool TryToInt(QStringView text, int& result);
bool TryToInt64(QStringView text, std::int64_t& result);
// Optional surrounding blanks, sign, digits with one optional decimal
// separator, optional exponent. No thousands separators, no hex, no NaN.
bool TryToFloat(QStringView text, double& result, QChar decimalSeparator = u'.');
// A fixed-point amount with four decimals (value times 10000).
bool TryToCurrency(QStringView text, std::int64_t& result, QChar decimalSeparator = u'.');

// The general form with at most 15 significant digits: fixed notation without
// trailing zeros when the value has at most 15 integer digits and a magnitude
// of at least 0.00001, otherwise scientific ("1.5E-6", "1E20").
QString FromFloat(double value, QChar decimalSeparator = u'.');

} // namespace NumberText
