// A login or refresh as the operator lives through it: its progress, its
// Cancel, what the window refuses to start meanwhile, and quitting while
// one runs (the signal handler's path).
#include "DeskFixture.h"

#include "app/LoginDialog.h"
#include "desk/DeskStatusBar.h"
#include "desk/ExchangeProgress.h"
#include "desk/KestroListview.h"
#include "desk/MainWindow.h"
#include "desk/MatchListModel.h"
#include "desk/MatchLists.h"
#include "desk/SearchBar.h"
#include "sync/DeskSession.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

QString S(const char* text) {
    return QString::fromUtf8(text);
}

// Runs `step` every 10 ms on the main thread, in whatever event loop runs
// then (the wait for a request), until it returns true.
class TWhile {
public:
    explicit TWhile(std::function<bool()> step) {
        QObject::connect(&FTimer, &QTimer::timeout, &FTimer, [this, step = std::move(step)] {
            if (step())
                FTimer.stop();
        });
        FTimer.start(10);
    }
    bool Done() const { return !FTimer.isActive(); }

private:
    QTimer FTimer;
};

class Exchange : public DeskFixture {
protected:
    TfrmMain& Window() { return FDesk->Window(); }
    int Rows(int page) { return Window().MatchLists()->Model(page)->rowCount(); }
    int Count(const char* action) const {
        int n = 0;
        for (const auto& r : FPlanner.Requests())
            n += r.Action == S(action);
        return n;
    }
    // The snapshot, answered after `delayMs`.
    TPlannerTestServer::TAnswer SlowSnapshot(int delayMs) const {
        TPlannerTestServer::TAnswer answer = SnapshotAnswer(Sport);
        answer.DelayMs = delayMs;
        return answer;
    }
};

} // namespace

TEST_F(Exchange, CancelDuringASlowRefreshKeepsEverythingAsItWasAndSaysNothing) {
    StartDesk();
    ASSERT_TRUE(LoginWith(Password()));
    TMatchLists* lists = Window().MatchLists();
    lists->List(0)->SelectItem(2);
    const TMatch* selected = lists->SelectedMatch();
    const int rows[] = {Rows(0), Rows(1), Rows(2)};
    const TMatch* first = lists->Model(0)->MatchAt(0);

    FPlanner.ScriptOnce(S("SENDTOURNAMENTINFO"), TPlannerTestServer::NeverAnswer());
    TfrmExchangeProgress* box = FDesk->ExchangeProgress();
    bool windowDisabled = false;
    // The box comes up after a moment; its Cancel is what the operator has.
    TWhile cancel([&] {
        if (!box->isVisible())
            return false;
        windowDisabled = !Window().isEnabled() && Window().Busy();
        EXPECT_TRUE(box->isEnabled());
        EXPECT_NE(QApplication::overrideCursor(), nullptr);
        QTest::mouseClick(box->btnCancel(), Qt::LeftButton);
        return true;
    });
    EXPECT_FALSE(FDesk->RefreshTournament());
    EXPECT_TRUE(cancel.Done());
    EXPECT_TRUE(windowDisabled);
    EXPECT_TRUE(FDesk->Session().LastRefreshCancelled());
    EXPECT_TRUE(FMessages.empty());
    EXPECT_FALSE(box->isVisible());
    // The lists were never reset: same rows, same objects, same selection.
    for (int page = 0; page < 3; ++page)
        EXPECT_EQ(Rows(page), rows[page]);
    EXPECT_EQ(lists->Model(0)->MatchAt(0), first);
    EXPECT_EQ(lists->SelectedMatch(), selected);
    EXPECT_TRUE(Window().isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Window().DeskStatusBar()->ConnectionImage(), 264);
    EXPECT_TRUE(LogMessages().contains(S("Refresh Tournament - ERROR")));

    // Escape in the box cancels as well; the next refresh then works.
    FPlanner.ScriptOnce(S("SENDTOURNAMENTINFO"), TPlannerTestServer::NeverAnswer());
    TWhile escape([&] {
        if (!box->isVisible())
            return false;
        QTest::keyClick(box, Qt::Key_Escape);
        return true;
    });
    EXPECT_FALSE(FDesk->RefreshTournament());
    EXPECT_TRUE(FMessages.empty());
    EXPECT_TRUE(FDesk->RefreshTournament());
    EXPECT_EQ(Rows(0), rows[0]);
}

// Closing the window must not clear the tournament under a request that
// may still load into it: the request is cancelled, then the window closes.
TEST_F(Exchange, ClosingTheWindowDuringARefreshCancelsItThenCloses) {
    StartDesk();
    ASSERT_TRUE(LoginWith(Password()));
    FPlanner.ScriptOnce(S("SENDTOURNAMENTINFO"), TPlannerTestServer::NeverAnswer());
    bool stayedOpen = false;
    TWhile close([&] {
        if (!FDesk->Session().ExchangeRunning())
            return false;
        Window().close();
        stayedOpen = Window().isVisible();
        return true;
    });
    EXPECT_FALSE(FDesk->RefreshTournament());
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(FDesk->Session().LastRefreshCancelled());
    EXPECT_TRUE(FMessages.empty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Window().isVisible(); }, 5000));
    EXPECT_EQ(Rows(0), 0);
}

TEST_F(Exchange, TheProgressCountsUpToTheAnnouncedTotalThenLoads) {
    StartDesk();
    ASSERT_TRUE(LoginWith(Password()));
    TfrmExchangeProgress* box = FDesk->ExchangeProgress();
    QSignalSpy texts(box, &TfrmExchangeProgress::TextChanged);
    bool shown = false;
    TWhile watch([&] {
        shown = shown || box->isVisible();
        return false;
    });
    const TPlannerTestServer::TAnswer slow = SlowSnapshot(600);
    FPlanner.ScriptOnce(S("SENDTOURNAMENTINFO"), slow);
    ASSERT_TRUE(FDesk->RefreshTournament());
    EXPECT_TRUE(shown);
    QStringList seen;
    for (const auto& t : texts)
        seen << t.at(0).toString();
    // The total is the gzip member's length, as its prefix announces it.
    const qint64 total = slow.Raw.size() - 4;
    ASSERT_GE(seen.size(), 3) << seen.join(S(" | ")).toStdString();
    EXPECT_EQ(seen.first(), S("Asking the planner for the tournament..."));
    EXPECT_EQ(seen[seen.size() - 2], TfrmExchangeProgress::ProgressText(total, total));
    EXPECT_EQ(seen.last(), S("Loading..."));
    EXPECT_FALSE(box->isVisible());
}

TEST_F(Exchange, NothingReceivedDuringARefreshStartsASecondRequest) {
    StartDesk();
    ASSERT_TRUE(LoginWith(Password()));
    Window().MatchLists()->List(0)->SelectItem(0);
    int edits = 0;
    Window().OnEditTeamMatch = [&](TMatch*) { ++edits; };
    int dialogs = 0;
    TDeskDialogs::SetDialogHandler([&](QDialog&) {
        ++dialogs;
        return int(QDialog::Rejected);
    });
    const int refreshes = Count("SENDTOURNAMENTINFO");
    const int logins = Count("LOGIN");

    FPlanner.ScriptOnce(S("SENDTOURNAMENTINFO"), SlowSnapshot(500));
    bool tried = false;
    TWhile meanwhile([&] {
        if (!FDesk->Session().ExchangeRunning())
            return false;
        // Every way in: the desk's own calls, the menu action, the buttons,
        // a double-click already on its way to the list.
        EXPECT_FALSE(FDesk->RefreshTournament());
        FDesk->Login();
        Window().dxBarBtnTournamentRefresh()->trigger();
        emit Window().SearchBar()->Refresh();
        emit Window().SearchBar()->Login();
        TKestroListview* list = Window().MatchLists()->List(0);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                           list->visualRect(list->model()->index(0, 5)).center());
        emit Window().MatchLists()->EditMatch(list);
        tried = true;
        return true;
    });
    EXPECT_TRUE(FDesk->RefreshTournament());
    EXPECT_TRUE(tried);
    EXPECT_EQ(Count("SENDTOURNAMENTINFO"), refreshes + 1);
    EXPECT_EQ(Count("LOGIN"), logins);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(edits, 0);
    EXPECT_TRUE(FMessages.empty());
    // Afterwards the same ways work again.
    Window().dxBarBtnTournamentRefresh()->trigger();
    EXPECT_EQ(Count("SENDTOURNAMENTINFO"), refreshes + 2);
}

TEST_F(Exchange, CancelInTheLoginDialogAbandonsTheRequestAndStaysInTheDialog) {
    StartDesk();
    FPlanner.ScriptOnce(S("LOGIN"), TPlannerTestServer::NeverAnswer());
    bool stayed = false;
    bool disabledWhileBusy = false;
    QString status;
    TDeskDialogs::SetDialogHandler([&](QDialog& dialog) {
        auto& login = static_cast<TfrmLogin&>(dialog);
        login.edtRZServer()->setText(S("127.0.0.1"));
        QTest::keyClicks(login.edtPassword(), Password());
        TWhile cancel([&] {
            if (!login.Busy())
                return false;
            disabledWhileBusy = !login.edtRZServer()->isEnabled() &&
                                !login.edtPassword()->isEnabled() &&
                                !login.Button2()->isEnabled() && login.Button1()->isEnabled();
            status = login.lblStatus()->text();
            QTest::mouseClick(login.Button1(), Qt::LeftButton);
            return true;
        });
        QTest::mouseClick(login.Button2(), Qt::LeftButton);
        stayed = login.isVisible() && login.result() != QDialog::Accepted && !login.Busy() &&
                 login.edtPassword()->isEnabled();
        // Now the dialog is idle again: OK logs in, since the planner answers.
        QTest::mouseClick(login.Button2(), Qt::LeftButton);
        return login.result();
    });
    FDesk->Login();
    EXPECT_TRUE(disabledWhileBusy);
    EXPECT_EQ(status, S("Logging in..."));
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(FMessages.empty());
    const QStringList messages = LogMessages();
    EXPECT_FALSE(messages.contains(S("Login FAILED")));
    EXPECT_TRUE(messages.contains(S("Login OK")));
    EXPECT_TRUE(messages.contains(S("Refresh Tournament - OK")));
    EXPECT_GT(Rows(0), 0);
}

// A quit (SIGTERM) while a request runs cancels it; the desk asks its owner
// to end the event loops only once the request has returned, shows no box,
// and starts nothing more.
TEST_F(Exchange, AQuitDuringALoginOrRefreshCancelsItAndQuitsAfterIt) {
    struct Case {
        const char* name;
        const char* action;
        bool loginFirst;
    } const cases[] = {{"refresh", "SENDTOURNAMENTINFO", true}, {"login", "LOGIN", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartDesk();
        if (c.loginFirst) {
            ASSERT_TRUE(LoginWith(Password()));
        }
        int quits = 0;
        bool runningAtQuit = true;
        FDesk->OnQuit = [&] {
            ++quits;
            runningAtQuit = FDesk->Session().ExchangeRunning();
        };
        FPlanner.ScriptOnce(S(c.action), TPlannerTestServer::NeverAnswer());
        TWhile quit([&] {
            if (!FDesk->Session().ExchangeRunning())
                return false;
            FDesk->RequestQuit();
            EXPECT_EQ(quits, 0);
            return true;
        });
        const int requests = int(FPlanner.Requests().size());
        if (c.loginFirst)
            EXPECT_FALSE(FDesk->RefreshTournament());
        else
            LoginWith(Password());
        EXPECT_EQ(quits, 1);
        EXPECT_FALSE(runningAtQuit);
        EXPECT_TRUE(FMessages.empty());
        EXPECT_FALSE(FDesk->RefreshTournament());
        EXPECT_EQ(int(FPlanner.Requests().size()), requests + 1);
        FDesk->Shutdown();
        EXPECT_EQ(LogMessages().last(), S("Orvane Network Stopped"));
        FDesk.reset();
        FMessages.clear();
    }
}
