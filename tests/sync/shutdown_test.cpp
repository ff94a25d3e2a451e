#include "SessionFixture.h"

#include "model/Tournament.h"
#include "sync/Outbox.h"
#include "sync/mc_Data.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>

using namespace SyncFixture;

namespace {

QString S(const char* text) {
    return QString::fromUtf8(text);
}

using TShutdown = TSessionTest;

TEST_F(TShutdown, ADeadServerDoesNotHoldShutdownAndTheChangeStays) {
    LoginAndRefresh();
    Planner.Script(S("SENDUPDATE"), TPlannerTestServer::NeverAnswer());
    Session->Tournament().Matches().ItemByID(710)->Save();
    // A batch is in flight on a connection that will never be answered.
    ASSERT_TRUE(WaitFor([this] { return !Updates().empty(); }));
    QElapsedTimer clock;
    clock.start();
    Session->Shutdown();
    // The bound Shutdown promises: the batch in flight, then the last
    // attempt, each cut off after the time-out.
    EXPECT_LT(clock.elapsed(), 2 * TestTimeoutMs + 1000);
    const size_t statuses = View.Statuses.size();
    WaitFor([] { return false; }, 100);
    EXPECT_EQ(View.Statuses.size(), statuses); // no report after Shutdown
    Session.reset();
    EXPECT_EQ(TOutbox(QDir(Dir.path()).filePath(S("Outbox.sqlite"))).PendingCount(), 1);
}

TEST_F(TShutdown, AReportWaitingForABusyMainThreadDoesNotDeadlockAndTheLastAttemptDelivers) {
    LoginAndRefresh();
    Session->Tournament().SubMatches().ItemByID(801)->Save();
    // The main thread does not process events: the sender is stuck in its
    // status report 11 and has sent nothing.
    QThread::msleep(150);
    EXPECT_TRUE(Updates().empty());
    Session->Shutdown();
    ASSERT_EQ(Updates().size(), 1u);
    EXPECT_EQ(Session->PendingCount(), 0);
    Session.reset();
    EXPECT_EQ(TOutbox(QDir(Dir.path()).filePath(S("Outbox.sqlite"))).PendingCount(), 0);
}

} // namespace
