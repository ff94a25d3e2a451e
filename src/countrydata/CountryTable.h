#pragma once

#include <QByteArrayView>
#include <QString>

#include <vector>

// One row of the country table the desk builds its countries from. The table
// is data (data/countries.tsv, compiled in), shared with the tool that draws
// the flag strip, so IDs and flag positions cannot drift apart.
struct TCountryRecord {
    int ID = 0;         // 1 to 238, also the flag's index in the strip
    QString KestroCode; // the key the server uses
    QString Code;       // the displayed code
    QString ISOCode;    // empty where the country has none
    QString Name;
    QString CodeSport3; // replaces Code in table-tennis tournaments where set

    // The displayed code for a tournament of the given sport.
    const QString& CodeForSport(int sport) const {
        return sport == 3 && !CodeSport3.isEmpty() ? CodeSport3 : Code;
    }
};

// The compiled-in table, in ID order.
const std::vector<TCountryRecord>& CountryTable();

// Reads the table's text form: '#' comment lines, a header line, then one
// tab-separated row per country with IDs 1, 2, 3 ... in order. Throws
// EKestroError naming the line of the first malformed row.
std::vector<TCountryRecord> ParseCountryTable(QByteArrayView text);
