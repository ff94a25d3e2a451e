/*
 * Runs a TRZMCBase as a push server on a free local port and talks to it over TCP the way another
 * desk would. Each push is a gzip-compressed TRZMCXml behind a length prefix, and the reply comes
 * back in the same framing. The tests check how credentials map to the Result item, that the
 * receive handler runs on a connection thread, and how its exceptions are reported. They also
 * check that malformed, oversized, slow or excess connections are dropped without a reply while
 * the server keeps serving. The last test covers the update queue, which hands queued messages to
 * a handler on the main thread in order.
 */
#include "messaging/RZMCBase.h"

#include "support/CoreApplication.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>

namespace {

QString S(const char* text) {
    return QString::fromUtf8(text);
}

// Puts the body's byte count in front of it, the framing used in both directions.
QByteArray Frame(const QByteArray& body) {
    return RZMCFraming::LengthPrefix(quint32(body.size())) + body;
}

QByteArray PushBytes(const TRZMCXml& msg) {
    return Frame(Gzip::Compress(msg.SaveToBytes()));
}

class PushServer : public ::testing::Test {
protected:
    // Sockets and the server's event handling need a core application, created once for the whole
    // suite.
    static void SetUpTestSuite() { EnsureCoreApplication(); }

    void SetUp() override {
        FBase.SetPassword(S("pw"));
        FBase.SetTournamentCode(S("CODE"));
        // Port zero lets the system pick a free port; ListeningPort then reports the one actually
        // bound, so a positive value proves the server is listening.
        FBase.SetLocalPort(0);
        FBase.SetEnabled(true);
        ASSERT_GT(FBase.ListeningPort(), 0);
    }

    std::unique_ptr<QTcpSocket> Connect(const QHostAddress& host = QHostAddress::LocalHost) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(host, quint16(FBase.ListeningPort()));
        // The 2 s limit makes a server that does not accept fail the test instead of hanging it.
        EXPECT_TRUE(socket->waitForConnected(2000));
        return socket;
    }

    // Writes `bytes` and reads the reply; nothing when the desk closed the
    // connection without one.
    std::optional<TRZMCXml*> Push(const QByteArray& bytes,
                                  const QHostAddress& host = QHostAddress::LocalHost) {
        auto socket = Connect(host);
        socket->write(bytes);
        socket->waitForBytesWritten(2000);
        try {
            // Reads one framed reply of at most 1 MiB. A connection the desk closes without a
            // reply surfaces as ETransportError of kind Closed, and any other kind fails the test.
            const QByteArray body = RZMCFraming::ReadMessage(*socket, 1 << 20, {3000, -1});
            // The reply is kept in the fixture so the returned pointer stays valid until the next
            // Push.
            FReply = std::make_unique<TRZMCXml>();
            FReply->LoadFromBytes(Gzip::Decompress(body));
            return FReply.get();
        } catch (const ETransportError& e) {
            EXPECT_EQ(e.Kind(), TTransportErrorKind::Closed);
            return std::nullopt;
        }
    }

    TRZMCBase FBase;
    std::unique_ptr<TRZMCXml> FReply;
};

TEST_F(PushServer, CredentialsDecideTheResult) {
    // Result 1 means accepted, 3 a wrong password and 4 a wrong tournament code. Both compare
    // case-sensitively and the password is checked first. The code is checked only when the action
    // is exactly "SENDUPDATE", so "SendUpdate" passes with any code.
    const struct {
        const char* Name;
        const char* Action;
        const char* Password; // "" leaves the item out
        const char* Code;
        const char* DeskPassword;
        int Result;
        bool HandlerCalled;
    } cases[] = {
        {"PING", "PING", "pw", "", "pw", 1, true},
        {"wrong password", "PING", "wrong", "CODE", "pw", 3, false},
        {"password in another case", "PING", "PW", "CODE", "pw", 3, false},
        {"password missing", "PING", "", "CODE", "pw", 3, false},
        {"missing counts as empty", "PING", "", "", "", 1, true},
        {"SENDUPDATE, right code", "SENDUPDATE", "pw", "CODE", "pw", 1, true},
        {"SENDUPDATE, wrong code", "SENDUPDATE", "pw", "code", "pw", 4, false},
        {"SENDUPDATE, no code", "SENDUPDATE", "pw", "", "pw", 4, false},
        {"wrong password before wrong code", "SENDUPDATE", "x", "y", "pw", 3, false},
        {"PING ignores the code", "PING", "pw", "other", "pw", 1, true},
        {"only SENDUPDATE exactly checks the code", "SendUpdate", "pw", "other", "pw", 1, true},
        {"SENDTOURNAMENTINFO", "SENDTOURNAMENTINFO", "pw", "", "pw", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The desk password changes per case, and an empty one matches a request that carries no
        // password item.
        FBase.SetPassword(S(c.DeskPassword));
        std::atomic<int> calls{0};
        QString seenAction;
        // The handler runs once for an accepted request; rejected ones get their Result without
        // reaching it.
        FBase.SetOnReceiveData([&](TRZMCBase* sender, const QString& action, TRZMCXml&, TRZMCXml&) {
            EXPECT_EQ(sender, &FBase);
            seenAction = action;
            ++calls;
        });
        const auto reply = Push(PushBytes(TRZMCXml(S(c.Action), S(c.Password), S(c.Code))));
        ASSERT_TRUE(reply.has_value());
        const TRZMCXml& r = **reply;
        ASSERT_NE(r.ActionNode(), nullptr);
        // Every reply's Action group carries ID "REPLY" and echoes the action it answers.
        EXPECT_EQ(r.GetItemAsString(r.ActionNode(), u"ID"), S("REPLY"));
        EXPECT_EQ(r.GetItemAsString(r.ActionNode(), u"Action"), S(c.Action));
        EXPECT_EQ(r.GetItemAsInteger(r.ActionNode(), u"Result"), c.Result);
        // Neither secret travels back, to anyone.
        EXPECT_FALSE(r.NodeExists(r.ActionNode(), u"Password"));
        EXPECT_FALSE(r.NodeExists(r.ActionNode(), u"Unicode"));
        EXPECT_EQ(calls.load(), c.HandlerCalled ? 1 : 0);
        if (c.HandlerCalled) {
            EXPECT_EQ(seenAction, S(c.Action));
        }
    }
}

TEST_F(PushServer, HandlerRunsOnTheConnectionThreadAndItsErrorIsResultTwo) {
    QThread* handlerThread = nullptr;
    FBase.SetOnReceiveData([&](TRZMCBase*, const QString&, TRZMCXml& in, TRZMCXml& out) {
        handlerThread = QThread::currentThread();
        // Whatever the handler adds to the outgoing message is sent back, here an item copied from
        // the request.
        out.AddActionData(S("Seen"), in.GetItemAsString(in.ActionNode(), u"Note"));
    });
    TRZMCXml ping(S("PING"), S("pw"), QString());
    ping.AddActionData(S("Note"), S("hello"));
    auto reply = Push(PushBytes(ping));
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ((*reply)->GetItemAsString((*reply)->ActionNode(), u"Seen"), S("hello"));
    EXPECT_EQ((*reply)->GetItemAsInteger((*reply)->ActionNode(), u"Result"), 1);
    EXPECT_NE(handlerThread, nullptr);
    // The handler ran on a thread other than the test's, so it must not rely on running on the
    // main thread.
    EXPECT_NE(handlerThread, QThread::currentThread());

    // An EKestroError thrown by the handler becomes Result 2 with the exception text as Message,
    // instead of dropping the connection.
    FBase.SetOnReceiveData([](TRZMCBase*, const QString&, TRZMCXml&, TRZMCXml&) {
        throw EKestroError(S("Match 17 is locked"));
    });
    reply = Push(PushBytes(ping));
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ((*reply)->GetItemAsInteger((*reply)->ActionNode(), u"Result"), 2);
    EXPECT_EQ((*reply)->GetItemAsString((*reply)->ActionNode(), u"Message"), S("Match 17 is locked"));
}

TEST_F(PushServer, RequestWithoutActionGroupGetsAReplyWithoutResult) {
    // A valid envelope with no Action group still gets a REPLY group, but with neither Result nor
    // Action, since there is no action to judge.
    const QByteArray xml = "<KESTROXML VERSION=\"1.0\"><GROUP ID=\"Header\"/></KESTROXML>";
    const auto reply = Push(Frame(Gzip::Compress(xml)));
    ASSERT_TRUE(reply.has_value());
    const TRZMCXml& r = **reply;
    ASSERT_NE(r.ActionNode(), nullptr);
    EXPECT_EQ(r.GetItemAsString(r.ActionNode(), u"ID"), S("REPLY"));
    EXPECT_FALSE(r.NodeExists(r.ActionNode(), u"Result"));
    EXPECT_FALSE(r.NodeExists(r.ActionNode(), u"Action"));
}

TEST_F(PushServer, UnreadablePushesGetNoReplyAndHarmNothing) {
    TRZMCLimits limits = FBase.Limits();
    // Sets the inflation limit to 1 MiB, so the 8 MiB of spaces in the gzip bomb case is eight
    // times over it.
    limits.MaxPushInflatedSize = 1 << 20;
    FBase.SetLimits(limits);
    const QByteArray ping = PushBytes(TRZMCXml(S("PING"), S("pw"), QString()));
    QByteArray badCrc = Gzip::Compress("<KESTROXML/>");
    // The last eight bytes of a gzip member are its CRC-32 and length, so flipping the low bit at
    // size minus eight corrupts the checksum while the data still inflates.
    badCrc[badCrc.size() - 8] = char(badCrc[badCrc.size() - 8] ^ 1);
    // "over the push limit" sends only a prefix one above MaxPushMessageSize and no body, so the
    // desk must reject it on the prefix alone; waiting for the body would outlast the 3 s bound
    // below. Every case must end in a closed connection with no reply bytes.
    const struct {
        const char* Name;
        QByteArray Bytes;
    } cases[] = {
        {"not a gzip member", Frame("<KESTROXML/> plain text")},
        {"gzip with a bad CRC", Frame(badCrc)},
        {"no KESTROXML root", Frame(Gzip::Compress("<OTHER><GROUP ID=\"Action\"/></OTHER>"))},
        {"not XML at all", Frame(Gzip::Compress("\x01\x02 garbage"))},
        {"empty body", Frame(QByteArray())},
        {"absurd length prefix", QByteArray(4, char(0xFF)) + ping},
        {"over the push limit", RZMCFraming::LengthPrefix(quint32(limits.MaxPushMessageSize + 1))},
        {"a gzip bomb", Frame(Gzip::Compress(QByteArray(8 << 20, ' ')))},
        {"cut inside the body", ping.left(ping.size() / 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QElapsedTimer clock;
        clock.start();
        auto socket = Connect();
        socket->write(c.Bytes);
        if (QByteArrayView(c.Name) == "cut inside the body")
            socket->disconnectFromHost(); // the desk sees the end of the stream
        // The desk may already have closed the socket during the write; the wait applies only to a
        // connection still open.
        if (socket->state() == QAbstractSocket::ConnectedState) {
            EXPECT_TRUE(socket->waitForDisconnected(3000));
        }
        // No bytes may arrive before the close: a malformed push gets no reply at all.
        EXPECT_EQ(socket->bytesAvailable(), 0);
        EXPECT_LT(clock.elapsed(), 3000);
    }
    // Still serving.
    const auto reply = Push(ping);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ((*reply)->GetItemAsInteger((*reply)->ActionNode(), u"Result"), 1);
}

// A document cut at the reader's depth limit failed to load: its handling
// stops there and answers with the empty message, whatever the part before
// the cut said.
TEST_F(PushServer, APushCutAtTheDepthLimitGetsTheEmptyReply) {
    std::atomic<int> calls{0};
    FBase.SetOnReceiveData([&](TRZMCBase*, const QString&, TRZMCXml&, TRZMCXml&) { ++calls; });
    // Builds a valid PING, strips its closing root tag, and opens MaxDepth nested groups, so the
    // reader reaches its depth limit before the document ends.
    QByteArray xml = TRZMCXml(S("PING"), S("pw"), QString()).SaveToBytes();
    xml.chop(int(qstrlen("</KESTROXML>\r\n")));
    for (int i = 0; i < TSimpleXML::MaxDepth; ++i)
        xml += "<GROUP>";
    // AnswerPush is called directly here, without a socket, and returns the compressed reply
    // bytes.
    const std::optional<QByteArray> reply = FBase.AnswerPush(Gzip::Compress(xml));
    ASSERT_TRUE(reply.has_value());
    // The answer is a gzip member with empty content rather than no answer at all.
    EXPECT_EQ(*reply, Gzip::Compress(QByteArrayView()));

    // The same on the wire: a framed member whose content is zero bytes.
    auto socket = Connect();
    socket->write(Frame(Gzip::Compress(xml)));
    const QByteArray body = RZMCFraming::ReadMessage(*socket, 1 << 20, {3000, -1});
    EXPECT_TRUE(Gzip::Decompress(body).isEmpty());
    // The handler ran for neither copy of the cut document.
    EXPECT_EQ(calls.load(), 0);
}

TEST_F(PushServer, ATricklingPeerIsCutOffAtTheDeadline) {
    TRZMCLimits limits = FBase.Limits();
    // PushTimeout bounds the whole push, 400 ms here, not each single read.
    limits.PushTimeout = 400;
    FBase.SetLimits(limits);
    const QByteArray ping = PushBytes(TRZMCXml(S("PING"), S("pw"), QString()));
    auto socket = Connect();
    QElapsedTimer clock;
    clock.start();
    // One byte every 50 ms: each wait is short, the whole would take seconds.
    for (qsizetype i = 0; i < ping.size() && socket->state() == QAbstractSocket::ConnectedState;
         ++i) {
        // Each byte on its own keeps the connection active, so only an overall deadline can end
        // it; the loop stops early once the desk has closed.
        socket->write(ping.mid(i, 1));
        socket->waitForBytesWritten(100);
        socket->waitForReadyRead(50);
    }
    if (socket->state() == QAbstractSocket::ConnectedState)
        socket->waitForDisconnected(3000);
    EXPECT_NE(socket->state(), QAbstractSocket::ConnectedState);
    // Cut off well before the several seconds the full trickle would need, and with nothing sent
    // back.
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_EQ(socket->bytesAvailable(), 0);
}

TEST_F(PushServer, ConnectionsBeyondTheLimitAreRefused) {
    TRZMCLimits limits = FBase.Limits();
    // Two workers; the long push timeout keeps the first two connections open while the third is
    // checked.
    limits.MaxPushConnections = 2;
    limits.PushTimeout = 5000;
    FBase.SetLimits(limits);
    auto first = Connect();
    auto second = Connect();
    auto third = Connect();
    QElapsedTimer clock;
    clock.start();
    // The third connection is closed promptly instead of being held until a slot frees.
    EXPECT_TRUE(third->waitForDisconnected(2000));
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(first->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(second->state(), QAbstractSocket::ConnectedState);

    // A held worker is freed once its peer goes, and the next push is served.
    first->abort();
    QThread::msleep(200);
    const auto reply = Push(PushBytes(TRZMCXml(S("PING"), S("pw"), QString())));
    ASSERT_TRUE(reply.has_value());
}

TEST_F(PushServer, DisablingDoesNotWaitForIdlePeers) {
    auto idle = Connect();
    // Two bytes are only half of the four-byte length prefix, so the desk's worker sits waiting
    // for the rest.
    idle->write("\x00\x00", 2);
    idle->waitForBytesWritten(1000);
    QThread::msleep(50);
    QElapsedTimer clock;
    clock.start();
    // Disabling must close the listener without waiting out the blocked read.
    FBase.SetEnabled(false);
    EXPECT_LT(clock.elapsed(), 2000); // the push deadline is 10 s
    EXPECT_FALSE(FBase.Enabled());
    // A disabled server reports port zero.
    EXPECT_EQ(FBase.ListeningPort(), 0);
    if (idle->state() == QAbstractSocket::ConnectedState) {
        EXPECT_TRUE(idle->waitForDisconnected(2000));
    }
}

TEST_F(PushServer, ListensOnIPv6AndRefusesAPortInUse) {
    // Tries the IPv6 loopback only when this machine has ::1 configured, so the test still passes
    // on hosts without IPv6.
    const bool hasIPv6 = [] {
        for (const QHostAddress& a : QNetworkInterface::allAddresses())
            if (a == QHostAddress::LocalHostIPv6)
                return true;
        return false;
    }();
    if (hasIPv6) {
        const auto reply =
            Push(PushBytes(TRZMCXml(S("PING"), S("pw"), QString())), QHostAddress::LocalHostIPv6);
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ((*reply)->GetItemAsInteger((*reply)->ActionNode(), u"Result"), 1);
    }

    TRZMCBase other;
    other.SetLocalPort(FBase.ListeningPort());
    // Binding a port already in use throws and leaves the second base disabled.
    EXPECT_THROW(other.SetEnabled(true), ETransportError);
    EXPECT_FALSE(other.Enabled());
}

TEST_F(PushServer, AnotherDeskCanPushThroughSendXml) {
    TRZMCBase planner;
    planner.SetServerName(S("localhost"));
    planner.SetServerPort(FBase.ListeningPort());
    TRZMCXml reply;
    EXPECT_TRUE(planner.SendXml(TRZMCXml(S("PING"), S("pw"), QString()), reply));
    // A rejected push returns false yet still fills the reply, so the caller can read Result 3.
    EXPECT_FALSE(planner.SendXml(TRZMCXml(S("PING"), S("nope"), QString()), reply));
    EXPECT_EQ(reply.GetItemAsInteger(reply.ActionNode(), u"Result"), 3);
}

TEST(UpdateQueue, MessagesReachTheMainThreadInOrder) {
    EnsureCoreApplication();
    auto base = std::make_unique<TRZMCBase>();
    std::vector<QString> seen;
    QThread* thread = nullptr;
    // The handler receives the thread object carrying the message; its RZMCBase and UpdateXML
    // point back to the base and to this very message.
    base->SetOnProcessUpdate([&](TRZMCThread* sender, TRZMCXml& xml) {
        EXPECT_EQ(sender->RZMCBase(), base.get());
        EXPECT_EQ(sender->UpdateXML(), &xml);
        thread = QThread::currentThread();
        seen.push_back(xml.GetItemAsString(xml.ActionNode(), u"ID"));
        // The exception from the first message is swallowed, and B and C still arrive after it.
        if (seen.size() == 1)
            throw EKestroError(S("swallowed"));
    });
    for (const char* id : {"A", "B", "C"})
        base->UpdateList().Add(std::make_unique<TRZMCXml>(S(id), QString(), QString()));
    QElapsedTimer clock;
    clock.start();
    // Pumps events in 20 ms slices, for at most 5 s, until all three are handled.
    while (seen.size() < 3 && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(seen, (std::vector<QString>{S("A"), S("B"), S("C")}));
    EXPECT_EQ(thread, QThread::currentThread());
    // Each delivered message is removed from the list.
    EXPECT_EQ(base->UpdateList().Count(), 0);

    // Torn down while a handover waits for the (busy) main thread: no hang,
    // and the handler never runs on a freed message.
    base->UpdateList().Add(std::make_unique<TRZMCXml>(S("D"), QString(), QString()));
    // No events are processed during this sleep, so D's handover is still pending when the base is
    // destroyed.
    QThread::msleep(150);
    base.reset();
    // Any handover still queued for the destroyed base is flushed here and must be discarded,
    // leaving the count at three.
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.size(), 3u);
}

} // namespace
