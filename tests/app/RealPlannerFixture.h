#pragma once

#include "DeskFixture.h"

#include "core/DateTime.h"
#include "planner/DemoLeague.h"
#include "planner/PlannerPassword.h"
#include "planner/PlannerServer.h"
#include "planner/PlannerService.h"
#include "planner/PlannerStore.h"

#include <memory>

// The desk against the real planner in this process, on an ephemeral
// loopback port, holding the demo league in its own SQLite file: what the
// desk sends is read back from the planner's database.
class RealPlannerFixture : public DeskFixture {
protected:
    // The sport of the demo league the planner holds.
    virtual int DemoSport() const { return Sport; }
    // The service's hooks go in here, before the first request can come.
    virtual void BeforeServing() {}

    void SetUp() override {
        DeskFixture::SetUp();
        FDatabase = FTemp.filePath(QStringLiteral("planner.db"));
        qint64 revision = 0;
        {
            TPlannerStore store(FDatabase);
            DemoLeague::Populate(store, DemoSport(), DateTimeUtils::FromQDate(Now().date()));
            revision = store.Revision();
        }
        FService = std::make_unique<TPlannerService>(TPlannerPassword(Password()), FDatabase);
        TPlannerServerOptions options;
        options.Port = 0;
        options.Workers = 2;
        FServer = std::make_unique<TPlannerServer>(FDatabase, *FService, options);
        BeforeServing();
        FPort = FServer->Start();
        FService->PrepareSnapshot(revision);
    }
    void TearDown() override {
        DeskFixture::TearDown();
        FServer.reset();
        FService.reset();
    }

    // A new desk on the same data folder (the previous one is shut down),
    // sending to the planner; by default it takes no pushes.
    void StartAgainstPlanner(int pushPort = -1) {
        FDesk.reset();
        FDesk = std::make_unique<TDeskApp>(
            FConfiguration, TDeskOptions{int(FPort), pushPort, QString(), DataFolder()});
        FDesk->Start();
        FDesk->Window().show();
    }

    // What the planner's database holds now, as its snapshot.
    std::unique_ptr<TRZMCXml> Exported() const {
        TPlannerStore store(FDatabase);
        return store.ExportDocument();
    }
    // The child of entity group `group` whose "ID" is `id`, or nullptr.
    static TXMLNode* Child(const TRZMCXml& x, QStringView group, int id) {
        TXMLNode* result = x.GetGroup(x.XmlRoot(), u"Result");
        TXMLNode* t = result ? x.GetGroup(result, u"Tournament") : nullptr;
        TXMLNode* g = t ? x.GetGroup(t, group) : nullptr;
        if (g) {
            for (TXMLNode* c : g->Nodes())
                if (x.GetItemAsInteger(c, u"ID") == id)
                    return c;
        }
        return nullptr;
    }

    QString FDatabase;
    std::unique_ptr<TPlannerService> FService;
    std::unique_ptr<TPlannerServer> FServer;
    quint16 FPort = 0;
};
