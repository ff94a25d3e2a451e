#include "planner/PlannerPusher.h"

#include "support/CoreApplication.h"
#include "PlannerTestUtil.h"
#include "messaging/RZMCBase.h"
#include "planner/PlannerStore.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QThread>

#include <gtest/gtest.h>

namespace {

const QString kPassword = QStringLiteral("pw");

bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QThread::msleep(10);
    return done();
}

// A desk's push server recording what reaches it.
struct TDesk {
    TDesk() {
        Base.SetPassword(kPassword);
        Base.SetLocalPort(0);
        Base.SetOnReceiveData([this](TRZMCBase*, const QString& action, TRZMCXml&, TRZMCXml&) {
            QMutexLocker lock(&Lock);
            Actions << action;
        });
        Base.SetEnabled(true);
    }
    int Count(const QString& action) {
        QMutexLocker lock(&Lock);
        return int(Actions.count(action));
    }
    TRZMCBase Base;
    QMutex Lock;
    QStringList Actions;
};

class PusherTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureCoreApplication(); }
    void SetUp() override { TPlannerStore{db.File()}; }
    TTempDatabase db;
};

TEST_F(PusherTest, PingsKnownDesksAndTellsOthersOfChanges) {
    TDesk desk;
    TPlannerPusher pusher({db.File(), kPassword, quint16(desk.Base.ListeningPort()), 100, 1000});
    pusher.start();
    const QHostAddress local(QHostAddress::LocalHost);
    pusher.Remember(local);
    EXPECT_TRUE(WaitFor([&] { return desk.Count(QStringLiteral("PING")) >= 2; }));
    // The desk's own change is not pushed back to it...
    pusher.TournamentChanged(local);
    // ...another desk's is.
    pusher.TournamentChanged(QHostAddress(QStringLiteral("127.0.0.2")));
    EXPECT_TRUE(WaitFor([&] { return desk.Count(QStringLiteral("SENDTOURNAMENTINFO")) == 1; }));
    QThread::msleep(300);
    EXPECT_EQ(desk.Count(QStringLiteral("SENDTOURNAMENTINFO")), 1);
    EXPECT_EQ(pusher.Desks().size(), 1);
}

TEST_F(PusherTest, ADeskThatFailsThreePushesIsForgotten) {
    quint16 deadPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        deadPort = probe.serverPort();
    }
    TPlannerPusher pusher({db.File(), kPassword, deadPort, 30, 500});
    pusher.Remember(QHostAddress(QHostAddress::LocalHost));
    pusher.start();
    EXPECT_TRUE(WaitFor([&] { return pusher.Desks().isEmpty(); }));
}

TEST(PushTest, AWrongPasswordIsAFailedPush) {
    EnsureCoreApplication();
    TDesk desk;
    const QHostAddress local(QHostAddress::LocalHost);
    const quint16 port = quint16(desk.Base.ListeningPort());
    EXPECT_TRUE(TPlannerPusher::Push(local, port, QStringLiteral("PING"), kPassword, {}, 1000));
    EXPECT_FALSE(
        TPlannerPusher::Push(local, port, QStringLiteral("PING"), QStringLiteral("x"), {}, 1000));
}

} // namespace
