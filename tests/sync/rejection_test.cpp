/*
 * Tests how refusals from the server are handled. A single entry the server refuses is set aside
 * with the server's message and stored in the outbox as rejected. A server that refuses a whole
 * update counts as a delivery failure, and the entries stay pending. With a TRealPlanner, one
 * unknown rubber in a batch is rejected while the rest of the batch is stored. Each case also
 * checks the sender's error count and the warning the view shows.
 */
#include "RealPlanner.h"
#include "SessionFixture.h"

#include "model/Tournament.h"
#include "sync/Outbox.h"
#include "sync/mc_Data.h"

#include <QDir>

using namespace SyncFixture;

namespace {

QString S(const char* text) {
    return QString::fromUtf8(text);
}

using TRejection = TSessionTest;

TEST_F(TRejection, AnEntryRefusedOnItsOwnIsSetAsideWithTheServersMessage) {
    LoginAndRefresh();
    TPlannerTestServer::TAnswer refused = TPlannerTestServer::Result(2);
    refused.Message = S("PlayerMatch 801: no such rubber");
    // Only the first update is refused, with a message that names the rubber.
    Planner.ScriptOnce(S("SENDUPDATE"), refused);
    Session->Tournament().SubMatches().ItemByID(801)->Save();

    ASSERT_TRUE(Delivered());
    EXPECT_EQ(Session->RejectedCount(), 1);
    // A single refused entry is a rejection, not a delivery error, so the error count stays zero.
    EXPECT_EQ(Session->Sender().ErrorCount(), 0);
    ASSERT_TRUE(WaitFor([this] { return View.Warning == TDeskSession::WarningRejected(); }));
    // The log line prefixes the server's message with the lower-case kind and ID.
    EXPECT_TRUE(View.Logged(S("playermatch 801: PlayerMatch 801: no such rubber")));
    // The refused batch, then an empty update showing the server takes updates at all.
    ASSERT_EQ(Updates().size(), 2u);
    // The second update has no groups, so it carries no entries and only tests that the server
    // takes updates.
    EXPECT_TRUE(ParseUpdate(Updates()[1].Xml).Groups().isEmpty());

    // Retry hides the rejection warning, and the refused row stays in the outbox as rejected with
    // its kind, ID and message.
    Session->Retry();
    EXPECT_FALSE(View.WarningVisible);
    Session.reset();
    TOutbox box(QDir(Dir.path()).filePath(S("Outbox.sqlite")));
    const std::vector<TOutbox::TRejected> rows = box.Rejected();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Kind, TUpdateKind::SubMatch);
    EXPECT_EQ(rows[0].ObjectID, 801);
    EXPECT_EQ(rows[0].Message, S("PlayerMatch 801: no such rubber"));
    EXPECT_EQ(box.PendingCount(), 0);
}

TEST_F(TRejection, AServerRefusingEverythingIsAFailureNotARefusalOfEachEntry) {
    LoginAndRefresh();
    // Every update answers with code 2 and no message, so the refusal cannot be tied to any entry.
    Planner.Script(S("SENDUPDATE"), TPlannerTestServer::Result(2));
    Session->Tournament().SubMatches().ItemByID(801)->Save();
    Session->Tournament().Matches().ItemByID(710)->Save();
    ASSERT_TRUE(WaitFor([this] { return Session->Sender().ErrorCount() >= 2; }));
    EXPECT_EQ(Session->RejectedCount(), 0);
    // Both saves stay pending and none is rejected; the view shows the not-delivered warning.
    EXPECT_EQ(Session->PendingCount(), 2);
    EXPECT_EQ(View.Warning, TDeskSession::WarningNotDelivered());
}

TEST(RejectionByThePlanner, TheRestOfTheBatchIsDelivered) {
    EnsureCoreApplication();
    const QString password = S("planner-pw");
    TRealPlanner planner(password);
    QTemporaryDir dir;
    TRecorderView view;
    TDeskSession session(view, dir.path(), TDeskSessionPorts{planner.Port(), -1});
    ASSERT_EQ(session.Login(S("127.0.0.1"), password), 1);
    ASSERT_TRUE(session.RefreshTournament());
    TSubMatches& rubbers = session.Tournament().SubMatches();
    // At least six rubbers are needed because indices 0, 1 and 5 are used.
    ASSERT_GE(rubbers.Count(), 6);
    TSubMatch* before = rubbers.Items(0);
    TSubMatch* ghost = rubbers.Items(1);
    TSubMatch* after = rubbers.Items(5);
    const int ghostId = ghost->ID();

    session.Sender().BeginTransaction();
    before->SetDuration(71);
    before->Save();
    // Changing the ID makes this save name a rubber the planner does not have; the old ID is kept
    // to check it was untouched.
    ghost->SetID(987654); // a rubber the planner does not know
    ghost->SetDuration(72);
    ghost->Save();
    after->SetDuration(73);
    after->Save();
    session.Sender().EndTransaction();

    // All three entries must leave the queue, with a longer 10 s wait for the real planner.
    ASSERT_TRUE(WaitFor([&session] { return session.PendingCount() == 0; }, 10000));
    EXPECT_EQ(session.RejectedCount(), 1);
    ASSERT_TRUE(WaitFor([&view] { return view.Logged(S("playermatch 987654")); }));
    EXPECT_EQ(planner.StoredInt(S("PlayerMatches"), before->ID(), S("Duration")), 71);
    EXPECT_EQ(planner.StoredInt(S("PlayerMatches"), after->ID(), S("Duration")), 73);
    // The rubbers before and after the unknown one are stored, the old ID keeps its value, and
    // there are no delivery errors.
    EXPECT_NE(planner.StoredInt(S("PlayerMatches"), ghostId, S("Duration")), 72);
    EXPECT_EQ(session.Sender().ErrorCount(), 0);
}

} // namespace
