/*
 * Implements a grid widget that scrolls by whole columns and rows rather than by pixels. Cells
 * live row-major in one vector that is rebuilt whenever the row or column count changes, so cell
 * contents start afresh; column widths and row heights sit in separate lists that only grow.
 * Leading fixed columns and rows always stay on screen, while FLeftCol and FTopRow name the first
 * scrollable ones shown; ColumnLeft, RowTop, LastVisibleCol, LastVisibleRow and CellRect turn
 * these into pixels for painting and hit-testing. Moving the current cell scrolls it into view,
 * calls OnChange unless an update is open, and informs accessibility tools. Virtual hooks let
 * subclasses supply content, selection rules and toggling.
 */
#include "editing/KestroGrid.h"

#include "desk/ImageList.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

void InstallKestroGridAccessibility();

namespace {

const QColor FrameColour(0xE0, 0xE0, 0xE0);
const QColor Indicator2Colour(0xDB, 0x87, 0x00);

// The highlight colour lightened by 70 %: a pale tint that keeps black text
// readable on the current cell.
QColor LightenedHighlight() {
    const QColor h = QApplication::palette().color(QPalette::Highlight);
    // Each channel moves 70 % of the way to 255 with integer division: 0 becomes 178 and 200
    // becomes 238.
    auto up = [](int c) { return c + (255 - c) * 70 / 100; };
    return QColor(up(h.red()), up(h.green()), up(h.blue()));
}

QColor WindowColour() {
    return QApplication::palette().color(QPalette::Base);
}

void Triangle(QPainter& p, const QColor& colour, QPoint a, QPoint b, QPoint c) {
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    p.fillPath(path, colour);
}

// The part of `rect` an item's horizontal alignment places it in, and the
// Qt alignment inside that part.
QRect AlignedArea(const QRect& rect, THorizontalAlignment h, Qt::Alignment& align) {
    // The half alignments split the width with the odd pixel going to the right half: for width 51
    // the left half is 25 wide and the right half starts 25 in and is 26 wide. Both halves centre
    // their content inside their own part.
    switch (h) {
    case THorizontalAlignment::haRight:
        align = Qt::AlignRight;
        return rect;
    case THorizontalAlignment::haCenter:
        align = Qt::AlignHCenter;
        return rect;
    case THorizontalAlignment::haLeftHalf:
        align = Qt::AlignHCenter;
        return QRect(rect.left(), rect.top(), rect.width() / 2, rect.height());
    case THorizontalAlignment::haRightHalf:
        align = Qt::AlignHCenter;
        return QRect(rect.left() + rect.width() / 2, rect.top(), rect.width() - rect.width() / 2,
                     rect.height());
    case THorizontalAlignment::haLeft:
    default:
        align = Qt::AlignLeft;
        return rect;
    }
}

Qt::Alignment VerticalFlag(TVerticalAlignment v) {
    switch (v) {
    case TVerticalAlignment::vaBottom:
        return Qt::AlignBottom;
    case TVerticalAlignment::vaCenter:
        return Qt::AlignVCenter;
    case TVerticalAlignment::vaTop:
    default:
        return Qt::AlignTop;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Cell items

TKestroGridCellItem* TKestroGridCellItems::Add() {
    // Items are owned through unique_ptr, so the returned pointer stays valid when later Adds grow
    // the vector.
    FItems.push_back(std::make_unique<TKestroGridCellItem>());
    return FItems.back().get();
}

TKestroGridCellItem* TKestroGridCellItems::Items(int index) const {
    // An index out of range gives nullptr instead of failing.
    return index >= 0 && index < Count() ? FItems[size_t(index)].get() : nullptr;
}

// ---------------------------------------------------------------------------
// Grid

TCustomKestroGrid::TCustomKestroGrid(QWidget* parent) : QAbstractScrollArea(parent) {
    InstallKestroGridAccessibility();
    FSelectionColor = LightenedHighlight();
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::StyledPanel);
    // The grid paints every viewport pixel itself from the off-screen pixmap, so Qt is told not to
    // clear the background first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setMouseTracking(false);
    SetBorderWidth(FBorderWidth);
    // The size lists are filled to the starting counts before the cells are built and the scroll
    // bars are set up, because both read widths and heights.
    for (int i = 0; i < FColumns; ++i)
        FColWidths.Add(FDefaultColWidth);
    for (int i = 0; i < FRows; ++i)
        FRowHeights.Add(FDefaultRowHeight);
    RebuildCells();
    resize(100, 100);
    // Scrolling moves whole columns and rows: one step of a bar is one of them.
    horizontalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setSingleStep(1);
    // Runs last because it calls UpdateScrollBars, which needs the sizes, cells and viewport
    // margins set above.
    SetScrollBars(FScrollBars);
}

TCustomKestroGrid::~TCustomKestroGrid() = default;

void TCustomKestroGrid::RebuildCells() {
    FKestroGridCells.clear();
    // The product is taken in size_t so a large row and column count cannot overflow int.
    FKestroGridCells.reserve(size_t(FRows) * size_t(FColumns));
    for (int r = 0; r < FRows; ++r) {
        for (int c = 0; c < FColumns; ++c) {
            auto cell = std::make_unique<TKestroGridCell>();
            // Each new cell takes the palette's Base colour for both its fill and its corner
            // triangle, so an empty grid matches the window.
            cell->Color = WindowColour();
            cell->BottomRightColor = WindowColour();
            cell->FCol = c;
            cell->FRow = r;
            FKestroGridCells.push_back(std::move(cell));
        }
    }
}

void TCustomKestroGrid::SetRows(int value) {
    value = std::max(0, value);
    FRows = value;
    while (FRowHeights.Count() < FRows)
        FRowHeights.Add(FDefaultRowHeight);
    RebuildCells();
    // The top row is pulled back to the last row, but never above the fixed rows: with 5 rows, 1
    // fixed and FTopRow 8 it becomes 4.
    if (FTopRow > std::max(FFixedRows, FRows - 1))
        FTopRow = std::max(FFixedRows, FRows - 1);
    // The current row never drops below 1, even when fewer than two rows exist.
    FRow = std::clamp(FRow, 1, std::max(1, FRows - 1));
    UpdateScrollBars();
    viewport()->update();
}

void TCustomKestroGrid::SetColumns(int value) {
    value = std::max(0, value);
    FColumns = value;
    while (FColWidths.Count() < FColumns)
        FColWidths.Add(FDefaultColWidth);
    RebuildCells();
    if (FLeftCol > std::max(FFixedCols, FColumns - 1))
        FLeftCol = std::max(FFixedCols, FColumns - 1);
    // Unlike the row, the current column may be 0.
    FCol = std::clamp(FCol, 0, std::max(0, FColumns - 1));
    UpdateScrollBars();
    viewport()->update();
}

void TCustomKestroGrid::SetFixedCols(int value) {
    // The fixed count is kept between 0 and the column count, and the first scrolled column is
    // pushed past the fixed ones.
    FFixedCols = std::clamp(value, 0, FColumns);
    FLeftCol = std::max(FLeftCol, FFixedCols);
    UpdateScrollBars();
    viewport()->update();
}

void TCustomKestroGrid::SetFixedRows(int value) {
    FFixedRows = std::clamp(value, 0, FRows);
    FTopRow = std::max(FTopRow, FFixedRows);
    UpdateScrollBars();
    viewport()->update();
}

int TCustomKestroGrid::ColWidths(int index) const {
    // Columns past the end of the list report the default width, so the grid can have more columns
    // than stored widths.
    return index >= 0 && index < FColWidths.Count() ? FColWidths[index] : FDefaultColWidth;
}

void TCustomKestroGrid::SetColWidths(int index, int value) {
    if (index < 0)
        return;
    // Setting past the end first fills the gap with defaults: with 3 stored widths,
    // SetColWidths(5, 40) adds defaults at 3, 4 and 5, then sets 5 to 40.
    while (FColWidths.Count() <= index)
        FColWidths.Add(FDefaultColWidth);
    // An unchanged width skips the scroll bar update and repaint.
    if (FColWidths[index] == value)
        return;
    FColWidths.SetItems(index, value);
    UpdateScrollBars();
    viewport()->update();
}

int TCustomKestroGrid::RowHeights(int index) const {
    return index >= 0 && index < FRowHeights.Count() ? FRowHeights[index] : FDefaultRowHeight;
}

void TCustomKestroGrid::SetRowHeights(int index, int value) {
    if (index < 0)
        return;
    while (FRowHeights.Count() <= index)
        FRowHeights.Add(FDefaultRowHeight);
    if (FRowHeights[index] == value)
        return;
    FRowHeights.SetItems(index, value);
    UpdateScrollBars();
    viewport()->update();
}

TKestroGridCell* TCustomKestroGrid::Cells(int col, int row) const {
    if (col < 0 || row < 0 || col >= FColumns || row >= FRows)
        return nullptr;
    // Row-major storage: with 4 columns, cell (2, 3) is at index 2 + 3 * 4 = 14.
    return FKestroGridCells[size_t(col + row * FColumns)].get();
}

int TCustomKestroGrid::TotalColWidth() const {
    int w = 0;
    for (int c = 0; c < FColumns; ++c)
        w += ColWidths(c);
    return w;
}

int TCustomKestroGrid::TotalRowHeight() const {
    int h = 0;
    for (int r = 0; r < FRows; ++r)
        h += RowHeights(r);
    return h;
}

// ---------------------------------------------------------------------------
// Positions

int TCustomKestroGrid::ClientWidth() const {
    return viewport()->width();
}

int TCustomKestroGrid::ClientHeight() const {
    return viewport()->height();
}

// Fixed columns count from the left edge; a scrolled column counts from FLeftCol after the fixed
// widths, and one scrolled out to the left gets a position behind the fixed area. With one fixed
// column of 30, widths of 50 and FLeftCol 3, column 5 starts at 130 and column 2 at -20.
int TCustomKestroGrid::ColumnLeft(int col) const {
    int x = 0;
    for (int c = 0; c < std::min(col, FFixedCols); ++c)
        x += ColWidths(c);
    if (col < FFixedCols)
        return x;
    if (col >= FLeftCol) {
        for (int c = FLeftCol; c < col; ++c)
            x += ColWidths(c);
    } else {
        for (int c = col; c < FLeftCol; ++c)
            x -= ColWidths(c);
    }
    return x;
}

int TCustomKestroGrid::RowTop(int row) const {
    int y = 0;
    for (int r = 0; r < std::min(row, FFixedRows); ++r)
        y += RowHeights(r);
    if (row < FFixedRows)
        return y;
    if (row >= FTopRow) {
        for (int r = FTopRow; r < row; ++r)
            y += RowHeights(r);
    } else {
        for (int r = row; r < FTopRow; ++r)
            y -= RowHeights(r);
    }
    return y;
}

// A column counts as visible while its left edge lies more than 4 pixels inside the right edge, so
// partly shown columns are included. When none fits, the result is FLeftCol - 1 and loops up to it
// draw nothing.
int TCustomKestroGrid::LastVisibleCol() const {
    int last = FLeftCol - 1;
    for (int c = FLeftCol; c < FColumns && ColumnLeft(c) < ClientWidth() - 4; ++c)
        last = c;
    return last;
}

int TCustomKestroGrid::LastVisibleRow() const {
    int last = FTopRow - 1;
    for (int r = FTopRow; r < FRows && RowTop(r) < ClientHeight() - 4; ++r)
        last = r;
    return last;
}

QRect TCustomKestroGrid::CellRect(int col, int row) const {
    if (!Cells(col, row))
        return {};
    // Fixed cells always get a rectangle; a scrolled cell outside the visible range gets an empty
    // one, which both painting and hit-testing skip.
    if ((col >= FFixedCols && (col < FLeftCol || col > LastVisibleCol())) ||
        (row >= FFixedRows && (row < FTopRow || row > LastVisibleRow())))
        return {};
    return {ColumnLeft(col), RowTop(row), ColWidths(col), RowHeights(row)};
}

// Every cell is checked in row order and the first whose visible rectangle holds the point is
// returned; hidden cells have empty rectangles and so never match.
TKestroGridCell* TCustomKestroGrid::ItemAt(int x, int y) const {
    for (int r = 0; r < FRows; ++r) {
        for (int c = 0; c < FColumns; ++c) {
            if (CellRect(c, r).contains(x, y))
                return Cells(c, r);
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Current cell and scrolling

void TCustomKestroGrid::SetCol(int value) {
    value = std::clamp(value, 0, std::max(0, FColumns - 1));
    FCol = value;
    if (value >= FFixedCols) {
        // Scrolls right until the column's right edge fits within 2 pixels of the viewport edge.
        // With client width 200, one fixed column of 30, widths of 50 and FLeftCol 1, column 4
        // ends at 230, so FLeftCol moves to 2, where it ends at 180.
        while (FLeftCol < value && ColumnLeft(value) + ColWidths(value) > ClientWidth() - 2)
            ++FLeftCol;
        if (value < FLeftCol)
            FLeftCol = value;
    }
    // Moving the current cell collapses any drag selection to that one cell.
    FSelection = QRect(QPoint(FCol, FRow), QPoint(FCol, FRow));
    // Change is silent while FUpdateCount is above zero, which lets SelectCell report a move of
    // both column and row once.
    Change();
    UpdateScrollBars();
    viewport()->update();
    NotifyCell(QAccessible::Focus);
}

// Screen readers follow the current cell only when told it moved.
void TCustomKestroGrid::NotifyCell(int event) {
    if (!hasFocus() || !QAccessible::isActive() || !Cells(FCol, FRow))
        return;
    QAccessibleEvent e(this, QAccessible::Event(event));
    // The child index uses the same row-major order as the cell storage.
    e.setChild(FRow * FColumns + FCol);
    QAccessible::updateAccessibility(&e);
}

void TCustomKestroGrid::SetRow(int value) {
    value = std::clamp(value, 1, std::max(1, FRows - 1));
    FRow = value;
    if (value >= FFixedRows) {
        while (FTopRow < value && RowTop(value) + RowHeights(value) > ClientHeight() - 2)
            ++FTopRow;
        if (value < FTopRow)
            FTopRow = value;
    }
    FSelection = QRect(QPoint(FCol, FRow), QPoint(FCol, FRow));
    Change();
    UpdateScrollBars();
    viewport()->update();
    NotifyCell(QAccessible::Focus);
}

void TCustomKestroGrid::SetLeftCol(int value) {
    // Only a lower bound is applied here; UpdateScrollBars then keeps the bar's value in range.
    FLeftCol = std::max({value, FFixedCols, 0});
    UpdateScrollBars();
    viewport()->update();
}

void TCustomKestroGrid::SetTopRow(int value) {
    // The top row is kept at 1 or more as well as past the fixed rows.
    FTopRow = std::max({value, FFixedRows, 1});
    UpdateScrollBars();
    viewport()->update();
}

void TCustomKestroGrid::SetDrawSelection(bool value) {
    FDrawSelection = value;
    viewport()->update();
}

void TCustomKestroGrid::SetSelection(const QRect& value) {
    FSelection = value;
    viewport()->update();
}

void TCustomKestroGrid::SetSelectionColor(const QColor& value) {
    FSelectionColor = value;
    viewport()->update();
}

void TCustomKestroGrid::SetImages(const TImageList* value) {
    FImageList = value;
    viewport()->update();
}

void TCustomKestroGrid::SetScrollBars(TGridScrollBars value) {
    FScrollBars = value;
    // Only ssHorizontal, ssVertical and ssBoth turn bars on; any other value turns both off.
    const bool h = value == TGridScrollBars::ssHorizontal || value == TGridScrollBars::ssBoth;
    const bool v = value == TGridScrollBars::ssVertical || value == TGridScrollBars::ssBoth;
    setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(v ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    UpdateScrollBars();
}

void TCustomKestroGrid::SetBorderWidth(int value) {
    // A negative width becomes 0, and the same margin is set on all four sides.
    FBorderWidth = std::max(0, value);
    setViewportMargins(FBorderWidth, FBorderWidth, FBorderWidth, FBorderWidth);
}

// The trailing columns that fit in the width the fixed columns leave.
int TCustomKestroGrid::ColumnPage() const {
    int room = ClientWidth();
    for (int c = 0; c < FFixedCols; ++c)
        room -= ColWidths(c);
    int n = 0;
    // Counts backwards from the last column while whole columns still fit. With client width 200,
    // one fixed column of 30 and widths of 50, 170 pixels remain, three columns fit, and the page
    // is 3.
    for (int c = FColumns - 1; c >= FFixedCols && room >= ColWidths(c); --c) {
        room -= ColWidths(c);
        ++n;
    }
    return std::max(1, n);
}

int TCustomKestroGrid::RowPage() const {
    int room = ClientHeight();
    for (int r = 0; r < FFixedRows; ++r)
        room -= RowHeights(r);
    int n = 0;
    for (int r = FRows - 1; r >= FFixedRows && room >= RowHeights(r); --r) {
        room -= RowHeights(r);
        ++n;
    }
    return std::max(1, n);
}

void TCustomKestroGrid::UpdateScrollBars() {
    // The flag stops the setRange and setValue calls below from writing back into FLeftCol and
    // FTopRow through scrollContentsBy.
    FSyncingBars = true;
    // A grid that fits once the bars are gone needs none: judged by the
    // viewport as it is, a shown bar would keep itself in place.
    const QSize room = maximumViewportSize();
    const bool fits = TotalColWidth() <= room.width() && TotalRowHeight() <= room.height();
    QScrollBar* h = horizontalScrollBar();
    const int colPage = fits ? FColumns : ColumnPage();
    // Bar values are column numbers: with 10 columns, 1 fixed and a page of 3, the range is 1 to 7
    // with a page step of 3. When everything fits, the range collapses to the fixed count.
    h->setRange(FFixedCols, std::max(FFixedCols, FColumns - colPage));
    h->setPageStep(colPage);
    // QScrollBar clamps the value to its range, so the bar can show less than FLeftCol while
    // FLeftCol itself is left as set.
    h->setValue(FLeftCol);
    QScrollBar* v = verticalScrollBar();
    const int rowPage = fits ? FRows : RowPage();
    v->setRange(FFixedRows, std::max(FFixedRows, FRows - rowPage));
    v->setPageStep(rowPage);
    v->setValue(FTopRow);
    FSyncingBars = false;
}

// The pixel deltas are ignored: the bar values are read as column and row numbers, and the whole
// viewport is repainted.
void TCustomKestroGrid::scrollContentsBy(int, int) {
    if (FSyncingBars)
        return;
    FLeftCol = std::max(FFixedCols, horizontalScrollBar()->value());
    FTopRow = std::max(FFixedRows, verticalScrollBar()->value());
    viewport()->update();
}

void TCustomKestroGrid::SelectCell(TKestroGridCell* cell) {
    // Null cells, cells the subclass refuses and the cell that is already current are ignored, so
    // no Change is raised for them.
    if (!cell || !CanSelectCell(cell) || (cell->Col() == FCol && cell->Row() == FRow))
        return;
    BeginUpdate();
    SetCol(cell->Col());
    SetRow(cell->Row());
    EndUpdate();
}

void TCustomKestroGrid::EndUpdate() {
    // A count already at zero is left alone, so an unmatched EndUpdate neither goes negative nor
    // calls Change.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Change();
}

void TCustomKestroGrid::Change() {
    if (FUpdateCount == 0 && OnChange)
        OnChange();
}

// ---------------------------------------------------------------------------
// Virtual operations of the base

bool TCustomKestroGrid::CanSelectCell(TKestroGridCell*) {
    return true;
}

void TCustomKestroGrid::UpdateCellInformation(TKestroGridCell*) {}

bool TCustomKestroGrid::IsCellSelected(TKestroGridCell* cell) {
    return cell && cell->Col() == FCol && cell->Row() == FRow;
}

void TCustomKestroGrid::ToggleCell(TKestroGridCell*) {}

QString TCustomKestroGrid::CellDescription(int, int) {
    return QString();
}

int TCustomKestroGrid::CellChecked(int, int) {
    return -1;
}

// Each cell's information is refreshed first, then its non-empty item texts are joined with single
// spaces: items "A", "" and "B" give "A B".
QString TCustomKestroGrid::CellText(int col, int row) {
    TKestroGridCell* cell = Cells(col, row);
    if (!cell)
        return QString();
    UpdateCellInformation(cell);
    QStringList texts;
    for (int i = 0; i < cell->Items().Count(); ++i) {
        const QString& t = cell->Items().Items(i)->Text;
        if (!t.isEmpty())
            texts << t;
    }
    return texts.join(QLatin1Char(' '));
}

// ---------------------------------------------------------------------------
// Painting

void TCustomKestroGrid::paintEvent(QPaintEvent*) {
    // Nothing is drawn while hidden or when the viewport has no area.
    if (!isVisible() || ClientWidth() <= 0 || ClientHeight() <= 0)
        return;
    // The same pixmap is reused between paints and is only reallocated in RenderTo when the size
    // changes.
    RenderTo(BmpOffScreen);
    QPainter p(viewport());
    p.drawPixmap(0, 0, BmpOffScreen);
}

void TCustomKestroGrid::RenderTo(QPixmap& target) {
    const qreal dpr = devicePixelRatioF();
    // The pixmap is sized in device pixels: a 200 by 100 viewport at ratio 1.5 needs 300 by 150.
    // Setting the ratio then lets drawing use logical coordinates.
    const QSize size(qRound(ClientWidth() * dpr), qRound(ClientHeight() * dpr));
    if (target.size() != size)
        target = QPixmap(size);
    target.setDevicePixelRatio(dpr);
    // Filling with the Base colour first makes the area past the last cell look like background.
    target.fill(WindowColour());
    QPainter p(&target);
    p.setFont(font());
    DrawCells(p);
}

void TCustomKestroGrid::DrawRegion(QPainter& p, int c0, int c1, int r0, int r1) {
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            const QRect rect = CellRect(c, r);
            if (!rect.isEmpty())
                DrawCell(p, rect, c, r);
        }
    }
}

void TCustomKestroGrid::DrawCells(QPainter& p) {
    const int lastCol = LastVisibleCol();
    const int lastRow = LastVisibleRow();
    // Four passes: the fixed corner, the fixed rows over the scrolled columns, the fixed columns
    // over the scrolled rows, and the body. With no fixed columns or rows the first three ranges
    // end at -1 and draw nothing.
    DrawRegion(p, 0, FFixedCols - 1, 0, FFixedRows - 1);
    DrawRegion(p, FLeftCol, lastCol, 0, FFixedRows - 1);
    DrawRegion(p, 0, FFixedCols - 1, FTopRow, lastRow);
    DrawRegion(p, FLeftCol, lastCol, FTopRow, lastRow);
    if (!FDrawSelection)
        return;
    const QRect s = FSelection.normalized();
    // The selection is cut to the visible body; if either clipped corner has no visible rectangle,
    // no overlay is drawn.
    const QRect first = CellRect(std::max(s.left(), FLeftCol), std::max(s.top(), FTopRow));
    const QRect last = CellRect(std::min(s.right(), lastCol), std::min(s.bottom(), lastRow));
    if (first.isEmpty() || last.isEmpty())
        return;
    // One dotted black fill over the whole selected block, laid on top of the already painted
    // cells.
    p.fillRect(QRect(first.topLeft(), last.bottomRight()), QBrush(Qt::black, Qt::Dense4Pattern));
}

void TCustomKestroGrid::DrawCell(QPainter& p, const QRect& rect, int col, int row) {
    TKestroGridCell* cell = Cells(col, row);
    if (!cell)
        return;
    p.save();
    UpdateCellInformation(cell);
    // The subclass can change which cells count as selected; by default only the current cell
    // takes the selection colour.
    p.fillRect(rect, IsCellSelected(cell) ? FSelectionColor : cell->Color);
    if (cell->ShowBottomRightColor)
        Triangle(p, cell->BottomRightColor, rect.topRight(), rect.bottomRight(), rect.bottomLeft());
    // These are one past QRect's right and bottom, which QRect puts at left + width - 1.
    const int right = rect.left() + rect.width();
    const int bottom = rect.top() + rect.height();
    // The three indicators are small corner triangles: red at the top right, orange at the top
    // left and magenta at the bottom right.
    if (cell->Indicator)
        Triangle(p, Qt::red, {right - 6, rect.top() + 1}, {right - 2, rect.top() + 1},
                 {right - 2, rect.top() + 5});
    if (cell->Indicator2)
        Triangle(p, Indicator2Colour, {rect.left() + 1, rect.top() + 1},
                 {rect.left() + 5, rect.top() + 1}, {rect.left() + 1, rect.top() + 5});
    if (cell->Indicator3)
        Triangle(p, Qt::magenta, {right - 2, bottom - 6}, {right - 2, bottom - 2},
                 {right - 6, bottom - 2});

    // Content is inset by one pixel so it does not cover the frame lines drawn afterwards.
    const QRect inner = rect.adjusted(1, 1, -1, -1);
    for (int i = 0; i < cell->Items().Count(); ++i) {
        const TKestroGridCellItem& item = *cell->Items().Items(i);
        Qt::Alignment h;
        const QRect area = AlignedArea(inner, item.HorizontalAlignment, h);
        const Qt::Alignment v = VerticalFlag(item.VerticalAlignment);
        if (!item.Text.isEmpty()) {
            QFont f = font();
            f.setPointSize(item.FontSize);
            f.setBold(item.FontBold);
            p.setFont(f);
            p.setPen(item.FontColor);
            // The rotation is in tenths of a degree, turned the other way: 900 turns the text by
            // 90 degrees so it runs upward. Rotated text starts near the top left, is clipped to
            // the cell and ignores the alignment.
            if (item.FontRotation != 0) {
                p.save();
                p.setClipRect(rect);
                p.translate(rect.left() + p.fontMetrics().height(), rect.top() + 2);
                p.rotate(-item.FontRotation / 10.0);
                p.drawText(0, p.fontMetrics().ascent(), item.Text);
                p.restore();
            } else {
                p.drawText(area, int(h | v) | (item.MultiLine ? Qt::TextWordWrap : 0), item.Text);
            }
        }
        // An image index of -1 means the item has no image.
        if (FImageList && item.ImageIndex != -1) {
            const int w = FImageList->Width();
            const int ih = FImageList->Height();
            // Centred by default: in an area 40 wide with a 16-pixel image, x is 12 in. Right
            // alignment puts it at 40 - 1 - 16 = 23 in. The half alignments pass AlignHCenter, so
            // their images are centred within the half.
            int x = area.left() + (area.width() - w) / 2;
            if (h == Qt::AlignLeft)
                x = area.left();
            else if (h == Qt::AlignRight)
                x = area.left() + area.width() - 1 - w;
            int y = area.top() + (area.height() - ih) / 2;
            if (v == Qt::AlignTop)
                y = area.top();
            else if (v == Qt::AlignBottom)
                y = area.top() + area.height() - ih;
            FImageList->Draw(p, x, y, item.ImageIndex);
        }
    }
    // Frames come last so their lines lie on top of the fill, triangles, text and images.
    DrawFrames(p, rect, *cell, FrameColour);
    p.restore();
}

void TCustomKestroGrid::DrawFrames(QPainter& p, const QRect& rect, const TKestroGridCell& cell,
                                   const QColor& colour) {
    QPen pen(colour);
    // One pen of the given colour is reused; only its style changes from side to side.
    auto line = [&](bool on, Qt::PenStyle style, QPoint a, QPoint b) {
        if (!on)
            return;
        pen.setStyle(style);
        p.setPen(pen);
        p.drawLine(a, b);
    };
    line(cell.FrameTop, cell.TopPenStyle, rect.topLeft(), rect.topRight());
    line(cell.FrameLeft, cell.LeftPenStyle, rect.topLeft(), rect.bottomLeft());
    line(cell.FrameRight, cell.RightPenStyle, rect.topRight(), rect.bottomRight());
    line(cell.FrameBottom, cell.BottomPenStyle, rect.bottomLeft(), rect.bottomRight());
}

// ---------------------------------------------------------------------------
// Mouse and keys

void TCustomKestroGrid::mousePressEvent(QMouseEvent* event) {
    if (focusPolicy() & Qt::ClickFocus)
        setFocus(Qt::MouseFocusReason);
    // Right and middle clicks select only when FRightClickSelect is set.
    if (FRightClickSelect || event->button() == Qt::LeftButton) {
        const QPoint pt = event->position().toPoint();
        if (TKestroGridCell* cell = ItemAt(pt.x(), pt.y())) {
            SelectCell(cell);
            // A drag selection starts only in multi-select mode; mouse tracking is off, so move
            // events arrive only while a button is held.
            if (FMultiSelect)
                FMouseIsDown = true;
            FSelection = QRect(QPoint(cell->Col(), cell->Row()), QPoint(cell->Col(), cell->Row()));
            viewport()->update();
        }
    }
    event->accept();
}

void TCustomKestroGrid::mouseMoveEvent(QMouseEvent* event) {
    if (!FMouseIsDown)
        return;
    const QPoint pt = event->position().toPoint();
    // The current cell stays as the anchor; the drag sets only the opposite corner.
    int c = FCol;
    int r = FRow;
    // Past the edges, scroll one column or row towards the pointer.
    if (pt.x() < ColumnLeft(FLeftCol) && FLeftCol > FFixedCols)
        c = --FLeftCol;
    else if (pt.x() >= ClientWidth() && LastVisibleCol() < FColumns - 1) {
        ++FLeftCol;
        c = LastVisibleCol();
    }
    if (pt.y() < RowTop(FTopRow) && FTopRow > FFixedRows)
        r = --FTopRow;
    else if (pt.y() >= ClientHeight() && LastVisibleRow() < FRows - 1) {
        ++FTopRow;
        r = LastVisibleRow();
    }
    if (TKestroGridCell* cell = ItemAt(pt.x(), pt.y())) {
        // Fixed cells under the pointer are ignored, so a drag never stretches the selection into
        // the headers.
        if (cell->Col() >= FFixedCols && cell->Row() >= FFixedRows) {
            c = cell->Col();
            r = cell->Row();
        }
    }
    FSelection = QRect(QPoint(FCol, FRow), QPoint(c, r));
    // FLeftCol and FTopRow may have been changed directly above, so the bars are brought back in
    // step.
    UpdateScrollBars();
    viewport()->update();
}

void TCustomKestroGrid::mouseReleaseEvent(QMouseEvent* event) {
    FMouseIsDown = false;
    event->accept();
}

void TCustomKestroGrid::wheelEvent(QWheelEvent* event) {
    // Each wheel event moves the current row by exactly one, whatever the size of the delta.
    const int dy = event->angleDelta().y();
    if (dy < 0)
        MoveDown();
    else if (dy > 0)
        MoveUp();
    event->accept();
}

void TCustomKestroGrid::MoveUp() {
    // Upward moves stop at the first scrolled row, and never above row 1.
    if (FRow > std::max(1, FFixedRows))
        SetRow(FRow - 1);
}

void TCustomKestroGrid::MoveDown() {
    if (FRow < FRows - 1)
        SetRow(FRow + 1);
}

void TCustomKestroGrid::MoveLeft() {
    // Leftward moves stop at the first scrolled column.
    if (FCol > FFixedCols)
        SetCol(FCol - 1);
}

void TCustomKestroGrid::MoveRight() {
    if (FCol < FColumns - 1)
        SetCol(FCol + 1);
}

void TCustomKestroGrid::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Home:
        SetCol(1);
        break;
    case Qt::Key_Left:
        MoveLeft();
        break;
    case Qt::Key_Right:
        MoveRight();
        break;
    case Qt::Key_Up:
        MoveUp();
        break;
    case Qt::Key_Down:
        MoveDown();
        break;
    // Caught and ignored so the scroll area's own paging does not move the view away from the
    // current cell.
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        break;
    case Qt::Key_Space:
        ToggleCell(Cells(FCol, FRow));
        // After the subclass toggles the cell, accessibility tools are told that its checked state
        // changed.
        if (hasFocus() && QAccessible::isActive() && Cells(FCol, FRow)) {
            QAccessible::State changed;
            changed.checked = true;
            QAccessibleStateChangeEvent e(this, changed);
            e.setChild(FRow * FColumns + FCol);
            QAccessible::updateAccessibility(&e);
        }
        break;
    default:
        // Other keys go to the base class, which decides whether to accept them.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TCustomKestroGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Page sizes depend on the viewport size, so the bars are recomputed after every resize and
    // again when the grid is first shown.
    UpdateScrollBars();
}

void TCustomKestroGrid::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    UpdateScrollBars();
}

void TCustomKestroGrid::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void TCustomKestroGrid::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    // Losing focus ends any drag, so a button released elsewhere does not leave the grid still
    // selecting.
    FMouseIsDown = false;
    viewport()->update();
}
