#include "planner/PlannerStore.h"

#include "messaging/RZMCXml.h"
#include "planner/PlannerError.h"
#include "planner/PlannerSchema.h"
#include "planner/PlannerSql.h"
#include "planner/SnapshotRows.h"

#include <atomic>

using namespace PlannerSql;

TPlannerStore::TPlannerStore(const TStoreAddress& address) : FAddress(address) {
    static std::atomic<int> counter{0};
    FConnection = QStringLiteral("orvane-planner-%1").arg(++counter);
    FDb = Open(address, FConnection);
    try {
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

bool TPlannerStore::IsConnected() {
    // The driver closes what it found lost.
    if (!FDb.isOpen())
        return false;
    try {
        Scalar(FDb, QStringLiteral("SELECT 1"));
        return true;
    } catch (const EPlannerError&) {
        return false;
    }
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

qint64 TPlannerStore::BumpRevision() {
    Exec(FDb, QStringLiteral("UPDATE meta SET revision = revision + 1 WHERE id = 1"));
    return Revision();
}

std::unique_ptr<TRZMCXml> TPlannerStore::ExportDocument(qint64* revision) {
    TXMLNode* tournament = nullptr;
    std::unique_ptr<TRZMCXml> xml = SnapshotRows::NewSnapshotDocument(tournament);
    const qint64 shown = Export(*xml, tournament);
    if (revision)
        *revision = shown;
    return xml;
}
