/*
 * Exercises a desk session's login and refresh against the scripted planner server, with no window
 * behind it. Login result codes are turned into the texts the dialog shows. An accepted login sets
 * the working server and password; a rejected one leaves both as they were. Refreshes send the
 * tournament code taken from the last snapshot, a new login clears that code again, and a failed
 * refresh keeps the tournament already loaded.
 */
#include "SessionFixture.h"

#include "messaging/RZMCBase.h"
#include "model/Tournament.h"

#include <QTcpServer>

using namespace SyncFixture;

namespace {

QString S(const char* text) {
    return QString::fromUtf8(text);
}

using TLogin = TSessionTest;
using TAnswer = TPlannerTestServer::TAnswer;

// Each case scripts a single LOGIN answer. Every failure to get a usable reply (no answer, an
// answer with Id "LOGIN", bytes that are no message) yields code 2, just as the handler's own
// error does. A reply that lacks Result yields 0.
TEST_F(TLogin, ResultCodesAsTheDialogNeedsThem) {
    TAnswer noResult = TPlannerTestServer::Result(-1);
    TAnswer notAReply = TPlannerTestServer::Result(1);
    notAReply.Id = S("LOGIN");
    const struct {
        const char* Name;
        TAnswer Answer;
        int Code;
        const char* Text;
    } cases[] = {
        {"accepted", TPlannerTestServer::Result(1), 1, ""},
        {"wrong password", TPlannerTestServer::Result(3), 3, "Incorrect password"},
        {"wrong tournament", TPlannerTestServer::Result(4), 4, "Unknown Error: 4"},
        {"handler error", TPlannerTestServer::Result(2), 2, "No connection could be made"},
        {"a reply without Result", noResult, 0, "Unknown Error: 0"},
        {"no answer", TPlannerTestServer::CloseWithoutAnswer(), 2, "No connection could be made"},
        {"not a REPLY", notAReply, 2, "No connection could be made"},
        {"not even a message", TPlannerTestServer::Raw("garbage"), 2,
         "No connection could be made"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Planner.ScriptOnce(S("LOGIN"), c.Answer);
        const int code = Session->Login(S("127.0.0.1"), Password);
        EXPECT_EQ(code, c.Code);
        if (code != 1) {
            EXPECT_EQ(TDeskSession::LoginErrorText(code), S(c.Text));
        }
    }
    // The planner records one LOGIN request per case. The first of them carries the password and
    // no tournament code, because no snapshot has been loaded yet.
    const std::vector<TPlannerTestServer::TRequest> logins = Requests("LOGIN");
    ASSERT_EQ(logins.size(), std::size(cases));
    EXPECT_EQ(logins[0].Password, Password);
    EXPECT_TRUE(logins[0].TournamentCode.isEmpty());
    EXPECT_TRUE(View.Log.isEmpty()); // the window logs "Login OK" / "Login FAILED"
}

TEST_F(TLogin, OnlyAnAcceptedLoginReplacesTheWorkingServerAndPassword) {
    ASSERT_EQ(Session->Login(S("127.0.0.1"), Password), 1);
    Planner.ScriptOnce(S("LOGIN"), TPlannerTestServer::Result(3));
    // This attempt changes both the server and the password and is rejected with 3. The checks
    // below show that neither value was taken over, and the next refresh still sends the old
    // password.
    EXPECT_EQ(Session->Login(S("localhost"), S("mistyped")), 3);
    EXPECT_EQ(Session->Base().Password(), Password);
    EXPECT_EQ(Session->Base().ServerName(), S("127.0.0.1"));
    ASSERT_TRUE(Session->RefreshTournament());
    EXPECT_EQ(Requests("SENDTOURNAMENTINFO").back().Password, Password);
}

TEST_F(TLogin, NobodyListeningIsNoConnection) {
    quint16 port = 0;
    {
        // The probe releases its free port when this block ends, so nothing is listening there
        // afterwards. The login therefore fails with 2 and leaves the session without a server
        // name.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    TDeskSession session(View, Dir.filePath(S("other")), TDeskSessionPorts{port, -1});
    session.SetTimeout(TestTimeoutMs);
    EXPECT_EQ(session.Login(S("127.0.0.1"), Password), 2);
    EXPECT_EQ(session.ServerName(), QString());
}

TEST_F(TLogin, TheSnapshotsCodeAndNameAreUsedFromThenOn) {
    LoginAndRefresh();
    EXPECT_EQ(Session->TournamentCode(), Code);
    EXPECT_EQ(Session->Tournament().TournamentInformation().TournamentName(), Name);
    EXPECT_TRUE(View.Calls.contains(S("UpdateCaption")));
    EXPECT_TRUE(View.Calls.contains(S("ApplySport 2")));
    EXPECT_TRUE(View.Calls.contains(S("ClubName Club Nord")));
    // The last three view calls must come in exactly this order after a refresh.
    EXPECT_EQ(
        View.Calls.mid(View.Calls.size() - 3),
        (QStringList{S("RefreshCourtOverview"), S("FillLocationCombo"), S("ShowPlayerMatches")}));
    EXPECT_GT(View.ListUpdates, 0);

    ASSERT_TRUE(Session->RefreshTournament());
    const std::vector<TPlannerTestServer::TRequest> refreshes = Requests("SENDTOURNAMENTINFO");
    ASSERT_EQ(refreshes.size(), 2u);
    EXPECT_TRUE(refreshes[0].TournamentCode.isEmpty());
    EXPECT_EQ(refreshes[1].TournamentCode, Code);
    EXPECT_EQ(refreshes[1].Password, Password);
    EXPECT_EQ(Session->Tournament().Matches().Count(), 3);
    // Each of the two refreshes reports busy and then not busy, which gives four entries.
    EXPECT_EQ(View.Busy, (std::vector<bool>{true, false, true, false}));

    // A new login starts over: its refresh asks without a code.
    ASSERT_EQ(Session->Login(S("127.0.0.1"), Password), 1);
    ASSERT_TRUE(Session->RefreshTournament());
    EXPECT_TRUE(Requests("SENDTOURNAMENTINFO").back().TournamentCode.isEmpty());
    EXPECT_EQ(Session->TournamentCode(), Code);
}

TEST_F(TLogin, AFailedRefreshLeavesTheTournamentAndLogsTheError) {
    LoginAndRefresh();
    Planner.ScriptOnce(S("SENDTOURNAMENTINFO"), TPlannerTestServer::Result(3));
    EXPECT_FALSE(Session->RefreshTournament());
    ASSERT_GE(View.Log.size(), 2);
    // The generic error line comes second to last, and the detail about server, port and result
    // code comes last.
    EXPECT_EQ(View.Log[View.Log.size() - 2], S("Refresh Tournament - ERROR"));
    // The next line tells a dead server from a bad one.
    EXPECT_EQ(View.Log.last(), S("server 127.0.0.1 port %1: result 3").arg(Planner.Port()));
    EXPECT_EQ(Session->Tournament().Matches().Count(), 3);
    EXPECT_FALSE(View.Busy.back());
}

TEST_F(TLogin, TheServerProviderDecidesWhereRefreshesGo) {
    ASSERT_EQ(Session->Login(S("127.0.0.1"), Password), 1);
    // Loopback too, but nobody listens there.
    Session->SetServerProvider([] { return S("127.0.0.2"); });
    EXPECT_FALSE(Session->RefreshTournament());
    Session->SetServerProvider([] { return S("127.0.0.1"); });
    EXPECT_TRUE(Session->RefreshTournament());
}

} // namespace
