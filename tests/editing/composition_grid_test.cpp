/*
 * Exercises two widgets through their public members: TCustomKestroGrid, whose rebuild, column
 * width, scrolling and hit-testing rules are checked directly, and TTeamCompositionGrid, which
 * shows a team's players as rows against a match's rubbers as columns. Composition tests create
 * rubbers with Rubber, open the grid for one side with Open, toggle cells with Click or the
 * keyboard, and read the grid's pending picks with Slot. The rubbers themselves change only when
 * Save runs, and each rubber saved is then listed in Saved, so every check on the model comes
 * after a Save call. Accessibility is checked through Qt's QAccessible table interface, whose
 * children are numbered row * columns + column.
 */
#include "CompositionGridFixture.h"

#include <QAccessible>
#include <QScrollBar>

#include <array>
#include <initializer_list>

namespace {

// Turns a UTF-8 literal into a QString, so expectations compare QString values with QString
// values.
QString S(const char* text) {
    return QString::fromUtf8(text);
}

// The background expected for a cell whose player's gender the rubber bars; it is compared with a
// cell's Color further down.
const QColor Grey(0xE4, 0xE4, 0xE4);

} // namespace

// ---------------------------------------------------------------------------
// The grid control itself

class KestroGrid : public ::testing::Test {
protected:
    // Runs once per suite, before any test in it builds a widget.
    static void SetUpTestSuite() { EnsureGuiApplication(); }
};

TEST_F(KestroGrid, ChangingRowsOrColumnsWipesEveryCell) {
    TCustomKestroGrid grid;
    // The untouched cell's colour is the reference, so the wipe check does not depend on the
    // palette.
    const QColor window = grid.Cells(2, 3)->Color;
    // Gives the same cell an item, a colour and a top frame, so a rebuild has three kinds of state
    // to clear.
    auto fill = [&] {
        TKestroGridCell* cell = grid.Cells(2, 3);
        cell->Items().Add()->Text = S("x");
        cell->Color = Qt::red;
        cell->FrameTop = true;
    };
    auto wiped = [&] {
        const TKestroGridCell* cell = grid.Cells(2, 3);
        return cell->Items().Count() == 0 && cell->Color == window && !cell->FrameTop;
    };
    fill();
    // Growing to 12 rows rebuilds the cells; column 2, row 3 must come back with no items, the
    // reference colour and no frame.
    grid.SetRows(12);
    EXPECT_TRUE(wiped());
    fill();
    grid.SetColumns(4);
    EXPECT_TRUE(wiped());
    // With 4 columns and 12 rows, valid indices run 0..3 and 0..11: (3, 11) is the last cell and
    // knows its own position, while column 4, row 12 and column -1 each give nullptr.
    EXPECT_EQ(grid.Cells(3, 11)->Col(), 3);
    EXPECT_EQ(grid.Cells(3, 11)->Row(), 11);
    EXPECT_EQ(grid.Cells(4, 0), nullptr);
    EXPECT_EQ(grid.Cells(0, 12), nullptr);
    EXPECT_EQ(grid.Cells(-1, 0), nullptr);
    // Widths beyond the list read as the default; set ones stay over a rebuild.
    grid.SetColWidths(1, 55);
    grid.SetColumns(6);
    EXPECT_EQ(grid.ColWidths(1), 55);
    EXPECT_EQ(grid.ColWidths(40), grid.DefaultColWidth());
}

TEST_F(KestroGrid, TheCurrentColumnScrollsIntoViewByWholeColumns) {
    TCustomKestroGrid grid;
    // At 200 by 120 pixels the 20 columns cannot all be seen, so moving the current column must
    // scroll.
    grid.resize(200, 120);
    grid.SetColumns(20);
    grid.show();
    // Geometry and the viewport rect mean nothing until the window is exposed; the test stops if
    // it never is.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    const QRect view = grid.viewport()->rect();

    // Making the last column current must scroll it fully into view, so the first scrollable
    // column shown, LeftCol, has to move past 1.
    grid.SetCol(19);
    EXPECT_GT(grid.LeftCol(), 1);
    const QRect last = grid.CellRect(19, 1);
    ASSERT_FALSE(last.isEmpty());
    EXPECT_TRUE(view.contains(last)) << last.x() << " " << last.right();
    // A hit test at the centre of the drawn rectangle must return the same cell object, so drawing
    // and ItemAt use one mapping.
    EXPECT_EQ(grid.ItemAt(last.center().x(), last.center().y()), grid.Cells(19, 1));
    // The fixed column stays; scrolled-out columns are not on screen.
    EXPECT_EQ(grid.CellRect(0, 1).left(), 0);
    // Column 1 now lies left of LeftCol, so its rectangle is empty, and the first column shown
    // starts right after the fixed column's width.
    EXPECT_TRUE(grid.CellRect(1, 1).isEmpty());
    EXPECT_EQ(grid.CellRect(grid.LeftCol(), 1).left(), grid.ColWidths(0));
    // The horizontal bar's value is the LeftCol index, counted in columns rather than pixels.
    EXPECT_EQ(grid.horizontalScrollBar()->value(), grid.LeftCol());

    // Every row fits: only the columns need a bar.
    grid.SetRows(4);
    // Pending events are processed first, so the bars reflect the new row count.
    QApplication::processEvents();
    EXPECT_TRUE(grid.horizontalScrollBar()->isVisible());
    EXPECT_FALSE(grid.verticalScrollBar()->isVisible());

    // Column 3 is left of the current LeftCol, so selecting it scrolls back until it is the first
    // column shown.
    grid.SetCol(3);
    EXPECT_EQ(grid.LeftCol(), 3);
    // The bar moves the grid by whole columns.
    grid.horizontalScrollBar()->setValue(7);
    EXPECT_EQ(grid.LeftCol(), 7);
    EXPECT_EQ(grid.CellRect(7, 1).left(), grid.ColWidths(0));
}

// ---------------------------------------------------------------------------
// The team composition grid

TEST_F(CompositionGrid, RowsColumnsAndCellsAsAPersonReadsThem) {
    // The headers checked below read MS1, WS1 and XD for these three rubber columns.
    TSubMatch* ms = Rubber(1, 1);
    TSubMatch* ws = Rubber(2, 1);
    TSubMatch* xd = Rubber(5);
    // Only Baker is in ms, and Davis and Ford are in xd, so those three cells start checked and
    // every other cell starts unchecked.
    ms->SetTeam1Players(Baker, nullptr, nullptr);
    xd->SetTeam1Players(Davis, Ford, nullptr);
    TTeamCompositionGrid& g = Open(Home);

    // Men before women, by order in the team (none last); the coach plays not.
    ASSERT_EQ(g.PlayerCount(), 5);
    const std::array<TPlayer*, 5> rows = {Baker, Carter, Davis, Ford, Hale};
    for (int r = 1; r <= 5; ++r)
        EXPECT_EQ(g.RowPlayer(r), rows[size_t(r - 1)]) << r;
    // Rows is PlayerCount plus the header row (5 + 1), and Columns is the number and name columns
    // plus three rubbers (2 + 3).
    EXPECT_EQ(g.Rows(), 6);
    EXPECT_EQ(g.Columns(), 5);

    // The grid reports itself as a table with one accessible child per cell: 6 rows by 5 columns,
    // numbered row by row.
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&g);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->role(), QAccessible::Table);
    ASSERT_EQ(table->childCount(), 6 * 5);
    // The child index is row * 5 + col; for example Baker's name at column 1, row 1 is child 6.
    auto name = [&](int col, int row) {
        return table->child(row * 5 + col)->text(QAccessible::Name);
    };
    // Columns 0 and 1 hold the row number and the name, so their headers are empty; the rubber
    // headers follow them.
    const QStringList header = {QString(), QString(), S("MS1"), S("WS1"), S("XD")};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(name(c, 0), header[c]) << c;
    // Column 0 holds the 1-based row number and column 1 the player's name as surname, first name.
    EXPECT_EQ(name(0, 1), S("1"));
    EXPECT_EQ(name(1, 1), S("Baker, Bob"));
    EXPECT_EQ(name(0, 5), S("5"));
    EXPECT_EQ(name(1, 5), S("Hale, Gina"));
    // The header item of the first rubber column is bold.
    EXPECT_TRUE(g.Cells(2, 0)->Items().Items(0)->FontBold);

    // Who plays: the match image, and a checked cell for assistive tools.
    g.SetMatchImageIndex(17);
    const TKestroGridCell* bakerMs = g.Cells(ColumnOf(ms), RowOf(Baker));
    // CellText is called before the image index is read, so that the cell's item is filled in.
    g.CellText(ColumnOf(ms), RowOf(Baker)); // filled as it is drawn
    EXPECT_TRUE(table->child(RowOf(Baker) * 5 + ColumnOf(ms))->state().checked);
    EXPECT_EQ(bakerMs->Items().Items(0)->ImageIndex, 17);
    EXPECT_TRUE(table->child(RowOf(Ford) * 5 + ColumnOf(xd))->state().checked);
    // Carter is not in ms, so his cell there is unchecked.
    EXPECT_FALSE(table->child(RowOf(Carter) * 5 + ColumnOf(ms))->state().checked);

    // A barred gender is grey, by the rubber's own rule, and says so.
    QAccessibleInterface* bakerWs = table->child(RowOf(Baker) * 5 + ColumnOf(ws));
    // Baker is barred from the women's singles: the cell's accessible description mentions it and
    // the cell is painted Grey.
    EXPECT_TRUE(bakerWs->text(QAccessible::Description).contains(S("not allowed")));
    EXPECT_EQ(g.Cells(ColumnOf(ws), RowOf(Baker))->Color, Grey);
    // Ford may play the women's singles and the mixed but is barred from the men's singles, as the
    // three colours show.
    EXPECT_EQ(g.Cells(ColumnOf(ws), RowOf(Ford))->Color, QColor(Qt::white));
    EXPECT_EQ(g.Cells(ColumnOf(ms), RowOf(Ford))->Color, Grey);
    EXPECT_EQ(g.Cells(ColumnOf(xd), RowOf(Ford))->Color, QColor(Qt::white));
}

TEST_F(CompositionGrid, AWithdrawnMemberKeepsARowOnlyWhileRubbersHoldHim) {
    // Carter and Davis are both withdrawn, but only Davis is placed in a rubber.
    L.T.TeamPlayers().ItemByTeamPlayer(Home, Carter)->SetWithDrawn(true);
    L.T.TeamPlayers().ItemByTeamPlayer(Home, Davis)->SetWithDrawn(true);
    Rubber(1, 1)->SetTeam1Players(Davis, nullptr, nullptr);
    TTeamCompositionGrid& g = Open(Home);
    ASSERT_EQ(g.PlayerCount(), 4);
    // Carter's row is gone; Davis keeps his row and his place between Baker and Ford.
    const std::array<TPlayer*, 4> rows = {Baker, Davis, Ford, Hale};
    for (int r = 1; r <= 4; ++r)
        EXPECT_EQ(g.RowPlayer(r), rows[size_t(r - 1)]) << r;
}

TEST_F(CompositionGrid, ClicksFollowTheRulesOfEachRubberType) {
    // Indices into players below; none marks an empty slot.
    enum { B, C, D, F, none = -1 };
    struct Case {
        const char* name;
        int matchType;
        std::initializer_list<int> clicks;
        std::array<int, 3> want;
    };
    // Types 1, 3 and 103 give one, two and three slots, as the expectations show. For example,
    // doubles B, C, D, B, D: B fills slot 1, C fills slot 2, D is ignored because both are full, B
    // again empties slot 1, and D fills it, giving D, C, none.
    const Case cases[] = {
        {"singles: a click puts the player in", 1, {B}, {B, none, none}},
        {"singles: a second click takes him out", 1, {B, B}, {none, none, none}},
        {"singles: another player replaces him", 1, {B, C}, {C, none, none}},
        {"doubles: a third player is ignored", 3, {B, C, D}, {B, C, none}},
        {"doubles: the first again empties slot 1", 3, {B, C, D, B}, {none, C, none}},
        {"doubles: the next click refills slot 1", 3, {B, C, D, B, D}, {D, C, none}},
        {"doubles: the second player out", 3, {B, C, C}, {B, none, none}},
        {"triples: three slots in order", 103, {B, C, D}, {B, C, D}},
        {"triples: a fourth player is ignored", 103, {B, C, D, F}, {B, C, D}},
        {"triples: the middle one out and back", 103, {B, C, D, C, F}, {B, F, D}},
    };
    const std::array<TPlayer*, 4> players = {Baker, Carter, Davis, Ford};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh match, so picks from the previous case cannot carry over.
        M = L.Match(1, 2, TDeskLeague::At(9, 19), L.Hall);
        TSubMatch* s = Rubber(c.matchType);
        // Opened after the rubber is created, so that the rubber has a column.
        Open(Home);
        for (int p : c.clicks)
            Click(players[size_t(p)], s);
        for (int slot = 1; slot <= 3; ++slot) {
            const int want = c.want[size_t(slot - 1)];
            // Slot reads the pick the grid holds; the rubber itself still has no player, as the
            // next check shows.
            EXPECT_EQ(Slot(s, slot), want == none ? nullptr : players[size_t(want)]) << slot;
        }
        // Nothing reaches the rubber before Save.
        EXPECT_EQ(s->Team1Player1(), nullptr);
    }
}

TEST_F(CompositionGrid, SaveWritesTheTeamsSideOfEveryRubberAndSavesEachOne) {
    TSubMatch* ms = Rubber(1, 1);
    TSubMatch* ws = Rubber(2, 1);
    TSubMatch* xd = Rubber(5);
    // Ivo is on side 2 of ms before the grid opens for Home, so Save must leave that side as it
    // is.
    ms->SetTeam2Players(Ivo, nullptr, nullptr);
    xd->SetTeam1Players(Davis, Ford, nullptr);
    Open(Home);
    // Two new picks; xd keeps the Davis and Ford it started with.
    Click(Baker, ms);
    Click(Hale, ws);

    Grid->Save();
    EXPECT_EQ(ms->Team1Player1(), Baker);
    EXPECT_EQ(ms->Team2Player1(), Ivo);
    EXPECT_EQ(ws->Team1Player1(), Hale);
    EXPECT_EQ(xd->Team1Player1(), Davis);
    EXPECT_EQ(xd->Team1Player2(), Ford);
    // Unchanged rubbers too, so the sender delivers the whole line-up.
    EXPECT_EQ(Saved, (std::vector<TSubMatch*>{ms, ws, xd}));

    // Without a team there is nothing to write.
    Saved.clear();
    // With the team cleared, Save neither saves a rubber nor changes what the earlier Save wrote.
    Grid->SetTeam(nullptr);
    Grid->Save();
    EXPECT_TRUE(Saved.empty());
    EXPECT_EQ(ms->Team1Player1(), Baker);
}

TEST_F(CompositionGrid, ABarredGenderAndADecidedRubberCannotBeChanged) {
    TSubMatch* ws = Rubber(2, 1);
    TSubMatch* ms = Rubber(1, 1);
    ms->SetTeam1Players(Carter, nullptr, nullptr);
    // ms is decided with Carter in it, so its cells do not take clicks.
    ms->SetWinner(1);
    Open(Home);

    // Baker is barred from the women's singles, so this click leaves slot 1 empty.
    Click(Baker, ws);
    EXPECT_EQ(Slot(ws, 1), nullptr);
    // Both clicks on the decided rubber are ignored: Baker is not added and Carter is not taken
    // out.
    Click(Baker, ms);
    Click(Carter, ms);
    EXPECT_EQ(Slot(ms, 1), Carter);
    // Keys take the same rules as the mouse.
    Grid->setFocus();
    // Space on Davis's ws cell is expected to leave slot 1 empty, just as the mouse does.
    Grid->SetCol(ColumnOf(ws));
    Grid->SetRow(RowOf(Davis));
    QTest::keyClick(Grid.get(), Qt::Key_Space);
    EXPECT_EQ(Slot(ws, 1), nullptr);

    // Carter stays in ms and ws stays empty: Save writes nothing that the grid refused.
    Grid->Save();
    EXPECT_EQ(ms->Team1Player1(), Carter);
    EXPECT_EQ(ws->Team1Player1(), nullptr);
}

TEST_F(CompositionGrid, TheArrowsMoveTheCurrentCellAndSpaceToggles) {
    TSubMatch* ms = Rubber(1, 1);
    TSubMatch* md = Rubber(3, 1);
    Open(Home);
    Grid->activateWindow();
    Grid->setFocus();
    // The focus checks at the end need an active window; the test stops if it never gets one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Grid.get()));
    auto key = [&](Qt::Key k) { QTest::keyClick(Grid.get(), k); };
    // Col is x and Row is y, so positions read as (column, row).
    auto at = [&] { return QPoint(Grid->Col(), Grid->Row()); };

    // The current cell starts on row 1 in the name column, the first cell that is neither fixed
    // nor header.
    EXPECT_EQ(at(), QPoint(1, 1));
    key(Qt::Key_Left); // not into the fixed numbers
    key(Qt::Key_Up);   // nor the header
    EXPECT_EQ(at(), QPoint(1, 1));
    key(Qt::Key_Space); // a name cell: nothing to toggle
    // Right from the name column lands on the first rubber column, ms, in Baker's row.
    key(Qt::Key_Right);
    EXPECT_EQ(at(), QPoint(ColumnOf(ms), RowOf(Baker)));
    key(Qt::Key_Space);
    EXPECT_EQ(Slot(ms, 1), Baker);
    // Down to Carter, then Space: a singles rubber takes one player, so Carter replaces Baker.
    key(Qt::Key_Down);
    key(Qt::Key_Space);
    EXPECT_EQ(Slot(ms, 1), Carter);
    // Right moves to md on Carter's row and fills slot 1; Up moves to Baker's row and fills slot
    // 2; a second Space on Baker then empties slot 2.
    key(Qt::Key_Right);
    key(Qt::Key_Space);
    key(Qt::Key_Up);
    key(Qt::Key_Space);
    EXPECT_EQ(Slot(md, 1), Carter);
    EXPECT_EQ(Slot(md, 2), Baker);
    key(Qt::Key_Space);
    EXPECT_EQ(Slot(md, 2), nullptr);
    key(Qt::Key_Right); // already the last column
    EXPECT_EQ(at(), QPoint(ColumnOf(md), RowOf(Baker)));
    // Ten Down presses overshoot the five players, and the row stops at the last player,
    // PlayerCount().
    for (int i = 0; i < 10; ++i)
        key(Qt::Key_Down);
    EXPECT_EQ(at(), QPoint(ColumnOf(md), Grid->PlayerCount()));
    // Home goes to column 1, the first movable column, not to the fixed number column.
    key(Qt::Key_Home);
    EXPECT_EQ(Grid->Col(), 1);

    // Assistive tools follow the current cell.
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(Grid.get());
    QAccessibleInterface* focused = table->focusChild();
    ASSERT_TRUE(focused);
    // The current cell is now the last row's name cell, so the focused accessible child names Hale
    // and has the focused state.
    EXPECT_EQ(focused->text(QAccessible::Name), Hale->GetFormatName());
    EXPECT_TRUE(focused->state().focused);
}

TEST_F(CompositionGrid, TheAwayTeamIsSideTwoWhateverIsShownAsHome) {
    // With home and away shown the other way round, Open(Away) must still read and write side 2.
    M->SetReverseHomeAway(true);
    TSubMatch* ms = Rubber(1, 1);
    ms->SetTeam1Players(Baker, nullptr, nullptr);
    ms->SetTeam2Players(Ivo, nullptr, nullptr);
    Open(Away);
    // Only Ivo is listed for the away team here, so the grid has a single player row.
    ASSERT_EQ(Grid->PlayerCount(), 1);
    EXPECT_EQ(Slot(ms, 1), Ivo);
    // Clicking Ivo where he already holds the only singles slot takes him out.
    Click(Ivo, ms);
    Grid->Save();
    // Side 2 is now empty, and Baker on side 1 is untouched.
    EXPECT_EQ(ms->Team2Player1(), nullptr);
    EXPECT_EQ(ms->Team1Player1(), Baker);
}

// The partners of a side are kept in alphabetical order. Writing the three
// slots one at a time re-orders after each: (Davis, Carter) first became
// (Carter, Davis), and then slot 2 was set to Carter, losing Davis.
TEST_F(CompositionGrid, SwappingAPartnerKeepsBothPlayers) {
    // The ordering described above applies only when ShowPartnersAlpha is set; the test stops
    // otherwise.
    ASSERT_TRUE(L.T.ShowPartnersAlpha());
    TSubMatch* md = Rubber(3, 1);
    md->SetTeam1Players(Baker, Carter, nullptr);
    Open(Home);
    // Clicking Baker empties slot 1 and Davis fills it, so the pending picks are Davis, Carter.
    Click(Baker, md);
    Click(Davis, md);
    ASSERT_EQ(Slot(md, 1), Davis);
    ASSERT_EQ(Slot(md, 2), Carter);

    Grid->Save();
    // Both partners survive and are stored alphabetically, Carter then Davis.
    EXPECT_EQ(md->Team1Player1(), Carter);
    EXPECT_EQ(md->Team1Player2(), Davis);
    EXPECT_EQ(md->Team1Player3(), nullptr);
    // Each player's rubber list follows the save: Baker no longer has md, and Davis and Carter
    // each have one rubber.
    EXPECT_EQ(Baker->SubMatches().Count(), 0);
    EXPECT_EQ(Davis->SubMatches().Count(), 1);
    EXPECT_EQ(Carter->SubMatches().Count(), 1);
    ASSERT_FALSE(Saved.empty());
    EXPECT_EQ(Saved.back(), md);
}
