// Renders the team match dialog as the desk opens it, on a double-click in
// the match list, to PNG files under the build's screenshots folder, for a
// badminton and a table-tennis demo league: the general page, the penalty
// page and both line-up grids, and the general page of the same match with
// home and away swapped. Look at them after a change to the dialog.
#include "DeskFixture.h"

#include "desk/KestroListview.h"
#include "desk/MainWindow.h"
#include "desk/MatchListModel.h"
#include "desk/MatchLists.h"
#include "editing/MatchProperties.h"
#include "model/Match.h"
#include "model/Tournament.h"
#include "sync/DeskSession.h"

#include <QMouseEvent>
#include <QTabWidget>
#include <QTest>

namespace {

QString ShotPath(const QString& name) {
    QDir().mkpath(QStringLiteral(ORVANE_SCREENSHOT_DIR));
    return QDir(QStringLiteral(ORVANE_SCREENSHOT_DIR)).filePath(name + QStringLiteral(".png"));
}

class TeamMatchDialogShots : public DeskFixture, public ::testing::WithParamInterface<int> {
protected:
    // Selects a team match with rubbers, decided ones first, in "Scheduled"
    // or "Finished".
    TMatch* SelectTeamMatch(TfrmMain& window) {
        TMatchLists* lists = window.MatchLists();
        for (int pass = 0; pass < 2; ++pass) {
            for (int tab : {0, 2}) {
                TMatchListModel* model = lists->Model(tab);
                for (int row = 0; row < model->ItemCount(); ++row) {
                    TMatch* m = model->MatchAt(row);
                    if (m->SubMatches().Count() == 0 ||
                        (pass == 0 && m->Team1CalcScore() + m->Team2CalcScore() == 0))
                        continue;
                    lists->SetTab(tab);
                    lists->List(tab)->SelectItem(row);
                    QApplication::processEvents();
                    return m;
                }
            }
        }
        return nullptr;
    }

    void DoubleClickSelected(TfrmMain& window) {
        TKestroListview* list = window.MatchLists()->ActiveList();
        const QRect row = list->visualRect(list->model()->index(list->ItemIndex(), 1));
        QWidget* viewport = list->viewport();
        for (QEvent::Type type :
             {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
              QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
            const bool down = type != QEvent::MouseButtonRelease;
            QMouseEvent event(type, row.center(), viewport->mapToGlobal(row.center()),
                              Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &event);
        }
    }
};

} // namespace

TEST_P(TeamMatchDialogShots, EveryPageOfADemoTeamMatch) {
    const int sport = GetParam();
    FPlanner.Script(QStringLiteral("SENDTOURNAMENTINFO"), SnapshotAnswer(sport));
    TDeskApp& desk = StartDesk();
    ASSERT_TRUE(LoginWith(Password()));
    TfrmMain& window = desk.Window();
    window.resize(1074, 700);
    TMatch* m = SelectTeamMatch(window);
    ASSERT_NE(m, nullptr);
    const QString suffix = QStringLiteral("-sport%1").arg(sport);
    static const char* const pages[] = {"general", "penalties", "note", "team1", "team2"};

    for (bool reversed : {false, true}) {
        m->SetReverseHomeAway(reversed);
        int opened = 0;
        TDeskDialogs::SetDialogHandler([&](QDialog& dialog) {
            auto* d = qobject_cast<TfrmMatchProperties*>(&dialog);
            if (!d)
                return int(QDialog::Rejected);
            ++opened;
            EXPECT_EQ(d->Match(), m);
            for (int page = 0; page < 5; ++page) {
                if (reversed && page != 0 && page != 3)
                    continue;
                d->PageControl1()->setCurrentIndex(page);
                QApplication::processEvents();
                const QString name = QStringLiteral("team-match-dialog-") +
                                     QString::fromLatin1(pages[page]) +
                                     (reversed ? QStringLiteral("-reversed") : QString()) + suffix;
                EXPECT_TRUE(d->grab().save(ShotPath(name)));
            }
            return int(QDialog::Rejected);
        });
        DoubleClickSelected(window);
        TDeskDialogs::SetDialogHandler({});
        EXPECT_EQ(opened, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Sports, TeamMatchDialogShots, ::testing::Values(2, 3));
