// Refreshing, whether it loads or fails, leaves the lists where the
// operator put them: the same team match selected, the same rows in sight.
// And the court strip's long names, rendered for a person to look at.
#include "DeskFixture.h"

#include "desk/CourtOverview.h"
#include "desk/KestroListview.h"
#include "desk/MainWindow.h"
#include "desk/MatchListModel.h"
#include "desk/MatchLists.h"
#include "model/Court.h"
#include "model/Tournament.h"
#include "sync/DeskSession.h"

#include <QPainter>

namespace {

class ListPosition : public DeskFixture {
protected:
    TfrmMain& Window() { return FDesk->Window(); }
};

} // namespace

TEST_F(ListPosition, ARefreshKeepsTheScrollPositionAndTheSelection) {
    StartDesk();
    ASSERT_TRUE(LoginWith(Password()));
    // Low enough that "Scheduled" scrolls.
    Window().resize(1074, 420);
    QApplication::processEvents();
    TMatchLists* lists = Window().MatchLists();
    TKestroListview* list = lists->List(0);
    const int rows = list->ListModel()->rowCount();
    ASSERT_GE(rows, 12);
    list->SelectItem(rows - 1);
    const int selectedID = lists->SelectedMatch()->ID();
    list->SetScrollPosition(QPoint(0, 2));
    ASSERT_EQ(list->ScrollPosition(), QPoint(0, 2));
    ASSERT_GT(list->rowAt(list->viewport()->height() - 1), 2);
    ASSERT_LT(list->rowAt(list->viewport()->height() - 1), rows - 1);

    struct Case {
        const char* Name;
        bool Fails;
    };
    for (const Case c : {Case{"reload", false}, Case{"failed refresh", true}}) {
        SCOPED_TRACE(c.Name);
        if (c.Fails)
            FPlanner.Script(QStringLiteral("SENDTOURNAMENTINFO"),
                            TPlannerTestServer::CloseWithoutAnswer());
        EXPECT_EQ(FDesk->RefreshTournament(), !c.Fails);
        QApplication::processEvents();
        EXPECT_EQ(list->ScrollPosition(), QPoint(0, 2));
        ASSERT_NE(lists->SelectedMatch(), nullptr);
        EXPECT_EQ(lists->SelectedMatch()->ID(), selectedID);
        EXPECT_EQ(list->ItemIndex(), rows - 1);
    }
}

// Long court names stay inside their tiles, word-wrapped and cut with an
// ellipsis: the strip of the real window, as PNG.
TEST_F(ListPosition, ScreenshotOfLongCourtNames) {
    StartDesk();
    ASSERT_TRUE(LoginWith(Password()));
    TTournament& t = FDesk->Session().Tournament();
    const char* const names[] = {"Centre Court", "Bundesleistungszentrum Kienbaum",
                                 "Court 3",      "Sporthalle am Stadtpark Nord",
                                 "Hauptfeld",    "Nebenhalle 2 (Schule)"};
    const int n = qMin(int(std::size(names)), t.Courts().Count());
    ASSERT_GE(n, 4);
    for (int i = 0; i < n; ++i)
        t.Courts()[i]->SetName(QString::fromUtf8(names[i]));
    Window().RefreshCourtOverview();
    QApplication::processEvents();
    TCourtOverview* strip = Window().CourtOverview1();
    const QRect shown = strip->ItemRect(n - 1).united(strip->ItemRect(0)).adjusted(-4, 0, 4, 0);
    // Four times the size, so a person can read it.
    const QImage tiles = strip->grab(shown).toImage();
    const QImage large =
        tiles.scaled(tiles.size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const QString dir = QStringLiteral(ORVANE_SCREENSHOT_DIR);
    QDir().mkpath(dir);
    ASSERT_TRUE(large.save(QDir(dir).filePath(QStringLiteral("court-strip-long-names.png"))));
}
