#include "planner/PlannerSql.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace PlannerSql {

namespace {

// Milliseconds a writer waits for another connection's write to end, on
// either store; then the request fails and the desk sends it again.
constexpr int LockWaitMs = 10000;
// Held (as a PostgreSQL advisory lock) by the one connection migrating the
// schema; any number will do that nothing else of ours uses.
constexpr qint64 SchemaLockKey = 0x6F7276616E65;

[[noreturn]] void Fail(const QSqlError& error) {
    const QString text = QStringLiteral("Database error: %1").arg(error.text());
    // The driver gives PostgreSQL's SQLSTATE as the native code.
    const QString code = error.nativeErrorCode();
    if (code == u"40001" || code == u"40P01")
        throw EConflict(text);
    throw EPlannerError(text);
}

// The driver closes a connection it found lost, and then warns of every
// statement tried on it: those fail here without a word.
void RequireOpen(const QSqlDriver* driver) {
    if (!driver || !driver->isOpen())
        throw EPlannerError(QStringLiteral("Database error: the connection is lost"));
}

[[noreturn]] void Fail(const QSqlQuery& q) {
    const QSqlError error = q.lastError();
    // PostgreSQL refuses everything but the end of a transaction in which a
    // statement failed, also the release of the prepared statements whose
    // queries unwind before the transaction does: end it here.
    if (QSqlDriver* driver = const_cast<QSqlDriver*>(q.driver());
        driver && driver->isOpen() && driver->dbmsType() == QSqlDriver::PostgreSQL)
        driver->rollbackTransaction();
    Fail(error);
}

TDialect MakeSQLite() {
    TDialect d;
    d.Engine = TEngine::SQLite;
    d.BeginWrite = QStringLiteral("BEGIN IMMEDIATE");
    d.BeginRead = QStringLiteral("BEGIN");
    d.ForwardOnly = true;
    return d;
}

TDialect MakePostgreSQL() {
    TDialect d;
    d.Engine = TEngine::PostgreSQL;
    // Writers queue on the revision row, and then every statement sees what
    // the writers before them committed.
    d.BeginWrite = QStringLiteral("BEGIN ISOLATION LEVEL READ COMMITTED");
    d.BeginRead = QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY");
    d.ForwardOnly = false;
    return d;
}

// A value for the client library's connection string.
QString Quoted(const QString& value) {
    QString v = value;
    v.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + v + u'\'';
}

QString ReadPasswordFile(const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EPlannerError(
            QStringLiteral("Cannot read the password file %1: %2").arg(fileName, f.errorString()));
    QString line = QString::fromUtf8(f.readLine());
    while (line.endsWith(u'\n') || line.endsWith(u'\r'))
        line.chop(1);
    return line;
}

void SetUpPostgreSQL(QSqlDatabase& db, const TStoreAddress& address) {
    const QUrl url(address.Location(), QUrl::StrictMode);
    const auto bad = [&address](const QString& why) {
        return EPlannerError(QStringLiteral("The database address %1 %2; it reads "
                                            "postgresql://user@host:port/dbname")
                                 .arg(address.Display(), why));
    };
    if (!url.isValid())
        throw bad(QStringLiteral("is malformed"));
    if (!url.password().isEmpty())
        // It would show in the process list and in shell histories.
        throw EPlannerError(QStringLiteral("The database address holds a password: give it in "
                                           "PGPASSWORD or a password file instead"));
    const QString name = url.path(QUrl::FullyDecoded).mid(1);
    if (name.isEmpty() || name.contains(u'/'))
        throw bad(QStringLiteral("names no database"));
    db.setHostName(url.host(QUrl::FullyDecoded));
    db.setPort(url.port(5432));
    db.setUserName(url.userName(QUrl::FullyDecoded));
    db.setDatabaseName(name);
    if (!address.PasswordFile().isEmpty())
        db.setPassword(ReadPasswordFile(address.PasswordFile()));
    // The driver joins the options with spaces after turning ';' into one.
    QStringList options;
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        if (key.isEmpty() || value.contains(u';') ||
            !std::all_of(key.begin(), key.end(),
                         [](QChar c) { return c.isLetterOrNumber() || c == u'_'; }))
            throw bad(QStringLiteral("has an option that cannot be passed on (%1)").arg(key));
        options << key + u'=' + Quoted(value);
    }
    db.setConnectOptions(options.join(u' '));
}

} // namespace

TStoreAddress::TStoreAddress(QString location, QString passwordFile)
    : FLocation(std::move(location)), FPasswordFile(std::move(passwordFile)) {}

TEngine TStoreAddress::Engine() const {
    return FLocation.startsWith(u"postgresql://", Qt::CaseInsensitive) ||
                   FLocation.startsWith(u"postgres://", Qt::CaseInsensitive)
               ? TEngine::PostgreSQL
               : TEngine::SQLite;
}

QString TStoreAddress::Display() const {
    if (Engine() != TEngine::PostgreSQL)
        return FLocation;
    // scheme://user:password@host...: not through QUrl, which gives up on
    // an address that is malformed elsewhere.
    const qsizetype from = FLocation.indexOf(u"://") + 3;
    const qsizetype at = FLocation.indexOf(u'@', from);
    const qsizetype colon = FLocation.indexOf(u':', from);
    if (at < 0 || colon < 0 || colon > at)
        return FLocation;
    return FLocation.left(colon) + FLocation.mid(at);
}

QSqlDatabase Open(const TStoreAddress& address, const QString& connection) {
    const bool postgres = address.Engine() == TEngine::PostgreSQL;
    QSqlDatabase db = QSqlDatabase::addDatabase(
        postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), connection);
    try {
        if (!db.isValid())
            throw EPlannerError(postgres ? QStringLiteral("The PostgreSQL driver for QtSql is not "
                                                          "installed (Debian: libqt6sql6-psql)")
                                         : QStringLiteral("The SQLite driver for QtSql is not "
                                                          "installed"));
        if (postgres) {
            SetUpPostgreSQL(db, address);
        } else {
            db.setDatabaseName(address.Location());
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(LockWaitMs));
        }
        if (!db.open())
            throw EPlannerError(QStringLiteral("Cannot open the database %1: %2")
                                    .arg(address.Display(), db.lastError().text()));
        if (postgres) {
            // Notices and warnings (a table that exists already, a rollback
            // of a transaction ended already) are no business of the log.
            Exec(db, QStringLiteral("SET client_min_messages = error"));
            Exec(db, QStringLiteral("SET lock_timeout = %1").arg(LockWaitMs));
        } else {
            Exec(db, QStringLiteral("PRAGMA foreign_keys = ON"));
            // Readers keep reading while a writer commits: a desk's refresh
            // never waits for another desk's update.
            // Switching a new file to WAL, or opening one while another
            // connection does, can report "locked" at once without waiting
            // for the busy timeout: planners starting together would fail.
            QString mode;
            for (QElapsedTimer waited;;) {
                if (!waited.isValid())
                    waited.start();
                QSqlQuery q(db);
                if (q.exec(QStringLiteral("PRAGMA journal_mode = WAL")) && q.next()) {
                    mode = q.value(0).toString().toLower();
                    break;
                }
                const bool busy = (q.lastError().nativeErrorCode().toInt() & 0xff) == 5; // SQLITE_BUSY
                if (!busy || waited.elapsed() > LockWaitMs)
                    Fail(q);
                QThread::msleep(5);
            }
            if (mode != u"wal")
                throw EPlannerError(QStringLiteral("The database %1 cannot use a write-ahead log")
                                        .arg(address.Display()));
            Exec(db, QStringLiteral("PRAGMA synchronous = NORMAL"));
        }
    } catch (...) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection);
        throw;
    }
    return db;
}

const TDialect& TDialect::Of(const QSqlDatabase& db) {
    static const TDialect sqlite = MakeSQLite();
    static const TDialect postgres = MakePostgreSQL();
    return db.driverName() == u"QPSQL" ? postgres : sqlite;
}

QString TDialect::Schema(const char* statement) const {
    const bool pg = Engine == TEngine::PostgreSQL;
    QString s = QString::fromLatin1(statement);
    s.replace(QStringLiteral("{real}"),
              pg ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("REAL"));
    s.replace(QStringLiteral("{bigint}"),
              pg ? QStringLiteral("BIGINT") : QStringLiteral("INTEGER"));
    s.replace(QStringLiteral("{rowkey}"),
              pg ? QStringLiteral("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                 : QStringLiteral("INTEGER PRIMARY KEY"));
    s.replace(QStringLiteral("{any}"), pg ? QStringLiteral(" TEXT") : QString());
    s.replace(QStringLiteral("{norowid}"), pg ? QString() : QStringLiteral(" WITHOUT ROWID"));
    return s;
}

int TDialect::SchemaVersion(QSqlDatabase& db) const {
    if (Engine == TEngine::SQLite)
        return Scalar(db, QStringLiteral("PRAGMA user_version"), 0).toInt();
    // The table comes with the first step.
    if (Scalar(db, QStringLiteral("SELECT to_regclass('planner_schema') IS NOT NULL")).toBool())
        return Scalar(db, QStringLiteral("SELECT version FROM planner_schema WHERE id = 1"), 0)
            .toInt();
    return 0;
}

void TDialect::BeginSchemaStep(QSqlDatabase& db) const {
    if (Engine == TEngine::SQLite) {
        Exec(db, QStringLiteral("BEGIN IMMEDIATE"));
        return;
    }
    Exec(db, QStringLiteral("BEGIN"));
    QSqlQuery lock = Prepare(db, QStringLiteral("SELECT pg_advisory_xact_lock(?)"));
    lock.addBindValue(SchemaLockKey);
    Exec(lock);
    Exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS planner_schema"
                            " (id INTEGER PRIMARY KEY CHECK (id = 1), version INTEGER NOT NULL)"));
    Exec(db, QStringLiteral("INSERT INTO planner_schema (id, version) VALUES (1, 0)"
                            " ON CONFLICT (id) DO NOTHING"));
}

void TDialect::SetSchemaVersion(QSqlDatabase& db, int version) const {
    if (Engine == TEngine::SQLite) {
        // A pragma takes no bound values; `version` is ours, not a client's.
        Exec(db, QStringLiteral("PRAGMA user_version = %1").arg(version));
        return;
    }
    QSqlQuery q = Prepare(db, QStringLiteral("UPDATE planner_schema SET version = ? WHERE id = 1"));
    q.addBindValue(version);
    Exec(q);
}

void PauseBeforeRetry(int attempt) {
    QThread::msleep(quint64(attempt) * (5 + QRandomGenerator::global()->bounded(20)));
}

QMutex& WriteLock() {
    static QMutex lock;
    return lock;
}

QSqlQuery Prepare(QSqlDatabase& db, const QString& sql) {
    RequireOpen(db.driver());
    QSqlQuery q(db);
    q.setForwardOnly(TDialect::Of(db).ForwardOnly);
    if (!q.prepare(sql))
        Fail(q);
    return q;
}

void Exec(QSqlQuery& query) {
    RequireOpen(query.driver());
    if (!query.exec())
        Fail(query);
}

void Exec(QSqlDatabase& db, const QString& sql) {
    RequireOpen(db.driver());
    QSqlQuery q(db);
    if (!q.exec(sql))
        Fail(q);
}

QVariant Scalar(QSqlDatabase& db, const QString& sql, const QVariant& fallback) {
    RequireOpen(db.driver());
    QSqlQuery q(db);
    q.setForwardOnly(TDialect::Of(db).ForwardOnly);
    if (!q.exec(sql))
        Fail(q);
    return q.next() ? q.value(0) : fallback;
}

TTransaction::TTransaction(QSqlDatabase& db, TMode mode) : FDb(db) {
    const TDialect& d = TDialect::Of(db);
    Exec(db, mode == TMode::Write ? d.BeginWrite : d.BeginRead);
}

TTransaction::~TTransaction() {
    // A lost connection has no transaction left to end.
    if (FOpen && FDb.isOpen())
        QSqlQuery(FDb).exec(QStringLiteral("ROLLBACK"));
}

void TTransaction::Commit() {
    Exec(FDb, QStringLiteral("COMMIT"));
    FOpen = false;
}

void TTransaction::Rollback() {
    FOpen = false;
    Exec(FDb, QStringLiteral("ROLLBACK"));
}

} // namespace PlannerSql
