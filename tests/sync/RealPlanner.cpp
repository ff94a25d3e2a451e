/*
 * Runs a real planner inside the test process for the sync tests. The constructor seeds a fresh
 * database file in a temporary folder with the demo league, then starts the service and its server
 * on that file. The destructor takes them down in the reverse order. Export and StoredInt each
 * open their own store on the same file, so they read what the planner holds at that moment.
 */
#include "RealPlanner.h"

#include "SyncFixture.h"

#include "core/DateTime.h"
#include "planner/DemoLeague.h"
#include "planner/PlannerPassword.h"
#include "planner/PlannerServer.h"
#include "planner/PlannerService.h"
#include "planner/PlannerStore.h"

#include <stdexcept>

TRealPlanner::TRealPlanner(const QString& password)
    : FDatabaseFile(FDir.filePath(QStringLiteral("planner.db"))) {
    qint64 revision = 0;
    {
        // The store lives only in this block, so it is closed before the service and the server
        // open the same file.
        TPlannerStore store(FDatabaseFile);
        DemoLeague::Populate(store, 2, DateTimeUtils::EncodeDate(2024, 3, 9));
        revision = store.Revision();
    }
    FService = std::make_unique<TPlannerService>(TPlannerPassword(password), FDatabaseFile);
    TPlannerServerOptions options;
    // Port 0 leaves the choice of port to Start, whose return value is kept for Port().
    options.Port = 0;
    options.Workers = 2;
    FServer = std::make_unique<TPlannerServer>(FDatabaseFile, *FService, options);
    FPort = FServer->Start();
    FService->PrepareSnapshot(revision);
}

TRealPlanner::~TRealPlanner() {
    // The server was built with a reference to the service, so it is stopped and destroyed before
    // the service goes.
    FServer->Stop();
    FServer.reset();
    FService.reset();
}

std::unique_ptr<TRZMCXml> TRealPlanner::Export() const {
    TPlannerStore store(FDatabaseFile);
    return store.ExportDocument();
}

// Each step of the walk Result > Tournament > group child > item is null-checked, so a gap
// anywhere yields `missing` instead of a crash.
int TRealPlanner::StoredInt(const QString& group, int id, const QString& item, int missing) const {
    const std::unique_ptr<TRZMCXml> x = Export();
    TXMLNode* result = x->GetGroup(x->XmlRoot(), u"Result");
    TXMLNode* tournament = result ? x->GetGroup(result, u"Tournament") : nullptr;
    TXMLNode* child = tournament ? SyncFixture::Child(*x, tournament, group, id) : nullptr;
    if (!child || !x->GetItem(child, item))
        return missing;
    return x->GetItemAsInteger(child, item);
}
