/*
 * Exercises TKestroListview over a stub model whose cells read "r<row>". The tests cover header
 * clicks and sort arrows, header height with owner drawing, multi-line captions, nested update
 * locking, item-count changes, fixed column widths and check boxes. The fixture gives the view
 * three columns and three rows before each test. The check-box test builds its own list over
 * TCheckModel, whose row 2 refuses every change.
 */
#include "GuiApplication.h"

#include "desk/KestroListview.h"

#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Turns UTF-8 literals into QString for comparisons.
QString S(const char* text) {
    return QString::fromUtf8(text);
}

// Rows "r0", "r1", ... in every column.
class TRowsModel : public TKestroListModel {
public:
    using TKestroListModel::TKestroListModel;
    // Only the display text of valid indexes is replaced; every other role keeps the base model's
    // answer, so flags and check state still come from TKestroListModel.
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid())
            return TKestroListModel::data(index, role);
        return QStringLiteral("r%1").arg(index.row());
    }
};

class ListView : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }
    void SetUp() override {
        List.SetListModel(&Model);
        // FixedColumnsKeepTheirWidth expects column 0 to stay 20 wide. The third caption holds a
        // '\r', the line break that OwnerDrawnHeadersAndMultiLineCaptions splits on.
        List.SetColumns({{QString(), 20, 20, 20, Qt::AlignLeft, 101},
                         {S("Team 1"), 140, 0, 0, Qt::AlignRight, 4},
                         {S("Team\rScore"), 80, 0, 0, Qt::AlignLeft, 10}});
        // The model reports three rows once this is set.
        List.SetItemCount(3);
        List.resize(400, 200);
        List.show();
    }
    TRowsModel Model;
    TKestroListview List;
};

} // namespace

TEST_F(ListView, HeaderClicksMoveTheArrowAndAskForAnOrderWithoutSorting) {
    QSignalSpy sorts(&List, &TKestroListview::Sort);
    struct Case {
        int Column;
        int SortColumn;
        bool Ascending;
    };
    // Starts at column 0 ascending.
    const Case clicks[] = {{0, 0, false}, {0, 0, true}, {2, 2, true}, {2, 2, false}, {1, 1, true}};
    for (const Case& c : clicks) {
        SCOPED_TRACE(c.Column);
        List.ColClick(c.Column);
        EXPECT_EQ(List.SortColumn(), c.SortColumn);
        EXPECT_EQ(List.SortAscending(), c.Ascending);
    }
    // Each of the five clicks raises Sort once.
    EXPECT_EQ(sorts.count(), 5);
    // A real click on a header cell does the same; the rows keep their order.
    const int x = List.Header()->sectionViewportPosition(2) + 10;
    QTest::mouseClick(List.Header()->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
    EXPECT_EQ(List.SortColumn(), 2);
    // Row 0 still reads "r0": the view only asks for an order through Sort and never reorders the
    // model itself.
    EXPECT_EQ(Model.index(0, 1).data().toString(), S("r0"));
    // The arrow images are even squares.
    EXPECT_FALSE(List.UpBmp().isNull());
    EXPECT_EQ(List.UpBmp().width() % 2, 0);
    EXPECT_EQ(List.UpBmp().size(), List.DownBmp().size());
    // An ordinary header points up for ascending; owner-drawn cells the other way.
    const struct {
        bool OwnerDraw, Ascending, Up;
    } arrows[] = {{false, true, true}, {false, false, false}, {true, true, false}, {true, false, true}};
    for (const auto& a : arrows) {
        // Traces each case as 0 to 3, built from the two flags.
        SCOPED_TRACE(a.OwnerDraw * 2 + a.Ascending);
        List.SetHeaderOwnerDraw(a.OwnerDraw);
        List.SetSortAscending(a.Ascending);
        // Comparing cache keys checks that the very pixmap is returned, not just one with equal
        // pixels.
        EXPECT_EQ(List.SortArrow().cacheKey(),
                  (a.Up ? List.UpBmp() : List.DownBmp()).cacheKey());
    }
}

TEST_F(ListView, HeaderHeightFollowsOnlyOwnerDrawnHeaders) {
    QFont header = List.font();
    header.setPixelSize(11);
    List.SetHeaderFont(header);
    List.SetHeaderHeight(20);
    // With an 11-pixel header font, a plain header measures its height with that font. Owner
    // drawing switches to a font grown toward the 20-pixel header height, but never past it.
    EXPECT_LE(QFontMetrics(List.HeaderHeightFont()).height(), 13);
    List.SetHeaderOwnerDraw(true);
    EXPECT_GT(QFontMetrics(List.HeaderHeightFont()).height(), 13);
    EXPECT_LE(QFontMetrics(List.HeaderHeightFont()).height(), 20);
    List.SetHeaderOwnerDraw(false);
    EXPECT_LE(QFontMetrics(List.HeaderHeightFont()).height(), 13);
}

TEST_F(ListView, OwnerDrawnHeadersAndMultiLineCaptions) {
    int drawn = 0;
    // The hook counts header cells painted; grabbing the header paints all three columns.
    List.OnDrawHeaderItem = [&](QPainter&, const QRect&, int, bool) { ++drawn; };
    List.SetHeaderOwnerDraw(true);
    List.Header()->grab();
    EXPECT_EQ(drawn, 3);

    // Each line of a multi-line caption starts where the one above ends.
    const QFontMetrics metrics(List.HeaderFont());
    // The rectangle starts at x 4 and is 72 wide, so its right edge is 75. The second line shares
    // that right edge and starts one pixel below the first line's bottom.
    const QList<QRect> lines = TKestroHeaderView::CaptionLineRects(
        metrics, QRect(4, 2, 72, 40), S("Team\rScore").split(QLatin1Char('\r')));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].top(), 2);
    EXPECT_EQ(lines[1].top(), lines[0].bottom() + 1);
    EXPECT_EQ(lines[1].right(), 75);
    List.SetHeaderMultiLine(true);
    List.OnDrawHeaderItem = nullptr;
    // A multi-line header must be at least two text lines tall.
    EXPECT_GE(List.Header()->height(), 2 * metrics.height());
}

TEST_F(ListView, NestedUpdatesResumeAtTheOutermostEnd) {
    // The count stays at 0 instead of going negative, so a later Begin/End pair still balances.
    List.EndUpdate(); // unmatched: ignored
    EXPECT_EQ(List.UpdateCount(), 0);
    List.BeginUpdate();
    List.BeginUpdate();
    List.EndUpdate();
    // One EndUpdate leaves the count at 1, so updates stay off until the outermost EndUpdate.
    EXPECT_FALSE(List.updatesEnabled());
    List.EndUpdate();
    EXPECT_TRUE(List.updatesEnabled());
}

TEST_F(ListView, ItemCountChangesRowsAtTheEndOnlyAndKeepsTheSelection) {
    QSignalSpy inserted(&Model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&Model, &QAbstractItemModel::rowsRemoved);
    List.SelectItem(1);
    List.SetItemCount(5);
    ASSERT_EQ(inserted.count(), 1);
    // rowsInserted carries (parent, first, last): growing from 3 to 5 rows inserts rows 3 to 4.
    EXPECT_EQ(inserted[0][1].toInt(), 3);
    EXPECT_EQ(inserted[0][2].toInt(), 4);
    List.SetItemCount(2);
    ASSERT_EQ(removed.count(), 1);
    // Shrinking from 5 to 2 removes from row 2 onward, and row 1 stays selected because only rows
    // at the end change.
    EXPECT_EQ(removed[0][1].toInt(), 2);
    EXPECT_EQ(List.ItemIndex(), 1);
    List.SetItemCount(2);
    // Setting the same count again raises no signal, so the total stays at two.
    EXPECT_EQ(inserted.count() + removed.count(), 2);
}

TEST_F(ListView, FixedColumnsKeepTheirWidth) {
    List.Header()->resizeSection(0, 60);
    List.Header()->resizeSection(1, 90);
    // Column 0 ignores the resize and keeps 20, while column 1 takes its new 90.
    EXPECT_EQ(List.columnWidth(0), 20);
    EXPECT_EQ(List.columnWidth(1), 90);
    EXPECT_EQ(List.Header()->sectionResizeMode(0), QHeaderView::Fixed);
}

namespace {

// Rows whose check state is kept in a set; row 2 refuses a change.
class TCheckModel : public TRowsModel {
public:
    using TRowsModel::TRowsModel;
    // The check state is read from the set.
    bool ItemChecked(int row) const override { return Checked.contains(row); }
    QSet<int> Checked;

protected:
    // Returning false refuses the change; the model then stores nothing.
    bool StoreItemChecked(int row, bool checked) override {
        if (row == 2)
            return false;
        if (checked)
            Checked.insert(row);
        else
            Checked.remove(row);
        return true;
    }
};

} // namespace

TEST_F(ListView, CheckItemIsRaisedOnlyWhenTheStateReallyChanges) {
    TCheckModel model;
    TKestroListview list;
    list.SetListModel(&model);
    list.SetColumns({{S("Name"), 100, 0, 0, Qt::AlignLeft, 1}});
    list.SetItemCount(3);
    // Until SetCheckBoxes(true), items aren't checkable and setData with CheckStateRole fails.
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole));
    model.SetCheckBoxes(true);
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable);

    QSignalSpy checks(&list, &TKestroListview::CheckItem);
    const struct {
        int Row;
        Qt::CheckState State;
        bool Raised;
    } steps[] = {{1, Qt::Checked, true},    {1, Qt::Checked, false}, {1, Qt::Unchecked, true},
                 {0, Qt::Unchecked, false}, {2, Qt::Checked, false}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Row);
        const int before = int(checks.count());
        model.setData(model.index(step.Row, 0), step.State, Qt::CheckStateRole);
        // CheckItem carries the row and the new state, and it is raised only when the stored state
        // really changes.
        ASSERT_EQ(checks.count(), before + (step.Raised ? 1 : 0));
        if (step.Raised) {
            EXPECT_EQ(checks.last().at(0).toInt(), step.Row);
            EXPECT_EQ(checks.last().at(1).toBool(), step.State == Qt::Checked);
        }
    }
    // After the steps, row 1 reads back as unchecked.
    EXPECT_EQ(model.index(1, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
}
