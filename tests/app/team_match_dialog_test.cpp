// The team match dialog opened from the desk's lists against the in-process
// planner: what it applies reaches the planner, and only that.
#include "DeskFixture.h"

#include "desk/DeskDialogs.h"
#include "desk/KestroComboBoxEx.h"
#include "desk/KestroListview.h"
#include "desk/MainWindow.h"
#include "desk/MatchListModel.h"
#include "desk/MatchLists.h"
#include "editing/MatchProperties.h"
#include "messaging/RZMCXml.h"
#include "messaging/SimpleXML.h"
#include "model/Court.h"
#include "model/Match.h"
#include "model/Tournament.h"
#include "sync/DeskSession.h"

#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <map>

namespace {

// What the planner was last sent for one team match: item to text, for
// the items these tests look at.
std::map<QString, QString> SentMatch(const std::vector<TPlannerTestServer::TRequest>& requests,
                                     int id) {
    // Each Matches child sent with this ID clears the map and refills it, so items from an earlier
    // request never mix with a later one's; an ID that was never sent gives an empty map.
    std::map<QString, QString> items;
    ForEachSent(requests, u"Matches", [&](const TRZMCXml& x, const TXMLNode* child) {
        if (x.GetItemAsInteger(child, u"ID") != id)
            return;
        items.clear();
        for (const char* name : {"Winner", "Note", "Team1PenaltyPoints", "Team2PenaltyPoints",
                                 "Team1PenaltyPointsRubbers", "Team2PenaltyPointsRubbers",
                                 "ShootOutWinner", "NoteTimeStamp", "CourtID"}) {
            const QString item = QString::fromLatin1(name);
            // Only items present in the child are stored, so count() can tell a sent empty value
            // apart from an item that was not sent at all.
            if (x.GetItem(child, item))
                items[item] = x.GetItemAsString(child, item);
        }
    });
    return items;
}

// The helpers reach the desk through FDesk, so they work only after StartDesk.
class TeamMatchDialog : public DeskFixture {
protected:
    TfrmMain& Window() { return FDesk->Window(); }
    TTournament& Tournament() { return FDesk->Session().Tournament(); }

    // An undecided scheduled team match, selected in "Scheduled".
    TMatch* SelectUndecided() {
        TMatchListModel* scheduled = Window().MatchLists()->Model(0);
        for (int i = 0; i < scheduled->ItemCount(); ++i) {
            TMatch* m = scheduled->MatchAt(i);
            // Winner 0 marks an undecided match, and a match without rubbers is passed over. The
            // method returns null when no match qualifies, which the tests assert against.
            if (m->Winner() == 0 && m->SubMatches().Count() > 0) {
                Window().MatchLists()->List(0)->SelectItem(i);
                return m;
            }
        }
        return nullptr;
    }

    // The events of a person's double-click on the selected row.
    void DoubleClickSelected() {
        TKestroListview* list = Window().MatchLists()->ActiveList();
        // The clicks land on the centre of column 1 of the selected row, so the double-click hits
        // a real cell of that match.
        const QRect row = list->visualRect(list->model()->index(list->ItemIndex(), 1));
        QWidget* viewport = list->viewport();
        for (QEvent::Type type :
             {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
              QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
            // The button state reports the left button as held on press and double-click, and as
            // free on release.
            const bool down = type != QEvent::MouseButtonRelease;
            QMouseEvent event(type, row.center(), viewport->mapToGlobal(row.center()),
                              Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &event);
        }
    }
};

} // namespace

TEST_F(TeamMatchDialog, ADecidedTeamMatchReachesThePlannerAndStaysSelected) {
    StartDesk();
    ASSERT_TRUE(LoginWith(Password()));
    TMatch* m = SelectUndecided();
    ASSERT_NE(m, nullptr);

    bool opened = false;
    // Each dialog the desk shows passes through this handler; any dialog other than the match
    // properties dialog is rejected untouched.
    TDeskDialogs::SetDialogHandler([&](QDialog& dialog) {
        auto* d = qobject_cast<TfrmMatchProperties*>(&dialog);
        if (!d)
            return int(QDialog::Rejected);
        opened = d->Match() == m;
        // The test enters a score of 5 to 3, team 1 of the dialog as winner, 2 penalty points for
        // the dialog's second team and a note; Button2Click then applies them.
        d->udPoints1()->setValue(5);
        d->udPoints2()->setValue(3);
        d->rgTeam1()->setChecked(true);
        d->udPenaltyPt(2)->setValue(2);
        d->MatchMemo()->setPlainText(QStringLiteral("Late start"));
        d->Button2Click();
        return d->result();
    });
    DoubleClickSelected();
    TDeskDialogs::SetDialogHandler({});
    ASSERT_TRUE(opened);
    // With home and away reversed, the dialog's team 1 is the match's team 2, so the expected
    // winner is 2 instead of 1.
    const int first = m->ReverseHomeAway() ? 2 : 1;
    EXPECT_EQ(m->Winner(), first);

    // Decided, it moved to "Finished", and the selection went with it.
    EXPECT_EQ(Window().MatchLists()->ActivePage(), 2);
    EXPECT_EQ(Window().MatchLists()->SelectedMatch(), m);

    std::map<QString, QString> sent;
    // Sending is asynchronous, so the test polls the recorded requests for up to 10 seconds until
    // the winner appears, then checks the other items of that latest request.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            sent = SentMatch(FPlanner.Requests(), m->ID());
            return sent[QStringLiteral("Winner")] == QString::number(first);
        },
        10000));
    EXPECT_EQ(sent[QStringLiteral("Note")], QStringLiteral("Late start"));
    // The penalty went to the dialog's second team, which is Team2 when home and away are not
    // reversed and Team1 when they are.
    EXPECT_EQ(sent[first == 1 ? QStringLiteral("Team2PenaltyPoints")
                              : QStringLiteral("Team1PenaltyPoints")],
              QStringLiteral("2"));
    // The test does not set these items, yet they must be sent along with the decided match; only
    // their presence is checked.
    EXPECT_TRUE(sent.count(QStringLiteral("NoteTimeStamp")));
    EXPECT_TRUE(sent.count(QStringLiteral("ShootOutWinner")));
    EXPECT_TRUE(sent.count(QStringLiteral("Team1PenaltyPointsRubbers")));
}

// A court chosen and then cancelled was once sent all the same.
TEST_F(TeamMatchDialog, ACancelledEditSendsNothing) {
    StartDesk();
    ASSERT_TRUE(LoginWith(Password()));
    TMatch* m = SelectUndecided();
    ASSERT_NE(m, nullptr);
    TCourt* before = m->Court();
    // This is the request count before the dialog opens, so anything recorded after it would have
    // come from the edit.
    const size_t requests = FPlanner.Requests().size();

    TDeskDialogs::SetDialogHandler([&](QDialog& dialog) {
        auto* d = qobject_cast<TfrmMatchProperties*>(&dialog);
        if (!d)
            return int(QDialog::Rejected);
        // The handler picks the last court in the list, changes a score and leaves through
        // Button1; the expectations below require that this applies nothing.
        d->cbCourt()->SetItemIndex(d->cbCourt()->count() - 1);
        d->udPoints1()->setValue(4);
        d->Button1()->click();
        return d->result();
    });
    DoubleClickSelected();
    TDeskDialogs::SetDialogHandler({});
    EXPECT_EQ(m->Court(), before);
    // The sender runs every 20 ms; give it ample time to send anything.
    QTest::qWait(300);
    // The planner must receive no request at all, and no request may ever carry this match's ID.
    EXPECT_EQ(FPlanner.Requests().size(), requests);
    EXPECT_TRUE(SentMatch(FPlanner.Requests(), m->ID()).empty());
}
