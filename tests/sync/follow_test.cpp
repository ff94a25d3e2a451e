// Following the planner without a window: a pushed "SENDTOURNAMENTINFO" is
// fetched in the background and waits; what it shows for an object is
// compared with the desk's own, and loading it keeps the changes still on
// their way. And the texts that name what another desk changed.
#include "SessionFixture.h"

#include "messaging/RZMCBase.h"
#include "model/Court.h"
#include "model/Match.h"
#include "model/SubMatch.h"
#include "model/Tournament.h"
#include "sync/PlannerChanges.h"
#include "sync/SnapshotLoader.h"
#include "sync/mc_Data.h"

#include <QCoreApplication>
#include <QThread>

using namespace SyncFixture;

namespace {

QString S(const char* text) {
    return QString::fromUtf8(text);
}

// The small league with rubber 801 decided 21-15 21-18 for the home team,
// as another desk would have stored it.
void DecidedAtAnotherDesk(TRZMCXml& x, TXMLNode* t) {
    BuildLeague(x, t);
    TXMLNode* r = Child(x, t, S("PlayerMatches"), 801);
    x.GetGroup(r, u"Sets")->Nodes().Clear();
    x.AddSet(r, 21, 15, -1);
    x.AddSet(r, 21, 18, -1);
    SetInt(x, r, S("Winner"), 1);
}

std::unique_ptr<TTournament> Loaded(const std::function<void(TRZMCXml&, TXMLNode*)>& fill) {
    auto t = std::make_unique<TTournament>();
    t->InitSport(0, ttRacquetLeague);
    t->InitTournamentInformations();
    TSnapshotLoader::Load(*t, *Reply(fill), TSnapshotLoader::THooks{});
    return t;
}

// --- what another desk changed, named ----------------------------------------------

TEST(PlannerChanges, NameWhatDiffersAsTheLaterSnapshotHoldsItSidesAsDisplayed) {
    struct Case {
        const char* Name;
        std::function<void(TTournament& theirs)> Change;
        bool Reversed;
        const char* Rubber801;
        const char* Rubber802;
        const char* TeamMatch;
    };
    const auto decide = [](TTournament& t) {
        TSubMatch* r = t.SubMatches().ItemByID(801);
        TScore score;
        score.SetSet(1, 21, 15);
        score.SetSet(2, 21, 18);
        r->SetScoreArray(score);
        r->SetWinner(1);
    };
    const Case cases[] = {
        {"nothing changed", [](TTournament&) {}, false, "", "", ""},
        {"a result", decide, false, "score 21-15 21-18, winner Home Club", "", ""},
        // Shown reversed, the away team is on top: its points come first,
        // and side 1 is still the home team.
        {"a result, sides reversed", decide, true, "score 15-21 18-21, winner Home Club", "", ""},
        {"players, status and court",
         [](TTournament& t) {
             TSubMatch* r = t.SubMatches().ItemByID(802);
             r->SetTeam1Players(t.Players().ItemByID(101), t.Players().ItemByID(103), nullptr);
             TSubMatch* singles = t.SubMatches().ItemByID(801);
             singles->SetScoreStatus(2);
             singles->SetCourt(nullptr);
         },
         false, "status Ret., no court", "players Adams/Clark - Evans/Fox", ""},
        {"the team match",
         [](TTournament& t) {
             TMatch* m = t.Matches().ItemByID(710);
             m->SetScores(1, 1, 5);
             m->SetScores(1, 2, 3);
             m->SetWinner(1);
             m->SetTeam2PenaltyPoints(1);
         },
         false, "", "", "score 5-3, winner Home Club, penalty points 0-1 (rubbers 0-0)"},
        {"a note whose line ends came back from the planner",
         [](TTournament& t) { t.Matches().ItemByID(710)->SetNote(S("late start\r\nball boy")); },
         false, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto mine = Loaded(BuildLeague);
        const auto theirs = Loaded(BuildLeague);
        mine->Matches().ItemByID(710)->SetNote(S("late start\nball boy"));
        theirs->Matches().ItemByID(710)->SetNote(S("late start\nball boy"));
        for (TTournament* t : {mine.get(), theirs.get()})
            t->Matches().ItemByID(710)->SetReverseHomeAway(c.Reversed);
        c.Change(*theirs);
        for (int id : {801, 802}) {
            const QString text = PlannerChanges::Rubber(*mine->SubMatches().ItemByID(id),
                                                        *theirs->SubMatches().ItemByID(id));
            EXPECT_EQ(text, S(id == 801 ? c.Rubber801 : c.Rubber802)) << id;
        }
        EXPECT_EQ(PlannerChanges::TeamMatch(*mine->Matches().ItemByID(710),
                                            *theirs->Matches().ItemByID(710)),
                  S(c.TeamMatch));
    }
}

TEST(PlannerChanges, ACourtFilledElsewhereAndTheSummaryOfAnUpdate) {
    const auto mine = Loaded(BuildLeague);
    const auto theirs = Loaded(DecidedAtAnotherDesk);
    theirs->Courts().ItemByID(12)->SetSubMatch(theirs->SubMatches().ItemByID(802));
    EXPECT_EQ(
        PlannerChanges::CourtFilled(*mine->Courts().ItemByID(12), *theirs->Courts().ItemByID(12)),
        S("MD1 Adams/Baker - Evans/Fox"));
    // Busy here too, or free there: the drop's own questions cover it.
    EXPECT_EQ(
        PlannerChanges::CourtFilled(*mine->Courts().ItemByID(11), *theirs->Courts().ItemByID(11)),
        QString());
    EXPECT_EQ(
        PlannerChanges::CourtFilled(*mine->Courts().ItemByID(13), *theirs->Courts().ItemByID(13)),
        QString());

    const auto none = [](int, int) { return false; };
    const QStringList result{
        S("Home Club - Away Club MS1 Adams - Evans: score 21-15 21-18, winner Home Club")};
    PlannerChanges::TSummary s = PlannerChanges::Compare(*mine, *theirs, none);
    EXPECT_EQ(s.ChangedTeamMatches, 1);
    EXPECT_EQ(s.Results, result);
    // The same from what differs between two snapshots alone.
    const PlannerChanges::TObjectKeys keys = PlannerChanges::Differences(*mine, *theirs);
    EXPECT_EQ(keys, (PlannerChanges::TObjectKeys{{2, 801}}));
    s = PlannerChanges::Compare(*mine, *theirs, none, &keys);
    EXPECT_EQ(s.ChangedTeamMatches, 1);
    EXPECT_EQ(s.Results, result);
    // This desk's own change on its way: not another desk's result.
    s = PlannerChanges::Compare(*mine, *theirs,
                                [](int kind, int id) { return kind == 2 && id == 801; });
    EXPECT_EQ(s.ChangedTeamMatches, 0);
    EXPECT_TRUE(s.Results.isEmpty());
    s = PlannerChanges::Compare(*mine, *Loaded(BuildLeague), none);
    EXPECT_EQ(s.ChangedTeamMatches, 0);
}

// --- the session ---------------------------------------------------------------------

// A session listening for pushes, against the scripted planner whose
// snapshot the test switches to what "another desk" stored.
class TFollow : public TSessionTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        Planner.Script(S("SENDTOURNAMENTINFO"),
                       SnapshotAnswer([this](TRZMCXml& x, TXMLNode* t) { Fill(x, t); }));
        Session =
            std::make_unique<TDeskSession>(View, Dir.path(), TDeskSessionPorts{Planner.Port(), 0});
        Session->SetTimeout(TestTimeoutMs);
        Session->SetFollowing(true);
        LoginAndRefresh();
        PushBase.SetServerName(S("127.0.0.1"));
        PushBase.SetServerPort(Session->Base().ListeningPort());
    }

    // What the planner's snapshot holds from now on.
    void Fill(TRZMCXml& x, TXMLNode* t) {
        std::function<void(TRZMCXml&, TXMLNode*)> fill;
        {
            QMutexLocker lock(&FillLock);
            fill = Snapshot;
        }
        fill(x, t);
    }
    void SetSnapshot(std::function<void(TRZMCXml&, TXMLNode*)> fill) {
        QMutexLocker lock(&FillLock);
        Snapshot = std::move(fill);
    }

    // The planner's "the snapshot changed", as its pusher sends it.
    void Push() {
        const TRZMCXml push(S("SENDTOURNAMENTINFO"), Password, Code);
        TRZMCXml reply;
        ASSERT_TRUE(PushBase.SendXml(push, reply));
    }
    bool Fetched() {
        return WaitFor([this] { return !Session->FetchRunning() && Session->UpdateWaiting(); });
    }
    int Refreshes() const { return int(Requests("SENDTOURNAMENTINFO").size()); }
    TSubMatch* Rubber(int id) { return Session->Tournament().SubMatches().ItemByID(id); }

    QMutex FillLock;
    std::function<void(TRZMCXml&, TXMLNode*)> Snapshot = BuildLeague;
    TRZMCBase PushBase;
};

TEST_F(TFollow, APushedChangeWaitsIsComparedAndLoadsWithTheChangesStillOnTheirWay) {
    // A change of this desk that has not gone out.
    Session->Sender().BeginTransaction();
    Rubber(802)->SetDuration(42);
    Rubber(802)->Save();
    SetSnapshot(DecidedAtAnotherDesk);
    const int before = Refreshes();
    Push();
    ASSERT_TRUE(Fetched());
    EXPECT_EQ(Refreshes(), before + 1);
    EXPECT_TRUE(View.Calls.contains(S("UpdateWaiting")));
    // Nothing loaded yet; the dialogs' question is ready.
    EXPECT_EQ(Rubber(801)->Winner(), 0);
    EXPECT_EQ(Session->RubberChangedElsewhere(*Rubber(801)),
              S("score 21-15 21-18, winner Home Club"));
    // The planner lacks the desk's own change: no question about that.
    EXPECT_EQ(Session->RubberChangedElsewhere(*Rubber(802)), QString());
    EXPECT_EQ(Session->TeamMatchChangedElsewhere(*Session->Tournament().Matches().ItemByID(710)),
              QString());

    View.Log.clear();
    ASSERT_TRUE(Session->ApplyUpdate());
    EXPECT_FALSE(Session->UpdateWaiting());
    EXPECT_EQ(Rubber(801)->Winner(), 1);
    EXPECT_EQ(Rubber(801)->Score(), S("21-15 21-18"));
    EXPECT_EQ(Rubber(802)->Duration(), 42);
    EXPECT_EQ(Session->PendingCount(), 1);
    EXPECT_EQ(View.Log.first(), S("Background update - OK: 1 team matches changed"));
    EXPECT_TRUE(View.Log.contains(S("Result entered at another desk: Home Club - Away Club MS1 "
                                    "Adams - Evans: score 21-15 21-18, winner Home Club")));
    EXPECT_EQ(View.UpToDateAt.size(), 2u); // the refresh's and this one
    EXPECT_EQ(Session->RubberChangedElsewhere(*Rubber(801)), QString());
    const size_t reports = View.Statuses.size();
    Session->Sender().EndTransaction();
    ASSERT_TRUE(WaitFor([&] {
        return Session->PendingCount() == 0 && View.Statuses.size() > reports &&
               View.Statuses.back() == 12;
    }));

    // The next update is compared with the copy of this one on the fetching
    // thread; the window's tournament is only looked at where they differ.
    SetSnapshot([](TRZMCXml& x, TXMLNode* t) {
        DecidedAtAnotherDesk(x, t);
        SetInt(x, Child(x, t, S("PlayerMatches"), 802), S("ScoreStatus"), 1);
    });
    Push();
    ASSERT_TRUE(Fetched());
    EXPECT_GE(Session->LastFetchTimes().DiffMs, 0);
    View.Log.clear();
    ASSERT_TRUE(Session->ApplyUpdate());
    EXPECT_EQ(View.Log.value(0), S("Background update - OK: 1 team matches changed"));
    EXPECT_EQ(View.Log.filter(S("Result entered at another desk: ")),
              QStringList{S("Result entered at another desk: Home Club - Away Club MD1 "
                            "Adams/Baker - Evans/Fox: status w.o.")});
}

// A snapshot asked for before this desk saved something lacks it: loading
// it would hide the change, so it is fetched again. Until then the object
// saved here is no other desk's change.
TEST_F(TFollow, ASaveAfterTheRequestMakesTheWaitingSnapshotOutOfDate) {
    SetSnapshot(DecidedAtAnotherDesk);
    Push();
    ASSERT_TRUE(Fetched());
    const size_t reports = View.Statuses.size();
    Rubber(801)->SetDuration(30);
    Rubber(801)->Save();
    EXPECT_EQ(Session->RubberChangedElsewhere(*Rubber(801)), QString());
    // Delivered, and the sender's report of it handled.
    ASSERT_TRUE(WaitFor([&] {
        return Session->PendingCount() == 0 && View.Statuses.size() > reports &&
               View.Statuses.back() == 12;
    }));
    const int before = Refreshes();
    EXPECT_FALSE(Session->ApplyUpdate());
    ASSERT_TRUE(Fetched());
    EXPECT_EQ(Refreshes(), before + 1);
    EXPECT_TRUE(Session->ApplyUpdate());
}

TEST_F(TFollow, OffAFailureAndARefreshLeaveNothingWaiting) {
    SetSnapshot(DecidedAtAnotherDesk);
    // Off: the push is answered and nothing is asked for.
    Session->SetFollowing(false);
    int before = Refreshes();
    Push();
    QThread::msleep(100);
    QCoreApplication::processEvents();
    EXPECT_FALSE(Session->FetchRunning());
    EXPECT_EQ(Refreshes(), before);

    // A fetch that fails says so, once, and changes nothing.
    Session->SetFollowing(true);
    Planner.ScriptOnce(S("SENDTOURNAMENTINFO"), TPlannerTestServer::CloseWithoutAnswer());
    View.Log.clear();
    Push();
    ASSERT_TRUE(WaitFor([this] { return !View.Failures.isEmpty() && !Session->FetchRunning(); }));
    EXPECT_FALSE(Session->UpdateWaiting());
    EXPECT_EQ(View.Log.size(), 1);
    EXPECT_TRUE(View.Log.value(0).startsWith(S("Background update - ERROR: server 127.0.0.1 port")))
        << View.Log.value(0).toStdString();
    EXPECT_EQ(View.Failures.size(), 1);
    EXPECT_EQ(Rubber(801)->Winner(), 0);

    // A refresh loads something newer than what waits.
    Push();
    ASSERT_TRUE(Fetched());
    ASSERT_TRUE(Session->RefreshTournament());
    EXPECT_FALSE(Session->UpdateWaiting());
    EXPECT_EQ(Rubber(801)->Winner(), 1);
}

// Pushes while a fetch runs bring one more fetch, not one each.
TEST_F(TFollow, PushesDuringAFetchAreFollowedByOneMore) {
    TPlannerTestServer::TAnswer slow =
        SnapshotAnswer([this](TRZMCXml& x, TXMLNode* t) { Fill(x, t); });
    slow.DelayMs = 300;
    Planner.Script(S("SENDTOURNAMENTINFO"), slow);
    const int before = Refreshes();
    for (int i = 0; i < 3; ++i)
        Push();
    ASSERT_TRUE(WaitFor([this] { return Session->UpdateWaiting(); }));
    ASSERT_TRUE(WaitFor([this] { return !Session->FetchRunning(); }));
    QThread::msleep(100);
    QCoreApplication::processEvents();
    EXPECT_EQ(Refreshes(), before + 2);
}

// The desk names its push port in its "LOGIN", so a planner can reach
// several desks on one address; a desk that does not listen names none.
TEST_F(TFollow, TheLoginNamesThePushPort) {
    const auto logins = Requests("LOGIN");
    ASSERT_FALSE(logins.empty());
    TRZMCXml login;
    login.LoadFromBytes(logins.back().Xml);
    EXPECT_EQ(login.GetItemAsInteger(login.ActionNode(), u"PushPort"),
              Session->Base().ListeningPort());

    Open();
    ASSERT_EQ(Session->Login(S("127.0.0.1"), Password), 1);
    TRZMCXml silent;
    silent.LoadFromBytes(Requests("LOGIN").back().Xml);
    EXPECT_EQ(silent.GetItem(silent.ActionNode(), u"PushPort"), nullptr);
}

} // namespace
