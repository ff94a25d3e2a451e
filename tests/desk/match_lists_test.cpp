/*
 * Tests the desk's match lists and their cell helpers. The Cells tests call the MatchCells
 * functions (Text, SeparatorKind, StoredScoreDiffers, HomeWon and others) directly on matches
 * built with TDeskLeague, with no window. ListsWindow builds a whole TfrmMain over a small league,
 * then checks the three list pages through it: columns, separators, search, clipping tips, the
 * location filter, splitter sizing, accessibility, double-click editing and the context menu. The
 * pixel checks grab the list viewport and sample colours at coordinates taken from visualRect.
 */
#include "DeskLeague.h"
#include "GuiApplication.h"

#include "support/FixedClock.h"

#include "desk/CourtOverview.h"
#include "desk/KestroComboBoxEx.h"
#include "desk/KestroListview.h"
#include "desk/MainWindow.h"
#include "desk/MatchListModel.h"
#include "desk/MatchLists.h"
#include "desk/MatchRowPainter.h"
#include "desk/SearchBar.h"
#include "desk/SportSettings.h"

#include <QAccessible>
#include <QLineEdit>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTest>

#include <gtest/gtest.h>

using namespace MatchCells;

namespace {

// Turns UTF-8 literals into QString for comparisons.
QString S(const char* text) {
    return QString::fromUtf8(text);
}

// The events a person's double-click delivers: press, release, press,
// double-click, release.
void DoubleClick(QWidget* w, const QPoint& at) {
    // Each event is sent directly with sendEvent, so the widget sees the same five-event order a
    // real double click gives, with no timing involved.
    const QPoint global = w->mapToGlobal(at);
    for (QEvent::Type type :
         {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
          QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        // The left button is held during the presses and the double-click, and released on the
        // releases.
        const bool down = type != QEvent::MouseButtonRelease;
        QMouseEvent event(type, at, global, Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    }
}

// Holds only a league; these tests call cell helpers on matches and need no window.
class Cells : public ::testing::Test {
protected:
    TDeskLeague L;
};

// The desk's window over the small league: five scheduled matches of which
// Bravo plays three, one not scheduled, one finished.
class ListsWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }

    void SetUp() override {
        TTournament& t = L.T;
        // Rows 0 to 4 are "Scheduled" in this order. As RowSeparatorsBetweenTimesAndDays states,
        // rows 1 and 2 share a time 30 minutes after row 0, and row 3 falls on the next day.
        Rows[0] = L.Match(1, 2, TDeskLeague::At(9, 19), L.Hall);
        Rows[1] = L.Match(3, 4, TDeskLeague::At(9, 19, 30), L.Hall);
        Rows[2] = L.Match(2, 5, TDeskLeague::At(9, 19, 30), L.Arena);
        Rows[3] = L.Match(4, 6, TDeskLeague::At(10, 10), L.Arena);
        Rows[4] = L.Match(2, 6, TDeskLeague::At(10, 11), L.Hall);
        // With no play time, this match goes to "Not Scheduled".
        L.Match(1, 3, 0, L.Hall);
        // It gets rubbers and a winner, so it goes to "Finished".
        TMatch* done = L.Match(5, 6, TDeskLeague::At(2, 10), L.Arena);
        L.Rubbers(done, {1, 1, 2});
        done->SetWinner(1);
        SportSettings().CourtWords = TSportSettings::CourtWordsFor(0);
        W.SetTournament(&t);
        W.SetupMatchColumns();
        // The hook is set before ClassifyAllMatches, so each list's count follows every
        // classification.
        t.OnUpdateMatchList = [this](TMatchList* list) { W.UpdateMatchListCount(list); };
        t.ClassifyAllMatches();
        W.FillLocationCombo();
        W.RefreshCourtOverview();
        W.resize(1074, 700);
        W.show();
        // Events are processed so layout and painting happen before any test grabs the viewport.
        QApplication::processEvents();
    }

    TKestroListview* List(int page) { return W.MatchLists()->List(page); }
    TMatchListModel* Model(int page) { return W.MatchLists()->Model(page); }
    QImage Shot(int page) { return List(page)->viewport()->grab().toImage(); }
    QRect Cell(int page, int row, int column) {
        return List(page)->visualRect(Model(page)->index(row, column));
    }
    // setText fires the edit's signals, which run the search; SearchDirections blocks them to step
    // with FindMatch alone.
    void Search(const char* text) { W.SearchBar()->edtMatchSearch()->setText(S(text)); }

    TDeskLeague L;
    TfrmMain W;
    TMatch* Rows[5] = {};
};

} // namespace

TEST_F(Cells, TeamScoreByList) {
    struct Case {
        const char* Name;
        std::vector<int> Winners;
        bool Reversed;
        const char* Counted; // as "Scheduled" and "Not Scheduled" show it
    };
    // Winners 1,1,1,2,2 count as 3-2; an extra undecided rubber (0) wraps the result in
    // parentheses; no decided rubbers leave the cell empty; a reversed match shows the away count
    // first.
    const Case cases[] = {
        {"undecided rubber in parentheses", {1, 1, 1, 2, 2, 0}, false, "(3-2)"},
        {"all decided", {1, 1, 1, 2, 2}, false, "3-2"},
        {"nothing counted stays empty", {0, 0}, false, ""},
        {"reversed shows the away side first", {1, 1, 1, 2, 2}, true, "2-3"},
    };
    // Each case plays team 1 against a new opponent, so its rubbers don't add to the previous
    // case's.
    int away = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TMatch* m = L.Match(1, away++, TDeskLeague::At(9, 19), L.Hall);
        for (size_t i = 0; i < c.Winners.size(); ++i)
            AddRubber(L.T, m, 1, int(i) + 1)->SetWinner(c.Winners[i]);
        m->SetReverseHomeAway(c.Reversed);
        EXPECT_EQ(Text(m, tagScore, false), S(c.Counted));
    }
}

TEST_F(Cells, FinishedListShowsTheStoredScoreAndFlagsADifference) {
    TMatch* m = L.Match(1, 2, TDeskLeague::At(9, 19), L.Hall);
    // Five rubbers won by side 1 and three by side 2 count 5-3. The stored 4-4 with winner 3
    // disagrees with that count, so it is flagged.
    L.Rubbers(m, {1, 1, 1, 1, 1, 2, 2, 2});
    m->SetScores(1, 1, 4);
    m->SetScores(1, 2, 4);
    m->SetWinner(3);
    EXPECT_TRUE(StoredScoreDiffers(m));
    // The finished list shows the stored Score() text, not the counted rubbers.
    EXPECT_EQ(Text(m, tagScore, true), m->Score());
    m->SetScores(1, 1, 5);
    m->SetScores(1, 2, 3);
    EXPECT_FALSE(StoredScoreDiffers(m));
    m->SetReverseHomeAway(true);
    // When reversed, the finished list shows ReverseScore() instead.
    EXPECT_EQ(Text(m, tagScore, true), m->ReverseScore());
}

TEST_F(Cells, BoldWinnerAndFlagsFollowTheDisplayedSides) {
    TMatch* m = L.Match(1, 2, TDeskLeague::At(9, 19), L.Hall);
    m->SetWinner(1);
    EXPECT_TRUE(HomeWon(m));
    EXPECT_EQ(HomeCountry(m)->KestroCode(), S("GER"));
    // Reversing swaps the displayed sides, so the bold winner and the flags move with them, and
    // team 2's name shows as home.
    m->SetReverseHomeAway(true);
    EXPECT_FALSE(HomeWon(m));
    EXPECT_TRUE(AwayWon(m));
    EXPECT_EQ(HomeCountry(m)->KestroCode(), S("NED"));
    EXPECT_EQ(AwayCountry(m)->KestroCode(), S("GER"));
    EXPECT_EQ(Text(m, tagHome, false), S("Bravo"));
}

TEST_F(Cells, SeparatorKinds) {
    struct Case {
        const char* Name;
        TDateTime Previous, Current;
        int Kind;
    };
    // Kinds seen here: 0 for the same time, 1 for a later time on the same day, 3 for another day.
    const Case cases[] = {
        {"same time", TDeskLeague::At(9, 19), TDeskLeague::At(9, 19), 0},
        {"same day, later", TDeskLeague::At(9, 19), TDeskLeague::At(9, 19, 30), 1},
        {"next day", TDeskLeague::At(9, 19), TDeskLeague::At(10, 19), 3},
    };
    TMatch* a = L.Match(1, 2, 0, L.Hall);
    TMatch* b = L.Match(1, 3, 0, L.Hall);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        a->SetPlayTime(c.Previous);
        b->SetPlayTime(c.Current);
        EXPECT_EQ(SeparatorKind(a, b), c.Kind);
    }
    // With no previous match, as for a list's first row, there is no separator.
    EXPECT_EQ(SeparatorKind(nullptr, b), 0);
}

TEST_F(ListsWindow, ColumnsOfTheThreeLists) {
    // Tags and captions of the thirteen columns in display order; the first four are captionless
    // icon columns.
    const int tags[] = {101, 102, 104, 103, 6, 2, 3, 4, 5, 7, 8, 9, 10};
    const char* const captions[] = {"",       "",       "",      "",         "Time",  "Draw", "Nr",
                                    "Team 1", "Team 2", "Court", "Location", "Round", "Score"};
    for (int page = 0; page < 3; ++page) {
        ASSERT_EQ(List(page)->ColumnCount(), 13);
        for (int i = 0; i < 13; ++i) {
            EXPECT_EQ(List(page)->Column(i).Tag, tags[i]);
            EXPECT_EQ(Model(page)->headerData(i, Qt::Horizontal).toString(), S(captions[i]));
        }
        for (int i = 0; i < 4; ++i) // the icon columns say what their icons mean
            EXPECT_FALSE(
                Model(page)->headerData(i, Qt::Horizontal, Qt::ToolTipRole).toString().isEmpty());
        // The first captioned column has no tooltip, unlike the icon columns before it.
        EXPECT_FALSE(Model(page)->headerData(4, Qt::Horizontal, Qt::ToolTipRole).isValid());
        EXPECT_EQ(List(page)->columnWidth(0), 20);
        // The home team column stands right, which is why the search test samples its left side.
        EXPECT_EQ(List(page)->Column(7).Alignment, Qt::AlignRight);
    }
    // A later sport changes the court words, not the caption set at start.
    W.ApplySport(3);
    EXPECT_EQ(SportSettings().CourtWords.at(1), S("table"));
    EXPECT_EQ(SportSettings().CourtIconIndex, 19);
    EXPECT_EQ(W.CourtOverview1()->CourtImageIndex(), 38);
    EXPECT_EQ(Model(0)->headerData(9, Qt::Horizontal).toString(), S("Court"));
}

TEST_F(ListsWindow, ListsFollowTheTournamentsLists) {
    // Counts follow SetUp: five scheduled, one unscheduled, one finished.
    EXPECT_EQ(Model(0)->rowCount(), 5);
    EXPECT_EQ(Model(1)->rowCount(), 1);
    EXPECT_EQ(Model(2)->rowCount(), 1);
    EXPECT_EQ(Model(0)->MatchAt(0), Rows[0]);
    // A result moves a match from "Scheduled" to "Finished".
    Rows[3]->SetWinner(2);
    // Setting a winner alone doesn't move the match; reclassifying it does.
    L.T.ClassifyMatch(Rows[3]);
    EXPECT_EQ(Model(0)->rowCount(), 4);
    EXPECT_EQ(Model(2)->rowCount(), 2);
}

TEST_F(ListsWindow, RowSeparatorsBetweenTimesAndDays) {
    const QColor background = List(0)->palette().color(QPalette::Base);
    auto top = [&](int row, int dy) {
        const QRect cell = Cell(0, row, 5);
        return Shot(0).pixelColor(cell.left() + 30, cell.top() + dy);
    };
    // Row 1 starts 30 minutes after row 0, row 2 at the same time as row 1,
    // row 3 on the next day.
    EXPECT_EQ(top(1, 0), QColor(Qt::gray));
    EXPECT_EQ(top(1, 1), background);
    // Row 2 shares row 1's time, so it gets no line.
    EXPECT_EQ(top(2, 0), background);
    // Row 3 starts a new day: a black line three pixels high.
    for (int dy = 0; dy < 3; ++dy)
        EXPECT_EQ(top(3, dy), QColor(Qt::black)) << dy;
    // With match lines off, neither kind of separator is drawn.
    W.SetMatchLine(false);
    EXPECT_EQ(top(1, 0), background);
    EXPECT_EQ(top(3, 0), background);
}

TEST_F(ListsWindow, SearchSelectsTheFirstMatchingRowAndMarksEveryMatch) {
    // The search is case-insensitive and selects the first hit, row 0, where Bravo is away.
    Search("bRaVo");
    EXPECT_EQ(List(0)->ItemIndex(), 0);
    EXPECT_EQ(W.MatchSearchText(), S("bRaVo"));
    const QImage shot = Shot(0);
    // Sampled beside the text: home names stand right, away names left.
    auto marked = [&](int row, int column) {
        const QRect cell = Cell(0, row, column);
        const int x = column == 7 ? cell.left() + 6 : cell.right() - 6;
        // A hit is painted pure green. Home names stand right and away names left, so sampling the
        // far side of each cell misses the text.
        return shot.pixelColor(x, cell.center().y()) == QColor(0, 255, 0);
    };
    EXPECT_TRUE(marked(0, 8));  // Bravo away
    EXPECT_FALSE(marked(0, 7)); // Alpha home
    EXPECT_TRUE(marked(2, 7));
    EXPECT_FALSE(marked(1, 7));
    EXPECT_FALSE(marked(1, 8));
    EXPECT_TRUE(marked(4, 7));
}

TEST_F(ListsWindow, SearchDirections) {
    struct Case {
        const char* Name;
        const char* Text;
        int Selected; // before; -1 none
        int Direction;
        int Expected;
    };
    // Bravo plays in rows 0, 2 and 4, and Delta in rows 1 and 3. Previous with no selection checks
    // only row 0, which has no Delta, so nothing is selected. Next with no selection starts at row
    // 0 and finds row 1. A text of spaces leaves row 3 selected.
    const Case cases[] = {
        {"from the top", "bravo", 3, 0, 0},
        {"next after the selection", "bravo", 0, 1, 2},
        {"next again", "bravo", 2, 1, 4},
        {"next on the last match stays", "bravo", 4, 1, 4},
        {"previous before the selection", "BRAVO", 4, -1, 2},
        {"previous without selection looks at row 0 only", "delta", -1, -1, -1},
        {"next without selection starts at row 0", "delta", -1, 1, 1},
        {"an empty text matches nothing", "  ", 3, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        List(0)->SelectItem(c.Selected);
        // The signals are blocked so setText doesn't search; only FindMatch moves the selection.
        W.SearchBar()->edtMatchSearch()->blockSignals(true);
        Search(c.Text);
        W.SearchBar()->edtMatchSearch()->blockSignals(false);
        W.FindMatch(c.Direction);
        EXPECT_EQ(List(0)->ItemIndex(), c.Expected);
    }
    // The buttons search in their directions.
    List(0)->SelectItem(0);
    Search("bravo");
    QTest::mouseClick(W.SearchBar()->btnMatchSearchNext(), Qt::LeftButton);
    EXPECT_EQ(List(0)->ItemIndex(), 2);
    QTest::mouseClick(W.SearchBar()->btnMatchSearchPrevious(), Qt::LeftButton);
    EXPECT_EQ(List(0)->ItemIndex(), 0);
}

// A miss must not pass for a hit: the selection stays, so the bar says so.
TEST_F(ListsWindow, SearchIgnoresAccentsAndShowsAMiss) {
    // Renames Delta, who plays in rows 1 and 3, and Foxtrot, who plays in rows 3 and 4, to
    // accented names.
    L.Poule->Teams[3]->SetName(QStringLiteral("KS \u0141\u00F3d\u017A"));    // Delta
    L.Poule->Teams[5]->SetName(QStringLiteral("TV K\u00F6ln-M\u00FClheim")); // Foxtrot
    TSearchBar* bar = W.SearchBar();
    const struct {
        const char* Text;
        int Expected;
        bool Missed;
    } cases[] = {
        {"\xC5\x81\xC3\xB3\x64", 1, false}, // typed with accents, as before
        {"lodz", 1, false},
        {"koln-mulh", 3, false},
        {"zzz", 3, true}, // the selection stays
        {"", 3, false},
    };
    List(0)->SelectItem(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        Search(c.Text);
        EXPECT_EQ(List(0)->ItemIndex(), c.Expected);
        EXPECT_EQ(bar->NoMatch(), c.Missed);
        EXPECT_EQ(bar->findChild<QLabel*>(QStringLiteral("lblNoMatch"))->isVisible(), c.Missed);
    }
    // Stepping past the last hit is not a miss.
    Search("bravo");
    // From row 0, Bravo's hits are rows 2 and 4; the third step stays on row 4 and doesn't count
    // as a miss.
    W.FindMatch(1);
    W.FindMatch(1);
    W.FindMatch(1);
    EXPECT_FALSE(bar->NoMatch());
}

// A clipped cell keeps its clipping; its whole text comes as a tip.
TEST_F(ListsWindow, CutCellsGiveTheirWholeText) {
    auto* painter = qobject_cast<TMatchRowPainter*>(List(0)->itemDelegate());
    ASSERT_NE(painter, nullptr);
    auto cut = [&](int column) {
        QStyleOptionViewItem option;
        option.rect = Cell(0, 0, column);
        option.font = List(0)->font();
        // CutText returns the whole text only when the cell can't show it, and an empty string
        // when it fits or the column has no text.
        return painter->CutText(option, Model(0)->index(0, column));
    };
    const QString draw = Text(Rows[0], tagDraw, false);
    ASSERT_FALSE(draw.isEmpty());
    List(0)->setColumnWidth(5, 400);
    EXPECT_EQ(cut(5), QString());
    List(0)->setColumnWidth(5, 20);
    EXPECT_EQ(cut(5), draw);
    List(0)->setColumnWidth(7, 30);
    // At 30 pixels, "Alpha" is drawn with an ellipsis, so its tip carries the whole name.
    EXPECT_EQ(cut(7), S("Alpha")); // an ellipsised team name
    EXPECT_EQ(cut(0), QString());  // icon columns have no text
}

TEST_F(ListsWindow, ALowWindowShrinksTheRubberPanelFirst) {
    QWidget* panel = W.MatchLists()->PlayerMatchPanel();
    QWidget* lists = W.MatchLists()->Splitter()->widget(0);
    // The panel never goes below its minimum size hint, clamped at zero.
    const int least = qMax(panel->minimumSizeHint().height(), 0);
    for (int height : {900, 420, 900}) {
        SCOPED_TRACE(height);
        W.resize(1074, height);
        QApplication::processEvents();
        if (height == 900) {
            // At 900 pixels the panel gets 160; at 420 it gives up its height first, down to its
            // minimum, while the lists stay more than twice as tall; back at 900 it returns to
            // 160.
            EXPECT_EQ(panel->height(), 160);
        } else {
            EXPECT_EQ(panel->height(), least);
            EXPECT_GT(lists->height(), 2 * panel->height());
        }
    }
}

TEST_F(ListsWindow, LocationFilterLimitsTheListsAndDimsOtherCourts) {
    TFixedClock clock(QDateTime(QDate(2024, 3, 9), QTime(10, 0)));
    TKestroComboBoxEx* combo = W.SearchBar()->cbMatchLocation();
    // Three items: "<All>" and the league's two locations.
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), S("<All>"));
    EXPECT_EQ(combo->ItemIndex(), 0);
    // Typing chooses "Arena", as a person would.
    combo->setFocus();
    QTest::keyClicks(combo, S("ar"));
    EXPECT_EQ(L.T.LocationFilter(), L.Arena);
    ASSERT_EQ(Model(0)->rowCount(), 2);
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(Model(0)->MatchAt(row)->CalcLocation(), L.Arena);
    EXPECT_EQ(W.CourtOverview1()->Location(), L.Arena);
    // The overview dims courts outside Arena (Courts[0]) and leaves Arena's (Courts[2]) undimmed.
    EXPECT_TRUE(W.CourtOverview1()->IsDimmed(L.Courts[0]));
    EXPECT_FALSE(W.CourtOverview1()->IsDimmed(L.Courts[2]));

    // Refilling keeps the chosen location; "<All>" shows every match again.
    W.FillLocationCombo();
    // Refilling keeps "Arena" selected at item 2.
    EXPECT_EQ(combo->ItemIndex(), 2);
    clock.Advance(1500);
    // With the clock moved on, typing '<' chooses "<All>" and clears the filter.
    QTest::keyClick(combo, Qt::Key_Less);
    EXPECT_EQ(L.T.LocationFilter(), nullptr);
    EXPECT_EQ(Model(0)->rowCount(), 5);
    EXPECT_EQ(W.CourtOverview1()->Location(), nullptr);
}

TEST_F(ListsWindow, NoteTipsAndCellTextsForAssistiveTools) {
    Rows[0]->SetNote(S("  Bring the scoresheets  "));
    // The note is trimmed in column 1's tip; column 2 has no tip, and column 1's accessible text
    // is "Note".
    EXPECT_EQ(Model(0)->index(0, 1).data(Qt::ToolTipRole).toString(), S("Bring the scoresheets"));
    EXPECT_FALSE(Model(0)->index(0, 2).data(Qt::ToolTipRole).isValid());
    EXPECT_EQ(Model(0)->index(0, 1).data(Qt::AccessibleTextRole).toString(), S("Note"));

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(List(0));
    ASSERT_NE(list, nullptr);
    QAccessibleTableInterface* table = list->tableInterface();
    ASSERT_NE(table, nullptr);
    // Row 2's home column holds Bravo, as assistive tools read it.
    QAccessibleInterface* cell = table->cellAt(2, 7);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), S("Bravo"));
}

TEST_F(ListsWindow, DoubleClickEditsOnlyScheduledAndFinishedMatches) {
    std::vector<TMatch*> edited;
    int saved = 0;
    // Properties requested by the tournament reach the window's OnEditTeamMatch, which here only
    // records the match.
    L.T.OnMatchProperties = [&](TMatch* m) { W.OnEditTeamMatch(m); };
    L.T.OnSaveMatch = [&](TMatch*) { ++saved; };
    W.OnEditTeamMatch = [&](TMatch* m) { edited.push_back(m); };
    // The "Not Scheduled" page edits nothing; "Scheduled" edits its row 0.
    for (int page : {1, 0}) {
        W.MatchLists()->SetTab(page);
        List(page)->SelectItem(0);
        const QPoint at = Cell(page, 0, 5).center();
        DoubleClick(List(page)->viewport(), at);
    }
    ASSERT_EQ(edited.size(), 1u);
    EXPECT_EQ(edited[0], Rows[0]);
    // The editor saves what it applies; an edit that stored nothing sends nothing.
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(List(0)->ItemIndex(), 0);

    // The context menu (right-click or menu key) of a list with a selected
    // row is the team match menu.
    const QPoint at = Cell(0, 1, 5).center();
    // A right-click on row 1 of the scheduled list is sent straight to its viewport.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, List(0)->viewport()->mapToGlobal(at));
    QApplication::sendEvent(List(0)->viewport(), &menu);
    EXPECT_TRUE(W.MatchLists()->PopupTeamMatch()->isVisible());
    // The menu is hidden so the popup doesn't stay open after the test.
    W.MatchLists()->PopupTeamMatch()->hide();
}
