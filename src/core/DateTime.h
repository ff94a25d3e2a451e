#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// A point in time as the planner stores it: days since 30 December 1899, the
// fraction being the local time of day. 0 means "none".
using TDateTime = double;

struct TDateTimeParts {
    int Year = 0, Month = 0, Day = 0;
    int Hour = 0, Minute = 0, Second = 0, MilliSecond = 0;
};

namespace DateTimeUtils {

constexpr double MSecsPerDay = 86400000.0;

bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result);
// Raise EKestroError for a date or time that does not exist.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int msec);
// Adds a time of day to a date; for dates before the epoch the time counts
// away from zero, as the stored form does.
TDateTime ComposeDateTime(TDateTime date, TDateTime time);

// Calendar parts, the time rounded to the nearest millisecond.
TDateTimeParts Decode(TDateTime value);
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);

QDate ToQDate(TDateTime value);
QTime ToQTime(TDateTime value);
QDateTime ToQDateTime(TDateTime value);
TDateTime FromQDate(QDate date);
TDateTime FromQDateTime(const QDateTime& value);

// "ddd ddddd": short weekday and short date; empty for 0.
QString FormatDate(TDateTime value, const QLocale& locale = QLocale());
// "dddd ddddd": long weekday and short date; empty for 0.
QString FormatLongWeekdayDate(TDateTime value, const QLocale& locale = QLocale());
// The locale's short time format without seconds: the C locale's carries
// them, which would make every listed time read "10:00:00".
QString ShortTimeFormat(const QLocale& locale = QLocale());
// "t": the short time in hours and minutes; empty when the time of day is 00:00.
QString FormatTime(TDateTime value, const QLocale& locale = QLocale());

} // namespace DateTimeUtils
