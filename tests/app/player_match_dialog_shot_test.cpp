// Renders the player match dialog as the desk opens it, on a double-click
// in the player match list, to PNG files under the build's screenshots
// folder, for a badminton and a table-tennis demo league: a decided rubber
// as stored, and the same rubber with a first game the format does not
// allow typed in. Look at them after a change to the dialog.
#include "DeskFixture.h"

#include "desk/KestroListview.h"
#include "desk/MainWindow.h"
#include "desk/MatchListModel.h"
#include "desk/MatchLists.h"
#include "desk/PlayerMatchList.h"
#include "editing/PlayerMatch.h"
#include "editing/ScoreEditBox.h"
#include "model/Match.h"
#include "model/SubMatch.h"
#include "model/Tournament.h"
#include "sync/DeskSession.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

namespace {

QString ShotPath(const QString& name) {
    QDir().mkpath(QStringLiteral(ORVANE_SCREENSHOT_DIR));
    return QDir(QStringLiteral(ORVANE_SCREENSHOT_DIR)).filePath(name + QStringLiteral(".png"));
}

class PlayerMatchDialogShots : public DeskFixture, public ::testing::WithParamInterface<int> {
protected:
    // Shows the team match in whichever list holds it and selects it.
    bool SelectTeamMatch(TfrmMain& window, const TMatch* m) {
        TMatchLists* lists = window.MatchLists();
        for (int tab = 0; tab < 3; ++tab) {
            TMatchListModel* model = lists->Model(tab);
            for (int row = 0; row < model->ItemCount(); ++row) {
                if (model->MatchAt(row) == m) {
                    lists->SetTab(tab);
                    lists->List(tab)->SelectItem(row);
                    QApplication::processEvents();
                    return true;
                }
            }
        }
        return false;
    }
};

} // namespace

TEST_P(PlayerMatchDialogShots, ADoubleClickOpensTheRubberAndTheWalkFollowsTheList) {
    const int sport = GetParam();
    FPlanner.Script(QStringLiteral("SENDTOURNAMENTINFO"), SnapshotAnswer(sport));
    TDeskApp& desk = StartDesk();
    ASSERT_TRUE(LoginWith(Password()));
    TfrmMain& window = desk.Window();
    window.resize(1074, 700);
    const TTournament& t = desk.Session().Tournament();
    const QString suffix = QStringLiteral("-sport%1").arg(sport);

    // A decided rubber with players, a doubles one where the sport has them.
    TSubMatch* shown = nullptr;
    for (int pass = 0; pass < 2 && !shown; ++pass) {
        for (TSubMatch* r : const_cast<TTournament&>(t).SubMatches()) {
            if (!shown && r->Winner() != 0 && r->HasScore() && r->Team1Player1() &&
                r->Team2Player1() && (pass == 1 || r->IsDoubles()))
                shown = r;
        }
    }
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(SelectTeamMatch(window, shown->Match()));
    TPlayerMatchList* list = window.PlayerMatchList();
    ASSERT_TRUE(list->SelectSubMatch(shown));
    const int row = list->ItemIndex();

    int opened = 0;
    TDeskDialogs::SetDialogHandler([&](QDialog& dialog) {
        auto* d = qobject_cast<TfrmPlayerMatch*>(&dialog);
        EXPECT_NE(d, nullptr);
        if (!d)
            return int(QDialog::Rejected);
        ++opened;
        EXPECT_EQ(d->SubMatch(), shown);
        QApplication::processEvents();
        EXPECT_TRUE(d->grab().save(ShotPath(QStringLiteral("player-match-dialog") + suffix)));

        // The first game retyped as 11-15, which neither sport allows:
        // the game is marked.
        TScoreEditBox* box = d->ScoreEditBox1();
        box->SetFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("11 15"));
        EXPECT_TRUE(box->IsSetMarked(1));
        QApplication::processEvents();
        EXPECT_TRUE(d->grab().save(ShotPath(QStringLiteral("player-match-dialog-error") + suffix)));

        // Walking on stores nothing here (the marked game is a question the
        // handler answers No to) and keeps the row.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
        EXPECT_EQ(d->SubMatch(), shown);
        QTest::mouseClick(d->Button1(), Qt::LeftButton);
        return d->result();
    });
    FMessages.clear();
    TDeskDialogs::SetMessageHandler([this](const TMessageRequest& request) {
        FMessages.push_back(request);
        return request.Buttons == TMessageButtons::YesNo ? TMessageAnswer::No : TMessageAnswer::Ok;
    });
    // The events of a person's double-click on the row.
    const QPoint at = list->visualRect(list->Model()->index(row, 3)).center();
    QWidget* viewport = list->viewport();
    for (QEvent::Type type :
         {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
          QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        const bool down = type != QEvent::MouseButtonRelease;
        QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton,
                          down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
    TDeskDialogs::SetDialogHandler({});

    EXPECT_EQ(opened, 1);
    ASSERT_FALSE(FMessages.empty());
    EXPECT_TRUE(
        FMessages.front().Text.endsWith(QStringLiteral("Click yes to save.\r\nClick no to edit.")));
    EXPECT_EQ(list->SelectedSubMatch(), shown);
}

INSTANTIATE_TEST_SUITE_P(DemoLeagues, PlayerMatchDialogShots, ::testing::Values(2, 3),
                         [](const auto& info) { return "Sport" + std::to_string(info.param); });
