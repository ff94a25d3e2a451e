// Two desks on one league: the real planner in this process with its
// pusher, desk A and desk B on loopback with push ports of their own. What
// one desk stores reaches the other without anything done there, and a
// store over another desk's change asks first.
#include "RealPlannerFixture.h"

#include "app/OperatorIdle.h"
#include "desk/CourtAssignment.h"
#include "desk/DeskStatusBar.h"
#include "desk/KestroListview.h"
#include "desk/MainWindow.h"
#include "desk/MatchListModel.h"
#include "desk/MatchLists.h"
#include "desk/PlayerMatchList.h"
#include "desk/SearchBar.h"
#include "editing/MatchProperties.h"
#include "editing/OtherDeskNote.h"
#include "editing/PlayerMatch.h"
#include "editing/ScoreEditBox.h"
#include "model/Court.h"
#include "model/Match.h"
#include "model/SubMatch.h"
#include "model/Tournament.h"
#include "messaging/RZMCBase.h"
#include "planner/PlannerPusher.h"
#include "sync/DeskSession.h"
#include "sync/mc_Data.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>

namespace {

QString S(const char* text) {
    return QString::fromUtf8(text);
}

// Waits on one desk or the other: a background update takes a push, a fetch
// and the next idle moment, well within this.
constexpr int UpdateMs = 2000;

// Runs the real planner with a pusher, keeping two desks logged in against it: desk B is the
// fixture's own desk (FDesk), and desk A is a second TDeskApp with its own settings file and data
// folder. Rubber, match and court IDs are shared by both desks, so tests find the same object on
// either side by ID.
class TwoDesks : public RealPlannerFixture {
protected:
    // Builds the pusher on the planner's database and password, and hooks the planner service to
    // it: each login records the desk's address and push port, and each stored change passes on
    // the changing address and the new revision. The pusher is started once both hooks are set.
    void BeforeServing() override {
        TPlannerPusher::TOptions options;
        options.Database = FDatabase;
        options.Password = Password();
        FPusher = std::make_unique<TPlannerPusher>(options);
        FService->SetOnLogin([this](const QHostAddress& desk, quint16 pushPort) {
            FPusher->Remember(desk, pushPort);
        });
        FService->SetOnChanged([this](const QHostAddress& by, qint64 revision) {
            FPusher->TournamentChanged(by, revision);
        });
        FPusher->start();
    }
    // Desk B is started and logged in before desk A is created, so both are in the planner's login
    // list by the time a test begins. A quiet time of 0 makes each desk count as idle at once, so
    // a fetched update loads without waiting for the operator.
    void SetUp() override {
        RealPlannerFixture::SetUp();
        StartAgainstPlanner(0);
        ASSERT_TRUE(LoginWith(B(), Password()));
        // Desk A uses the same planner port as desk B, but keeps its files under "desk-a/" in the
        // fixture's temporary folder.
        FDeskA = std::make_unique<TDeskApp>(
            FConfigurationA, TDeskOptions{int(FPort), 0, QString(), FTemp.filePath(S("desk-a/"))});
        FDeskA->Start();
        FDeskA->Window().show();
        ASSERT_TRUE(LoginWith(A(), Password()));
        // The logins typed; both operators are idle from now on.
        for (TDeskApp* desk : {&A(), &B()})
            desk->OperatorIdle().SetQuietMs(0);
    }
    // Desk A goes first, then the fixture's own teardown. The pusher is released last, because the
    // service's login and change hooks call into FPusher.
    void TearDown() override {
        FDeskA.reset();
        RealPlannerFixture::TearDown();
        FPusher.reset();
    }

    TDeskApp& A() { return *FDeskA; }
    TDeskApp& B() { return *FDesk; }
    static TTournament& T(TDeskApp& desk) { return desk.Session().Tournament(); }
    // Looks a rubber up by ID in the given desk's tournament; the result is whatever ItemByID
    // returns, so callers pass IDs taken from OpenRubbers.
    static TSubMatch* Rubber(TDeskApp& desk, int id) { return T(desk).SubMatches().ItemByID(id); }

    // Undecided rubbers with players, off court, of scheduled team matches
    // on desk B.
    std::vector<int> OpenRubbers() {
        // Reads desk B only; the IDs are then used on desk A as well, since both desks load the
        // same league.
        std::vector<int> ids;
        for (TMatch* m : T(B()).ScheduledMatches().List())
            for (TSubMatch* r : m->SubMatches())
                if (r->Winner() == 0 && !r->Court() && r->Team1Player1() && r->Team2Player1())
                    ids.push_back(r->ID());
        return ids;
    }
    // Returns the ID of the first court on desk B with no rubber on it, or 0 if every court is
    // taken; callers assert it is nonzero.
    int FreeCourt() {
        for (TCourt* c : T(B()).Courts())
            if (!c->SubMatch())
                return c->ID();
        return 0;
    }

    // A result as another desk stores it: 21-15 21-18 for side 1.
    static void StoreResult(TDeskApp& desk, int id) {
        // Stores the result the way code at a desk does, inside a TSaveAction on that desk's
        // tournament, with no dialog. The score and the winner are given for side 1 whatever the
        // match's home/away order.
        TSubMatch* r = Rubber(desk, id);
        const TSaveAction action(&T(desk));
        TScore score;
        score.SetSet(1, 21, 15);
        score.SetSet(2, 21, 18);
        r->SetScoreArray(score);
        r->SetWinner(1);
        r->Save();
    }
    // "score 21-15 21-18, winner <team>" as the rubber's sides are shown.
    static QString ResultText(TDeskApp& desk, int id) {
        const TSubMatch* r = Rubber(desk, id);
        // When the match shows its sides reversed, the same stored result reads from the other
        // side. For example, with reversed true the text is "score 15-21 18-21, winner " followed
        // by Team2's name.
        const bool reversed = r->Match()->ReverseHomeAway();
        return (reversed ? S("score 15-21 18-21, winner ") : S("score 21-15 21-18, winner ")) +
               (reversed ? r->Match()->Team2(false, false, true)
                         : r->Match()->Team1(false, false, true));
    }

    // Reads the desk's activity log as Latin-1 and splits it on CRLF, then strips the time stamps.
    // If the file cannot be opened, the result is an empty list, so any contains/filter check on
    // it fails.
    QStringList LogOf(TDeskApp& desk) const {
        QFile file(desk.ActivityLog().FileName());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return StripTimeStamps(QString::fromLatin1(file.readAll()).split(S("\r\n")));
    }
    // Saves a picture of the widget as a PNG under ORVANE_SCREENSHOT_DIR, creating the folder
    // first if needed.
    static void Shoot(QWidget& widget, const char* name) {
        const QString dir = QStringLiteral(ORVANE_SCREENSHOT_DIR);
        QDir().mkpath(dir);
        widget.grab().save(QDir(dir).filePath(S(name)));
    }

    std::unique_ptr<TPlannerPusher> FPusher;
    TConfiguration FConfigurationA{FTemp.filePath(S("settings-a.ini"))};
    std::unique_ptr<TDeskApp> FDeskA;
};

TEST_F(TwoDesks, AResultEnteredAtOneDeskAppearsAtTheOtherKeepingItsPlaceAndItsChanges) {
    const std::vector<int> open = OpenRubbers();
    ASSERT_GE(open.size(), 2u);
    const int entered = open[0], mine = open[1];

    // Desk B as its operator left it: a row selected in a scrolled list, a
    // search typed, and a change not yet delivered.
    TfrmMain& w = B().Window();
    w.resize(1074, 420);
    // Lets the resize lay out before the list is selected and scrolled, so the scroll position
    // checked below is the one the operator would see.
    QApplication::processEvents();
    TKestroListview* list = w.MatchLists()->List(0);
    const int rows = list->ListModel()->rowCount();
    // The search text is four characters of the last row's home team. The test only needs it to
    // come through the update unchanged, which it checks through MatchSearchText.
    const QString search =
        w.MatchLists()->Model(0)->MatchAt(rows - 1)->Team1(false, false, true).left(4);
    w.SearchBar()->edtMatchSearch()->setText(search);
    list->SelectItem(rows - 1);
    const int selectedID = w.MatchLists()->SelectedMatch()->ID();
    // The assertion right after confirms the list really scrolled. Without it, the later equality
    // check could pass simply because nothing moved.
    list->SetScrollPosition(QPoint(0, 2));
    ASSERT_EQ(list->ScrollPosition(), QPoint(0, 2));
    TPlayerMatchList* rubbers = w.PlayerMatchList();
    ASSERT_GE(rubbers->Model()->ItemCount(), 3);
    rubbers->SelectItem(2);
    const int rubberID = rubbers->SelectedSubMatch()->ID();
    // Opening a transaction holds desk B's own duration change in its sender. The change therefore
    // stays pending through the update (PendingCount 1), and is released by EndTransaction at the
    // end of the test.
    B().Session().Sender().BeginTransaction();
    Rubber(B(), mine)->SetDuration(37);
    Rubber(B(), mine)->Save();

    // Desk A enters a result in its dialog.
    TDeskDialogs::SetDialogHandler([&](QDialog& dialog) {
        auto* d = qobject_cast<TfrmPlayerMatch*>(&dialog);
        if (!d)
            return int(QDialog::Rejected);
        // The values are entered into the dialog's columns as the sides are shown. For example, if
        // reversed is true, column 2 gets 21, column 1 gets 15, and winner index 2 is chosen, so
        // the rubber is still stored with Winner 1 and "21-15 21-18", as desk B checks below.
        const bool reversed = d->SubMatch()->Match()->ReverseHomeAway();
        for (auto [set, s1, s2] : {std::tuple{1, 21, 15}, std::tuple{2, 21, 18}}) {
            d->ScoreEditBox1()->SetScores(set, reversed ? 2 : 1, s1);
            d->ScoreEditBox1()->SetScores(set, reversed ? 1 : 2, s2);
        }
        d->SetWinnerIndex(reversed ? 2 : 1);
        d->Button2Click();
        return d->result();
    });
    // The clock is only used for the failure message, to show how long the wait took.
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(TfrmPlayerMatch::Edit(A().Window(), Rubber(A(), entered)));
    TDeskDialogs::SetDialogHandler({});

    // Desk B, untouched, shows it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Rubber(B(), entered)->Winner() == 1; }, UpdateMs))
        << "after " << clock.elapsed() << " ms";
    EXPECT_EQ(Rubber(B(), entered)->Score(), S("21-15 21-18"));
    EXPECT_EQ(w.MatchLists()->SelectedMatch()->ID(), selectedID);
    EXPECT_EQ(list->ScrollPosition(), QPoint(0, 2));
    ASSERT_NE(rubbers->SelectedSubMatch(), nullptr);
    EXPECT_EQ(rubbers->SelectedSubMatch()->ID(), rubberID);
    EXPECT_EQ(w.MatchSearchText(), search);
    EXPECT_EQ(Rubber(B(), mine)->Duration(), 37);
    EXPECT_EQ(B().Session().PendingCount(), 1);
    // 14:05 comes from the fixed wall clock the fixture's desks run on.
    EXPECT_EQ(w.DeskStatusBar()->UpdateText(), S("Updated 14:05"));
    const QStringList log = LogOf(B());
    EXPECT_TRUE(log.contains(S("Background update - OK: 1 team matches changed")));
    const TSubMatch* r = Rubber(B(), entered);
    const QString teams =
        r->Match()->Team1(false, false, true) + S(" - ") + r->Match()->Team2(false, false, true);
    const QStringList results = log.filter(S("Result entered at another desk: "));
    // Exactly one such log line is expected for the one rubber that changed. It must begin with
    // both team names and the rubber's type, and end with the result as desk B shows its sides.
    ASSERT_EQ(results.size(), 1) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(results[0].startsWith(S("Result entered at another desk: ") + teams +
                                      QLatin1Char(' ') + r->GetMatchTypeName() + QLatin1Char(' ')));
    EXPECT_TRUE(results[0].endsWith(S(": ") + ResultText(B(), entered)))
        << results[0].toStdString();
    Shoot(w, "follow-desk-b-updated.png");

    B().Session().Sender().EndTransaction();
    ASSERT_TRUE(QTest::qWaitFor([&] { return B().Session().PendingCount() == 0; }, 10000));
}

// The message handler answers No and records each question. That lets the test see that the first
// OK asks, and that the second OK does not.
TEST_F(TwoDesks, AnOpenRubberDialogAsksBeforeReplacingWhatAnotherDeskSaved) {
    const int id = OpenRubbers().at(0);
    int questions = 0;
    QString question;
    TDeskDialogs::SetMessageHandler([&](const TMessageRequest& request) {
        ++questions;
        question = request.Text;
        return TMessageAnswer::No;
    });
    QString expected;
    TDeskDialogs::SetDialogHandler([&](QDialog& dialog) {
        auto* d = qobject_cast<TfrmPlayerMatch*>(&dialog);
        if (!d)
            return int(QDialog::Rejected);
        // Meanwhile at desk A; desk B fetches it but, busy with its dialog,
        // does not load it.
        StoreResult(A(), id);
        // The expected text is computed at desk A, which has already loaded the stored result.
        // Desk B still holds the rubber as undecided.
        expected = ResultText(A(), id);
        // An open dialog keeps desk B busy, so the fetched snapshot waits (UpdateWaiting) and the
        // rubber still shows Winner 0.
        EXPECT_TRUE(QTest::qWaitFor([&] { return B().Session().UpdateWaiting(); }, UpdateMs));
        EXPECT_EQ(Rubber(B(), id)->Winner(), 0);

        // B's own result, side 2 winning 21-19 21-17.
        const bool reversed = d->SubMatch()->Match()->ReverseHomeAway();
        for (int set : {1, 2}) {
            d->ScoreEditBox1()->SetScores(set, reversed ? 1 : 2, 21);
            d->ScoreEditBox1()->SetScores(set, reversed ? 2 : 1, 17 + set);
        }
        d->SetWinnerIndex(reversed ? 1 : 2);
        // The first OK meets the other desk's change: the question is asked, No keeps the dialog
        // open, and the note under the form shows what was stored elsewhere.
        d->Button2Click();
        EXPECT_EQ(questions, 1);
        EXPECT_EQ(question, S("This rubber was changed at another desk: ") + expected +
                                S(". Replace it with yours?"));
        EXPECT_NE(d->result(), int(QDialog::Accepted));
        EXPECT_TRUE(d->lblOtherDesk()->isVisible());
        EXPECT_EQ(d->lblOtherDesk()->text(),
                  TOtherDeskNote::Heading() + QLatin1Char(' ') + expected);
        Shoot(*d, "follow-rubber-dialog-other-desk.png");
        // Seen and kept editing: OK now stores B's result without asking again.
        d->Button2Click();
        EXPECT_EQ(questions, 1);
        return d->result();
    });
    EXPECT_TRUE(TfrmPlayerMatch::Edit(B().Window(), Rubber(B(), id)));
    TDeskDialogs::SetDialogHandler({});
    ASSERT_FALSE(expected.isEmpty());
    // Desk B's own result (side 2) replaces desk A's. The wait that follows checks that the
    // planner pushed it back to desk A.
    EXPECT_EQ(Rubber(B(), id)->Winner(), 2);
    // The planner ends with B's result, and desk A follows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Rubber(A(), id)->Winner() == 2; }, 5000));
}

// The team match dialog asks too. No keeps the other desk's values in
// sight; when that desk changes the match again, the next OK asks again, and
// Yes stores the operator's values over them.
TEST_F(TwoDesks, TheTeamMatchDialogAsksTooAndYesReplaces) {
    // The team match is taken from a rubber that OpenRubbers found, so it is a scheduled match on
    // desk B.
    TMatch* m = Rubber(B(), OpenRubbers().at(0))->Match();
    const int id = m->ID();
    QStringList questions;
    TMessageAnswer answer = TMessageAnswer::No;
    TDeskDialogs::SetMessageHandler([&](const TMessageRequest& request) {
        questions << request.Text;
        return answer;
    });
    // Stores a note on the same team match at desk A. Each call is a separate change that desk B
    // fetches.
    const auto noteAtA = [&](const char* note) {
        TMatch* theirs = T(A()).Matches().ItemByID(id);
        const TSaveAction action(&T(A()));
        theirs->SetNote(S(note));
        theirs->Save();
    };
    TDeskDialogs::SetDialogHandler([&](QDialog& dialog) {
        auto* d = qobject_cast<TfrmMatchProperties*>(&dialog);
        if (!d)
            return int(QDialog::Rejected);
        // The first change arrives while the dialog is open. Desk B fetches it (UpdateWaiting) but
        // does not load it, so the OK below is compared against it.
        noteAtA("Hall lights failed at 14:00");
        EXPECT_TRUE(QTest::qWaitFor([&] { return B().Session().UpdateWaiting(); }, UpdateMs));
        d->MatchMemo()->setPlainText(S("Started late"));
        d->Button2Click();
        EXPECT_EQ(questions, QStringList{S("This team match was changed at another desk: note "
                                           "\"Hall lights failed at 14:00\". Replace it with "
                                           "yours?")});
        EXPECT_NE(d->result(), int(QDialog::Accepted));
        EXPECT_TRUE(d->lblOtherDesk()->isVisible());
        EXPECT_EQ(d->lblOtherDesk()->Change(), S("note \"Hall lights failed at 14:00\""));
        Shoot(*d, "follow-team-match-dialog-other-desk.png");

        noteAtA("Lights back at 14:20");
        // The second change has to reach desk B's session before the next OK. The wait looks for
        // "14:20" in what the session reports as changed elsewhere.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return B().Session().TeamMatchChangedElsewhere(*m).contains(S("14:20")); },
            UpdateMs));
        // With Yes, the second OK asks once more, now naming the newer note, and then stores
        // "Started late". The log then holds a single "USER CONFIRMED REPLACE".
        answer = TMessageAnswer::Yes;
        d->Button2Click();
        EXPECT_EQ(questions.size(), 2);
        EXPECT_EQ(questions.value(1), S("This team match was changed at another desk: note "
                                        "\"Lights back at 14:20\". Replace it with yours?"));
        return d->result();
    });
    EXPECT_TRUE(TfrmMatchProperties::Edit(B().Window(), m));
    TDeskDialogs::SetDialogHandler({});
    EXPECT_EQ(LogOf(B()).filter(S("USER CONFIRMED REPLACE")).size(), 1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return T(A()).Matches().ItemByID(id)->Note() == S("Started late"); }, 5000));
}

TEST_F(TwoDesks, ADropOntoACourtAnotherDeskJustFilledAsksFirst) {
    const std::vector<int> open = OpenRubbers();
    ASSERT_GE(open.size(), 2u);
    const int courtId = FreeCourt();
    ASSERT_NE(courtId, 0);
    // B's operator is busy (typing; a drag holds updates back the same
    // way): nothing is loaded meanwhile, the strip still shows the court free.
    B().OperatorIdle().SetQuietMs(60000);
    QTest::keyClick(&B().Window(), Qt::Key_Shift);
    ASSERT_TRUE(A().Window().CourtAssignment().SetMatchOnCourt(Rubber(A(), open[0]),
                                                               T(A()).Courts().ItemByID(courtId)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return B().Session().UpdateWaiting(); }, UpdateMs));
    TCourt* court = T(B()).Courts().ItemByID(courtId);
    EXPECT_EQ(court->SubMatch(), nullptr);

    std::vector<QString> questions;
    TMessageAnswer answer = TMessageAnswer::No;
    TDeskDialogs::SetMessageHandler([&](const TMessageRequest& request) {
        questions.push_back(request.Text);
        return answer;
    });
    // The drag carries the second open rubber's ID and desk B's rubber list model, as if dragged
    // from that list.
    const TPlayerMatchDragData drag(open[1], B().Window().PlayerMatchList()->Model());
    B().Window().CourtAssignment().Drop(&drag, court);
    ASSERT_EQ(questions.size(), 1u);
    const TSubMatch* there = Rubber(A(), open[0]);
    const bool reversed = there->Match()->ReverseHomeAway();
    // The question names the court, the rubber's type, then the players of each side in the order
    // they are shown, doubles partners joined by '/'. For example, with reversed true, side 2's
    // players come first, then " - ", then side 1's.
    EXPECT_EQ(questions[0], court->Name() + S(" was filled at another desk with ") +
                                there->GetMatchTypeName() + QLatin1Char(' ') +
                                there->Player(reversed ? 2 : 1, 1)->Name() +
                                (there->Player(reversed ? 2 : 1, 2)
                                     ? QLatin1Char('/') + there->Player(reversed ? 2 : 1, 2)->Name()
                                     : QString()) +
                                S(" - ") + there->Player(reversed ? 1 : 2, 1)->Name() +
                                (there->Player(reversed ? 1 : 2, 2)
                                     ? QLatin1Char('/') + there->Player(reversed ? 1 : 2, 2)->Name()
                                     : QString()) +
                                S(". Put yours on it anyway?"));
    // Answering No leaves both the court and the dragged rubber as they were.
    EXPECT_EQ(court->SubMatch(), nullptr);
    EXPECT_EQ(Rubber(B(), open[1])->Court(), nullptr);

    answer = TMessageAnswer::Yes;
    // Dropping again with Yes puts desk B's rubber on the court. Desk A then picks that up through
    // the planner.
    B().Window().CourtAssignment().Drop(&drag, court);
    EXPECT_EQ(court->SubMatch(), Rubber(B(), open[1]));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const TCourt* c = T(A()).Courts().ItemByID(courtId);
            return c->SubMatch() && c->SubMatch()->ID() == open[1];
        },
        5000));
}

TEST_F(TwoDesks, WithFollowPlannerChangesOffNothingChangesUntilRefresh) {
    const int id = OpenRubbers().at(0);
    // Following is on by default; triggering the action turns it off in desk B's session.
    QAction* follow = B().Window().dxBarBtnTournamentFollowChanges();
    ASSERT_TRUE(follow->isChecked());
    follow->trigger();
    EXPECT_FALSE(B().Session().Following());
    StoreResult(A(), id);
    // Waiting until desk A has nothing pending means the result has reached the planner before the
    // quiet period is timed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return A().Session().PendingCount() == 0; }, 5000));
    // Longer than an update takes when followed.
    QTest::qWait(UpdateMs);
    EXPECT_EQ(Rubber(B(), id)->Winner(), 0);
    EXPECT_FALSE(B().Session().UpdateWaiting());
    EXPECT_TRUE(LogOf(B()).filter(S("Background update")).isEmpty());
    ASSERT_TRUE(B().RefreshTournament());
    EXPECT_EQ(Rubber(B(), id)->Winner(), 1);

    // Kept in the configuration.
    B().Shutdown();
    TConfiguration stored(FTemp.filePath(S("settings.ini")));
    stored.Load();
    EXPECT_FALSE(stored.FollowPlannerChanges());
}

// What holds a waiting update back: a box or dialog open, a key pressed
// lately.
TEST(OperatorIdle, ADialogOrAKeyKeepsTheOperatorBusy) {
    EnsureGuiApplication();
    // A fresh TOperatorIdle counts as idle before any key or dialog.
    TOperatorIdle idle;
    QWidget window;
    window.show();
    EXPECT_TRUE(idle.Idle());

    // A key press within the quiet time makes the operator busy. Setting the quiet time to 0 makes
    // the same key press count as long past.
    idle.SetQuietMs(60000);
    QTest::keyClick(&window, Qt::Key_A);
    EXPECT_FALSE(idle.Idle());
    idle.SetQuietMs(0);
    EXPECT_TRUE(idle.Idle());

    bool insideBox = true;
    TDeskDialogs::SetMessageHandler([&](const TMessageRequest&) {
        insideBox = idle.Idle();
        return TMessageAnswer::Ok;
    });
    // Idle is read from inside the message handler, so it reflects the moment the box is up; after
    // the box returns, the operator is idle again.
    TDeskDialogs::Message(&window, TMessageKind::Information, S("note"));
    TDeskDialogs::SetMessageHandler({});
    EXPECT_FALSE(insideBox);
    EXPECT_TRUE(idle.Idle());
}

// --- one desk against the scripted planner -------------------------------------------

class FollowFailure : public DeskFixture {};

// A fetch that fails changes nothing on screen and opens no box; the status
// bar and the log say so. And while a key was pressed lately, a fetched
// snapshot waits.
TEST_F(FollowFailure, AFailedFetchOnlyShowsInTheStatusBarAndTheLog) {
    // Runs one desk against the scripted test planner instead of the real one.
    StartDesk(0);
    ASSERT_TRUE(LoginWith(Password()));
    TfrmMain& w = FDesk->Window();
    EXPECT_EQ(w.DeskStatusBar()->UpdateText(), S("Updated 14:05"));
    const int rows = w.MatchLists()->List(0)->ListModel()->rowCount();
    // The planner closes the connection without answering. The background fetch must then end
    // without a message box and leave the lists as they were.
    FPlanner.Script(S("SENDTOURNAMENTINFO"), TPlannerTestServer::CloseWithoutAnswer());
    FMessages.clear();
    FDesk->Session().FetchInBackground();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !FDesk->Session().FetchRunning(); }, 5000));
    EXPECT_TRUE(FMessages.empty());
    EXPECT_EQ(w.MatchLists()->List(0)->ListModel()->rowCount(), rows);
    // The status bar keeps the time of the last good update next to the failure time.
    EXPECT_EQ(w.DeskStatusBar()->UpdateText(), S("Update failed at 14:05 - updated 14:05"));
    EXPECT_TRUE(LogMessages().last().startsWith(S("Background update - ERROR: server 127.0.0.1")))
        << LogMessages().last().toStdString();

    FPlanner.Script(S("SENDTOURNAMENTINFO"), SnapshotAnswer(Sport));
    // With the snapshot answered again and a key just pressed within a 60 s quiet time, the
    // fetched update waits instead of loading.
    FDesk->OperatorIdle().SetQuietMs(60000);
    QTest::keyClick(&w, Qt::Key_Shift);
    FDesk->Session().FetchInBackground();
    ASSERT_TRUE(QTest::qWaitFor([&] { return FDesk->Session().UpdateWaiting(); }, 5000));
    // Past the window's next look at whether the operator is idle.
    QTest::qWait(300);
    EXPECT_TRUE(FDesk->Session().UpdateWaiting());
    // Once the operator counts as idle, the waiting update loads. The log then reports how many
    // team matches changed.
    FDesk->OperatorIdle().SetQuietMs(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !FDesk->Session().UpdateWaiting(); }, 5000));
    EXPECT_EQ(LogMessages().last(), S("Background update - OK: 0 team matches changed"));
    EXPECT_EQ(w.DeskStatusBar()->UpdateText(), S("Updated 14:05"));
}

} // namespace
