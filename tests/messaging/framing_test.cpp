/*
 * Checks the length-prefixed message framing: a four-byte big-endian body length and then the
 * body, written to and read from in-memory buffers, fault-injecting devices and real local
 * sockets. Reads are driven through short reads, early closes, read errors and size limits, and
 * each failure is checked to carry the expected transport error kind. A recording budget shows
 * what the reader reports while it reads and how a budget, a message deadline or the plain
 * per-wait limit each end a stalled read with their own kind.
 */
#include "messaging/RZMCFraming.h"

#include "core/Clock.h"
#include "messaging/GzipStream.h"
#include "messaging/RZMCXml.h"
#include "support/CoreApplication.h"
#include "support/FaultyDevice.h"

#include <QBuffer>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Waits of 200 ms each and no deadline for the whole message, so a stalled read in these tests
// fails fast.
const TWaitLimits Quick{200, -1};

QByteArray Framed(const QByteArray& body) {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    RZMCFraming::WriteMessage(out, body, Quick);
    return out.data();
}

// Returns the kind of the transport error the read throws; a read that succeeds is already
// recorded as a test failure by ADD_FAILURE.
TTransportErrorKind ReadFailure(QIODevice& device, qint64 maxSize) {
    try {
        RZMCFraming::ReadMessage(device, maxSize, Quick);
    } catch (const ETransportError& e) {
        return e.Kind();
    }
    ADD_FAILURE() << "read without an error";
    return TTransportErrorKind::ConnectFailed;
}

} // namespace

TEST(Framing, LengthIsFourBytesBigEndianBeforeTheBody) {
    const QByteArray body(1000, 'z');
    const QByteArray wire = Framed(body);
    // 0x000003E8 is 1000, the body size, with the most significant byte first.
    EXPECT_EQ(wire.left(4), QByteArray("\x00\x00\x03\xE8", 4));
    EXPECT_EQ(wire.mid(4), body);

    // An empty body still gets its prefix, so the frame is four zero bytes and nothing else.
    EXPECT_EQ(Framed(QByteArray()), QByteArray(4, '\0'));
    EXPECT_EQ(RZMCFraming::LengthPrefix(0x01020304), QByteArray("\x01\x02\x03\x04", 4));
    EXPECT_EQ(RZMCFraming::LengthPrefix(0xFFFFFFFF), QByteArray(4, char(0xFF)));
}

TEST(Framing, EnvelopeSurvivesFrameAndUnframeOneByteAtATime) {
    TRZMCXml sent(QStringLiteral("SENDUPDATE"), QStringLiteral("pw"), QStringLiteral("CODE"));
    sent.AddActionData(QStringLiteral("Note"), QStringLiteral("Zoë & <Jürgen>"));
    // The trailing text after the frame lets the test see that the reader stops at the announced
    // length.
    const QByteArray wire = Framed(Gzip::Compress(sent.SaveToBytes())) + "next message";

    // Short reads everywhere, the length prefix included.
    auto device = TFaultyDevice::OneByteAtATime(wire);
    const QByteArray body = RZMCFraming::ReadMessage(*device, 1 << 20, Quick);
    // With one byte per read the prefix alone needs four reads, so more than four means the body
    // was gathered piece by piece as well.
    EXPECT_GT(device->Reads(), 4);
    TRZMCXml received;
    received.LoadFromBytes(Gzip::Decompress(body));
    EXPECT_EQ(received.AsUnicodeString(), sent.AsUnicodeString());
    EXPECT_EQ(device->readAll(), QByteArray("next message")); // nothing read beyond the message
}

TEST(Framing, BrokenInputIsRefusedWithTheRightKind) {
    // 5000 body bytes behind a four-byte prefix, 5004 bytes in all.
    const QByteArray wire = Framed(QByteArray(5000, 'b'));
    using K = TTransportErrorKind;
    const struct {
        const char* Name;
        std::unique_ptr<TFaultyDevice> Device;
        qint64 MaxSize;
        K Expected;
    } cases[] = {
        {"nothing at all", TFaultyDevice::ClosesAfter(0, wire), 1 << 20, K::Closed},
        {"closed inside the prefix", TFaultyDevice::ClosesAfter(2, wire), 1 << 20, K::Closed},
        {"closed inside the body", TFaultyDevice::ClosesAfter(3000, wire), 1 << 20, K::Closed},
        {"read error inside the body", TFaultyDevice::FailsAfter(100, wire), 1 << 20, K::Closed},
        {"idle device, nothing more will come", std::make_unique<TFaultyDevice>(wire.left(10)),
         1 << 20, K::Closed},
        {"one byte over the limit", std::make_unique<TFaultyDevice>(wire), 4999, K::TooLarge},
        {"all ones", std::make_unique<TFaultyDevice>(QByteArray(4, char(0xFF))),
         RZMCFraming::DefaultMaxMessageSize, K::TooLarge},
        {"2^31 under a limit above it",
         std::make_unique<TFaultyDevice>(QByteArray("\x80\x00\x00\x00", 4)), qint64(1) << 40,
         K::TooLarge},
    };
    // An early close, a read error and a device that stays silent are all reported as Closed; only
    // the size checks give TooLarge. The 2^31 case is refused even though its limit is higher, so
    // the reader caps the length on its own as well.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ReadFailure(*c.Device, c.MaxSize), c.Expected);
    }

    // Exactly at the limit is fine.
    TFaultyDevice exact(wire);
    // The limit is inclusive: a body exactly as large as maxSize is returned whole.
    EXPECT_EQ(RZMCFraming::ReadMessage(exact, 5000, Quick).size(), 5000);
}

TEST(Framing, WriteFailuresAreReported) {
    // Failing after 0, 2 or 4 bytes hits the prefix or the point right after it, and 700 lands
    // inside the 1004-byte frame; every one must come back as WriteFailed.
    for (qint64 failAfter : {0, 2, 4, 700}) {
        SCOPED_TRACE(failAfter);
        auto device = TFaultyDevice::FailsAfter(failAfter);
        try {
            RZMCFraming::WriteMessage(*device, QByteArray(1000, 'w'), Quick);
            ADD_FAILURE() << "written without an error";
        } catch (const ETransportError& e) {
            EXPECT_EQ(e.Kind(), TTransportErrorKind::WriteFailed);
        }
    }
    // Short writes are carried on, not mistaken for failures.
    TFaultyDevice trickle;
    // Every write call takes at most three bytes, so WriteMessage has to keep writing the rest
    // until the whole frame has gone out.
    trickle.SetChunkSize(3);
    RZMCFraming::WriteMessage(trickle, QByteArray(100, 'w'), Quick);
    EXPECT_EQ(trickle.Written(), Framed(QByteArray(100, 'w')));
}

namespace {

// Records what the framing tells a budget, and answers as set.
struct TRecordingBudget : TWaitBudget {
    // An absolute time in TClock's monotonic milliseconds, or -1 for no deadline.
    qint64 DeadlineMs() const override { return Deadline; }
    bool Cancelled() const override { return Cancel; }
    // Each call records how many bytes that step added and the announced body length, or -1 while
    // the length is still unknown.
    void Received(qint64 bytes, qint64 total) override { Calls.push_back({bytes, total}); }

    qint64 Deadline = -1;
    bool Cancel = false;
    std::vector<std::pair<qint64, qint64>> Calls;
};

} // namespace

TEST(Framing, ABudgetHearsEveryByteAndTheAnnouncedLength) {
    const QByteArray wire = Framed(QByteArray(6, 'x'));
    auto device = TFaultyDevice::OneByteAtATime(wire);
    TRecordingBudget budget;
    EXPECT_EQ(RZMCFraming::ReadMessage(*device, 100, {200, -1, &budget}), QByteArray(6, 'x'));
    // Expected calls: one per prefix byte with the total unknown, then a zero-byte call once the
    // length of 6 is decoded, then one per body byte against that total.
    std::vector<std::pair<qint64, qint64>> expected(4, {1, -1});
    expected.push_back({0, 6});
    expected.insert(expected.end(), 6, {1, 6});
    EXPECT_EQ(budget.Calls, expected);

    // An empty body is announced too.
    TFaultyDevice empty(Framed(QByteArray()));
    TRecordingBudget none;
    EXPECT_TRUE(RZMCFraming::ReadMessage(empty, 100, {200, -1, &none}).isEmpty());
    EXPECT_EQ(none.Calls.back(), (std::pair<qint64, qint64>{0, 0}));
}

TEST(Framing, ABudgetEndsTheWaitWithItsOwnKind) {
    EnsureCoreApplication();
    using K = TTransportErrorKind;
    const QByteArray wire = Framed(QByteArray(50, 'x'));
    const struct {
        const char* Name;
        qint64 Deadline; // relative to now; -1 for none
        bool Cancel;
        qint64 MessageDeadline;
        K Expected;
    } cases[] = {
        {"cancelled", -1, true, -1, K::Cancelled},
        {"budget deadline passed", 0, false, -1, K::DeadlinePassed},
        {"message deadline passed", -1, false, 0, K::DeadlinePassed},
        {"only the wait's own limit", -1, false, -1, K::Timeout},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A socket that stays open and silent after half the message.
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, server.serverPort());
        ASSERT_TRUE(server.waitForNewConnection(2000));
        std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
        peer->write(wire.left(20));
        peer->waitForBytesWritten(1000);
        ASSERT_TRUE(client.waitForConnected(2000));

        // Deadlines are given as absolute monotonic times, so each case adds its offset to this
        // reading.
        const qint64 now = TClock::Instance().MonotonicMs();
        TRecordingBudget budget;
        budget.Cancel = c.Cancel;
        budget.Deadline = c.Deadline < 0 ? -1 : now + c.Deadline;
        // 150 ms per wait, then the message deadline and the budget; the budget's answers decide
        // which of the three kinds ends the read.
        const TWaitLimits limits{150, c.MessageDeadline < 0 ? -1 : now + c.MessageDeadline,
                                 &budget};
        try {
            RZMCFraming::ReadMessage(client, 100, limits);
            ADD_FAILURE() << "read without an error";
        } catch (const ETransportError& e) {
            EXPECT_EQ(e.Kind(), c.Expected);
        }
    }
}
