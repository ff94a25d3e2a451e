/*
 * Keeps the desk's undelivered changes in an SQLite table, one row per change, where a row is
 * pending while rejected is 0 and set aside with the server's message while it is 1. Each TOutbox
 * opens its own named QtSql connection, switches the file to a write-ahead log with full sync, and
 * creates the table when the stored schema version is older than this code's. Every write runs
 * inside a TWrite transaction that rolls back on any exit without Commit, so a thrown failure
 * leaves the file as it was. Two process-wide fault counters can make Delete and MarkRejected
 * throw before they touch the database.
 */
#include "sync/Outbox.h"

#include "core/Clock.h"
#include "core/KestroError.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>

namespace {

// The schema this code writes; a newer file is refused rather than guessed at.
constexpr int SchemaVersion = 1;

// Every database failure becomes an EKestroError carrying the driver's text; this never returns.
[[noreturn]] void Fail(const QString& what, const QSqlError& error) {
    throw EKestroError(QStringLiteral("Outbox: %1: %2").arg(what, error.text()));
}

QSqlQuery Prepare(QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    // Every caller reads its rows once, in order.
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        Fail(QStringLiteral("cannot prepare a statement"), q.lastError());
    return q;
}

// Indexed by TFault; atomic because connections on different threads consult the same counters.
std::atomic<int> gFaults[2] = {0, 0};

// Takes one from the counter only while it is above 0 and throws for each one taken: with a count
// of 2 the next two calls throw and the third goes on. A failed compare-exchange reloads n and
// tries again.
void MaybeFail(TOutbox::TFault fault) {
    std::atomic<int>& left = gFaults[int(fault)];
    int n = left.load();
    while (n > 0)
        if (left.compare_exchange_weak(n, n - 1))
            throw EKestroError(QStringLiteral("Outbox: database or disk is full"));
}

QDateTime SavedAt(const QVariant& v) {
    QDateTime t = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
    // Add writes times in UTC, so the parsed value is marked UTC; text that does not parse gives
    // an invalid time.
    t.setTimeSpec(Qt::UTC);
    return t;
}

void Run(QSqlQuery& q) {
    if (!q.exec())
        Fail(QStringLiteral("a statement failed"), q.lastError());
}

// A write transaction that rolls back unless committed. BEGIN IMMEDIATE
// takes the write lock at once, so the two connections queue up on the busy
// time-out instead of failing when one of them upgrades.
class TWrite {
public:
    // Throws when the lock cannot be had within the busy time-out.
    explicit TWrite(QSqlDatabase& db) : FDb(db) {
        QSqlQuery q(FDb);
        if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
            Fail(QStringLiteral("cannot begin a transaction"), q.lastError());
    }
    // Rollback failures are ignored; a destructor must not throw.
    ~TWrite() {
        if (FOpen)
            QSqlQuery(FDb).exec(QStringLiteral("ROLLBACK"));
    }
    void Commit() {
        QSqlQuery q(FDb);
        if (!q.exec(QStringLiteral("COMMIT")))
            Fail(QStringLiteral("cannot commit"), q.lastError());
        // Cleared only after COMMIT succeeded; a failed COMMIT leaves the destructor to roll back.
        FOpen = false;
    }

private:
    QSqlDatabase& FDb;
    bool FOpen = true;
};

} // namespace

TOutbox::TOutbox(const QString& fileName) : FFileName(fileName) {
    // QtSql names connections process-wide, so a counter keeps each instance's name distinct even
    // on one file.
    static std::atomic<int> counter{0};
    FConnection = QStringLiteral("orvane-outbox-%1").arg(++counter);
    FDb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FConnection);
    FDb.setDatabaseName(fileName);
    FDb.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
    try {
        if (!FDb.isValid())
            throw EKestroError(
                QStringLiteral("Outbox: the SQLite driver for QtSql is not installed"));
        if (!FDb.open())
            Fail(QStringLiteral("cannot open %1").arg(fileName), FDb.lastError());
        QSqlQuery mode(FDb);
        if (!mode.exec(QStringLiteral("PRAGMA journal_mode = WAL")) || !mode.next() ||
            mode.value(0).toString().toLower() != u"wal")
            throw EKestroError(
                QStringLiteral("Outbox: %1 cannot use a write-ahead log").arg(fileName));
        mode.finish();
        // A change is on the disk when Save returns, power cut or not.
        Exec(QStringLiteral("PRAGMA synchronous = FULL"));
        QSqlQuery version(FDb);
        if (!version.exec(QStringLiteral("PRAGMA user_version")) || !version.next())
            Fail(QStringLiteral("cannot read the schema version"), version.lastError());
        const int found = version.value(0).toInt();
        // A statement still open keeps the transaction below from committing.
        version.finish();
        // Refused rather than opened, so older code never reads rows in a layout it does not know.
        if (found > SchemaVersion)
            throw EKestroError(QStringLiteral("Outbox: %1 was written by a newer version (%2)")
                                   .arg(fileName)
                                   .arg(found));
        // Version 0 is a new or empty file; IF NOT EXISTS leaves a table already there untouched.
        if (found < SchemaVersion) {
            TWrite w(FDb);
            Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS outbox ("
                                " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
                                " server TEXT NOT NULL,"
                                " code TEXT NOT NULL,"
                                " kind INTEGER NOT NULL,"
                                " object_id INTEGER NOT NULL,"
                                " data BLOB NOT NULL,"
                                " saved_at TEXT NOT NULL,"
                                " rejected INTEGER NOT NULL DEFAULT 0,"
                                " message TEXT)"));
            Exec(QStringLiteral("PRAGMA user_version = %1").arg(SchemaVersion));
            w.Commit();
        }
    } catch (...) {
        FDb.close();
        FDb = QSqlDatabase();
        QSqlDatabase::removeDatabase(FConnection);
        throw;
    }
}

TOutbox::~TOutbox() {
    FDb.close();
    // The handle is dropped first: Qt warns when a connection is removed while a QSqlDatabase
    // still refers to it.
    FDb = QSqlDatabase();
    QSqlDatabase::removeDatabase(FConnection);
}

void TOutbox::Exec(const QString& sql) {
    QSqlQuery q(FDb);
    if (!q.exec(sql))
        Fail(QStringLiteral("\"%1\" failed").arg(sql.left(40)), q.lastError());
}

// Row numbers are gathered during the transaction and handed to the entries only after the commit,
// so a failure leaves every Seq as it was.
void TOutbox::Add(std::vector<TUpdateEntry*>& entries) {
    if (entries.empty())
        return;
    std::vector<qint64> seqs;
    seqs.reserve(entries.size());
    {
        TWrite w(FDb);
        QSqlQuery q =
            Prepare(FDb, QStringLiteral("INSERT INTO outbox (server, code, kind, object_id, data,"
                                        " saved_at) VALUES (?, ?, ?, ?, ?, ?)"));
        const QString now =
            TClock::Instance().CurrentDateTime().toUTC().toString(Qt::ISODateWithMs);
        for (const TUpdateEntry* e : entries) {
            // An entry without a valid save time is stamped with the moment of writing.
            const QString saved =
                e->SavedAt.isValid() ? e->SavedAt.toUTC().toString(Qt::ISODateWithMs) : now;
            q.bindValue(0, e->Server);
            q.bindValue(1, e->TournamentCode);
            q.bindValue(2, int(KindOf(e->Values)));
            q.bindValue(3, ObjectIDOf(e->Values));
            q.bindValue(4, EncodeValues(e->Values));
            q.bindValue(5, saved);
            Run(q);
            // seq is an integer primary key, so the last insert ID is the new row's Seq.
            seqs.push_back(q.lastInsertId().toLongLong());
        }
        w.Commit();
    }
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i]->Seq = seqs[i];
}

// Rows whose kind is out of range or whose values cannot be decoded are still returned, with
// Unreadable set and Values left default.
std::vector<TOutbox::TPending> TOutbox::Pending() {
    QSqlQuery q = Prepare(FDb, QStringLiteral("SELECT seq, server, code, kind, data, saved_at"
                                              " FROM outbox WHERE rejected = 0 ORDER BY seq"));
    Run(q);
    std::vector<TPending> rows;
    while (q.next()) {
        TPending p;
        p.Entry.Seq = q.value(0).toLongLong();
        p.Entry.Server = q.value(1).toString();
        p.Entry.TournamentCode = q.value(2).toString();
        p.Entry.SavedAt = SavedAt(q.value(5));
        const int kind = q.value(3).toInt();
        try {
            if (kind < int(TUpdateKind::Match) || kind > int(TUpdateKind::Court))
                throw EKestroError(QStringLiteral("Stored update: unknown kind %1").arg(kind));
            p.Entry.Values = DecodeValues(TUpdateKind(kind), q.value(4).toByteArray());
        } catch (const EKestroError& e) {
            p.Unreadable = e.Message();
        }
        rows.push_back(std::move(p));
    }
    return rows;
}

void TOutbox::Delete(const std::vector<qint64>& seqs) {
    // Checked before the transaction, so an injected fault writes nothing.
    MaybeFail(TFault::Delete);
    TWrite w(FDb);
    QSqlQuery q = Prepare(FDb, QStringLiteral("DELETE FROM outbox WHERE seq = ?"));
    for (qint64 seq : seqs) {
        // Seq 0 is an entry that never got a row; a number with no row deletes nothing and raises
        // no error.
        if (seq == 0)
            continue;
        q.bindValue(0, seq);
        Run(q);
    }
    w.Commit();
}

void TOutbox::MarkRejected(qint64 seq, const QString& message) {
    // Injected faults throw here before the row is touched.
    MaybeFail(TFault::MarkRejected);
    TWrite w(FDb);
    QSqlQuery q =
        Prepare(FDb, QStringLiteral("UPDATE outbox SET rejected = 1, message = ? WHERE seq = ?"));
    q.bindValue(0, message);
    q.bindValue(1, seq);
    Run(q);
    w.Commit();
}

bool TOutbox::Unreject(qint64 seq) {
    TWrite w(FDb);
    // The rejected = 1 condition makes a pending or missing row affect nothing, which is reported
    // as false.
    QSqlQuery q = Prepare(FDb, QStringLiteral("UPDATE outbox SET rejected = 0, message = NULL"
                                              " WHERE seq = ? AND rejected = 1"));
    q.bindValue(0, seq);
    Run(q);
    const bool found = q.numRowsAffected() > 0;
    w.Commit();
    return found;
}

void TOutbox::InjectFaults(TFault fault, int count) {
    // Replaces whatever count was left for this fault.
    gFaults[int(fault)] = count;
}

int TOutbox::PendingCount() {
    QSqlQuery q = Prepare(FDb, QStringLiteral("SELECT COUNT(*) FROM outbox WHERE rejected = 0"));
    Run(q);
    // COUNT(*) always yields one row; 0 covers a result that still has none.
    return q.next() ? q.value(0).toInt() : 0;
}

int TOutbox::RejectedCount() {
    QSqlQuery q = Prepare(FDb, QStringLiteral("SELECT COUNT(*) FROM outbox WHERE rejected = 1"));
    Run(q);
    return q.next() ? q.value(0).toInt() : 0;
}

std::vector<TOutbox::TRejected> TOutbox::Rejected() {
    QSqlQuery q = Prepare(FDb, QStringLiteral("SELECT seq, kind, object_id, server, code, message,"
                                              " data, saved_at FROM outbox WHERE rejected = 1"
                                              " ORDER BY seq"));
    Run(q);
    std::vector<TRejected> rows;
    while (q.next()) {
        TRejected r;
        r.Seq = q.value(0).toLongLong();
        r.Kind = TUpdateKind(q.value(1).toInt());
        r.ObjectID = q.value(2).toInt();
        r.Server = q.value(3).toString();
        r.TournamentCode = q.value(4).toString();
        r.Message = q.value(5).toString();
        r.Values = q.value(6).toByteArray();
        r.SavedAt = SavedAt(q.value(7));
        rows.push_back(std::move(r));
    }
    return rows;
}
