/*
 * Tests the desk application against the fixture's scripted planner: the activity log, every
 * outcome of the login dialog, loading the demo league into the three match lists, a failed
 * refresh, location filtering and search, the panel, combo and court strip across a reload,
 * incoming pushes, startup problems, and keyboard and accessibility reach. Each test starts a desk
 * with StartDesk, and most log in through LoginWith before checking anything. The fixture answers
 * and records every message box in FMessages, so the tests assert on those instead of on real
 * dialogs. The helpers below build UTF-8 strings, send synthetic mouse moves and filter the
 * planner's recorded requests.
 */
#include "DeskFixture.h"

#include "app/ActivityLog.h"
#include "app/LoginDialog.h"
#include "desk/CourtHintWindow.h"
#include "desk/CourtOverview.h"
#include "desk/DeskStatusBar.h"
#include "desk/KestroComboBoxEx.h"
#include "desk/KestroListview.h"
#include "desk/MainWindow.h"
#include "desk/MatchListModel.h"
#include "desk/MatchLists.h"
#include "desk/SearchBar.h"
#include "messaging/RZMCBase.h"
#include "model/Court.h"
#include "model/SubMatch.h"
#include "model/Tournament.h"
#include "sync/DeskSession.h"

#include <QAccessible>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTcpServer>
#include <QTest>

namespace {

// Decodes the literal as UTF-8, so non-ASCII texts such as the log test's greeting become the
// intended characters.
QString S(const char* text) {
    return QString::fromUtf8(text);
}

// Sent straight to the widget with no button held, so hover handling runs without a real cursor;
// the global position is derived from the widget's.
void MoveTo(QWidget* w, const QPoint& pos) {
    QMouseEvent move(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

class DeskApp : public DeskFixture {
protected:
    TfrmMain& Window() { return FDesk->Window(); }
    TTournament& Tournament() { return FDesk->Session().Tournament(); }
    // Page 0 holds the scheduled, 1 the unscheduled and 2 the finished matches, as checked in the
    // login test.
    int Rows(int page) { return Window().MatchLists()->Model(page)->rowCount(); }
    // What the desk asked the planner, without the sender's batches (the
    // session delivers changes on its own time).
    std::vector<TPlannerTestServer::TRequest> Requests() const {
        std::vector<TPlannerTestServer::TRequest> requests;
        for (auto& r : FPlanner.Requests()) {
            // Every other action is kept in the order the server recorded it.
            if (r.Action != S("SENDUPDATE"))
                requests.push_back(r);
        }
        return requests;
    }
    std::vector<QString> Actions() const {
        std::vector<QString> actions;
        for (const auto& r : Requests())
            actions.push_back(r.Action);
        return actions;
    }
    // Index of the first court with a rubber on it, or -1.
    int BusyCourt() {
        // Scans in index order, so the lowest busy index wins.
        for (int i = 0; i < Tournament().Courts().Count(); ++i) {
            if (Tournament().Courts()[i]->SubMatch())
                return i;
        }
        return -1;
    }
};

} // namespace

TEST_F(DeskApp, StartAndStopAreLoggedInTheFileOfTheStartDay) {
    StartDesk();
    // The fixture clock stands at 9 March 2024, so the file is named 20240309.log.
    EXPECT_TRUE(FDesk->ActivityLog().FileName().endsWith(S("/Log/20240309.log")));
    // Past midnight the desk keeps writing into the file it started with.
    FClock.SetNow(QDateTime(QDate(2024, 3, 10), QTime(0, 10)));
    FDesk->WriteLog(S("Grüße"));
    // Writes the stop line and saves the configuration, so three lines are expected: start, the
    // written text, stop.
    FDesk->Shutdown();
    const QStringList lines = LogLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], S("2024/03/09 14:05:07.123: Orvane Network Started"));
    EXPECT_EQ(lines[1], S("2024/03/10 00:10:00.000: Grüße")); // in the 8-bit code page
    EXPECT_EQ(StripTimeStamps(lines).last(), S("Orvane Network Stopped"));
    // The configuration was saved on the way out.
    EXPECT_TRUE(QFile::exists(FTemp.filePath(S("settings.ini"))));
}

TEST_F(DeskApp, ALogThatCannotBeWrittenLosesItsLinesOnly) {
    // With "data" a regular file, neither the data folder nor its Log folder can be created, so
    // every log write fails.
    QFile blocker(FTemp.filePath(S("data")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // the data folder is a file
    blocker.close();
    StartDesk();
    FDesk->WriteLog(S("lost"));
    EXPECT_TRUE(LogLines().isEmpty());
    // The desk still logs in and loads rows without a log.
    EXPECT_TRUE(LoginWith(Password()));
    EXPECT_GT(Rows(0), 0);
    // A log whose folders are missing must not create them or the file.
    const TActivityLog nowhere(FTemp.filePath(S("missing/folder/x.log")));
    nowhere.WriteLog(S("lost too"));
    EXPECT_FALSE(QFile::exists(nowhere.FileName()));
}

TEST_F(DeskApp, AWrongPasswordStaysInTheDialogAndIsLoggedOnlyWhenItCloses) {
    StartDesk();
    QStringList linesWhileOpen;
    bool stillOpen = false;
    TDeskDialogs::SetDialogHandler([&](QDialog& dialog) {
        auto& login = static_cast<TfrmLogin&>(dialog);
        login.edtRZServer()->setText(S("127.0.0.1"));
        QTest::keyClicks(login.edtPassword(), S("wrong"));
        QTest::mouseClick(login.Button2(), Qt::LeftButton);
        // Checked inside the handler right after the OK click: the dialog is still up and not
        // accepted.
        stillOpen = login.isVisible() && login.result() != QDialog::Accepted;
        // No failure line is written while the dialog stays open.
        linesWhileOpen = LogMessages();
        // Leaves the dialog without accepting it; only then is the failure logged.
        QTest::mouseClick(login.Button1(), Qt::LeftButton);
        return login.result();
    });
    FDesk->Login();
    // Exactly one message box, the error, for the one wrong attempt.
    ASSERT_EQ(FMessages.size(), 1u);
    EXPECT_EQ(FMessages[0].Text, S("Incorrect password"));
    EXPECT_EQ(FMessages[0].Kind, TMessageKind::Error);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(linesWhileOpen, QStringList{S("Orvane Network Started")});
    // "Login FAILED", then the server, the port and the cause of the last attempt.
    const QStringList lines = LogMessages();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[lines.size() - 2], S("Login FAILED"));
    EXPECT_TRUE(lines.last().startsWith(S("server 127.0.0.1 port ")) &&
                lines.last().endsWith(S(": result 3")))
        << lines.last().toStdString();
    // The wrong password and its server do not become the session's.
    EXPECT_TRUE(FDesk->Session().Base().Password().isEmpty());
    EXPECT_TRUE(FDesk->Session().Base().ServerName().isEmpty());
    // The typed server is not stored in the configuration either.
    EXPECT_TRUE(FConfiguration.RZServer().isEmpty());
}

TEST_F(DeskApp, EveryWayOfLeavingTheDialogButOkLogsLoginFailedAndSendsNothing) {
    StartDesk();
    const std::function<void(TfrmLogin&)> ways[] = {
        [](TfrmLogin& d) { QTest::mouseClick(d.Button1(), Qt::LeftButton); },
        [](TfrmLogin& d) { QTest::keyClick(&d, Qt::Key_Escape); },
        [](TfrmLogin& d) { d.close(); },
    };
    for (const auto& leave : ways) {
        // Installed afresh for each way; Login runs the handler before it returns, so the
        // reference to the current `leave` stays valid.
        TDeskDialogs::SetDialogHandler([&](QDialog& dialog) {
            auto& login = static_cast<TfrmLogin&>(dialog);
            // The right password is typed, so the failure comes only from how the dialog is left.
            QTest::keyClicks(login.edtPassword(), Password());
            leave(login);
            return login.result();
        });
        FDesk->Login();
    }
    const QStringList messages = LogMessages();
    // One line per Login call.
    EXPECT_EQ(messages.count(S("Login FAILED")), 3);
    EXPECT_EQ(messages.last(), S("Login FAILED")); // no attempt, no cause
    // Not even a LOGIN request reaches the planner.
    EXPECT_TRUE(FPlanner.Requests().empty());
}

TEST_F(DeskApp, LoginLoadsTheDemoLeagueIntoTheThreeLists) {
    // Preset, but after login the configuration holds the server given in the dialog.
    FConfiguration.SetRZServer(S("planner1"));
    StartDesk();
    ASSERT_TRUE(LoginWith(Password()));
    TTournament& t = Tournament();
    // Two divisions of six teams, a single round robin over three match
    // days: the first played, the second under way, the third to come but
    // for the last tie of each division, which has no time yet.
    EXPECT_EQ(Rows(0), t.FilteredScheduledMatches().Count());
    EXPECT_EQ(Rows(1), t.FilteredUnscheduledMatches().Count());
    EXPECT_EQ(Rows(2), t.FilteredFinishedMatches().Count());
    // 15 ties per division, 30 in all: 12 finished, 2 without a time, 16 scheduled.
    EXPECT_EQ(Rows(0) + Rows(1) + Rows(2), 30);
    EXPECT_EQ(Rows(2), 12);
    EXPECT_EQ(Rows(1), 2);
    EXPECT_EQ(Rows(0), 16);
    EXPECT_EQ(Window().MatchLists()->Model(0)->MatchAt(0), t.FilteredScheduledMatches()[0]);

    const QStringList messages = LogMessages();
    EXPECT_EQ(messages.mid(0, 3), (QStringList{S("Orvane Network Started"), S("Login OK"),
                                               S("Refresh Tournament - OK")}));
    EXPECT_EQ(FConfiguration.RZServer(), S("127.0.0.1"));
    EXPECT_EQ(Window().windowTitle(),
              S("Orvane Network - ") + t.TournamentInformation().TournamentName());
    EXPECT_FALSE(Window().DeskStatusBar()->ClubName().isEmpty());
    EXPECT_EQ(Window().DeskStatusBar()->ConnectionImage(), 264);
    EXPECT_TRUE(Window().isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Window().imlFlag().Count(), 239);

    // The first refresh goes without a code, the next with the snapshot's.
    const QString code = FDesk->Session().TournamentCode();
    EXPECT_FALSE(code.isEmpty());
    // An explicit refresh between the two logins, sent with the snapshot's code.
    ASSERT_TRUE(FDesk->RefreshTournament());
    // A new login clears the code: another server may hold another league.
    ASSERT_TRUE(LoginWith(Password()));
    const auto requests = Requests();
    // LOGIN and SENDTOURNAMENTINFO of the first login, the refresh, then LOGIN and
    // SENDTOURNAMENTINFO of the second.
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(Actions(),
              (std::vector<QString>{S("LOGIN"), S("SENDTOURNAMENTINFO"), S("SENDTOURNAMENTINFO"),
                                    S("LOGIN"), S("SENDTOURNAMENTINFO")}));
    EXPECT_TRUE(requests[1].TournamentCode.isEmpty());
    EXPECT_EQ(requests[2].TournamentCode, code);
    EXPECT_TRUE(requests[3].TournamentCode.isEmpty());
    EXPECT_TRUE(requests[4].TournamentCode.isEmpty());
    // The password of the login travels on the later requests too.
    EXPECT_EQ(requests[4].Password, Password());
}

TEST_F(DeskApp, AFailedRefreshKeepsTheTournamentAndSaysError) {
    StartDesk();
    ASSERT_TRUE(LoginWith(Password()));
    const int scheduled = Rows(0);
    Window().MatchLists()->List(0)->SelectItem(2);
    const TMatch* selected = Window().MatchLists()->SelectedMatch();
    // Only the next snapshot request fails: the server closes the connection without a reply.
    FPlanner.Script(S("SENDTOURNAMENTINFO"), TPlannerTestServer::CloseWithoutAnswer());
    EXPECT_FALSE(FDesk->RefreshTournament());
    ASSERT_EQ(FMessages.size(), 1u);
    EXPECT_EQ(FMessages[0].Text, S("Error"));
    // The ERROR line, then the session's line naming server, port and cause.
    const QStringList messages = LogMessages();
    ASSERT_GE(messages.size(), 2);
    EXPECT_EQ(messages[messages.size() - 2], S("Refresh Tournament - ERROR"));
    EXPECT_TRUE(messages.last().startsWith(S("server 127.0.0.1 port ")));
    // Neither the loaded tournament nor the selection is lost, and the window is left usable with
    // no busy cursor.
    EXPECT_EQ(Rows(0), scheduled);
    EXPECT_EQ(Window().MatchLists()->SelectedMatch(), selected);
    EXPECT_TRUE(Window().isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Window().DeskStatusBar()->ConnectionImage(), 264);
}

TEST_F(DeskApp, LocationFilterAndSearchOnTheDemoLeague) {
    StartDesk();
    ASSERT_TRUE(LoginWith(Password()));
    TKestroComboBoxEx* combo = Window().SearchBar()->cbMatchLocation();
    // The extra entry at index 0 carries no location, as the close check in the reload test shows.
    ASSERT_EQ(combo->count(), 1 + Tournament().Locations().Count());
    const int all = Rows(0);
    combo->SetItemIndex(2);
    // Emitted by the test so the filter is applied as if the operator had picked the entry.
    emit combo->Change();
    auto* location = combo->ItemObject<TLocation>(2);
    ASSERT_GT(Rows(0), 0);
    EXPECT_LT(Rows(0), all);
    // Every remaining scheduled row plays at the chosen location.
    for (int row = 0; row < Rows(0); ++row)
        EXPECT_EQ(Window().MatchLists()->Model(0)->MatchAt(row)->CalcLocation(), location);

    // The filter survives a refresh, and the strip dims the other courts.
    ASSERT_TRUE(FDesk->RefreshTournament());
    EXPECT_EQ(combo->ItemIndex(), 2);
    ASSERT_NE(Tournament().LocationFilter(), nullptr);
    EXPECT_EQ(Tournament().LocationFilter()->Name(), combo->itemText(2));
    EXPECT_EQ(Window().CourtOverview1()->Location(), Tournament().LocationFilter());

    const TMatch* last = Window().MatchLists()->Model(0)->MatchAt(Rows(0) - 1);
    const QString team = last->Team2(false, false, true);
    // Typed in upper case: the search must ignore case and select a match with that team on either
    // side.
    Window().SearchBar()->edtMatchSearch()->setText(team.toUpper());
    const TMatch* found = Window().MatchLists()->SelectedMatch();
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->Team1(false, false, true) == team ||
                found->Team2(false, false, true) == team);
}

// The rubber panel follows what the list selects once a reload is over,
// also when the selected match has left the list; closing the tournament
// leaves no location of it in the combo.
TEST_F(DeskApp, AfterAReloadThePanelAndTheComboDescribeTheNewTournament) {
    StartDesk();
    ASSERT_TRUE(LoginWith(Password()));
    TMatchLists* lists = Window().MatchLists();
    lists->List(0)->SelectItem(0);
    const int id = lists->SelectedMatch()->ID();
    // Records each emission, with the match shown, to compare against the list's selection after
    // the reload.
    QSignalSpy shown(&Window(), &TfrmMain::PlayerMatchesChanged);

    // Meanwhile the selected match has been played.
    const auto later = DemoLeague::Build(Sport, DateTimeUtils::FromQDate(Now().date()));
    const TXMLNode* t =
        later->GetGroup(later->GetGroup(later->XmlRoot(), u"Result"), u"Tournament");
    for (TXMLNode* m : later->GetGroup(t, u"Matches")->Nodes())
        if (later->GetItemAsInteger(m, u"ID") == id)
            later->AddIntegerItem(m, S("Winner"), 1);
    // Framed the same way as the fixture's snapshot answer.
    const QByteArray body = Gzip::Compress(later->SaveToBytes());
    FPlanner.Script(
        S("SENDTOURNAMENTINFO"),
        TPlannerTestServer::Raw(RZMCFraming::LengthPrefix(quint32(body.size())) + body));
    ASSERT_TRUE(FDesk->RefreshTournament());
    ASSERT_NE(Tournament().Matches().ItemByID(id), nullptr);
    ASSERT_TRUE(Tournament().Matches().ItemByID(id)->IsFinished());
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last().at(0).value<TMatch*>(), lists->SelectedMatch());
    // The finished match left the scheduled list, so the panel was last told of no match.
    EXPECT_EQ(lists->SelectedMatch(), nullptr);

    TKestroComboBoxEx* combo = Window().SearchBar()->cbMatchLocation();
    ASSERT_GT(combo->count(), 1);
    // Empties the combo down to the one entry without a location, selected.
    FDesk->Close();
    EXPECT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->ItemData(0), nullptr);
    EXPECT_EQ(combo->ItemIndex(), 0);
}

TEST_F(DeskApp, TheCourtStripSurvivesARefreshUnderTheMouse) {
    StartDesk();
    ASSERT_TRUE(LoginWith(Password()));
    TCourtOverview* strip = Window().CourtOverview1();
    const int busy = BusyCourt();
    ASSERT_GE(busy, 0);
    // Hovering a busy tile sets the court under the mouse and shows its hint.
    MoveTo(strip, strip->ItemRect(busy).center());
    ASSERT_EQ(strip->MouseCourt(), Tournament().Courts()[busy]);
    ASSERT_TRUE(strip->HintWindow()->isVisible());

    ASSERT_TRUE(FDesk->RefreshTournament());
    // After the refresh the strip holds no court under the mouse and the hint is hidden with no
    // data.
    EXPECT_EQ(strip->MouseCourt(), nullptr);
    EXPECT_FALSE(strip->HintWindow()->isVisible());
    EXPECT_EQ(strip->HintWindow()->Data(), nullptr);
    // A click before the mouse moves again acts on the new court under it
    // and jumps to its team match.
    Window().MatchLists()->SetTab(1);
    TCourt* court = Tournament().Courts()[busy];
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->ItemRect(busy).center());
    EXPECT_EQ(strip->MouseCourt(), court);
    EXPECT_EQ(Window().MatchLists()->TabSet1()->currentIndex(), 0);
    EXPECT_EQ(Window().MatchLists()->SelectedMatch(), court->SubMatch()->Match());
}

// A "PING" changes nothing, and nor does the "SENDTOURNAMENTINFO" that
// says the snapshot changed while the desk does not follow the planner: the
// operator refreshes.
TEST_F(DeskApp, APingPushIsAnsweredOneAndChangesNothing) {
    // Push port 0 makes the session listen on a free port, read back below.
    StartDesk(0);
    ASSERT_TRUE(LoginWith(Password()));
    ASSERT_TRUE(FDesk->Session().PushListening());
    const int port = FDesk->Session().Base().ListeningPort();
    FDesk->SetFollowPlannerChanges(false);
    const QStringList linesBefore = LogLines();
    const int scheduled = Rows(0);
    const size_t requests = Requests().size();

    // Plays the planner's side, sending pushes to the desk's listening port.
    TRZMCBase planner;
    planner.SetServerName(S("127.0.0.1"));
    planner.SetServerPort(port);
    // PING while following, then a changed-snapshot notice while not following.
    for (const auto& [action, follow] : {std::pair{"PING", true}, {"SENDTOURNAMENTINFO", false}}) {
        SCOPED_TRACE(action);
        FDesk->Session().SetFollowing(follow);
        const TRZMCXml push(S(action), Password(), FDesk->Session().TournamentCode());
        TRZMCXml reply;
        ASSERT_TRUE(planner.SendXml(push, reply));
        EXPECT_EQ(reply.GetItemAsInteger(reply.ActionNode(), u"Result"), 1);
        // Gives any reaction to the push time to run before the checks.
        QTest::qWait(50);
    }
    EXPECT_EQ(LogLines(), linesBefore);
    EXPECT_EQ(Rows(0), scheduled);
    // No fetch was started by either push.
    EXPECT_EQ(Requests().size(), requests);
    EXPECT_FALSE(FDesk->Session().FetchRunning());
    EXPECT_FALSE(FDesk->Session().UpdateWaiting());
}

TEST_F(DeskApp, StartupProblemsAreShownOnceAndTheDeskRunsWithoutThem) {
    // Holds a port so the desk cannot listen on it.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::Any, 0));
    QTemporaryDir emptyProgramFolder;
    // The empty program folder lacks RZSYS.DAT, the second startup problem.
    StartDesk(taken.serverPort(), emptyProgramFolder.path());
    EXPECT_FALSE(FDesk->Session().PushListening());
    EXPECT_EQ(FDesk->StartupProblems().size(), 2);
    // Both problems appear in one message box naming the port and the file.
    FDesk->ShowStartupProblems();
    ASSERT_EQ(FMessages.size(), 1u);
    EXPECT_TRUE(FMessages[0].Text.contains(QString::number(taken.serverPort())));
    EXPECT_TRUE(FMessages[0].Text.contains(S("RZSYS.DAT")));
    // Without RZSYS.DAT no flags are loaded.
    EXPECT_EQ(Window().imlFlag().Count(), 0);
    EXPECT_TRUE(LoginWith(Password()));
    EXPECT_GT(Rows(0), 0);
    // Painting the whole window must also work with no flag images.
    Window().grab(); // paints without flags
}

TEST_F(DeskApp, EveryControlIsReachableByTabAndNamedByItsText) {
    StartDesk();
    // Without courts the strip has no height, and Tab passes it by.
    EXPECT_FALSE(Window().CourtOverview1()->focusPolicy() & Qt::TabFocus);
    TSearchBar* bar = Window().SearchBar();
    // On Linux a combo box is named by its current text once it has one and
    // by its label's relation; before that by the label.
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(bar->cbMatchLocation())->text(QAccessible::Name),
        S("Location:"));
    ASSERT_TRUE(LoginWith(Password()));
    std::vector<QWidget*> chain;
    QWidget* w = Window().CourtOverview1();
    // Walks the focus chain once around from the strip, keeping widgets that are visible, enabled
    // and take Tab focus.
    do {
        if (w->isVisible() && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled())
            chain.push_back(w);
        w = w->nextInFocusChain();
    } while (w != Window().CourtOverview1());
    // Returns chain.size() for a widget not in the chain, which the assertion below rejects.
    auto position = [&](QWidget* widget) {
        return std::find(chain.begin(), chain.end(), widget) - chain.begin();
    };
    // Only the relative order is checked; other widgets may sit between these.
    QWidget* expected[] = {Window().CourtOverview1(),
                           bar->edtMatchSearch(),
                           bar->btnMatchSearchPrevious(),
                           bar->btnMatchSearchNext(),
                           bar->cbMatchLocation(),
                           bar->btnLogin(),
                           bar->btnRefresh(),
                           Window().MatchLists()->List(0),
                           Window().MatchLists()->TabSet1()};
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        ASSERT_LT(size_t(position(expected[i])), chain.size());
        if (i > 0) {
            EXPECT_LT(position(expected[i - 1]), position(expected[i]));
        }
    }
    // Each button's accessible name is its visible text.
    for (QPushButton* b : {bar->btnMatchSearchPrevious(), bar->btnMatchSearchNext(),
                           bar->btnLogin(), bar->btnRefresh()})
        EXPECT_EQ(QAccessible::queryAccessibleInterface(b)->text(QAccessible::Name), b->text());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(bar->edtMatchSearch())->text(QAccessible::Name),
              S("Search"));
}
