#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

class QSqlDatabase;

// The range of every stored value that has one, a row per column: what an
// import stores, what an update takes, and what a database is checked
// against when it is served or exported. A desk sends back what it was
// given, so a value the import takes and the update refuses would block
// every later update of its object. Columns without a row take any value of
// their type; references are checked against their table instead.
namespace ValueBounds {

struct TBound {
    QString Table;
    QString Column;
    // For a text column, the length in characters.
    int Min = 0;
    int Max = 0;
    bool IsText = false;

    bool Contains(qint64 value) const { return value >= Min && value <= Max; }
};

const std::vector<TBound>& All();
// The bound of `table`.`column`, nullptr when it has none.
const TBound* Find(QStringView table, QStringView column);

// "table matches, row 9, column status: 10000 is out of range (0 to 9999)";
// `row` is the object's ID, for a set the owner's ID and " set N". `value`
// is the length for a text column.
QString OutOfRange(const TBound& bound, const QString& row, qint64 value);

// Every stored value outside its bound, each as OutOfRange words it, at most
// `limit` of them and then a line with the number of the rest. Throws
// EPlannerError when the database cannot be read.
QStringList Check(QSqlDatabase& db, int limit = 20);

} // namespace ValueBounds
