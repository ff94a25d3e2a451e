#include "planner/PlannerStore.h"

#include "messaging/RZMCXml.h"
#include "planner/PlannerError.h"
#include "planner/PlannerSchema.h"
#include "planner/PlannerSql.h"
#include "planner/SnapshotRows.h"

#include <QSqlError>

#include <atomic>

using namespace PlannerSql;

TPlannerStore::TPlannerStore(const QString& fileName) : FFileName(fileName) {
    static std::atomic<int> counter{0};
    FConnection = QStringLiteral("orvane-planner-%1").arg(++counter);
    FDb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FConnection);
    FDb.setDatabaseName(fileName);
    FDb.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
    try {
        if (!FDb.isValid())
            throw EPlannerError(QStringLiteral("The SQLite driver for QtSql is not installed"));
        if (!FDb.open())
            throw EPlannerError(QStringLiteral("Cannot open the database %1: %2")
                                    .arg(fileName, FDb.lastError().text()));
        Exec(FDb, QStringLiteral("PRAGMA foreign_keys = ON"));
        // Readers keep reading while a writer commits: a desk's refresh never
        // waits for another desk's update.
        const QString mode =
            Scalar(FDb, QStringLiteral("PRAGMA journal_mode = WAL")).toString().toLower();
        if (mode != u"wal")
            throw EPlannerError(
                QStringLiteral("The database %1 cannot use a write-ahead log").arg(fileName));
        Exec(FDb, QStringLiteral("PRAGMA synchronous = NORMAL"));
        PlannerSchema::Migrate(FDb);
    } catch (...) {
        FDb.close();
        FDb = QSqlDatabase();
        QSqlDatabase::removeDatabase(FConnection);
        throw;
    }
}

TPlannerStore::~TPlannerStore() {
    FDb.close();
    FDb = QSqlDatabase();
    QSqlDatabase::removeDatabase(FConnection);
}

bool TPlannerStore::IsEmpty() {
    return Scalar(FDb, QStringLiteral("SELECT (SELECT COUNT(*) FROM settings) +"
                                      " (SELECT COUNT(*) FROM matches)"))
               .toLongLong() == 0;
}

QString TPlannerStore::TournamentCode() {
    return Scalar(FDb, QStringLiteral("SELECT value FROM settings WHERE id = 1000")).toString();
}

qint64 TPlannerStore::Revision() {
    return Scalar(FDb, QStringLiteral("SELECT revision FROM meta WHERE id = 1")).toLongLong();
}

void TPlannerStore::BumpRevision() {
    Exec(FDb, QStringLiteral("UPDATE meta SET revision = revision + 1 WHERE id = 1"));
}

std::unique_ptr<TRZMCXml> TPlannerStore::ExportDocument(qint64* revision) {
    TXMLNode* tournament = nullptr;
    std::unique_ptr<TRZMCXml> xml = SnapshotRows::NewSnapshotDocument(tournament);
    const qint64 shown = Export(*xml, tournament);
    if (revision)
        *revision = shown;
    return xml;
}
