#include "planner/PlannerPusher.h"

#include "support/CoreApplication.h"
#include "PlannerTestUtil.h"
#include "SnapshotGenerator.h"
#include "messaging/RZMCBase.h"
#include "messaging/GzipStream.h"
#include "planner/PlannerPassword.h"
#include "planner/PlannerService.h"
#include "planner/PlannerStore.h"

#include <atomic>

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
    void SetUp() override { TPlannerStore{db.Address()}; }
    TTempDatabase db;
};

TEST_F(PusherTest, PingsKnownDesksAndTellsOthersOfChanges) {
    TDesk desk;
    TPlannerPusher pusher({db.Address(), kPassword, quint16(desk.Base.ListeningPort()), 100, 1000});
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

// Two desks on one machine named their own push ports in their logins: each
// is reached on its own. An update from that address could be either's, so
// both are told; an update from elsewhere reaches both too.
TEST_F(PusherTest, DesksOnOneAddressAreKeptApartByTheirPushPorts) {
    TDesk first, second;
    TPlannerPusher pusher({db.Address(), kPassword, 9, 60000, 1000});
    const QHostAddress local(QHostAddress::LocalHost);
    pusher.Remember(local, quint16(first.Base.ListeningPort()));
    pusher.Remember(local, quint16(second.Base.ListeningPort()));
    pusher.Remember(local, quint16(second.Base.ListeningPort()));
    EXPECT_EQ(pusher.Desks(), (QList<QHostAddress>{local, local}));
    pusher.start();
    const QString info = QStringLiteral("SENDTOURNAMENTINFO");
    int expected = 0;
    for (const QHostAddress& by : {local, QHostAddress(QStringLiteral("127.0.0.2"))}) {
        SCOPED_TRACE(by.toString().toStdString());
        ++expected;
        pusher.TournamentChanged(by);
        EXPECT_TRUE(WaitFor(
            [&] { return first.Count(info) == expected && second.Count(info) == expected; }));
    }
}

// The push port a desk names in its "LOGIN" reaches the hook; a login
// without one, or with one that is no port, names none.
TEST(PlannerServiceLogin, ThePushPortItemIsPassedOn) {
    EnsureCoreApplication();
    TTempDatabase db;
    TPlannerStore store(db.Address());
    TPlannerService service(TPlannerPassword(kPassword), db.Address());
    std::vector<int> ports;
    service.SetOnLogin([&](const QHostAddress&, quint16 port) { ports.push_back(port); });
    for (const int item : {19950, 0, -1, 70000}) {
        TRZMCXml login(QStringLiteral("LOGIN"), kPassword, QString());
        if (item >= 0)
            login.AddActionData(QStringLiteral("PushPort"), item);
        const std::optional<QByteArray> reply = service.Answer(
            store, Gzip::Compress(login.SaveToBytes()), QHostAddress(QHostAddress::LocalHost));
        ASSERT_TRUE(reply.has_value());
    }
    EXPECT_EQ(ports, (std::vector<int>{19950, 0, 0, 0}));
}

TEST_F(PusherTest, ADeskThatFailsThreePushesIsForgotten) {
    quint16 deadPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        deadPort = probe.serverPort();
    }
    TPlannerPusher pusher({db.Address(), kPassword, deadPort, 30, 500});
    pusher.Remember(QHostAddress(QHostAddress::LocalHost));
    pusher.start();
    EXPECT_TRUE(WaitFor([&] { return pusher.Desks().isEmpty(); }));
}

// The small league, and a pusher that looks at the revision every 50 ms.
class PusherWatchTest : public ::testing::TestWithParam<TStoreKind> {
protected:
    static void SetUpTestSuite() { EnsureCoreApplication(); }
    void SetUp() override {
        SKIP_WITHOUT_STORE(GetParam());
        TPlannerStore(db.Address()).Import(*BuildSnapshot(TSnapshotSize::Small));
    }
    // An update of rubber 1 of team match 9 through a connection of its own,
    // as another planner process makes it; returns the revision.
    qint64 UpdateElsewhere(int winner) {
        TRZMCXml u(QStringLiteral("SENDUPDATE"), kPassword, SnapshotTournamentCode());
        TXMLNode* t = u.AddGroup(u.AddGroup(u.XmlRoot(), QStringLiteral("Update")),
                                 QStringLiteral("Tournament"));
        u.AddIntegerItem(u.AddPlayerMatch(t, 1, 9, 1, 1), QStringLiteral("Winner"), winner);
        return TPlannerStore(db.Address()).ApplyUpdate(u).Revision;
    }
    TTempDatabase db{GetParam()};
};

TEST_P(PusherWatchTest, AChangeMadeElsewhereReachesEveryDeskAndOurOwnOnlyTheOthers) {
    TDesk desk;
    TPlannerPusher pusher(
        {db.Address(), kPassword, quint16(desk.Base.ListeningPort()), 60000, 1000, 50});
    std::atomic<qint64> toldOf{0};
    pusher.SetOnChangedElsewhere([&](qint64 revision) { toldOf = revision; });
    const QHostAddress local(QHostAddress::LocalHost);
    pusher.Remember(local);
    // Revisions before the pusher's first look are not news.
    UpdateElsewhere(2);
    pusher.start();
    QThread::msleep(200);
    EXPECT_EQ(desk.Count(QStringLiteral("SENDTOURNAMENTINFO")), 0);

    const qint64 elsewhere = UpdateElsewhere(1);
    EXPECT_TRUE(WaitFor([&] { return desk.Count(QStringLiteral("SENDTOURNAMENTINFO")) == 1; }));
    EXPECT_EQ(toldOf.load(), elsewhere);

    // A change this process made for the desk itself is not news to it...
    pusher.TournamentChanged(local, UpdateElsewhere(2));
    QThread::msleep(300);
    EXPECT_EQ(desk.Count(QStringLiteral("SENDTOURNAMENTINFO")), 1);
    EXPECT_EQ(toldOf.load(), elsewhere);
    // ...one it made for another desk is.
    pusher.TournamentChanged(QHostAddress(QStringLiteral("127.0.0.2")), UpdateElsewhere(1));
    EXPECT_TRUE(WaitFor([&] { return desk.Count(QStringLiteral("SENDTOURNAMENTINFO")) == 2; }));
    QThread::msleep(300);
    EXPECT_EQ(desk.Count(QStringLiteral("SENDTOURNAMENTINFO")), 2);
}

INSTANTIATE_TEST_SUITE_P(Stores, PusherWatchTest, ::testing::ValuesIn(kStores), StoreName);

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
