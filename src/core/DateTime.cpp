/*
 * Converts between the stored day-count form and calendar parts, Qt date and time types and
 * display text. Every reading path goes through Split, which rounds to the millisecond before
 * taking the day apart, so Decode, DateOf, TimeOf and the To* conversions agree on which day a
 * value falls in. Before the epoch the day is the truncated integer part and the time of day
 * counts away from zero, matching ComposeDateTime. The value 0 is treated as "none" by FromQDate
 * for invalid dates and by the formatters, which return empty text for it.
 */
#include "core/DateTime.h"

#include "core/KestroError.h"

#include <cmath>
#include <cstdlib>

namespace DateTimeUtils {

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMsPerDay = 86400000;

// Splits into whole days and milliseconds of the day, rounding the whole
// value to the millisecond first so 23:59:59.9999 becomes the next midnight.
void Split(TDateTime value, qint64& days, qint64& msOfDay) {
    // Division truncates toward zero, so for -1.25 (total -108000000) days is -1 and the absolute
    // remainder gives 21600000 ms, 06:00, the time counted away from zero.
    const qint64 total = std::llround(value * MSecsPerDay);
    days = total / kMsPerDay;
    msOfDay = std::llabs(total) % kMsPerDay;
}
} // namespace

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
    // QDate::isValid covers month and day ranges and leap years; the explicit year bounds keep
    // results within years 1 to 9999.
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
        return false;
    // Day numbers count from 30 December 1899: 31 December 1899 gives 1 and 1 January 1900 gives
    // 2.
    result = double(kEpoch.daysTo(QDate(year, month, day)));
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result) {
    if (hour < 0 || hour >= 24 || minute < 0 || minute >= 60 || second < 0 || second >= 60 ||
        msec < 0 || msec >= 1000)
        return false;
    // The time becomes a fraction of a day: 06:00 gives 0.25 and 12:00 gives 0.5.
    result = (double(hour) * 3600000.0 + double(minute) * 60000.0 + double(second) * 1000.0 +
              double(msec)) /
             MSecsPerDay;
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime r = 0;
    // Unlike the Try form, an impossible date such as 30 February raises EKestroError instead of
    // returning false.
    if (!TryEncodeDate(year, month, day, r))
        throw EKestroError(QStringLiteral("Invalid argument to date encode"));
    return r;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
    TDateTime r = 0;
    if (!TryEncodeTime(hour, minute, second, msec, r))
        throw EKestroError(QStringLiteral("Invalid argument to time encode"));
    return r;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int msec) {
    return ComposeDateTime(EncodeDate(year, month, day), EncodeTime(hour, minute, second, msec));
}

TDateTime ComposeDateTime(TDateTime date, TDateTime time) {
    // Date -1 with time 0.25 gives -1.25, which Split reads back as day -1 at 06:00.
    return date >= 0 ? date + time : date - time;
}

TDateTimeParts Decode(TDateTime value) {
    TDateTimeParts p;
    // NaN and infinities yield parts that are all zero rather than throwing.
    if (!std::isfinite(value))
        return p;
    qint64 days = 0, ms = 0;
    Split(value, days, ms);
    const QDate d = kEpoch.addDays(days);
    p.Year = d.year();
    p.Month = d.month();
    p.Day = d.day();
    p.Hour = int(ms / 3600000);
    p.Minute = int(ms / 60000 % 60);
    p.Second = int(ms / 1000 % 60);
    p.MilliSecond = int(ms % 1000);
    return p;
}

TDateTime DateOf(TDateTime value) {
    qint64 days = 0, ms = 0;
    Split(value, days, ms);
    // Because Split rounds first, 23:59:59.9999 of one day gives the following day here.
    return double(days);
}

TDateTime TimeOf(TDateTime value) {
    qint64 days = 0, ms = 0;
    Split(value, days, ms);
    // Always in [0, 1), even for dates before the epoch.
    return double(ms) / MSecsPerDay;
}

QDate ToQDate(TDateTime value) {
    qint64 days = 0, ms = 0;
    Split(value, days, ms);
    return kEpoch.addDays(days);
}

QTime ToQTime(TDateTime value) {
    qint64 days = 0, ms = 0;
    Split(value, days, ms);
    // The int conversion is within range because the remainder is under 86400000.
    return QTime::fromMSecsSinceStartOfDay(int(ms));
}

QDateTime ToQDateTime(TDateTime value) {
    return QDateTime(ToQDate(value), ToQTime(value));
}

TDateTime FromQDate(QDate date) {
    // An invalid date maps to 0, the "none" value.
    return date.isValid() ? double(kEpoch.daysTo(date)) : 0.0;
}

TDateTime FromQDateTime(const QDateTime& value) {
    // The stored fraction is the local time of day, so a UTC or offset value is shifted to local
    // time before its date and time are taken.
    const QDateTime local = value.toLocalTime();
    return ComposeDateTime(FromQDate(local.date()),
                           double(local.time().msecsSinceStartOfDay()) / MSecsPerDay);
}

QString FormatDate(TDateTime value, const QLocale& locale) {
    // Only an exact 0 is empty; a value with only a time of day still formats as 30 December 1899.
    if (value == 0)
        return QString();
    const QDate d = ToQDate(value);
    return locale.dayName(d.dayOfWeek(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(d, QLocale::ShortFormat);
}

QString FormatLongWeekdayDate(TDateTime value, const QLocale& locale) {
    if (value == 0)
        return QString();
    const QDate d = ToQDate(value);
    return locale.dayName(d.dayOfWeek(), QLocale::LongFormat) + QLatin1Char(' ') +
           locale.toString(d, QLocale::ShortFormat);
}

QString ShortTimeFormat(const QLocale& locale) {
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    if (!format.contains(u's'))
        return format;
    // Drop the seconds (and any fraction after them) together with the
    // separator in front, keeping quoted literals such as "'h'" intact.
    QString result;
    bool quoted = false;
    // Example "HH:mm:ss": at the first 's' the trailing ':' is chopped from "HH:mm:", the second
    // 's' finds the letter 'm' and chops nothing, giving "HH:mm"; a trailing " AP" is kept.
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar ch = format.at(i);
        // The quote character itself falls through to be appended, whether it opens or closes a
        // literal.
        if (ch == u'\'')
            quoted = !quoted;
        if (quoted || (ch != u's' && ch != u'z')) {
            result += ch;
            continue;
        }
        // Chops the separator before the seconds or fraction, such as ':' or '.', but stops at a
        // letter or quote so the minutes and quoted literals survive.
        while (!result.isEmpty() && !result.back().isLetter() && result.back() != u'\'')
            result.chop(1);
    }
    return result.trimmed();
}

QString FormatTime(TDateTime value, const QLocale& locale) {
    const QTime t = ToQTime(value);
    // Midnight, including the value 0, gives empty text, so a date without a time of day shows no
    // time.
    if (t.msecsSinceStartOfDay() == 0)
        return QString();
    return locale.toString(t, ShortTimeFormat(locale));
}

} // namespace DateTimeUtils
