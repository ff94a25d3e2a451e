#pragma once

#include "SyncFixture.h"

#include "support/CoreApplication.h"
#include "support/PlannerTestServer.h"
#include "sync/DeskSession.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// A desk session against the in-process planner test server, which answers
// "LOGIN" and "SENDUPDATE" with result 1 and "SENDTOURNAMENTINFO" with the
// small league of SyncFixture. No push server; short time-outs.
class TSessionTest : public ::testing::Test {
protected:
    static constexpr int TestTimeoutMs = 400;
    static inline const QString Password = QStringLiteral("s3cret-Pässword");

    static void SetUpTestSuite() { EnsureCoreApplication(); }

    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        Planner.Script(QStringLiteral("SENDTOURNAMENTINFO"), SnapshotAnswer());
        Open();
    }
    void TearDown() override { Session.reset(); }

    static TPlannerTestServer::TAnswer
    SnapshotAnswer(std::function<void(TRZMCXml&, TXMLNode*)> fill = SyncFixture::BuildLeague) {
        TPlannerTestServer::TAnswer a = TPlannerTestServer::Result(1);
        a.Fill = [fill](const TRZMCXml&, TRZMCXml& reply) {
            TXMLNode* result = reply.AddGroup(reply.XmlRoot(), QStringLiteral("Result"));
            fill(reply, reply.AddGroup(result, QStringLiteral("Tournament")));
        };
        return a;
    }

    // A new session on the same data folder (the previous one is shut down).
    void Open(TDeskSessionView* view = nullptr) {
        Session.reset();
        Session = std::make_unique<TDeskSession>(view ? *view : View, Dir.path(),
                                                 TDeskSessionPorts{Planner.Port(), -1});
        Session->SetTimeout(TestTimeoutMs);
    }

    void LoginAndRefresh() {
        ASSERT_EQ(Session->Login(QStringLiteral("127.0.0.1"), Password), 1);
        ASSERT_TRUE(Session->RefreshTournament());
    }

    std::vector<TPlannerTestServer::TRequest> Requests(const char* action) const {
        std::vector<TPlannerTestServer::TRequest> out;
        for (auto& r : Planner.Requests())
            if (r.Action == QString::fromLatin1(action))
                out.push_back(r);
        return out;
    }
    std::vector<TPlannerTestServer::TRequest> Updates() const { return Requests("SENDUPDATE"); }

    // Waits (processing the sender's reports) until nothing is pending.
    bool Delivered() {
        return SyncFixture::WaitFor([this] { return Session->PendingCount() == 0; });
    }

    QTemporaryDir Dir;
    TPlannerTestServer Planner;
    TRecorderView View;
    std::unique_ptr<TDeskSession> Session;
};
