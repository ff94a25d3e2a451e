// The "Pending Changes" window over a real session and an in-process
// planner: what it lists, in which words, and what Send Again and Discard do.
#include "DeskFixture.h"

#include "app/PendingChangesWindow.h"
#include "desk/MainWindow.h"
#include "desk/WarningBar.h"
#include "model/Court.h"
#include "model/Match.h"
#include "model/Player.h"
#include "model/SubMatch.h"
#include "model/Tournament.h"
#include "sync/DeskSession.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTableWidget>

namespace {

QString S(const char* text) {
    return QString::fromUtf8(text);
}

// Helpers open the window the way the operator does, read its table by row and column, and count
// the planner's requests by action, so each test compares the window's texts and the traffic it
// causes.
class PendingChanges : public DeskFixture {
protected:
    // Goes through the toolbar's Pending Changes action rather than constructing the window, then
    // returns whichever window the desk holds afterwards.
    TfrmPendingChanges& Open() {
        FDesk->Window().dxBarBtnTournamentPendingChanges()->trigger();
        TfrmPendingChanges* w = FDesk->PendingChangesWindow();
        EXPECT_NE(w, nullptr);
        return *w;
    }
    // The texts of a row, by column.
    static QStringList Row(TfrmPendingChanges& w, int row) {
        // One text per column from column 0 up, so the tests below read index 0 as the match, 1 as
        // the change, 2 as the saved time and 3 as the state.
        QStringList texts;
        for (int col = 0; col < w.lvChanges()->columnCount(); ++col)
            texts << w.lvChanges()->item(row, col)->text();
        return texts;
    }
    static int RowCount(TfrmPendingChanges& w) { return w.lvChanges()->rowCount(); }
    // Scans the window's Changes() list, not the table, and returns the first index in that state,
    // or -1 if none; tests use the result as a table row, which holds because the table lists the
    // changes in that order.
    static int Find(TfrmPendingChanges& w, TPendingChange::TState state) {
        for (size_t i = 0; i < w.Changes().size(); ++i) {
            if (w.Changes()[i].State == state)
                return int(i);
        }
        return -1;
    }
    static void Select(TfrmPendingChanges& w, int row) { w.lvChanges()->selectRow(row); }
    // Passes the same arguments for both teams, so the result can be compared with the names the
    // window shows.
    static QString Teams(const TMatch* m) {
        return m->Team1(false, false, true) + S(" - ") + m->Team2(false, false, true);
    }
    // Each matching request adds the bool as 0 or 1, e.g. two SENDTOURNAMENTINFO requests give 2;
    // tests take a count before and after an action to see whether a refresh went out.
    int Count(const char* action) const {
        int n = 0;
        for (const auto& r : FPlanner.Requests())
            n += r.Action == S(action);
        return n;
    }
};

} // namespace

TEST_F(PendingChanges, AWaitingAndARefusedChangeInTheWordsOfTheLists) {
    StartDesk();
    ASSERT_TRUE(LoginWith(Password()));
    // The pair holds a refused rubber, a waiting team match and the planner's refusal message.
    const TPendingPair pair = MakeRefusedAndWaiting();
    ASSERT_NE(pair.Refused, nullptr);
    TfrmPendingChanges& w = Open();
    EXPECT_TRUE(w.isVisible());
    ASSERT_EQ(RowCount(w), 2);
    const int refused = Find(w, TPendingChange::TState::Refused);
    const int waiting = Find(w, TPendingChange::TState::Waiting);
    // Oldest first.
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(waiting, 1);

    const TSubMatch* r = pair.Refused;
    // A refused rubber is named by its type with the teams in parentheses, e.g. type " (A - B)".
    EXPECT_EQ(Row(w, refused)[0], r->GetMatchTypeName() + S(" (") + Teams(r->Match()) + S(")"));
    const QString rubberChange = Row(w, refused)[1];
    EXPECT_TRUE(rubberChange.contains(r->Team1Player1()->GetFLName()))
        << rubberChange.toStdString();
    EXPECT_TRUE(rubberChange.contains(r->Team2Player1()->GetFLName()))
        << rubberChange.toStdString();
    // The score appears as SetsText writes it, with the match's home/away reversal applied.
    EXPECT_TRUE(
        rubberChange.contains(SetsText(r->Scores(), nullptr, r->Match()->ReverseHomeAway())))
        << rubberChange.toStdString();
    // The state column carries the planner's own message after "Refused: ".
    EXPECT_EQ(Row(w, refused)[3], S("Refused: ") + pair.Message);

    const TMatch* m = pair.Waiting;
    EXPECT_EQ(Row(w, waiting)[0], Teams(m));
    EXPECT_TRUE(Row(w, waiting)[1].contains(S("on ") + m->Court()->Name()))
        << Row(w, waiting)[1].toStdString();
    EXPECT_EQ(Row(w, waiting)[3], S("Waiting"));
    // Saved: the still clock's date and time, as the locale writes them.
    EXPECT_EQ(Row(w, waiting)[2], QLocale().toString(Now(), QLocale::ShortFormat));

    // Send Again only for the refused row.
    Select(w, waiting);
    // A waiting change can be discarded but not sent again.
    EXPECT_FALSE(w.btnSendAgain()->isEnabled());
    EXPECT_TRUE(w.btnDiscard()->isEnabled());
    Select(w, refused);
    EXPECT_TRUE(w.btnSendAgain()->isEnabled());

    // "Details" on the warning bar raises the same window.
    TWarningBar* bar = FDesk->Window().WarningBar();
    ASSERT_TRUE(bar->isVisible());
    // Hidden first, so the Details click has to raise this same window object rather than open a
    // new one.
    w.hide();
    QTest::mouseClick(bar->btnWarningDetails(), Qt::LeftButton);
    EXPECT_EQ(FDesk->PendingChangesWindow(), &w);
    EXPECT_TRUE(w.isVisible());

    // Keyboard order and names as shown.
    std::vector<QWidget*> chain;
    // Walks the focus chain from the table, keeping only widgets that take Tab focus, until the
    // first four tab stops are collected.
    for (QWidget* x = w.lvChanges(); chain.size() < 4; x = x->nextInFocusChain()) {
        if (x->focusPolicy() & Qt::TabFocus)
            chain.push_back(x);
    }
    EXPECT_EQ(chain, (std::vector<QWidget*>{w.lvChanges(), w.btnSendAgain(), w.btnDiscard(),
                                            w.btnClose()}));
    // Screen readers get the visible button texts; the table is named after the window title.
    for (QPushButton* b : {w.btnSendAgain(), w.btnDiscard(), w.btnClose()})
        EXPECT_EQ(QAccessible::queryAccessibleInterface(b)->text(QAccessible::Name), b->text());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(w.lvChanges())->text(QAccessible::Name),
              w.windowTitle());
    QTest::keyClick(w.lvChanges(), Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}

TEST_F(PendingChanges, DiscardAsksNamingTheChangeThenRefreshesAndSendAgainDelivers) {
    StartDesk();
    ASSERT_TRUE(LoginWith(Password()));
    const TPendingPair pair = MakeRefusedAndWaiting();
    ASSERT_NE(pair.Waiting, nullptr);
    const QString teams = Teams(pair.Waiting);
    TfrmPendingChanges& w = Open();
    const int refreshes = Count("SENDTOURNAMENTINFO");

    // No: nothing happens.
    TDeskDialogs::SetMessageHandler([this](const TMessageRequest& request) {
        // Records every question asked and answers No to each.
        FMessages.push_back(request);
        return TMessageAnswer::No;
    });
    Select(w, Find(w, TPendingChange::TState::Waiting));
    QTest::mouseClick(w.btnDiscard(), Qt::LeftButton);
    ASSERT_EQ(FMessages.size(), 1u);
    EXPECT_EQ(FMessages[0].Kind, TMessageKind::Confirmation);
    EXPECT_EQ(FMessages[0].Buttons, TMessageButtons::YesNo);
    EXPECT_TRUE(FMessages[0].Text.contains(teams)) << FMessages[0].Text.toStdString();
    EXPECT_TRUE(FMessages[0].Text.contains(S("on ") + pair.Waiting->Court()->Name()));
    // After No, both rows and the session's single pending change remain.
    EXPECT_EQ(RowCount(w), 2);
    EXPECT_EQ(FDesk->Session().PendingCount(), 1);

    // Yes: gone from the session and the window, logged, and the desk
    // reloads the planner's values.
    TDeskDialogs::SetMessageHandler([this](const TMessageRequest& request) {
        FMessages.push_back(request);
        return TMessageAnswer::Yes;
    });
    // The selection from the first click is still in place.
    QTest::mouseClick(w.btnDiscard(), Qt::LeftButton);
    EXPECT_EQ(FMessages.size(), 2u);
    EXPECT_EQ(FDesk->Session().PendingCount(), 0);
    // A Yes sends exactly one more tournament request, reloading the planner's values.
    EXPECT_EQ(Count("SENDTOURNAMENTINFO"), refreshes + 1);
    ASSERT_EQ(RowCount(w), 1);
    EXPECT_EQ(w.Changes()[0].State, TPendingChange::TState::Refused);
    EXPECT_TRUE(LogMessages().filter(S("Discarded")).size() == 1);

    // Send Again, the planner taking updates again: the row goes once it
    // is delivered, without anyone asking the window.
    FPlanner.Script(S("SENDUPDATE"), TPlannerTestServer::Result(1));
    Select(w, 0);
    QTest::mouseClick(w.btnSendAgain(), Qt::LeftButton);
    // Delivery happens later, so this polls for up to 10 s while events run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return RowCount(w) == 0; }, 10000));
    EXPECT_EQ(FDesk->Session().RejectedCount(), 0);
    // Still two messages: Send Again asks nothing.
    EXPECT_EQ(FMessages.size(), 2u);
    // With no row left, both buttons are disabled.
    EXPECT_FALSE(w.btnSendAgain()->isEnabled());
    EXPECT_FALSE(w.btnDiscard()->isEnabled());
}

TEST_F(PendingChanges, ADiscardWhoseRefreshFailsSaysTheScreenStillShowsIt) {
    StartDesk();
    ASSERT_TRUE(LoginWith(Password()));
    const TPendingPair pair = MakeRefusedAndWaiting();
    ASSERT_NE(pair.Waiting, nullptr);
    TfrmPendingChanges& w = Open();
    // The refresh after the discard gets its connection closed without an answer.
    FPlanner.Script(S("SENDTOURNAMENTINFO"), TPlannerTestServer::CloseWithoutAnswer());
    Select(w, Find(w, TPendingChange::TState::Waiting));
    QTest::mouseClick(w.btnDiscard(), Qt::LeftButton);
    // The confirmation comes first, then the refresh's error, then a warning naming the teams and
    // saying the screen still shows the change.
    ASSERT_EQ(FMessages.size(), 3u);
    EXPECT_EQ(FMessages[1].Text, S("Error"));
    EXPECT_EQ(FMessages[2].Kind, TMessageKind::Warning);
    EXPECT_TRUE(FMessages[2].Text.contains(Teams(pair.Waiting))) << FMessages[2].Text.toStdString();
    EXPECT_TRUE(FMessages[2].Text.contains(S("still shows")));
    // The discard itself still holds: only the refused row is left.
    EXPECT_EQ(RowCount(w), 1);
}

// Changes of an earlier run, before this run has loaded their tournament:
// named by what they are and their ID, and said to be for their planner.
TEST_F(PendingChanges, ChangesOfAnotherRunAreNamedByIdAndTheirPlanner) {
    StartDesk();
    ASSERT_TRUE(LoginWith(Password()));
    const TPendingPair pair = MakeRefusedAndWaiting();
    ASSERT_NE(pair.Waiting, nullptr);
    // The ID and the tournament code are kept before the first run ends.
    const int id = pair.Waiting->ID();
    const QString code = FDesk->Session().TournamentCode();
    FDesk.reset();

    // The second run does not log in, so the tournament is never loaded and the saved changes
    // cannot be matched to rows on screen.
    StartDesk();
    TfrmPendingChanges& w = Open();
    ASSERT_EQ(RowCount(w), 2);
    // Changes from the earlier run show up in the Elsewhere state.
    const int elsewhere = Find(w, TPendingChange::TState::Elsewhere);
    ASSERT_GE(elsewhere, 0);
    EXPECT_EQ(Row(w, elsewhere)[0], S("Team match #%1").arg(id));
    EXPECT_EQ(Row(w, elsewhere)[1],
              TDeskSession::DescribeValues(w.Changes()[size_t(elsewhere)].Values));
    // The state names the planner's address and the tournament code of the earlier run.
    EXPECT_EQ(Row(w, elsewhere)[3], S("Saved for 127.0.0.1, tournament ") + code);

    // Discarding one that is not on screen needs no refresh.
    const int refreshes = Count("SENDTOURNAMENTINFO");
    Select(w, elsewhere);
    QTest::mouseClick(w.btnDiscard(), Qt::LeftButton);
    EXPECT_EQ(FMessages.size(), 1u);
    // Unlike the loaded case, there is one question and no SENDTOURNAMENTINFO afterwards.
    EXPECT_EQ(Count("SENDTOURNAMENTINFO"), refreshes);
    EXPECT_EQ(RowCount(w), 1);
}
