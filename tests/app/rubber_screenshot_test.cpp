// Renders the player match list and a rubber being dragged onto the court
// strip, as a person sees them, to PNG files under the build's screenshots
// folder, for a badminton and a table-tennis demo league. Look at them
// after a change to the list or the strip.
#include "DeskFixture.h"

#include "desk/CourtOverview.h"
#include "desk/KestroListview.h"
#include "desk/MainWindow.h"
#include "desk/MatchListModel.h"
#include "desk/MatchLists.h"
#include "desk/PlayerMatchList.h"
#include "model/Court.h"
#include "model/Match.h"
#include "model/SubMatch.h"
#include "model/Tournament.h"
#include "sync/DeskSession.h"

#include <QDragMoveEvent>
#include <QPainter>
#include <QSplitter>

namespace {

QString ShotPath(const QString& name) {
    QDir().mkpath(QStringLiteral(ORVANE_SCREENSHOT_DIR));
    return QDir(QStringLiteral(ORVANE_SCREENSHOT_DIR)).filePath(name + QStringLiteral(".png"));
}

class RubberScreenshots : public DeskFixture, public ::testing::WithParamInterface<int> {};

} // namespace

TEST_P(RubberScreenshots, PlayerMatchListAndADragInProgress) {
    const int sport = GetParam();
    FPlanner.Script(QStringLiteral("SENDTOURNAMENTINFO"), SnapshotAnswer(sport));
    TDeskApp& desk = StartDesk();
    ASSERT_TRUE(LoginWith(Password()));
    TfrmMain& window = desk.Window();
    window.resize(1074, 700);
    // Room for every rubber of a tie.
    window.MatchLists()->Splitter()->setSizes({330, 230});
    const TTournament& t = desk.Session().Tournament();
    const QString suffix = QStringLiteral("-sport%1").arg(sport);

    // The team match whose rubber is on court: names of players on court
    // in red, the court icon beside the court's name.
    const TSubMatch* playing = nullptr;
    for (const TCourt* c : t.Courts()) {
        if (c->SubMatch() && !playing)
            playing = c->SubMatch();
    }
    ASSERT_NE(playing, nullptr);
    TMatchListModel* scheduled = window.MatchLists()->Model(0);
    int row = -1;
    for (int i = 0; i < scheduled->ItemCount() && row < 0; ++i) {
        if (scheduled->MatchAt(i) == playing->Match())
            row = i;
    }
    ASSERT_GE(row, 0);
    window.MatchLists()->List(0)->SelectItem(row);
    TPlayerMatchList* list = window.PlayerMatchList();
    ASSERT_GT(list->Model()->rowCount(), 0);
    QApplication::processEvents();
    ASSERT_TRUE(window.grab().save(ShotPath(QStringLiteral("player-match-list") + suffix)));

    // The second rubber dragged over the first free tile: the tile is
    // framed, and the drag's picture follows the pointer.
    const int dragged = qMin(1, list->Model()->rowCount() - 1);
    list->SelectItem(dragged);
    const TCourt* free = nullptr;
    for (const TCourt* c : t.Courts()) {
        if (!c->SubMatch() && !free)
            free = c;
    }
    ASSERT_NE(free, nullptr);
    TCourtOverview* strip = window.CourtOverview1();
    const QPoint at = strip->ItemRect(free->Index()).center();
    std::unique_ptr<QMimeData> data(list->Model()->mimeData({list->Model()->index(dragged, 0)}));
    // Enter first: the application hands moves only to the widget that
    // accepted the drag's entry.
    QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(strip, &enter);
    QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(strip, &move);
    ASSERT_TRUE(move.isAccepted());
    ASSERT_EQ(strip->DropCourt(), free);
    QApplication::processEvents();
    QPixmap shot = window.grab();
    {
        // No real drag runs offscreen: the picture is put where the
        // platform would show it, at the pointer less the hot spot, and
        // the pointer drawn as an arrow.
        QPainter p(&shot);
        const QPoint pointer = strip->mapTo(&window, at);
        p.drawPixmap(pointer - TPlayerMatchList::DragHotSpot(), list->DragPixmap(dragged));
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::white);
        p.setBrush(Qt::black);
        const QPointF arrow[] = {{0, 0}, {0, 15}, {4, 11}, {7, 17}, {9, 16}, {6, 10}, {11, 10}};
        QPolygonF cursor;
        for (const QPointF& pt : arrow)
            cursor << pt + pointer;
        p.drawPolygon(cursor);
    }
    ASSERT_TRUE(shot.save(ShotPath(QStringLiteral("drag-in-progress") + suffix)));
    QDragLeaveEvent leave;
    QApplication::sendEvent(strip, &leave);
    EXPECT_EQ(strip->DropCourt(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(DemoLeagues, RubberScreenshots, ::testing::Values(2, 3),
                         [](const auto& info) { return "Sport" + std::to_string(info.param); });
