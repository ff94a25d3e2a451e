/*
 * Drives TRZMCBase as a client against a scripted TPlannerTestServer that answers each action as
 * told and records what it received. The tests check that SendXml returns true only for a REPLY
 * with Result 1. They also check that the caller's reply object is overwritten only when the
 * answer is a readable REPLY, and that each failure is classified in TSendOutcome with a readable
 * cause. Further cases cover a refused connection, a server that never answers within the
 * time-out, and two threads sending through one base at once.
 */
#include "messaging/RZMCBase.h"

#include "support/CoreApplication.h"
#include "support/PlannerTestServer.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using TAnswer = TPlannerTestServer::TAnswer;

QString S(const char* text) {
    return QString::fromUtf8(text);
}

// What AReturnData holds before the request; only a valid reply replaces it.
const QString UntouchedXml = S("<UNTOUCHED/>");

// Passes the marker through a load and save so it compares equal to what AsUnicodeString gives
// after a send that left the reply alone.
QString Untouched() {
    TRZMCXml xml;
    xml.LoadFromString(UntouchedXml);
    return xml.AsUnicodeString();
}

class Client : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureCoreApplication(); }

    void SetUp() override {
        FBase.SetServerName(S("127.0.0.1"));
        FBase.SetServerPort(FPlanner.Port());
        // A 1 s time-out keeps failing cases from stalling the suite.
        FBase.SetTimeout(1000);
    }

    // Sends `action` and returns the result and whatever landed in the reply.
    bool Send(const QString& action, QString* returned = nullptr,
              TSendOutcome* outcome = nullptr) {
        TRZMCXml request(action, S("secret"), S("T-1"));
        TRZMCXml reply;
        // Preloading the marker shows whether SendXml replaced the reply or left it as it was.
        reply.LoadFromString(UntouchedXml);
        // With an outcome the endpoint overload is used so the failure can be read back; both
        // paths go to the server configured in SetUp.
        const bool ok = outcome ? FBase.SendXml(FBase.Endpoint(), request, reply, outcome)
                                : FBase.SendXml(request, reply);
        if (returned)
            *returned = reply.AsUnicodeString();
        return ok;
    }

    TPlannerTestServer FPlanner;
    TRZMCBase FBase;
};

QByteArray Frame(const QByteArray& body) {
    return RZMCFraming::LengthPrefix(quint32(body.size())) + body;
}

} // namespace

TEST_F(Client, AcceptedRequestReturnsTheReply) {
    TAnswer answer = TPlannerTestServer::Result(1);
    // Fill adds a non-ASCII item to the scripted reply, checking that text survives the round
    // trip.
    answer.Fill = [](const TRZMCXml&, TRZMCXml& reply) {
        reply.AddActionData(S("Motto"), S("Grüße"));
    };
    FPlanner.Script(S("SENDTOURNAMENTINFO"), answer);

    TRZMCXml request(S("SENDTOURNAMENTINFO"), S("secret"), S("T-1"));
    TRZMCXml reply;
    ASSERT_TRUE(FBase.SendXml(request, reply));
    ASSERT_NE(reply.ActionNode(), nullptr);
    EXPECT_EQ(reply.GetItemAsString(reply.ActionNode(), u"ID"), S("REPLY"));
    EXPECT_EQ(reply.GetItemAsString(reply.ActionNode(), u"Action"), S("SENDTOURNAMENTINFO"));
    EXPECT_EQ(reply.GetItemAsInteger(reply.ActionNode(), u"Result"), 1);
    EXPECT_EQ(reply.GetItemAsString(reply.ActionNode(), u"Motto"), S("Grüße"));

    const auto requests = FPlanner.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The server saw the password and tournament code exactly as the request carried them.
    EXPECT_EQ(requests[0].Password, S("secret"));
    EXPECT_EQ(requests[0].TournamentCode, S("T-1"));
    // The request body must begin with exactly these ten bytes, so every send produces the same
    // leading header.
    EXPECT_TRUE(requests[0].Body.startsWith(QByteArray("\x1F\x8B\x08\0\0\0\0\0\0\0", 10)));
    // After decompression the server holds byte for byte what SaveToBytes gives.
    EXPECT_EQ(requests[0].Xml, request.SaveToBytes());
}

// A valid envelope up to the depth limit and one start tag past it: loaded
// whole it would be an accepted reply.
QByteArray CutAtTheDepthLimit() {
    QByteArray xml = "<KESTROXML><GROUP ID=\"Action\"><ITEM ID=\"ID\">REPLY</ITEM>"
                     "<ITEM ID=\"Result\">1</ITEM></GROUP>";
    // No closing tags follow, so the extra start tags push the nesting past the limit.
    for (int i = 0; i < TSimpleXML::MaxDepth; ++i)
        xml += "<GROUP>";
    return xml;
}

TEST_F(Client, OnlyAValidReplyReachesAReturnDataAndTheCauseIsNamed) {
    using F = TSendFailure;
    TAnswer loginInsteadOfReply = TPlannerTestServer::Result(1);
    loginInsteadOfReply.Id = S("LOGIN");
    // Result(-1) scripts the case named a REPLY without a result, which reads back as result 0.
    TAnswer noResult = TPlannerTestServer::Result(-1);
    TAnswer withMessage = TPlannerTestServer::Result(2);
    withMessage.Message = S("Match 17 is locked");
    const QByteArray notGzip = "this is not a gzip member";
    // An answered REPLY whose Result is not 1 is a failure yet still reaches the reply object; an
    // answer that is not a REPLY, or cannot be read, leaves it untouched. The absurd prefix fails
    // against the default size limit named in its message, the large body against the 1 MiB set
    // below.
    const struct {
        const char* Name;
        TAnswer Answer;
        bool Expected;
        bool ReplyKept; // AReturnData holds the reply rather than what it held
        int Result;
        TSendFailure Failure;
        const char* Describe; // the cause in the log line
    } cases[] = {
        {"result 1", TPlannerTestServer::Result(1), true, true, 1, F::None, "accepted"},
        {"result 3 is kept", TPlannerTestServer::Result(3), false, true, 3, F::Result, "result 3"},
        {"result 2 with its message", withMessage, false, true, 2, F::Result,
         "result 2: Match 17 is locked"},
        {"REPLY without a result", noResult, false, true, 0, F::Result, "result 0"},
        {"LOGIN instead of REPLY", loginInsteadOfReply, false, false, 0, F::Malformed,
         "malformed reply (not a REPLY)"},
        {"closed without an answer", TPlannerTestServer::CloseWithoutAnswer(), false, false, 0,
         F::NoReply, "connection closed before the whole reply arrived"},
        {"not a gzip member", TPlannerTestServer::Raw(Frame(notGzip)), false, false, 0,
         F::Malformed, "malformed reply (Data error)"},
        {"not KESTROXML", TPlannerTestServer::Raw(Frame(Gzip::Compress("<OTHER/>"))), false,
         false, 0, F::Malformed, "malformed reply (no envelope)"},
        {"KESTROXML without Action",
         TPlannerTestServer::Raw(Frame(Gzip::Compress("<KESTROXML><GROUP ID=\"Header\"/></KESTROXML>"))),
         false, false, 0, F::Malformed, "malformed reply (no Action group)"},
        {"cut at the depth limit", TPlannerTestServer::Raw(Frame(Gzip::Compress(CutAtTheDepthLimit()))),
         false, false, 0, F::Malformed, "malformed reply (The document nests deeper than 1000 elements)"},
        {"an absurd length prefix", TPlannerTestServer::Raw(QByteArray(4, char(0xFF)) + "xx"),
         false, false, 0, F::TooLarge,
         "reply too large (A message of 4294967295 bytes exceeds the limit of 67108864 bytes)"},
        {"inflates past the limit",
         TPlannerTestServer::Raw(Frame(Gzip::Compress(QByteArray(2 << 20, ' ')))), false, false, 0,
         F::TooLarge, "reply too large (Uncompressed data exceeds 1048576 bytes)"},
        {"cut inside the body", TPlannerTestServer::Raw(Frame(Gzip::Compress("<KESTROXML/>")).left(12)),
         false, false, 0, F::NoReply, "connection closed before the whole reply arrived"},
    };
    TRZMCLimits limits = FBase.Limits();
    // Sets the inflation limit to 1 MiB, so the 2 MiB of spaces in the "inflates past the limit"
    // case exceed it.
    limits.MaxInflatedSize = 1 << 20;
    FBase.SetLimits(limits);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Scripts this case's answer for the LOGIN request sent next.
        FPlanner.ScriptOnce(S("LOGIN"), c.Answer);
        QString returned;
        TSendOutcome outcome;
        // A stale Detail is planted to show the send does not carry it into the description.
        outcome.Detail = S("left from before");
        EXPECT_EQ(Send(S("LOGIN"), &returned, &outcome), c.Expected);
        EXPECT_EQ(outcome.Failure, c.Failure);
        // The description puts the endpoint's host and port in front of the cause.
        EXPECT_EQ(outcome.Describe(FBase.Endpoint()),
                  S("server 127.0.0.1 port %1: %2").arg(FPlanner.Port()).arg(S(c.Describe)));
        if (!c.ReplyKept) {
            EXPECT_EQ(returned, Untouched());
            continue;
        }
        // The Result in the outcome matches the one in the kept reply.
        EXPECT_EQ(outcome.Result, c.Result);
        TRZMCXml reply;
        reply.LoadFromString(returned);
        ASSERT_NE(reply.ActionNode(), nullptr);
        EXPECT_EQ(reply.GetItemAsInteger(reply.ActionNode(), u"Result"), c.Result);
    }
}

TEST_F(Client, FailsWithoutAServer) {
    QTcpServer probe; // a port that was free a moment ago
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const int port = probe.serverPort();
    // Once the probe is closed nothing listens on that port, so the sends below are refused.
    probe.close();
    FBase.SetServerPort(port);
    QString returned;
    EXPECT_FALSE(Send(S("LOGIN"), &returned));
    EXPECT_EQ(returned, Untouched());
    TSendOutcome outcome;
    // The same send with an outcome classifies the failure as NoConnection.
    EXPECT_FALSE(Send(S("LOGIN"), &returned, &outcome));
    EXPECT_EQ(outcome.Failure, TSendFailure::NoConnection);
    EXPECT_EQ(outcome.Describe(FBase.Endpoint()),
              S("server 127.0.0.1 port %1: connection refused").arg(port));
    EXPECT_EQ(returned, Untouched());

    // An endpoint handed in is used as it stands, whatever was set meanwhile.
    TRZMCEndpoint planner{S("127.0.0.1"), FPlanner.Port(), S("secret"), QString()};
    TRZMCXml request(S("LOGIN"), planner.Password, planner.TournamentCode);
    TRZMCXml reply;
    EXPECT_TRUE(FBase.SendXml(planner, request, reply));
}

TEST_F(Client, AServerThatNeverAnswersFailsTheRequestAfterTheTimeout) {
    // With a 400 ms time-out the send must fail no sooner than about 400 ms (380 allows timer
    // slack) and well before 4 s.
    FBase.SetTimeout(400);
    FPlanner.Script(S("SENDUPDATE"), TPlannerTestServer::NeverAnswer());
    QElapsedTimer clock;
    clock.start();
    QString returned;
    TSendOutcome outcome;
    EXPECT_FALSE(Send(S("SENDUPDATE"), &returned, &outcome));
    EXPECT_GE(clock.elapsed(), 380);
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_EQ(returned, Untouched());
    EXPECT_EQ(outcome.Failure, TSendFailure::NoReply);
    // The detail names the configured time-out.
    EXPECT_EQ(outcome.Detail, S("no reply within the time-out (400 ms)"));
}

// The login on the main thread and the sender on its own thread share one
// component; each must get the answer to its own request.
TEST_F(Client, RequestsFromTwoThreadsStayApart) {
    TAnswer echo = TPlannerTestServer::Result(1);
    echo.Fill = [](const TRZMCXml& request, TRZMCXml& reply) {
        // Echoes the request's password, which each round makes unique, so a reply handed to the
        // wrong thread shows up as a mismatch.
        reply.AddActionData(S("Echo"), request.GetItemAsString(request.ActionNode(), u"Password"));
    };
    FPlanner.Script(S("LOGIN"), echo);
    FPlanner.Script(S("SENDUPDATE"), echo);
    constexpr int Rounds = 25;

    auto run = [this](const QString& action, const QString& tag, int* failures) {
        for (int i = 0; i < Rounds; ++i) {
            const QString password = tag + QString::number(i);
            TRZMCXml request(action, password, S("T-1"));
            TRZMCXml reply;
            // A failed send, a wrong echo, or the other thread's action each count as one failure.
            if (!FBase.SendXml(request, reply) ||
                reply.GetItemAsString(reply.ActionNode(), u"Echo") != password ||
                reply.GetItemAsString(reply.ActionNode(), u"Action") != action)
                ++*failures;
        }
    };
    int senderFailures = 0, mainFailures = 0;
    // The sender thread runs SENDUPDATE while this thread runs LOGIN, both through FBase at the
    // same time.
    std::unique_ptr<QThread> sender(QThread::create(run, S("SENDUPDATE"), S("s"), &senderFailures));
    sender->start();
    run(S("LOGIN"), S("m"), &mainFailures);
    sender->wait();
    EXPECT_EQ(mainFailures, 0);
    EXPECT_EQ(senderFailures, 0);
    // Every request from both threads reached the planner: 2 × 25 = 50.
    EXPECT_EQ(FPlanner.Requests().size(), size_t(2 * Rounds));
}
