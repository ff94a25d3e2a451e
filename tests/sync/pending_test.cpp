/*
 * Tests how changes still on their way behave across refreshes, deliveries and operator actions.
 * Most tests use the scripted Planner from TSessionTest. Two tests use a TRealPlanner, which
 * stores what it receives, so StoredInt can read back the final values. Together they cover
 * waiting changes shown over a new snapshot, loads that queue nothing, outbox delete failures,
 * pausing and resuming the sender, failure messages that name server and port, refused changes
 * being listed, sent again or discarded, saves grouped into one action, and progress reports and
 * cancelling a refresh.
 */
#include "RealPlanner.h"
#include "SessionFixture.h"

#include "core/DateTime.h"
#include "messaging/GzipStream.h"
#include "messaging/RZMCBase.h"
#include "messaging/RZMCFraming.h"
#include "model/Court.h"
#include "model/Match.h"
#include "model/SubMatch.h"
#include "model/Tournament.h"
#include "sync/Outbox.h"
#include "sync/mc_Data.h"

#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <QTimer>

using namespace SyncFixture;

namespace {

QString S(const char* text) {
    return QString::fromUtf8(text);
}

using TPending = TSessionTest;

// Changes still on their way are shown over a refreshed snapshot, and the
// next Save starts from them: the planner ends up with both changes.
TEST(PendingOverRefresh, AWaitingChangeSurvivesARefreshAndTheNextSaveKeepsIt) {
    // A Qt core application must exist before the sockets and timers the session and planner use.
    EnsureCoreApplication();
    const QString password = S("planner-pw");
    TRealPlanner planner(password);
    QTemporaryDir dir;
    TRecorderView view;
    // The session gets its own temporary directory for its outbox and logs.
    TDeskSession session(view, dir.path(), TDeskSessionPorts{planner.Port(), -1});
    ASSERT_EQ(session.Login(S("127.0.0.1"), password), 1);
    ASSERT_TRUE(session.RefreshTournament());
    // Any rubber will do; its ID and old duration are kept because the refresh below replaces the
    // object.
    TSubMatch* rubber = session.Tournament().SubMatches().Items(0);
    const int id = rubber->ID();
    const int oldDuration = rubber->Duration();

    session.Sender().BeginTransaction(); // delivery held back
    rubber->SetDuration(oldDuration + 17);
    rubber->Save();
    // The refresh happens while the +17 change is still held in the open transaction.
    ASSERT_TRUE(session.RefreshTournament());
    rubber = session.Tournament().SubMatches().ItemByID(id);
    ASSERT_TRUE(rubber);
    // The new snapshot's rubber shows the waiting duration, not the planner's old one.
    EXPECT_EQ(rubber->Duration(), oldDuration + 17);
    EXPECT_EQ(session.PendingCount(), 1); // applying it saved nothing again

    // This second change starts from the displayed values, which already include +17, so the same
    // save carries both edits.
    rubber->SetMatchOrder(rubber->MatchOrder() + 3);
    const int order = rubber->MatchOrder();
    rubber->Save();
    session.Sender().EndTransaction();
    // Closing the transaction lets both saves go; the test waits until nothing is pending.
    ASSERT_TRUE(WaitFor([&session] { return session.PendingCount() == 0; }));
    EXPECT_EQ(planner.StoredInt(S("PlayerMatches"), id, S("Duration")), oldDuration + 17);
    EXPECT_EQ(planner.StoredInt(S("PlayerMatches"), id, S("MatchOrder")), order);
}

TEST_F(TPending, WaitingChangesOfCourtsAndTeamMatchesAreAppliedAndMissingObjectsLogged) {
    LoginAndRefresh();
    Planner.Script(S("SENDUPDATE"), TPlannerTestServer::CloseWithoutAnswer());
    TTournament& t = Session->Tournament();
    // The four saves below cover a court, a team match and two rubbers, and all stay pending
    // because updates get no answer.
    TCourt* court = t.Courts().ItemByID(12);
    court->SetSubMatch(t.SubMatches().ItemByID(802));
    court->Save();
    t.Matches().ItemByID(710)->SetNote(S("late start"));
    t.Matches().ItemByID(710)->SetTeam2PenaltyPoints(2);
    t.Matches().ItemByID(710)->SetShootOutWinner(1);
    t.Matches().ItemByID(710)->Save();
    t.SubMatches().ItemByID(801)->SetDuration(55);
    t.SubMatches().ItemByID(801)->Save();
    const TDateTime start = DateTimeUtils::EncodeDateTime(2024, 3, 9, 18, 30, 0, 0);
    TSubMatch* doubles = t.SubMatches().ItemByID(802);
    doubles->SetStartTime(start);
    doubles->SetTeam1Player3(t.Players().ItemByID(103));
    doubles->Save();

    // The next snapshot no longer holds rubber 801.
    Planner.Script(S("SENDTOURNAMENTINFO"), SnapshotAnswer([](TRZMCXml& x, TXMLNode* tour) {
                       BuildLeague(x, tour);
                       // Giving rubber 801 the ID 899 removes 801 from the next snapshot while
                       // keeping the rest of the league.
                       SetInt(x, Child(x, tour, S("PlayerMatches"), 801), S("ID"), 899);
                   }));
    ASSERT_TRUE(Session->RefreshTournament());
    // Each waiting change is applied again to the fresh objects, so the court, the team match and
    // rubber 802 show the desk's values.
    EXPECT_EQ(t.Courts().ItemByID(12)->SubMatch(), t.SubMatches().ItemByID(802));
    EXPECT_EQ(t.Matches().ItemByID(710)->Note(), S("late start"));
    EXPECT_EQ(t.Matches().ItemByID(710)->Team2PenaltyPoints(), 2);
    EXPECT_EQ(t.Matches().ItemByID(710)->ShootOutWinner(), 1);
    EXPECT_EQ(t.SubMatches().ItemByID(802)->StartTime(), start);
    EXPECT_EQ(t.SubMatches().ItemByID(802)->Team1Player3(), t.Players().ItemByID(103));
    // Rubber 801 has no object to apply its change to, so the change is skipped with a log line.
    EXPECT_TRUE(View.Logged(S("rubber 801 skipped")));
    // All four saves stay queued, including 801's, whose object is gone.
    EXPECT_EQ(Session->PendingCount(), 4);
}

TEST_F(TPending, ALoadSendsNothingTheOperatorDidNotChange) {
    Planner.Script(S("SENDTOURNAMENTINFO"), SnapshotAnswer([](TRZMCXml& x, TXMLNode* tour) {
                       BuildLeague(x, tour);
                       // Partners out of the desk's order: the load swaps them.
                       TXMLNode* r = Child(x, tour, S("PlayerMatches"), 802);
                       SetInt(x, r, S("Team1Player1ID"), 102);
                       SetInt(x, r, S("Team1Player2ID"), 101);
                   }));
    LoginAndRefresh();
    // The load swapped the partners back into the desk's order.
    EXPECT_EQ(Session->Tournament().SubMatches().ItemByID(802)->Team1Player1()->ID(), 101);
    EXPECT_EQ(Session->PendingCount(), 0);
    // A short sleep and an event loop pass give a queued send the chance to happen before the test
    // checks that none did.
    QThread::msleep(100);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Updates().empty());
}

// A delivered change whose outbox row could not be deleted must never come
// back after newer data of the same object (the next run sends the outbox).
TEST_F(TPending, AFailedOutboxDeleteNeverBringsAnOldChangeBack) {
    LoginAndRefresh();
    TSubMatch* rubber = Session->Tournament().SubMatches().ItemByID(801);
    // An injected Delete fault makes removing a delivered row fail, so the 71 row can stay in the
    // outbox after it was delivered.
    TOutbox::InjectFaults(TOutbox::TFault::Delete, 1);
    rubber->SetDuration(71);
    rubber->Save();
    ASSERT_TRUE(Delivered());
    rubber->SetDuration(72);
    rubber->Save();
    ASSERT_TRUE(Delivered());
    // Both saves must have reached the server before the last one is checked.
    ASSERT_TRUE(WaitFor([this] { return Updates().size() >= 2; }));
    const TUpdateRequest last = ParseUpdate(Updates().back().Xml);
    // The newer 72 is the last value sent, so the leftover 71 did not go out after it.
    EXPECT_EQ(last.Int(last.Children(S("PlayerMatches")).front(), S("Duration")), 72);
    Session.reset();
    TOutbox box(QDir(Dir.path()).filePath(S("Outbox.sqlite")));
    // After the session closes, the file has neither pending nor rejected rows, so the next run
    // has nothing old to send.
    EXPECT_EQ(box.PendingCount(), 0);
    EXPECT_EQ(box.RejectedCount(), 0);
}

TEST_F(TPending, ASuccessfulRefreshResumesAPausedSenderAndFailuresNameTheirCause) {
    LoginAndRefresh();
    Planner.Script(S("SENDUPDATE"), TPlannerTestServer::CloseWithoutAnswer());
    Session->Tournament().SubMatches().ItemByID(801)->Save();
    // After MaxErrorCount failed deliveries the sender pauses and stops trying on its own.
    ASSERT_TRUE(
        WaitFor([this] { return Session->Sender().ErrorCount() >= TMCSendThread::MaxErrorCount; }));
    Planner.Script(S("SENDUPDATE"), TPlannerTestServer::Result(1));
    // Only a successful refresh happens here, with no Retry, and delivery still follows.
    ASSERT_TRUE(Session->RefreshTournament());
    EXPECT_TRUE(Delivered());
    // The sender log names server, port and cause of each failed delivery.
    QStringList logs = QDir(Dir.path()).entryList({S("*.log")});
    ASSERT_FALSE(logs.isEmpty());
    QFile senderLog(QDir(Dir.path()).filePath(logs.front()));
    ASSERT_TRUE(senderLog.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(senderLog.readAll());
    // The log line is built from the planner's real port, so a line naming some other port would
    // not match.
    EXPECT_TRUE(text.contains(S("Delivery failed: server 127.0.0.1 port %1: ").arg(Planner.Port())))
        << text.toStdString();
}

TEST_F(TPending, AFailedRefreshLogsItsCauseAndACutReplyChangesNothing) {
    LoginAndRefresh();
    // A reply nesting past the parser's depth limit: its tree would be cut.
    QByteArray xml =
        QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<KESTROXML><Action>"
                   "<ITEM NAME=\"ID\" TYPE=\"String\">REPLY</ITEM>"
                   "<ITEM NAME=\"Result\" TYPE=\"Integer\">1</ITEM></Action><Result><Tournament>");
    // 1200 nested opening tags, never closed, take the reply past the parser's depth limit.
    for (int i = 0; i < 1200; ++i)
        xml += "<a>";
    // The reply is gzip-compressed and framed with a length prefix, and ScriptOnce sends it raw
    // for this one request only.
    const QByteArray body = Gzip::Compress(xml);
    Planner.ScriptOnce(
        S("SENDTOURNAMENTINFO"),
        TPlannerTestServer::Raw(RZMCFraming::LengthPrefix(quint32(body.size())) + body));
    // The log is cleared so the refresh's own lines are at indices 0 and 1.
    View.Log.clear();
    EXPECT_FALSE(Session->RefreshTournament());
    // The failed refresh leaves the loaded tournament as it was; rubber 801 still exists.
    EXPECT_EQ(Session->Tournament().Matches().Count() > 0, true);
    EXPECT_TRUE(Session->Tournament().SubMatches().ItemByID(801));
    ASSERT_GE(View.Log.size(), 2);
    EXPECT_EQ(View.Log[0], S("Refresh Tournament - ERROR"));
    EXPECT_TRUE(
        View.Log[1].startsWith(S("server 127.0.0.1 port %1: malformed").arg(Planner.Port())))
        << View.Log[1].toStdString();

    // A connection closed without a reply is a second kind of failure; LastFailure must still name
    // the port.
    Planner.ScriptOnce(S("SENDTOURNAMENTINFO"), TPlannerTestServer::CloseWithoutAnswer());
    EXPECT_FALSE(Session->RefreshTournament());
    EXPECT_TRUE(Session->LastFailure().contains(S("port %1").arg(Planner.Port())));
}

TEST_F(TPending, RefusedChangesAreListedSentAgainAndDiscarded) {
    LoginAndRefresh();
    // Result code 2 with a message is the refusal; ScriptOnce limits it to the first update.
    TPlannerTestServer::TAnswer refused = TPlannerTestServer::Result(2);
    refused.Message = S("PlayerMatch 801: no such rubber");
    Planner.ScriptOnce(S("SENDUPDATE"), refused);
    Session->Tournament().SubMatches().ItemByID(801)->SetDuration(44);
    Session->Tournament().SubMatches().ItemByID(801)->Save();
    ASSERT_TRUE(Delivered());
    // The refused save is set aside as rejected rather than left pending.
    ASSERT_EQ(Session->RejectedCount(), 1);

    Planner.Script(S("SENDUPDATE"), TPlannerTestServer::CloseWithoutAnswer());
    // The court save fails to deliver, so it is listed as waiting next to the refused rubber.
    Session->Tournament().Courts().ItemByID(12)->Save();
    std::vector<TPendingChange> changes = Session->PendingChanges();
    ASSERT_EQ(changes.size(), 2u);
    // The listing holds the refused entry first, with kind, object, server message and save time,
    // then the waiting one.
    EXPECT_EQ(changes[0].State, TPendingChange::TState::Refused);
    EXPECT_EQ(changes[0].Kind(), TUpdateKind::SubMatch);
    EXPECT_EQ(changes[0].ObjectID(), 801);
    EXPECT_EQ(changes[0].Message, refused.Message);
    EXPECT_TRUE(changes[0].SavedAt.isValid());
    EXPECT_EQ(changes[1].State, TPendingChange::TState::Waiting);
    EXPECT_EQ(changes[1].Kind(), TUpdateKind::Court);

    // Discarding the waiting court leaves no trace in queue or outbox.
    EXPECT_TRUE(Session->Discard(changes[1]));
    // A second discard of the same change finds nothing and returns false.
    EXPECT_FALSE(Session->Discard(changes[1]));
    EXPECT_TRUE(View.Logged(S("Discarded a change the server did not get: court 12")));

    // Sent again: the refused values go out once the planner takes them.
    Planner.Script(S("SENDUPDATE"), TPlannerTestServer::Result(1));
    // The refused 801 entry goes again and this time is accepted, which clears both the rejected
    // count and the listing.
    EXPECT_TRUE(Session->SendAgain(changes[0]));
    ASSERT_TRUE(Delivered());
    EXPECT_EQ(Session->RejectedCount(), 0);
    EXPECT_TRUE(Session->PendingChanges().empty());
    const TUpdateRequest last = ParseUpdate(Updates().back().Xml);
    ASSERT_EQ(last.Children(S("PlayerMatches")).size(), 1u);
    EXPECT_EQ(last.Int(last.Children(S("PlayerMatches"))[0], S("Duration")), 44);
    // No court went out, so the discarded change left no copy behind.
    EXPECT_TRUE(last.Children(S("Courts")).empty());
}

TEST_F(TPending, SendAgainSendsTheCurrentStateWhenALaterChangeExists) {
    LoginAndRefresh();
    TPlannerTestServer::TAnswer refused = TPlannerTestServer::Result(2);
    refused.Message = S("no");
    Planner.ScriptOnce(S("SENDUPDATE"), refused);
    TSubMatch* rubber = Session->Tournament().SubMatches().ItemByID(801);
    rubber->SetDuration(44);
    rubber->Save();
    ASSERT_TRUE(Delivered());
    // A copy of the refused 44 entry is kept to send again after newer changes exist.
    const TPendingChange old = Session->PendingChanges().front();

    Planner.Script(S("SENDUPDATE"), TPlannerTestServer::CloseWithoutAnswer());
    // The 45 save stays waiting, and 46 is only set on the object, not saved.
    rubber->SetDuration(45);
    rubber->Save();
    rubber->SetDuration(46); // the screen, not saved yet
    Planner.Script(S("SENDUPDATE"), TPlannerTestServer::Result(1));
    const size_t before = Updates().size();
    EXPECT_TRUE(Session->SendAgain(old));
    ASSERT_TRUE(Delivered());
    const auto updates = Updates();
    ASSERT_GT(updates.size(), before);
    for (size_t i = before; i < updates.size(); ++i) {
        const TUpdateRequest u = ParseUpdate(updates[i].Xml);
        for (const TXMLNode* child : u.Children(S("PlayerMatches"))) {
            if (u.Int(child, S("ID")) == 801) {
                // No update sent after SendAgain may carry the refused 44 for rubber 801.
                EXPECT_NE(u.Int(child, S("Duration")), 44); // the old copy never went again
            }
        }
    }
    const TUpdateRequest last = ParseUpdate(Updates().back().Xml);
    // The last rubber sent carries 46, the object's current unsaved value, rather than the refused
    // 44 or the waiting 45.
    EXPECT_EQ(last.Int(last.Children(S("PlayerMatches")).back(), S("Duration")), 46);
}

// One operator action reaches the outbox in one transaction, in the order
// of its saves, and the sender sees all of it or nothing.
TEST_F(TPending, TheSavesOfOneActionAreStoredTogetherInTheirOrder) {
    LoginAndRefresh();
    TTournament& t = Session->Tournament();
    {
        // The three saves inside this scope belong to one TSaveAction; nothing is stored until it
        // ends.
        const TSaveAction action(&t);
        t.Courts().ItemByID(12)->Save();
        t.SubMatches().ItemByID(802)->Save();
        t.Matches().ItemByID(710)->Save();
        EXPECT_EQ(Session->PendingCount(), 0); // nothing is half-way out
    }
    const std::vector<TPendingChange> changes = Session->PendingChanges();
    ASSERT_EQ(changes.size(), 3u);
    // The stored order matches the order of the saves, court, rubber, match, and their sequence
    // numbers rise the same way.
    EXPECT_EQ(changes[0].Kind(), TUpdateKind::Court);
    EXPECT_EQ(changes[1].Kind(), TUpdateKind::SubMatch);
    EXPECT_EQ(changes[2].Kind(), TUpdateKind::Match);
    EXPECT_LT(changes[0].Seq, changes[1].Seq);
    EXPECT_LT(changes[1].Seq, changes[2].Seq);
    ASSERT_TRUE(Delivered());
}

// A window that watches the login and refresh exchanges.
class TWatchView : public TRecorderView {
public:
    // The control is kept only while an exchange runs, so the timer below can cancel the refresh
    // in progress.
    void ExchangeStarted(TExchangeControl& control) override { Control = &control; }
    void ExchangeProgress(qint64 received, qint64 total) override {
        // Each pair is bytes received and total bytes, in the order reported.
        Progress.push_back({received, total});
    }
    void ExchangeLoading() override { ++Loading; }
    void ExchangeFinished() override {
        Control = nullptr;
        ++Finished;
    }
    void BeginLoad() override { ++Loads; }

    TExchangeControl* Control = nullptr;
    std::vector<std::pair<qint64, qint64>> Progress;
    // Loading counts exchanges that reached loading, Finished counts exchanges that ended, and
    // Loads counts BeginLoad calls.
    int Loading = 0;
    int Finished = 0;
    int Loads = 0;
};

TEST_F(TPending, ARefreshReportsItsProgressAndACancelledOneChangesNothing) {
    TWatchView view;
    Open(&view);
    ASSERT_EQ(Session->Login(S("127.0.0.1"), Password), 1);
    ASSERT_TRUE(Session->RefreshTournament());
    // Login and refresh each finish one exchange, but only the refresh reaches loading and a load.
    EXPECT_EQ(view.Finished, 2);
    EXPECT_EQ(view.Loading, 1);
    EXPECT_EQ(view.Loads, 1);
    // This event loop pass delivers progress reports that are still queued before they are
    // checked.
    QCoreApplication::processEvents();
    ASSERT_FALSE(view.Progress.empty());
    EXPECT_GT(view.Progress.back().second, 0);
    // The last report has all bytes received, with a total above zero.
    EXPECT_EQ(view.Progress.back().first, view.Progress.back().second);

    TPlannerTestServer::TAnswer slow = SnapshotAnswer();
    // The answer is held for 300 ms while the timer cancels after 50 ms, so the cancel lands
    // mid-exchange.
    slow.DelayMs = 300;
    Planner.ScriptOnce(S("SENDTOURNAMENTINFO"), slow);
    QTimer::singleShot(50, [&view] {
        if (view.Control)
            view.Control->Cancel();
    });
    view.Log.clear();
    EXPECT_FALSE(Session->RefreshTournament());
    EXPECT_TRUE(Session->LastRefreshCancelled());
    // Loads stays at one: the cancelled exchange never started a load, and the three loaded
    // matches are unchanged.
    EXPECT_EQ(view.Loads, 1);
    EXPECT_EQ(Session->Tournament().Matches().Count(), 3);
    EXPECT_EQ(view.Log,
              (QStringList{S("Refresh Tournament - ERROR"),
                           S("server 127.0.0.1 port %1: cancelled").arg(Planner.Port())}));
    Session.reset();
}

} // namespace
