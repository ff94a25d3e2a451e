// Court actions at the desk against the in-process planner: what the
// operator does on the court strip reaches the planner in its updates.
#include "DeskFixture.h"

#include "desk/CourtOverview.h"
#include "editing/PlayerMatch.h"
#include "desk/KestroListview.h"
#include "desk/MainWindow.h"
#include "desk/MatchListModel.h"
#include "desk/MatchLists.h"
#include "desk/PlayerMatchList.h"
#include "messaging/RZMCXml.h"
#include "messaging/SimpleXML.h"
#include "model/Court.h"
#include "model/Match.h"
#include "model/SubMatch.h"
#include "model/Tournament.h"
#include "sync/DeskSession.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include <algorithm>
#include <map>
#include <utility>

namespace {

// The last value the planner was sent for each object of a group: item
// `item` of each child of `group`, by the child's "ID".
std::map<int, int> Sent(const std::vector<TPlannerTestServer::TRequest>& requests,
                        const QString& group, const QString& item) {
    std::map<int, int> values;
    ForEachSent(requests, group, [&](const TRZMCXml& x, const TXMLNode* child) {
        if (x.GetItem(child, item))
            values[x.GetItemAsInteger(child, u"ID")] = x.GetItemAsInteger(child, item);
    });
    return values;
}

class CourtActions : public DeskFixture {
protected:
    bool Logged(const QString& part) const {
        const QStringList lines = LogLines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const QString& l) { return l.contains(part); });
    }

    TfrmMain& Window() { return FDesk->Window(); }
    TTournament& Tournament() { return FDesk->Session().Tournament(); }

    // Waits until the planner was sent `value` as the last `item` of object
    // `id` in `group`.
    bool WaitSent(const QString& group, const QString& item, int id, int value) {
        return QTest::qWaitFor(
            [&] {
                const auto sent = Sent(FPlanner.Requests(), group, item);
                const auto it = sent.find(id);
                return it != sent.end() && it->second == value;
            },
            10000);
    }
};

} // namespace

TEST_F(CourtActions, ARubberDroppedOnABusyCourtAndAFreedCourtReachThePlanner) {
    StartDesk();
    ASSERT_TRUE(LoginWith(Password()));
    TTournament& t = Tournament();
    TCourt* busy = nullptr;
    for (TCourt* c : t.Courts()) {
        if (c->SubMatch() && !busy)
            busy = c;
    }
    ASSERT_NE(busy, nullptr) << "the demo league has a rubber on court";
    TSubMatch* before = busy->SubMatch();

    // A rubber of another scheduled team match, dragged from the list.
    TMatchListModel* scheduled = Window().MatchLists()->Model(0);
    int row = -1;
    for (int i = 0; i < scheduled->ItemCount() && row < 0; ++i) {
        const TMatch* m = scheduled->MatchAt(i);
        if (m != before->Match() && m->SubMatches().Count() > 0)
            row = i;
    }
    ASSERT_GE(row, 0);
    Window().MatchLists()->List(0)->SelectItem(row);
    TPlayerMatchModel* rubbers = Window().PlayerMatchList()->Model();
    ASSERT_GT(rubbers->rowCount(), 0);
    TSubMatch* r = rubbers->SubMatchAt(0);
    std::unique_ptr<QMimeData> data(rubbers->mimeData({rubbers->index(0, 0)}));
    TCourtOverview* strip = Window().CourtOverview1();
    const QPoint at = strip->ItemRect(busy->Index()).center();
    QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(strip, &enter);
    QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(strip, &move);
    ASSERT_TRUE(move.isAccepted());
    QDropEvent drop(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(strip, &drop);

    // Asked first (and answered Yes by the fixture).
    ASSERT_FALSE(FMessages.empty());
    EXPECT_TRUE(FMessages.back().Text.startsWith(QStringLiteral("Another match is already")));
    EXPECT_EQ(busy->SubMatch(), r);
    EXPECT_TRUE(
        WaitSent(QStringLiteral("Courts"), QStringLiteral("SubMatchID"), busy->ID(), r->ID()));
    EXPECT_TRUE(
        WaitSent(QStringLiteral("PlayerMatches"), QStringLiteral("CourtID"), r->ID(), busy->ID()));

    // "Free Court" on the same tile: the court goes with "SubMatchID" 0.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, strip->mapToGlobal(at));
    QApplication::sendEvent(strip, &menu);
    Window().PopupCourtoverview()->hide();
    Window().dxBarBtnMatchFreeCourt()->trigger();
    EXPECT_EQ(busy->SubMatch(), nullptr);
    EXPECT_TRUE(WaitSent(QStringLiteral("Courts"), QStringLiteral("SubMatchID"), busy->ID(), 0));

    const QStringList lines = LogLines();
    const auto has = [&](const QString& start) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const QString& l) { return l.contains(start); });
    };
    EXPECT_TRUE(has(QStringLiteral(": Set match on court ") + busy->Name() +
                    QStringLiteral(" USER CONFIRMED OVERWRITE BUSY COURT")));
    EXPECT_TRUE(has(QStringLiteral(": Clear court ") + busy->Name() + QLatin1Char(' ') +
                    QStringLiteral("Match[ID:%1]").arg(r->ID())));
}

// A double-click on the rubber on court opens the player match dialog; a
// winner stored there frees the court, and the desk logs both.
TEST_F(CourtActions, AWinnerEnteredInTheDialogFreesTheCourt) {
    StartDesk();
    ASSERT_TRUE(LoginWith(Password()));
    TCourt* busy = nullptr;
    for (TCourt* c : Tournament().Courts()) {
        if (c->SubMatch() && !busy)
            busy = c;
    }
    ASSERT_NE(busy, nullptr);
    TSubMatch* r = busy->SubMatch();
    ASSERT_EQ(r->Winner(), 0);
    // A click on the tile shows the rubber in the list.
    TCourtOverview* strip = Window().CourtOverview1();
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->ItemRect(busy->Index()).center());
    TPlayerMatchList* list = Window().PlayerMatchList();
    ASSERT_EQ(list->SelectedSubMatch(), r);

    bool opened = false;
    TDeskDialogs::SetDialogHandler([&](QDialog& dialog) {
        auto* d = qobject_cast<TfrmPlayerMatch*>(&dialog);
        if (!d)
            return int(QDialog::Rejected);
        opened = d->SubMatch() == r;
        d->SetWinnerIndex(r->Match()->ReverseHomeAway() ? 2 : 1);
        d->Button2Click();
        return d->result();
    });
    const QRect row = list->visualRect(list->Model()->index(list->ItemIndex(), 3));
    // The events of a person's double-click.
    QWidget* viewport = list->viewport();
    for (QEvent::Type type :
         {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
          QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        const bool down = type != QEvent::MouseButtonRelease;
        QMouseEvent event(type, row.center(), viewport->mapToGlobal(row.center()), Qt::LeftButton,
                          down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
    TDeskDialogs::SetDialogHandler({});
    EXPECT_TRUE(opened);
    EXPECT_EQ(r->Winner(), 1);
    EXPECT_EQ(busy->SubMatch(), nullptr);
    // The log is written in the 8-bit code page: the names are compared
    // up to the rubber's ID.
    const QString id = QStringLiteral("Match[ID:%1] ").arg(r->ID());
    EXPECT_TRUE(Logged(QStringLiteral(": Match winner updated (old:0)") + id));
    EXPECT_TRUE(Logged(QStringLiteral(": Court free by match winner (Court:") + busy->Name() +
                       QLatin1Char(')') + id));
    EXPECT_TRUE(WaitSent(QStringLiteral("Courts"), QStringLiteral("SubMatchID"), busy->ID(), 0));
    EXPECT_TRUE(WaitSent(QStringLiteral("PlayerMatches"), QStringLiteral("Winner"), r->ID(), 1));
}
