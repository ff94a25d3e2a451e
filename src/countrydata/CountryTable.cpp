/*
 * Reads the country table from UTF-8 tab-separated text into records, checking the header and
 * every row strictly and stopping at the first bad line. CountryTable loads the compiled-in
 * resource through the same parser once and keeps the result for the life of the process.
 */
#include "countrydata/CountryTable.h"

#include "core/KestroError.h"

#include <QFile>
#include <QList>

namespace {

// The header must match exactly, tabs and column order included.
const QLatin1StringView Header("ID\tKestroCode\tCode\tISOCode\tName\tCodeSport3");

std::vector<TCountryRecord> LoadResource() {
    QFile file(QStringLiteral(":/data/countries.tsv"));
    if (!file.open(QIODevice::ReadOnly))
        throw EKestroError(QStringLiteral("The country table is missing from the program."));
    return ParseCountryTable(file.readAll());
}

} // namespace

std::vector<TCountryRecord> ParseCountryTable(QByteArrayView text) {
    std::vector<TCountryRecord> rows;
    bool headerSeen = false;
    int lineNr = 0;
    const QString all = QString::fromUtf8(text);
    // Every line is counted, comments and blank lines too, so error messages name the line as it
    // appears in the file.
    for (QStringView s : QStringView(all).split(u'\n')) {
        ++lineNr;
        if (s.endsWith(u'\r'))
            s.chop(1);
        if (s.isEmpty() || s.startsWith(u'#'))
            continue;
        if (!headerSeen) {
            if (s != Header)
                throw EKestroError(QStringLiteral("Country table line %1: unexpected header.")
                                       .arg(lineNr));
            headerSeen = true;
            continue;
        }
        const QList<QStringView> f = s.split(u'\t');
        bool ok = false;
        TCountryRecord r;
        // ok stays false unless there are exactly six fields, so the check below fails before any
        // field is indexed.
        if (f.size() == 6)
            r.ID = f[0].toInt(&ok);
        // The ID must be the next in sequence, so rows[i] always has ID i + 1; ISOCode and
        // CodeSport3 may be empty.
        if (!ok || r.ID != int(rows.size()) + 1 || f[1].size() != 3 || f[2].size() != 3 ||
            f[4].isEmpty())
            throw EKestroError(QStringLiteral("Country table line %1 is malformed.").arg(lineNr));
        r.KestroCode = f[1].toString();
        r.Code = f[2].toString();
        r.ISOCode = f[3].toString();
        r.Name = f[4].toString();
        r.CodeSport3 = f[5].toString();
        rows.push_back(std::move(r));
    }
    // Text with only comments or blank lines returns an empty table without an error.
    return rows;
}

const std::vector<TCountryRecord>& CountryTable() {
    // Built on first call; if loading throws, the static is not initialised and the next call
    // tries again.
    static const std::vector<TCountryRecord> table = LoadResource();
    return table;
}
