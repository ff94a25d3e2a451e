/*
 * Keeps a fixed list of allowed ranges for stored match, rubber, court and set columns, and checks
 * a database against that list. Build fills the list once, All hands out that single static copy,
 * and Find looks one column up in it. Check runs one SELECT per bound, names each offending row
 * through RowExpression and words it through OutOfRange. A text bound limits the SQL length of the
 * value, not the value itself.
 */
#include "planner/ValueBounds.h"

#include "planner/PlannerSql.h"
#include "planner/SnapshotTables.h"

using namespace PlannerSql;

namespace ValueBounds {

namespace {

// Limits no real result reaches: beyond them a value is a fault, not a score.
constexpr int MaxScore = 9999;
constexpr int MaxCode = 9999;
constexpr int MaxMinutes = 100000;
constexpr int MaxText = 4000;

TBound Int(const char* table, const char* column, int min, int max) {
    return {QString::fromLatin1(table), QString::fromLatin1(column), min, max, false};
}
TBound Text(const char* table, const char* column, int maxLength) {
    // Min is 0, so an empty text always passes; Check compares length(column) with 0..maxLength.
    return {QString::fromLatin1(table), QString::fromLatin1(column), 0, maxLength, true};
}

std::vector<TBound> Build() {
    std::vector<TBound> b = {
        Int("matches", "winner", 0, 3),
        Int("matches", "score_status", 0, MaxCode),
        Int("matches", "duration", 0, MaxMinutes),
        Int("matches", "highlight", 0, MaxCode),
        Int("matches", "status", 0, MaxCode),
        Text("matches", "note", MaxText),
        Int("matches", "team1_penalty_points", 0, MaxScore),
        Int("matches", "team2_penalty_points", 0, MaxScore),
        Int("matches", "team1_penalty_points_rubbers", 0, MaxScore),
        Int("matches", "team2_penalty_points_rubbers", 0, MaxScore),
        Int("matches", "shoot_out_winner", 0, 2),
        Int("player_matches", "match_type_id", 0, MaxCode),
        Int("player_matches", "match_type_no", 0, MaxCode),
        Int("player_matches", "winner", 0, 3),
        Int("player_matches", "match_order", 0, MaxCode),
        Int("player_matches", "score_status", 0, MaxCode),
        Int("player_matches", "duration", 0, MaxMinutes),
        Text("courts", "name", MaxText),
    };
    // A tie-break of -1 is none.
    for (const char* sets : {"match_sets", "player_match_sets"}) {
        b.push_back(Int(sets, "t1", 0, MaxScore));
        b.push_back(Int(sets, "t2", 0, MaxScore));
        // The lower limit of -1 lets the "none" marker pass while any other negative tie-break
        // fails.
        b.push_back(Int(sets, "tb", -1, MaxScore));
    }
    return b;
}

// The SQL naming a row as OutOfRange does: the ID, or for a set its owner's
// ID and the set number.
QString RowExpression(const QString& table) {
    // A table matches either as an entity table, named by id or row_id, or as that entity's sets
    // table; with SetsKey k, set 3 of owner 12 reads "12 set 3".
    for (const SnapshotTables::TEntityTable& e : SnapshotTables::Entities()) {
        if (e.Table == table)
            return e.HasId ? QStringLiteral("id") : QStringLiteral("row_id");
        if (e.SetsTable == table)
            return QStringLiteral("%1 || ' set ' || set_no").arg(e.SetsKey);
    }
    // A table that is neither falls back to SQLite's implicit rowid.
    return QStringLiteral("rowid");
}

} // namespace

const std::vector<TBound>& All() {
    // A function-local static is built on first call, once, with C++11's thread-safe
    // initialization, so the pointers Find returns stay valid for the program's life.
    static const std::vector<TBound> bounds = Build();
    return bounds;
}

// Linear scan over the whole list; the first entry with both names equal wins.
const TBound* Find(QStringView table, QStringView column) {
    for (const TBound& b : All())
        if (b.Table == table && b.Column == column)
            return &b;
    return nullptr;
}

QString OutOfRange(const TBound& bound, const QString& row, qint64 value) {
    const QString where =
        QStringLiteral("table %1, row %2, column %3: ").arg(bound.Table, row, bound.Column);
    // For text, `value` is the length Check read, not the content.
    if (bound.IsText)
        return where + QStringLiteral("%1 characters, longer than %2").arg(value).arg(bound.Max);
    return where +
           QStringLiteral("%1 is out of range (%2 to %3)").arg(value).arg(bound.Min).arg(bound.Max);
}

QStringList Check(QSqlDatabase& db, int limit) {
    QStringList lines;
    qint64 found = 0;
    for (const TBound& b : All()) {
        // Table and column names come from the fixed list and are spliced into the SQL, while only
        // the limits are bound. A NULL value makes both comparisons not true, so NULLs are never
        // reported.
        const QString value = b.IsText ? QStringLiteral("length(%1)").arg(b.Column) : b.Column;
        QSqlQuery q = Prepare(db, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %2 < ? OR %2 > ?"
                                                 " ORDER BY 1")
                                      .arg(RowExpression(b.Table), value, b.Table));
        q.addBindValue(b.Min);
        q.addBindValue(b.Max);
        Exec(q);
        // Every hit counts toward `found` even past the limit, so the closing line gives the exact
        // rest: limit 20 and 23 hits give 20 lines plus "... and 3 more values out of range".
        while (q.next())
            if (++found <= limit)
                lines << OutOfRange(b, q.value(0).toString(), q.value(1).toLongLong());
    }
    if (found > limit)
        lines << QStringLiteral("... and %1 more values out of range").arg(found - limit);
    return lines;
}

} // namespace ValueBounds
