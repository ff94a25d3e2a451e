// Renders the desk as a person sees it, to PNG files under the build's
// screenshots folder: the login dialog, the main window with the demo
// league of each sport, and a court hint. Look at them after a change to
// the window.
#include "DeskFixture.h"

#include "app/LoginDialog.h"
#include "app/PendingChangesWindow.h"
#include "desk/CourtHintWindow.h"
#include "desk/CourtOverview.h"
#include "desk/ExchangeProgress.h"
#include "desk/ImageList.h"
#include "desk/KestroListview.h"
#include "desk/KestroComboBoxEx.h"
#include "desk/SearchBar.h"
#include "desk/MainWindow.h"
#include "desk/MatchLists.h"
#include "model/Court.h"
#include "model/Tournament.h"
#include "sync/DeskSession.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QHeaderView>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTableWidget>
#include <QToolTip>

namespace {

QString ShotPath(const QString& name) {
    QDir().mkpath(QStringLiteral(ORVANE_SCREENSHOT_DIR));
    return QDir(QStringLiteral(ORVANE_SCREENSHOT_DIR)).filePath(name + QStringLiteral(".png"));
}

// A mouse move over the widget, delivered whatever the cursor did before.
void HoverAt(QWidget* widget, const QPoint& pos) {
    QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// The window as it looks with the tip that a hover at `pos` over `target`
// brings up (the tip is a window of its own).
QImage WithTip(QWidget* window, QWidget* target, const QPoint& pos) {
    QHelpEvent help(QEvent::ToolTip, pos, target->mapToGlobal(pos));
    QApplication::sendEvent(target, &help);
    QApplication::processEvents();
    QImage shot = window->grab().toImage();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->inherits("QTipLabel")) {
            QPainter p(&shot);
            p.drawPixmap(window->mapFromGlobal(w->pos()), w->grab());
        }
    }
    QToolTip::hideText();
    QApplication::processEvents();
    return shot;
}

class Screenshots : public DeskFixture, public ::testing::WithParamInterface<int> {};

} // namespace

TEST_F(DeskFixture, ScreenshotOfTheLoginDialog) {
    StartDesk();
    FConfiguration.SetRZServer(QStringLiteral("planner1"));
    TfrmLogin dialog(
        FConfiguration, [](const QString&, const QString&) { return 3; }, &FDesk->Window());
    dialog.show();
    QTest::keyClicks(dialog.edtPassword(), QStringLiteral("secret"));
    ASSERT_TRUE(dialog.grab().save(ShotPath(QStringLiteral("login"))));
}

// A waiting and a refused change, the warning bar that the refusal shows
// on the main window, and the box of a refresh under way.
TEST_F(DeskFixture, ScreenshotOfThePendingChangesWindow) {
    StartDesk();
    ASSERT_TRUE(LoginWith(Password()));
    ASSERT_NE(MakeRefusedAndWaiting().Refused, nullptr);
    FDesk->Window().dxBarBtnTournamentPendingChanges()->trigger();
    TfrmPendingChanges* window = FDesk->PendingChangesWindow();
    ASSERT_NE(window, nullptr);
    window->lvChanges()->selectRow(1);
    QApplication::processEvents();
    ASSERT_TRUE(window->grab().save(ShotPath(QStringLiteral("pending-changes"))));
    FDesk->Window().resize(1074, 700);
    ASSERT_TRUE(FDesk->Window().grab().save(ShotPath(QStringLiteral("main-window-refused"))));

    TfrmExchangeProgress* box = FDesk->ExchangeProgress();
    box->Start(QStringLiteral("Asking the planner for the tournament..."), 0);
    box->SetProgress(1258291, 8808038);
    QApplication::processEvents();
    ASSERT_TRUE(box->grab().save(ShotPath(QStringLiteral("refresh-progress"))));
    box->Finish();

    // The login dialog while its request runs.
    TfrmLogin login(
        FConfiguration, [](const QString&, const QString&) { return 1; }, &FDesk->Window());
    login.show();
    login.SetBusy(true);
    login.SetProgress(TfrmExchangeProgress::ProgressText(2048, 4096));
    ASSERT_TRUE(login.grab().save(ShotPath(QStringLiteral("login-busy"))));
    login.SetBusy(false);
}

// Every picture of the small and large image lists with its index, on a
// white and on a tile of the court strip's background.
TEST_F(DeskFixture, ScreenshotOfTheImageLists) {
    EnsureGuiApplication();
    TfrmMain window;
    const int cell = 56;
    QImage sheet(cell * 12, cell * 9, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    p.setFont(TfrmMain::DeskFont());
    int n = 0;
    for (TImageList* list : {&window.imlSmall(), &window.imlLarge()}) {
        for (int i = 0; i < list->Count(); ++i) {
            if (!list->HasImage(i))
                continue;
            const int x = (n % 12) * cell, y = (n / 12) * cell;
            p.fillRect(x + 2, y + 2, cell - 4, list->Height() + 4, QColor(0xef, 0xef, 0xef));
            list->Draw(p, x + (cell - list->Width()) / 2, y + 4, i);
            // Busy overlays on the free court they stand on.
            p.setPen(Qt::black);
            p.drawText(QRect(x, y + list->Height() + 8, cell, 14), Qt::AlignCenter,
                       (list->Width() == 16 ? QStringLiteral("s") : QStringLiteral("L")) +
                           QString::number(i));
            ++n;
        }
    }
    for (int busy = 71; busy <= 80; ++busy) {
        const int x = (n % 12) * cell, y = (n / 12) * cell;
        window.imlLarge().Draw(p, x + 12, y + 4, 34);
        window.imlLarge().Draw(p, x + 12, y + 4, busy);
        p.drawText(QRect(x, y + 40, cell, 14), Qt::AlignCenter, QStringLiteral("34+%1").arg(busy));
        ++n;
    }
    p.end();
    ASSERT_TRUE(sheet.save(ShotPath(QStringLiteral("image-lists"))));
}

TEST_P(Screenshots, MainWindowWithTheDemoLeague) {
    const int sport = GetParam();
    FPlanner.Script(QStringLiteral("SENDTOURNAMENTINFO"), SnapshotAnswer(sport));
    TDeskApp& desk = StartDesk();
    ASSERT_TRUE(LoginWith(Password()));
    TfrmMain& window = desk.Window();
    window.resize(1074, 700);
    QApplication::processEvents();
    const QString suffix = QStringLiteral("-sport%1").arg(sport);
    ASSERT_TRUE(window.grab().save(ShotPath(QStringLiteral("main-window") + suffix)));

    window.MatchLists()->SetTab(2);
    QApplication::processEvents();
    ASSERT_TRUE(window.grab().save(ShotPath(QStringLiteral("main-window-finished") + suffix)));

    // A low window: the rubber panel gives up its height before the lists.
    window.MatchLists()->SetTab(1);
    window.resize(1074, 420);
    QApplication::processEvents();
    ASSERT_TRUE(window.grab().save(ShotPath(QStringLiteral("main-window-low") + suffix)));
    window.resize(1074, 700);

    // The second venue chosen (other courts dimmed), a search, and the
    // warning bar as undelivered changes show it.
    window.MatchLists()->SetTab(0);
    TKestroComboBoxEx* combo = window.SearchBar()->cbMatchLocation();
    combo->SetItemIndex(2);
    emit combo->Change();
    window.SearchBar()->edtMatchSearch()->setText(QStringLiteral("BC"));
    window.ShowWarning(TDeskSession::WarningNotDelivered());
    QApplication::processEvents();
    ASSERT_TRUE(window.grab().save(ShotPath(QStringLiteral("main-window-filtered") + suffix)));
    window.HideWarning();
    combo->SetItemIndex(0);
    emit combo->Change();
    // A search that finds nothing says so; the selection stays.
    window.SearchBar()->edtMatchSearch()->setText(QStringLiteral("zzz"));
    QApplication::processEvents();
    ASSERT_TRUE(window.grab().save(ShotPath(QStringLiteral("main-window-no-match") + suffix)));
    window.SearchBar()->edtMatchSearch()->clear();

    // Tips: a cut cell's whole text, what an icon column means, and where
    // a free court is.
    TKestroListview* list = window.MatchLists()->List(0);
    const QRect draw = list->visualRect(list->model()->index(0, 5));
    ASSERT_TRUE(WithTip(&window, list->viewport(), draw.center())
                    .save(ShotPath(QStringLiteral("tip-cut-cell") + suffix)));
    QHeaderView* header = list->horizontalHeader();
    ASSERT_TRUE(WithTip(&window, header->viewport(),
                        QPoint(header->sectionViewportPosition(2) + 8, header->height() / 2))
                    .save(ShotPath(QStringLiteral("tip-icon-column") + suffix)));
    {
        TCourtOverview* strip = window.CourtOverview1();
        const TTournament& t = desk.Session().Tournament();
        const int last = t.Courts().Count() - 1;
        ASSERT_FALSE(t.Courts()[last]->SubMatch());
        ASSERT_TRUE(WithTip(&window, strip, strip->ItemRect(last).center())
                        .save(ShotPath(QStringLiteral("tip-free-court") + suffix)));
    }

    // The hint of the first busy court.
    TCourtOverview* strip = window.CourtOverview1();
    const TTournament& t = desk.Session().Tournament();
    for (int i = 0; i < t.Courts().Count(); ++i) {
        if (!t.Courts()[i]->SubMatch())
            continue;
        HoverAt(strip, strip->ItemRect(i).center());
        ASSERT_TRUE(strip->HintWindow()->isVisible());
        ASSERT_TRUE(
            strip->HintWindow()->grab().save(ShotPath(QStringLiteral("court-hint") + suffix)));
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(DemoLeagues, Screenshots, ::testing::Values(0, 2, 3),
                         [](const auto& info) { return "Sport" + std::to_string(info.param); });
