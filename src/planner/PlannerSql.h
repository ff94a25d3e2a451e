#pragma once

#include "planner/PlannerError.h"

#include <QMutex>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <utility>

// Small helpers over QtSql for the store's own tables: every failure becomes
// an EPlannerError, and a transaction that is not committed rolls back. The
// store runs on SQLite (a file, the default) or on PostgreSQL (a database
// several planner processes share); what differs between the two is said
// once, in TDialect, and every other statement is written to run on both.
namespace PlannerSql {

enum class TEngine { SQLite, PostgreSQL };

// Where a store lives, as `--db` names it: a path is an SQLite file,
// postgresql://user@host:port/dbname a PostgreSQL database. Query items of
// the address (sslmode=require) go to the client library as they stand. The
// password is never part of the address: it is read from PasswordFile (its
// first line) when one is given, else the client library takes PGPASSWORD
// or its password file (PGPASSFILE, ~/.pgpass).
class TStoreAddress {
public:
    // Implicit: every place that took a file name takes an address.
    TStoreAddress(QString location = {}, QString passwordFile = {});

    const QString& Location() const { return FLocation; }
    const QString& PasswordFile() const { return FPasswordFile; }
    TEngine Engine() const;
    // The address for messages: a password someone put in it left out.
    QString Display() const;

private:
    QString FLocation;
    QString FPasswordFile;
};

// Opens a connection named `connection` to `address`. Throws EPlannerError
// naming the address when the driver is missing, the address is malformed
// or the database cannot be reached; nothing stays registered then.
QSqlDatabase Open(const TStoreAddress& address, const QString& connection);

// The statements that are not the same on both stores.
struct TDialect {
    TEngine Engine = TEngine::SQLite;
    // A write transaction serialises writers from its start: SQLite takes
    // the file's write lock at once; on PostgreSQL the revision bump, the
    // first statement of every writer, takes the revision row's lock.
    QString BeginWrite;
    // A read transaction sees one committed state throughout.
    QString BeginRead;
    // SQLite steps through a result as it reads; the PostgreSQL driver then
    // cannot run a second query alongside, so it takes the rows at once.
    bool ForwardOnly = true;

    // A schema statement in this store's terms. The statements are written
    // with markers for what differs: {real} a 64-bit float, {bigint} a
    // 64-bit integer, {rowkey} a key the store generates in insertion
    // order, {any} the type of a column that keeps values of any type (text
    // on PostgreSQL), {norowid} SQLite's WITHOUT ROWID. On SQLite they
    // expand to the text the first builds wrote.
    QString Schema(const char* statement) const;

    // The schema version the database records; 0 for a new one.
    int SchemaVersion(QSqlDatabase& db) const;
    // Opens the transaction of one migration step; only one connection at a
    // time, of any process, holds such a transaction.
    void BeginSchemaStep(QSqlDatabase& db) const;
    // Inside the step's transaction.
    void SetSchemaVersion(QSqlDatabase& db, int version) const;

    static const TDialect& Of(const QSqlDatabase& db);
};

// Prepared; values go in with addBindValue, never into the text.
QSqlQuery Prepare(QSqlDatabase& db, const QString& sql);
void Exec(QSqlQuery& query);
void Exec(QSqlDatabase& db, const QString& sql);
// The first column of the first row, or `fallback` without rows.
QVariant Scalar(QSqlDatabase& db, const QString& sql, const QVariant& fallback = {});

// Two transactions of different connections that could not both go on:
// PostgreSQL's serialization failure (40001) and deadlock (40P01). The
// transaction was rolled back; running it again from the start may well
// succeed.
class EConflict : public EPlannerError {
public:
    using EPlannerError::EPlannerError;
};

// Attempts a transaction may take, then its EConflict stands: the request
// goes unanswered and the desk sends it again.
inline constexpr int MaxAttempts = 5;

// A pause that grows with `attempt` and varies, so that two transactions
// that met once do not meet again at once.
void PauseBeforeRetry(int attempt);

// Runs `transaction` (which opens, does and commits one transaction) again
// after an EConflict, after a short pause, at most MaxAttempts times.
template <typename F> decltype(auto) Retrying(F&& transaction) {
    for (int attempt = 1;; ++attempt) {
        try {
            return transaction();
        } catch (const EConflict&) {
            if (attempt >= MaxAttempts)
                throw;
        }
        PauseBeforeRetry(attempt);
    }
}

// Held by every writer of this process around its write transaction: the
// threads of one server queue here in order rather than in the database.
QMutex& WriteLock();

class TTransaction {
public:
    enum class TMode { Read, Write };
    TTransaction(QSqlDatabase& db, TMode mode);
    ~TTransaction();
    TTransaction(const TTransaction&) = delete;
    TTransaction& operator=(const TTransaction&) = delete;
    void Commit();
    // Ends the transaction without keeping anything.
    void Rollback();

private:
    QSqlDatabase& FDb;
    bool FOpen = true;
};

} // namespace PlannerSql
