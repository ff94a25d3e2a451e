// A client exchange as a whole: the pace a reply must keep, cancelling from
// another thread, and the progress it reports. Real sockets on 127.0.0.1.
#include "messaging/RZMCBase.h"

#include "SnapshotGenerator.h"
#include "support/CoreApplication.h"
#include "support/PlannerTestServer.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace {

QString S(const char* text) {
    return QString::fromUtf8(text);
}

QByteArray Frame(const QByteArray& body) {
    return RZMCFraming::LengthPrefix(quint32(body.size())) + body;
}

QByteArray ReplyBody(int result = 1) {
    TRZMCXml reply(S("REPLY"), QString(), QString());
    reply.AddActionResult(S("SENDTOURNAMENTINFO"), result);
    return Gzip::Compress(reply.SaveToBytes());
}

// A server on 127.0.0.1 that hands each connection, one after the other, to
// `serve` on its own thread. `serve` should return once `stopping` is set or
// the client is gone.
class TScriptedPeer {
public:
    using TServe = std::function<void(QTcpSocket& socket, const std::atomic<bool>& stopping)>;

    explicit TScriptedPeer(TServe serve) : FServe(std::move(serve)) {
        FThread.reset(QThread::create([this] { Run(); }));
        FThread->start();
        FReady.acquire();
    }
    ~TScriptedPeer() {
        FStopping = true;
        FThread->wait();
    }

    quint16 Port() const { return FPort; }
    int Accepted() const { return FAccepted; }
    // Waits until `count` connections were accepted.
    bool WaitForAccepted(int count, int timeoutMs) const {
        QElapsedTimer clock;
        clock.start();
        while (FAccepted < count && clock.elapsed() < timeoutMs)
            QThread::msleep(5);
        return FAccepted >= count;
    }

    // Reads the request so the client's write completes; false when it
    // does not come.
    static bool TakeRequest(QTcpSocket& socket) {
        try {
            RZMCFraming::ReadMessage(socket, 1 << 20, {5000, -1});
            return true;
        } catch (const ETransportError&) {
            return false;
        }
    }

    // Sends `bytes` at `bytesPerSecond`, in pieces of `piece` bytes, until
    // done, stopped or the client is gone.
    static void SendAtRate(QTcpSocket& socket, const QByteArray& bytes, double bytesPerSecond,
                           qint64 piece, const std::atomic<bool>& stopping) {
        QElapsedTimer clock;
        clock.start();
        qint64 sent = 0;
        while (sent < bytes.size() && !stopping &&
               socket.state() == QAbstractSocket::ConnectedState) {
            const qint64 due =
                std::min<qint64>(bytes.size(), qint64(clock.elapsed() * bytesPerSecond / 1000));
            if (due >= std::min<qint64>(bytes.size(), sent + piece)) {
                const qint64 n = std::min<qint64>(due - sent, piece);
                socket.write(bytes.constData() + sent, n);
                sent += n;
                socket.flush();
            } else {
                socket.waitForBytesWritten(5);
                socket.waitForReadyRead(5); // notices a client that closed
            }
        }
        while (!stopping && socket.bytesToWrite() > 0 &&
               socket.state() == QAbstractSocket::ConnectedState)
            socket.waitForBytesWritten(20);
    }

    static void HoldUntilGone(QTcpSocket& socket, const std::atomic<bool>& stopping) {
        while (!stopping && socket.state() == QAbstractSocket::ConnectedState)
            socket.waitForReadyRead(20);
    }

private:
    void Run() {
        QTcpServer server;
        if (server.listen(QHostAddress::LocalHost, 0))
            FPort = server.serverPort();
        FReady.release();
        while (!FStopping) {
            if (!server.waitForNewConnection(20))
                continue;
            std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            ++FAccepted;
            FServe(*socket, FStopping);
            socket->disconnectFromHost();
            if (!FStopping && socket->state() != QAbstractSocket::UnconnectedState)
                socket->waitForDisconnected(1000);
            socket->abort();
        }
    }

    TServe FServe;
    std::unique_ptr<QThread> FThread;
    QSemaphore FReady;
    quint16 FPort = 0;
    std::atomic<int> FAccepted{0};
    std::atomic<bool> FStopping{false};
};

class Exchange : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureCoreApplication(); }

    void Aim(quint16 port) {
        FBase.SetServerName(S("127.0.0.1"));
        FBase.SetServerPort(port);
    }

    // Sends a snapshot request; the outcome, and whether the caller's
    // message was left as it was.
    bool Send(TSendOutcome& outcome, TExchangeControl* control = nullptr,
              bool* untouched = nullptr) {
        TRZMCXml request(S("SENDTOURNAMENTINFO"), S("pw"), S("T-1"));
        TRZMCXml reply;
        reply.LoadFromString(u"<UNTOUCHED/>");
        const QString before = reply.AsUnicodeString();
        const bool ok = FBase.SendXml(FBase.Endpoint(), request, reply, &outcome, control);
        if (untouched)
            *untouched = reply.AsUnicodeString() == before;
        return ok;
    }

    TRZMCBase FBase;
};

} // namespace

// One byte every 2 s never lets a wait time out, but the exchange as a whole
// falls behind the pace after the grace period (3 x 3000 ms).
TEST_F(Exchange, ATricklingReplyIsGivenUpAsTooSlow) {
    ASSERT_EQ(FBase.Timeout(), 3000);
    const QByteArray reply = Frame(ReplyBody());
    TScriptedPeer peer([&](QTcpSocket& socket, const std::atomic<bool>& stopping) {
        if (TScriptedPeer::TakeRequest(socket))
            TScriptedPeer::SendAtRate(socket, reply, 0.5, 1, stopping);
    });
    Aim(peer.Port());
    QElapsedTimer clock;
    clock.start();
    TSendOutcome outcome;
    bool untouched = false;
    EXPECT_FALSE(Send(outcome, nullptr, &untouched));
    EXPECT_LT(clock.elapsed(), 30000);
    EXPECT_EQ(outcome.Failure, TSendFailure::TooSlow);
    EXPECT_TRUE(untouched);
    const QString line = outcome.Describe(FBase.Endpoint());
    EXPECT_TRUE(line.startsWith(S("server 127.0.0.1 port %1: reply too slow, deadline passed after ")
                                    .arg(peer.Port())))
        << line.toStdString();
    EXPECT_TRUE(line.endsWith(S(" bytes received)"))) << line.toStdString();
}

// The large league, compressed as the planner sends it, at a steady 64 KiB/s:
// twice the pace asked for, so it must arrive and load however long it takes.
// Some 7 MB on the wire (88 MB of XML): this test runs close to two minutes.
TEST_F(Exchange, ALargeReplyAtASteadyPaceArrives) {
    const QByteArray snapshot = SnapshotBytes(TSnapshotSize::Large);
    const QByteArray reply = Frame(Gzip::Compress(snapshot, 1));
    TScriptedPeer peer([&](QTcpSocket& socket, const std::atomic<bool>& stopping) {
        if (TScriptedPeer::TakeRequest(socket))
            TScriptedPeer::SendAtRate(socket, reply, 64 * 1024, 4096, stopping);
    });
    Aim(peer.Port());
    std::vector<std::pair<qint64, qint64>> progress;
    TExchangeControl control;
    control.OnProgress = [&](qint64 received, qint64 total) {
        progress.push_back({received, total});
    };
    TRZMCXml request(S("SENDTOURNAMENTINFO"), S("pw"), S("T-1"));
    TRZMCXml received;
    TSendOutcome outcome;
    EXPECT_TRUE(FBase.SendXml(FBase.Endpoint(), request, received, &outcome, &control))
        << outcome.Describe(FBase.Endpoint()).toStdString();
    EXPECT_EQ(outcome.Failure, TSendFailure::None);
    EXPECT_EQ(received.SaveToBytes(), snapshot);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), (std::pair<qint64, qint64>{reply.size() - 4, reply.size() - 4}));
}

// The second exchange's clock runs while it waits for the first one's
// connection: it gives up by its own deadline, not that plus the first's.
TEST_F(Exchange, WaitingForTheExchangeLockCountsAgainstTheDeadline) {
    FBase.SetTimeout(1000); // a grace period of 3 s, for a short test
    const QByteArray reply = Frame(ReplyBody());
    TScriptedPeer peer([&](QTcpSocket& socket, const std::atomic<bool>& stopping) {
        if (TScriptedPeer::TakeRequest(socket))
            TScriptedPeer::SendAtRate(socket, reply, 2, 1, stopping);
    });
    Aim(peer.Port());
    TSendOutcome first;
    std::unique_ptr<QThread> holder(QThread::create([&] { Send(first); }));
    holder->start();
    ASSERT_TRUE(peer.WaitForAccepted(1, 5000));
    QThread::msleep(300);

    QElapsedTimer clock;
    clock.start();
    TSendOutcome second;
    EXPECT_FALSE(Send(second));
    const qint64 elapsed = clock.elapsed();
    holder->wait();
    EXPECT_EQ(first.Failure, TSendFailure::TooSlow);
    EXPECT_EQ(second.Failure, TSendFailure::TooSlow);
    // Its own 3 s, not the 2.7 s it waited plus 3 s more.
    EXPECT_LT(elapsed, 4500);
}

TEST_F(Exchange, CancelEndsTheExchangeWhereverItWaits) {
    FBase.SetTimeout(20000); // no time-out can be what ends them
    TPlannerTestServer silent;
    silent.Script(S("SENDTOURNAMENTINFO"), TPlannerTestServer::NeverAnswer());
    Aim(silent.Port());

    auto cancelledAfter = [&](int ms, TExchangeControl& control) {
        return std::unique_ptr<QThread>(QThread::create([ms, &control] {
            QThread::msleep(ms);
            control.Cancel();
        }));
    };

    // Waiting for the reply.
    {
        TExchangeControl control;
        auto canceller = cancelledAfter(200, control);
        QElapsedTimer clock;
        clock.start();
        canceller->start();
        TSendOutcome outcome;
        bool untouched = false;
        EXPECT_FALSE(Send(outcome, &control, &untouched));
        EXPECT_LT(clock.elapsed(), 1000);
        canceller->wait();
        EXPECT_EQ(outcome.Failure, TSendFailure::Cancelled);
        EXPECT_TRUE(untouched);
        EXPECT_EQ(outcome.Describe(FBase.Endpoint()),
                  S("server 127.0.0.1 port %1: cancelled").arg(silent.Port()));
    }

    // Waiting for the lock another exchange holds.
    {
        TExchangeControl holding;
        TSendOutcome held;
        std::unique_ptr<QThread> holder(QThread::create([&] { Send(held, &holding); }));
        holder->start();
        ASSERT_TRUE(silent.WaitForRequests(2, 5000));
        TExchangeControl control;
        auto canceller = cancelledAfter(200, control);
        QElapsedTimer clock;
        clock.start();
        canceller->start();
        TSendOutcome outcome;
        EXPECT_FALSE(Send(outcome, &control));
        EXPECT_LT(clock.elapsed(), 1000);
        canceller->wait();
        EXPECT_EQ(outcome.Failure, TSendFailure::Cancelled);
        holding.Cancel();
        holder->wait();
        EXPECT_EQ(held.Failure, TSendFailure::Cancelled);
        EXPECT_EQ(silent.Requests().size(), 2u); // the cancelled waiter never sent
    }

    // A control cancelled before the start never connects.
    {
        TExchangeControl control;
        control.Cancel();
        TSendOutcome outcome;
        EXPECT_FALSE(Send(outcome, &control));
        EXPECT_EQ(outcome.Failure, TSendFailure::Cancelled);
        QThread::msleep(50);
        EXPECT_EQ(silent.Requests().size(), 2u);
    }
}

// A listener whose accept queue is full answers no further handshake, so a
// connect to it hangs as one to an unreachable host does.
TEST_F(Exchange, CancelEndsAConnectThatHangs) {
    QTcpServer full;
    full.setListenBacklogSize(0);
    ASSERT_TRUE(full.listen(QHostAddress::LocalHost, 0));
    full.pauseAccepting();
    std::vector<std::unique_ptr<QTcpSocket>> fillers;
    bool hangs = false;
    for (int i = 0; i < 8 && !hangs; ++i) {
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost(QHostAddress::LocalHost, full.serverPort());
        hangs = !s->waitForConnected(300);
        fillers.push_back(std::move(s));
    }
    if (!hangs)
        GTEST_SKIP() << "this system completes every handshake";

    FBase.SetTimeout(20000);
    Aim(full.serverPort());
    TExchangeControl control;
    std::unique_ptr<QThread> canceller(QThread::create([&] {
        QThread::msleep(200);
        control.Cancel();
    }));
    QElapsedTimer clock;
    clock.start();
    canceller->start();
    TSendOutcome outcome;
    EXPECT_FALSE(Send(outcome, &control));
    EXPECT_LT(clock.elapsed(), 1000);
    canceller->wait();
    EXPECT_EQ(outcome.Failure, TSendFailure::Cancelled);

    // Without a cancel the connect time-out names the cause.
    FBase.SetTimeout(300);
    EXPECT_FALSE(Send(outcome));
    EXPECT_EQ(outcome.Failure, TSendFailure::NoConnection);
    EXPECT_EQ(outcome.Detail, S("no connection within the time-out (300 ms)"));
}

TEST_F(Exchange, ProgressCountsTheBodyUpToTheAnnouncedTotal) {
    // Incompressible filler in the reply, so the body is large on the wire.
    TRZMCXml big(S("REPLY"), QString(), QString());
    big.AddActionResult(S("SENDTOURNAMENTINFO"), 1);
    QByteArray noise(300000, Qt::Uninitialized);
    quint32 state = 1;
    for (char& c : noise) {
        state = state * 1103515245u + 12345u;
        c = char('a' + (state >> 16) % 26);
    }
    big.AddActionData(S("Filler"), QString::fromLatin1(noise));
    const QByteArray body = Gzip::Compress(big.SaveToBytes());
    const QByteArray wire = Frame(body);
    // 40 pieces, one every 10 ms or so.
    TScriptedPeer peer([&](QTcpSocket& socket, const std::atomic<bool>& stopping) {
        if (TScriptedPeer::TakeRequest(socket))
            TScriptedPeer::SendAtRate(socket, wire, wire.size() * 1000.0 / 400,
                                      wire.size() / 40 + 1, stopping);
    });
    Aim(peer.Port());
    std::vector<std::pair<qint64, qint64>> calls;
    QThread* thread = nullptr;
    TExchangeControl control;
    control.OnProgress = [&](qint64 received, qint64 total) {
        calls.push_back({received, total});
        thread = QThread::currentThread();
    };
    TSendOutcome outcome;
    EXPECT_TRUE(Send(outcome, &control));
    EXPECT_EQ(thread, QThread::currentThread());
    ASSERT_GE(calls.size(), 2u);
    EXPECT_LT(calls.size(), 30u); // not one per piece
    const qint64 total = body.size();
    int whole = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        const auto [received, announced] = calls[i];
        EXPECT_TRUE(announced == total || (announced == -1 && received == 0));
        EXPECT_LE(received, total);
        if (i > 0) {
            EXPECT_GE(received, calls[i - 1].first);
        }
        whole += received == total ? 1 : 0;
    }
    EXPECT_EQ(whole, 1);
    EXPECT_EQ(calls.back(), (std::pair<qint64, qint64>{total, total}));
}
