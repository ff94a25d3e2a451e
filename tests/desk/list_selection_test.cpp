// What the match lists keep while their content changes under them: the
// selected team match (by identity, never by row), and where each list
// stands after a reload.
#include "DeskLeague.h"
#include "GuiApplication.h"

#include "desk/KestroComboBoxEx.h"
#include "desk/KestroListview.h"
#include "desk/MainWindow.h"
#include "desk/MatchListModel.h"
#include "desk/MatchLists.h"
#include "desk/SearchBar.h"
#include "desk/SportSettings.h"

#include <QAbstractItemView>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The desk's window over a tournament: the lists follow its reports.
class ListWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }

    void Show(TTournament& t, int height = 700) {
        SportSettings().CourtWords = TSportSettings::CourtWordsFor(0);
        W.SetTournament(&t);
        W.SetupMatchColumns();
        t.OnUpdateMatchList = [this](TMatchList* list) { W.UpdateMatchListCount(list); };
        t.ClassifyAllMatches();
        W.FillLocationCombo();
        W.RefreshCourtOverview();
        W.resize(1074, height);
        W.show();
        QApplication::processEvents();
    }

    TMatchLists* Lists() { return W.MatchLists(); }
    TKestroListview* List(int page) { return Lists()->List(page); }
    TMatch* Selected() { return Lists()->SelectedMatch(); }

    TfrmMain W;
};

} // namespace

// Five scheduled matches, two at Arena. The selection stays on its team
// match through a filter, a save that re-sorts "Scheduled" and a result
// that moves it to "Finished"; once it has left the list the rubber panel
// is told there is nothing selected.
TEST_F(ListWindow, TheSelectedTeamMatchIsKeptByIdentity) {
    TDeskLeague L;
    TMatch* rows[] = {
        L.Match(1, 2, TDeskLeague::At(9, 19), L.Hall),
        L.Match(3, 4, TDeskLeague::At(9, 19, 30), L.Hall),
        L.Match(2, 5, TDeskLeague::At(9, 19, 30), L.Arena),
        L.Match(4, 6, TDeskLeague::At(10, 10), L.Arena),
        L.Match(2, 6, TDeskLeague::At(10, 11), L.Hall),
    };
    Show(L.T);
    QSignalSpy panel(&W, &TfrmMain::PlayerMatchesChanged);
    auto panelShows = [&](const TMatch* match) {
        for (const QList<QVariant>& call : panel) {
            if (call.at(0).value<TMatch*>() != match)
                return false;
        }
        return true;
    };
    TKestroComboBoxEx* combo = W.SearchBar()->cbMatchLocation();
    auto chooseLocation = [&](int item) {
        combo->SetItemIndex(item);
        emit combo->Change();
    };
    const int arena = combo->findText(QStringLiteral("Arena"));
    ASSERT_GT(arena, 0);

    List(0)->SelectItem(2);
    ASSERT_EQ(Selected(), rows[2]);
    panel.clear();
    // The filter drops the rows before it; "<All>" brings them back.
    chooseLocation(arena);
    EXPECT_EQ(Selected(), rows[2]);
    EXPECT_EQ(List(0)->ItemIndex(), 0);
    chooseLocation(0);
    EXPECT_EQ(Selected(), rows[2]);
    EXPECT_EQ(List(0)->ItemIndex(), 2);
    EXPECT_TRUE(panelShows(rows[2]));

    // A save that moves the match to the end of "Scheduled".
    List(0)->SelectItem(1);
    ASSERT_EQ(Selected(), rows[1]);
    panel.clear();
    rows[1]->SetPlayTime(TDeskLeague::At(10, 12));
    rows[1]->Save();
    EXPECT_EQ(Selected(), rows[1]);
    EXPECT_EQ(List(0)->ItemIndex(), 4);
    EXPECT_TRUE(panelShows(rows[1]));

    // The match is decided: it leaves "Scheduled", nothing stays selected
    // there, and the rubber panel is emptied.
    rows[1]->SetWinner(1);
    rows[1]->Save();
    EXPECT_EQ(Selected(), nullptr);
    EXPECT_EQ(List(0)->ItemIndex(), -1);
    ASSERT_FALSE(panel.isEmpty());
    EXPECT_EQ(panel.last().at(0).value<TMatch*>(), nullptr);

    // A filter that leaves the selected match out does the same.
    List(0)->SelectItem(0);
    ASSERT_EQ(Selected(), rows[0]);
    chooseLocation(arena);
    EXPECT_EQ(Selected(), nullptr);
    EXPECT_EQ(panel.last().at(0).value<TMatch*>(), nullptr);
}

// A reload keeps each list where it stood, also when its selected row is
// out of sight, and keeps the selection.
TEST_F(ListWindow, AReloadKeepsTheScrollPosition) {
    TTournament t;
    TTestPoule poule(t, 10);
    int minute = 0;
    for (int row = 1; row <= 10; ++row) {
        for (int column = row + 1; column <= 10; ++column) {
            TMatch* m = poule.Match(row, column);
            m->SetPlayTime(TDeskLeague::At(9, 10) + (minute++) / (24.0 * 60));
        }
    }
    Show(t, 500);
    TKestroListview* list = List(0);
    ASSERT_EQ(list->ListModel()->rowCount(), 45);
    list->SelectItem(30);
    const TMatch* selected = Selected();
    list->SetScrollPosition(QPoint(0, 10));
    ASSERT_EQ(list->ScrollPosition(), QPoint(0, 10));

    W.BeginTournamentLoad();
    t.ClassifyAllMatches();
    W.EndTournamentLoad();
    QApplication::processEvents();
    EXPECT_EQ(list->ScrollPosition(), QPoint(0, 10));
    EXPECT_EQ(Selected(), selected);
    EXPECT_EQ(list->ItemIndex(), 30);
}

// With its list open, typing in the location box chooses as it does with
// the list closed: the item is selected and the change is raised.
TEST_F(ListWindow, TypeAheadInTheOpenLocationListChooses) {
    TDeskLeague L;
    L.Match(1, 2, TDeskLeague::At(9, 19), L.Hall);
    L.Match(2, 5, TDeskLeague::At(9, 19, 30), L.Arena);
    Show(L.T);
    TKestroComboBoxEx* combo = W.SearchBar()->cbMatchLocation();
    QSignalSpy changed(combo, &TKestroComboBoxEx::Change);
    combo->showPopup();
    ASSERT_TRUE(combo->view()->isVisible());
    QTest::keyClicks(combo->view(), QStringLiteral("ar"));
    EXPECT_EQ(changed.count(), 2);
    const int arena = combo->findText(QStringLiteral("Arena"));
    EXPECT_EQ(combo->ItemIndex(), arena);
    EXPECT_EQ(combo->view()->currentIndex().row(), arena);
    EXPECT_EQ(L.T.LocationFilter(), L.Arena);
    EXPECT_EQ(Lists()->Model(0)->rowCount(), 1);
    combo->hidePopup();
}
