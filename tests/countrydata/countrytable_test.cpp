/*
 * Checks the built-in country table and the parser that reads it from text. The table must hold
 * 238 records whose IDs run from 1 upwards in order, with no two KestroCodes alike. Sample rows
 * must carry the expected codes per sport, ISO code and name. ParseCountryTable must throw
 * EKestroError on malformed text, and the message must name the line that failed.
 */
#include "countrydata/CountryTable.h"

#include "core/KestroError.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

TEST(CountryTable, HoldsThe238CountriesInIdOrder) {
    const std::vector<TCountryRecord>& table = CountryTable();
    // The other tests index the table by ID minus one, so this count and the ID order below are
    // what make that indexing hold.
    ASSERT_EQ(table.size(), 238u);
    QSet<QString> codes;
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].ID, int(i) + 1);
        // Codes are upper-cased before going into the set, so two codes that differ only in case
        // count as one and the size check below fails.
        codes.insert(table[i].KestroCode.toUpper());
    }
    EXPECT_EQ(codes.size(), 238);
}

TEST(CountryTable, Rows) {
    struct Case {
        int id;
        const char16_t* kestroCode;
        const char16_t* code;
        const char16_t* codeSport3;
        const char16_t* isoCode;
        const char16_t* name;
    };
    // The rows are chosen where the codes part: sport 0 or sport 3 differs from the KestroCode
    // (150: ROM, then ROU for both sports), the ISO code differs (2: AHO against ANT), or there is
    // no ISO code (57, 238).
    const Case cases[] = {
        {1, u"AFG", u"AFG", u"AFG", u"AFG", u"Afghanistan"},
        {2, u"AHO", u"AHO", u"AHO", u"ANT", u"Netherlands Antilles"},
        {7, u"ANT", u"ANT", u"ANT", u"ATG", u"Antigua and Barbuda"},
        {57, u"ENG", u"ENG", u"ENG", u"", u"England"},
        {131, u"NED", u"NED", u"NED", u"NLD", u"Netherlands"},
        {147, u"PRK", u"PRK", u"PRK", u"PRK", u"Korea, Dem. People's Rep."},
        {150, u"ROM", u"ROU", u"ROU", u"ROU", u"Romania"},
        {161, u"SLO", u"SLO", u"SVN", u"SVN", u"Slovenia"},
        {209, u"ANU", u"ANU", u"AIA", u"AIA", u"Anguilla"},
        {222, u"MGO", u"MNE", u"MNE", u"MNE", u"Montenegro"},
        {230, u"TKS", u"TKS", u"TKS", u"TCA", u"Turks & Caicos Islands"},
        {238, u"JEY", u"JEY", u"JEY", u"", u"Jersey"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Looks up by position, which is only right because the first test proved that ID n sits
        // at index n-1.
        const TCountryRecord& r = CountryTable()[size_t(c.id - 1)];
        EXPECT_EQ(r.KestroCode, QString::fromUtf16(c.kestroCode));
        EXPECT_EQ(r.CodeForSport(0), QString::fromUtf16(c.code));
        EXPECT_EQ(r.CodeForSport(3), QString::fromUtf16(c.codeSport3));
        EXPECT_EQ(r.ISOCode, QString::fromUtf16(c.isoCode));
        EXPECT_EQ(r.Name, QString::fromUtf16(c.name));
    }
}

TEST(CountryTable, MalformedTextIsRefusedWithItsLine) {
    const QByteArray header = "# comment\nID\tKestroCode\tCode\tISOCode\tName\tCodeSport3\n";
    // Shows two accepted forms: an empty ISO code and an empty last column before a CRLF ending.
    EXPECT_EQ(ParseCountryTable(header + "1\tAAA\tAAA\t\tA land\t\r\n2\tBBB\tBBB\tBBX\tB\tBBY\n")
                  .size(),
              2u);
    // In order, the texts are: a header missing columns, a first row numbered 2, a row one column
    // short, a two-letter KestroCode, and an empty name.
    const QByteArray bad[] = {
        "ID\tKestroCode\n",
        header + "2\tAAA\tAAA\t\tA land\t\n",
        header + "1\tAAA\tAAA\t\tA land\n",
        header + "1\tAA\tAAA\t\tA land\t\n",
        header + "1\tAAA\tAAA\t\t\t\n",
    };
    for (const QByteArray& text : bad) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_THROW(ParseCountryTable(text), EKestroError);
    }
    try {
        ParseCountryTable(header + "1\tAAA\tAAA\t\tA\t\n3\tCCC\tCCC\t\tC\t\n");
    } catch (const EKestroError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("line 4"))) << e.Message().toStdString();
    }
}

} // namespace
