/*
 * Checks the date, clock, string and number helpers that the rest of the code relies on. Dates are
 * doubles counting days from the 1899-12-30 epoch, with the time of day as the fraction. TClock
 * can be replaced by a TFixedClock for the lifetime of that object. The number text helpers accept
 * only fixed, locale-independent forms, and their output can always be parsed back by the matching
 * reader.
 */
#include "core/Clock.h"
#include "core/DateTime.h"
#include "core/KestroError.h"
#include "core/NumberText.h"
#include "core/StrUtils.h"

#include "support/FixedClock.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace DateTimeUtils;

TEST(DateTime, EncodeDecodeRoundTrip) {
    const TDateTime d = EncodeDateTime(2024, 3, 9, 12, 30, 5, 250);
    // The whole part of a TDateTime is the day count, and the fraction is the time of day.
    EXPECT_DOUBLE_EQ(std::floor(d), 45360.0); // 9 March 2024
    const TDateTimeParts p = Decode(d);
    EXPECT_EQ(p.Year, 2024);
    EXPECT_EQ(p.Month, 3);
    EXPECT_EQ(p.Day, 9);
    EXPECT_EQ(p.Hour, 12);
    EXPECT_EQ(p.Minute, 30);
    EXPECT_EQ(p.Second, 5);
    EXPECT_EQ(p.MilliSecond, 250);
    // Zero is the epoch itself, 30 December 1899.
    EXPECT_EQ(Decode(0).Year, 1899);
    EXPECT_EQ(Decode(0).Day, 30);
}

TEST(DateTime, RoundsToTheMillisecondAcrossMidnight) {
    // 0.4 ms before midnight rounds to the next whole millisecond, which is midnight on 10 March,
    // not 23:59:59.999 on the 9th.
    const TDateTime almost = EncodeDate(2024, 3, 9) + (MSecsPerDay - 0.4) / MSecsPerDay;
    const TDateTimeParts p = Decode(almost);
    EXPECT_EQ(p.Day, 10);
    EXPECT_EQ(p.Hour, 0);
}

TEST(DateTime, RejectsImpossibleParts) {
    TDateTime r = 0;
    EXPECT_FALSE(TryEncodeDate(2023, 2, 29, r));
    EXPECT_FALSE(TryEncodeDate(2024, 13, 1, r));
    EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, r));
    EXPECT_FALSE(TryEncodeTime(0, 60, 0, 0, r));
    EXPECT_TRUE(TryEncodeDate(2024, 2, 29, r));
    // The Try forms report bad parts by returning false. EncodeDate throws EKestroError instead.
    EXPECT_THROW(EncodeDate(2024, 0, 1), EKestroError);
}

TEST(DateTime, TextForms) {
    const QLocale c(QLocale::English, QLocale::UnitedStates);
    // A zero date formats as empty rather than as the epoch. A date with no time fraction gives an
    // empty time.
    EXPECT_EQ(FormatDate(0, c), QString());
    EXPECT_EQ(FormatDate(EncodeDate(2024, 3, 9), c), QStringLiteral("Sat 3/9/24"));
    EXPECT_EQ(FormatTime(EncodeDate(2024, 3, 9), c), QString());
    EXPECT_FALSE(FormatTime(EncodeDateTime(2024, 3, 9, 14, 5, 0, 0), c).isEmpty());
}

// Venue PCs without a region run the C locale, whose short time has seconds.
TEST(DateTime, ShortTimeHasNoSeconds) {
    const TDateTime at = EncodeDateTime(2024, 3, 9, 10, 0, 30, 0);
    EXPECT_EQ(FormatTime(at, QLocale::c()), QStringLiteral("10:00"));
    EXPECT_EQ(FormatTime(at, QLocale(QLocale::German, QLocale::Germany)), QStringLiteral("10:00"));
    const QString us = FormatTime(at, QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_TRUE(us.startsWith(QStringLiteral("10:00")) && us.endsWith(QStringLiteral("AM")))
        << us.toStdString();
    // The short time format is built so that it never shows seconds, even where the locale's own
    // format has them.
    EXPECT_FALSE(ShortTimeFormat(QLocale::c()).contains(u's'));
}

TEST(Clock, ReplaceableForTests) {
    {
        // While this object lives, Today, Now and MonotonicMs read the fixed time, and Advance
        // moves all of them together.
        TFixedClock clock(QDateTime(QDate(2024, 3, 9), QTime(10, 0)));
        EXPECT_DOUBLE_EQ(TClock::Today(), EncodeDate(2024, 3, 9));
        clock.Advance(15 * 60 * 1000);
        EXPECT_EQ(Decode(TClock::Now()).Minute, 15);
        EXPECT_EQ(TClock::Instance().MonotonicMs(), 15 * 60 * 1000);
    }
    // Once the fixed clock is destroyed the system clock is used again.
    EXPECT_GT(TClock::Today(), EncodeDate(2025, 1, 1)); // back on the system clock
}

TEST(StrUtils, SameTextFoldsAsciiOnly) {
    EXPECT_TRUE(SameText(u"Item", u"ITEM"));
    EXPECT_TRUE(SameText(QLatin1StringView("kestroxml"), u"KESTROXML"));
    // Only ASCII letters fold, so ä and Ä differ here, unlike in ContainsFolded below.
    EXPECT_FALSE(SameText(u"ä", u"Ä"));
    EXPECT_FALSE(SameText(u"ITEM", u"ITEMS"));
    EXPECT_EQ(TrimControl(u"\t x y \r\n"), u"x y");
}

// Accents are stripped and ß matches ss on both sides. Letters such as Ł and Ø that have no
// decomposition still map to a plain letter. An empty needle always matches.
TEST(StrUtils, SearchIgnoresCaseAndAccents) {
    struct Case {
        const char16_t* Text;
        const char16_t* Needle;
        bool Found;
    } cases[] = {
        {u"\u0141\u00F3d\u017A", u"lodz", true}, // Ł does not decompose
        {u"1. FC K\u00F6ln", u"koln", true},
        {u"K\u00F6ln", u"K\u00D6LN", true}, // accents typed still match
        {u"Stra\u00DFburg", u"strass", true},
        {u"\u00C5lborg \u00D8st", u"alborg ost", true},
        {u"Koln", u"k\u00F6ln", true}, // the folding works both ways
        {u"Lodz", u"lodzi", false},
        {u"Bravo", u"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.Text).toStdString());
        EXPECT_EQ(ContainsFolded(c.Text, c.Needle), c.Found);
    }
}

TEST(NumberText, Integers) {
    struct Case {
        const char16_t* Text;
        bool Ok;
        int Value;
    } cases[] = {
        {u"0", true, 0},          {u"-17", true, -17},        {u"+5", true, 5},
        {u"2147483647", true, 2147483647}, {u"-2147483648", true, -2147483647 - 1},
        {u"2147483648", false, 0}, {u"99999999999", false, 0}, {u"abc", false, 0},
        {u"", false, 0},           {u"-", false, 0},          {u"1 ", false, 0},
        {u"1.0", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.Text).toStdString());
        int v = 0;
        EXPECT_EQ(NumberText::TryToInt(c.Text, v), c.Ok);
        if (c.Ok) {
            EXPECT_EQ(v, c.Value);
        }
    }
}

TEST(NumberText, FloatTextForms) {
    struct Case {
        double Value;
        const char* Text;
    } cases[] = {
        {3.0, "3"},           {2.5, "2.5"},       {-2.5, "-2.5"},     {0.1, "0.1"},
        {1.5e-6, "1.5E-6"},   {1e20, "1E20"},     {0.00001, "0.00001"}, {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1.23456789012346E15"}, {1.0 / 3.0, "0.333333333333333"},
        {0.0, "0"},           {12.345, "12.345"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(NumberText::FromFloat(c.Value), QLatin1StringView(c.Text));
        double back = 0;
        ASSERT_TRUE(NumberText::TryToFloat(NumberText::FromFloat(c.Value), back));
        // Parsing the text back must land within a relative error of 1e-14, matching the 15
        // significant digits.
        EXPECT_NEAR(back, c.Value, std::fabs(c.Value) * 1e-14);
    }
    EXPECT_EQ(NumberText::FromFloat(2.5, u','), QStringLiteral("2,5"));
}

TEST(NumberText, FloatParsingRefusesLocaleForms) {
    double v = 0;
    EXPECT_TRUE(NumberText::TryToFloat(u" 1.5E-6 ", v));
    EXPECT_DOUBLE_EQ(v, 1.5e-6);
    // Only the point is accepted as a separator. Thousands separators, commas, lone signs or
    // exponents, and nan are refused, although surrounding spaces are trimmed.
    for (const char16_t* bad : {u"1,5", u"1,000.5", u"", u"abc", u"1e", u".", u"nan", u"1.5.2"}) {
        SCOPED_TRACE(QString::fromUtf16(bad).toStdString());
        EXPECT_FALSE(NumberText::TryToFloat(bad, v));
    }
    std::int64_t money = 0;
    EXPECT_TRUE(NumberText::TryToCurrency(u"12.34567", money));
    // Currency is kept with four decimals as an integer. 12.34567 becomes 123456.7 and rounds to
    // 123457.
    EXPECT_EQ(money, 123457);
}
