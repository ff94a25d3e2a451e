#pragma once

#include <QMutex>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// Small helpers over QtSql for the store's own files: every failure becomes
// an EPlannerError, and a transaction that is not committed rolls back.
namespace PlannerSql {

// Prepared; values go in with addBindValue, never into the text.
QSqlQuery Prepare(QSqlDatabase& db, const QString& sql);
void Exec(QSqlQuery& query);
void Exec(QSqlDatabase& db, const QString& sql);
// The first column of the first row, or `fallback` without rows.
QVariant Scalar(QSqlDatabase& db, const QString& sql, const QVariant& fallback = {});

// Held by every writer of this process around its write transaction: the
// threads of one server queue here in order rather than in SQLite's busy loop.
QMutex& WriteLock();

class TTransaction {
public:
    enum class TMode { Read, Write };
    // A write transaction takes the database's write lock at once, so two
    // writers queue up instead of failing when one upgrades.
    TTransaction(QSqlDatabase& db, TMode mode);
    ~TTransaction();
    TTransaction(const TTransaction&) = delete;
    TTransaction& operator=(const TTransaction&) = delete;
    void Commit();

private:
    QSqlDatabase& FDb;
    bool FOpen = true;
};

} // namespace PlannerSql
