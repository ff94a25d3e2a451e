#include "planner/PlannerSql.h"

#include "planner/PlannerError.h"

#include <QSqlError>

namespace PlannerSql {

namespace {
[[noreturn]] void Fail(const QSqlQuery& q) {
    throw EPlannerError(QStringLiteral("Database error: %1").arg(q.lastError().text()));
}
} // namespace

QMutex& WriteLock() {
    static QMutex lock;
    return lock;
}

QSqlQuery Prepare(QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        Fail(q);
    return q;
}

void Exec(QSqlQuery& query) {
    if (!query.exec())
        Fail(query);
}

void Exec(QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql))
        Fail(q);
}

QVariant Scalar(QSqlDatabase& db, const QString& sql, const QVariant& fallback) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        Fail(q);
    return q.next() ? q.value(0) : fallback;
}

TTransaction::TTransaction(QSqlDatabase& db, TMode mode) : FDb(db) {
    Exec(db, mode == TMode::Write ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
}

TTransaction::~TTransaction() {
    if (FOpen)
        QSqlQuery(FDb).exec(QStringLiteral("ROLLBACK"));
}

void TTransaction::Commit() {
    Exec(FDb, QStringLiteral("COMMIT"));
    FOpen = false;
}

} // namespace PlannerSql
