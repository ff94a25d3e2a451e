/*
 * Tests what the sender puts into each update and when it sends it. Changes are saved, often
 * inside a sender transaction, and each request the scripted Planner records is then parsed to
 * check its groups, children, values and credentials. The tests also cover repeated saves of one
 * object, players sent without a group of their own, pausing after four failures until Retry,
 * holding back while a transaction is open, keeping changes across a refresh, and using the
 * credentials of the refresh rather than those of a later failed login.
 */
#include "SessionFixture.h"

#include "model/Tournament.h"
#include "sync/mc_Data.h"

using namespace SyncFixture;

namespace {

QString S(const char* text) {
    return QString::fromUtf8(text);
}

using TSender = TSessionTest;

TEST_F(TSender, ARubberPutOnACourtGivesOneRubberAndOneCourtGroup) {
    LoginAndRefresh();
    TTournament& t = Session->Tournament();
    TSubMatch* r = t.SubMatches().ItemByID(802);
    TCourt* c = t.Courts().ItemByID(12);
    Session->Sender().BeginTransaction();
    r->SetCourt(c);
    // Both sides of the link are set and saved in one transaction, so one update carries a rubber
    // and a court.
    c->SetSubMatch(r);
    r->Save();
    c->Save();
    Session->Sender().EndTransaction();
    ASSERT_TRUE(Delivered());

    ASSERT_EQ(Updates().size(), 1u);
    const TUpdateRequest u = ParseUpdate(Updates()[0].Xml);
    // The groups follow the order of the saves.
    EXPECT_EQ(u.Groups(), (QStringList{S("PlayerMatches"), S("Courts")}));
    ASSERT_EQ(u.Children(S("PlayerMatches")).size(), 1u);
    ASSERT_EQ(u.Children(S("Courts")).size(), 1u);
    EXPECT_EQ(u.Int(u.Children(S("PlayerMatches"))[0], S("CourtID")), 12);
    EXPECT_EQ(u.Int(u.Children(S("Courts"))[0], S("SubMatchID")), 802);
    // The update carries the password and tournament code that the login and refresh used.
    EXPECT_EQ(Updates()[0].Password, Password);
    EXPECT_EQ(Updates()[0].TournamentCode, Code);
    EXPECT_TRUE(View.Logged(S("Refresh Tournament - OK")));
}

TEST_F(TSender, AClearedCourtSendsSubMatchIDZero) {
    LoginAndRefresh();
    TCourt* c = Session->Tournament().Courts().ItemByID(11);
    c->SetSubMatch(nullptr);
    c->Save();
    ASSERT_TRUE(Delivered());
    const TUpdateRequest u = ParseUpdate(Updates().at(0).Xml);
    ASSERT_EQ(u.Children(S("Courts")).size(), 1u);
    // A court with no rubber sends SubMatchID 0 and still carries its name.
    EXPECT_EQ(u.Int(u.Children(S("Courts"))[0], S("SubMatchID")), 0);
    EXPECT_EQ(u.Xml->GetItemAsString(u.Children(S("Courts"))[0], u"Name"), S("Court 1"));
}

TEST_F(TSender, TheSameMatchSavedTwiceGoesTwiceAndBothLeave) {
    LoginAndRefresh();
    TMatch* m = Session->Tournament().Matches().ItemByID(710);
    Session->Sender().BeginTransaction();
    m->Save();
    m->SetNote(S("late"));
    m->Save();
    // Two saves of the same match give two queued entries, not one merged entry.
    EXPECT_EQ(Session->PendingCount(), 2);
    Session->Sender().EndTransaction();
    ASSERT_TRUE(Delivered());
    ASSERT_EQ(Updates().size(), 1u);
    const TUpdateRequest u = ParseUpdate(Updates()[0].Xml);
    const std::vector<TXMLNode*> matches = u.Children(S("Matches"));
    ASSERT_EQ(matches.size(), 2u);
    // Each carries the values of its own Save.
    EXPECT_FALSE(u.Xml->GetItem(matches[0], u"Note"));
    EXPECT_EQ(u.Xml->GetItemAsString(matches[1], u"Note"), S("late"));
    // The first copy was saved before the note was set, so it has no Note item; it still carries
    // the match's CourtID of 11.
    EXPECT_EQ(u.Int(matches[0], S("CourtID")), 11);
}

TEST_F(TSender, PlayersTravelInTheBatchWithoutAGroup) {
    LoginAndRefresh();
    TTournament& t = Session->Tournament();
    Session->Sender().BeginTransaction();
    t.Players().ItemByID(101)->Save();
    t.SubMatches().ItemByID(801)->Save();
    Session->Sender().EndTransaction();
    ASSERT_TRUE(Delivered());
    ASSERT_EQ(Updates().size(), 1u);
    // The player entry goes in the same update but adds no group, so only PlayerMatches is listed.
    EXPECT_EQ(ParseUpdate(Updates()[0].Xml).Groups(), QStringList{S("PlayerMatches")});
}

TEST_F(TSender, FourFailuresPauseUntilRetryAndASuccessHidesTheBar) {
    LoginAndRefresh();
    Planner.Script(S("SENDUPDATE"), TPlannerTestServer::CloseWithoutAnswer());
    Session->Tournament().Matches().ItemByID(710)->Save();

    // The sender stops at four failures; the checks below show no fifth attempt until Retry.
    ASSERT_TRUE(WaitFor([this] { return Session->Sender().ErrorCount() == 4; }));
    EXPECT_TRUE(View.WarningVisible);
    EXPECT_EQ(View.Warning, TDeskSession::WarningNotDelivered());
    // Paused: no further connection for a while.
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(Updates().size(), 4u);
    EXPECT_EQ(Session->PendingCount(), 1);

    Planner.Script(S("SENDUPDATE"), TPlannerTestServer::Result(1));
    Session->Retry();
    // Retry alone does not hide the warning; only a successful update does.
    EXPECT_TRUE(View.WarningVisible); // until a batch succeeds
    ASSERT_TRUE(Delivered());
    // Each of the five attempts reports three statuses, so fifteen in all.
    ASSERT_TRUE(WaitFor([this] { return View.Statuses.size() >= 15; }));
    EXPECT_FALSE(View.WarningVisible);
    EXPECT_EQ(Updates().size(), 5u);
    EXPECT_EQ(Session->Sender().ErrorCount(), 0);

    // The middle status is 2 for each of the four failed attempts and 0 for the delivered one, and
    // the first and last are the same for every attempt.
    const std::vector<int> failed = {11, 2, 12};
    const std::vector<int> delivered = {11, 0, 12};
    ASSERT_EQ(View.Statuses.size(), 15u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(
            std::vector<int>(View.Statuses.begin() + 3 * i, View.Statuses.begin() + 3 * i + 3),
            failed);
    EXPECT_EQ(std::vector<int>(View.Statuses.begin() + 12, View.Statuses.end()), delivered);
    // The view is no longer busy after the last status.
    EXPECT_FALSE(View.Busy.back());
}

TEST_F(TSender, NothingLeavesWhileATransactionIsOpen) {
    LoginAndRefresh();
    Session->Sender().BeginTransaction();
    Session->Tournament().Matches().ItemByID(710)->Save();
    // The save is queued, but during a 200 ms pause inside the transaction no update leaves.
    WaitFor([] { return false; }, 200);
    EXPECT_TRUE(Updates().empty());
    Session->Sender().EndTransaction();
    ASSERT_TRUE(Delivered());
    EXPECT_EQ(Updates().size(), 1u);
}

TEST_F(TSender, ARefreshLeavesUndeliveredChangesAndTheyGoNextTime) {
    LoginAndRefresh();
    Planner.Script(S("SENDUPDATE"), TPlannerTestServer::CloseWithoutAnswer());
    TSubMatch* r = Session->Tournament().SubMatches().ItemByID(801);
    r->SetDuration(61);
    r->Save();
    ASSERT_TRUE(WaitFor([this] { return Session->Sender().ErrorCount() >= 1; }));

    // The refresh destroys the rubber object; its queued copy is unaffected.
    ASSERT_TRUE(Session->RefreshTournament());
    EXPECT_EQ(Session->PendingCount(), 1);
    Planner.Script(S("SENDUPDATE"), TPlannerTestServer::Result(1));
    Session->Retry();
    ASSERT_TRUE(Delivered());
    const TUpdateRequest u = ParseUpdate(Updates().back().Xml);
    ASSERT_EQ(u.Children(S("PlayerMatches")).size(), 1u);
    EXPECT_EQ(u.Int(u.Children(S("PlayerMatches"))[0], S("Duration")), 61);
}

TEST_F(TSender, CredentialsAreThoseOfTheRefreshNotOfALaterFailedLogin) {
    Planner.SetCredentials(Password, Code);
    LoginAndRefresh();
    // Login answers 3 to the wrong password, and the later update still uses the password of the
    // successful login and refresh.
    EXPECT_EQ(Session->Login(S("127.0.0.1"), S("wrong")), 3);
    Session->Tournament().Matches().ItemByID(710)->Save();
    ASSERT_TRUE(Delivered());
    EXPECT_EQ(Updates().back().Password, Password);
}

} // namespace
