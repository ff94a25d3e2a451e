#pragma once

#include "desk/IntegerList.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QPixmap>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class TImageList;

enum class THorizontalAlignment { haLeft, haRight, haCenter, haLeftHalf, haRightHalf };
enum class TVerticalAlignment { vaTop, vaBottom, vaCenter };
enum class TGridScrollBars { ssNone, ssHorizontal, ssVertical, ssBoth };

// One piece of a cell's contents: a text, an image of the grid's image list,
// or both, placed by its alignments.
struct TKestroGridCellItem {
    int ImageIndex = -1;
    QString Text;
    int Tag = 0;
    THorizontalAlignment HorizontalAlignment = THorizontalAlignment::haLeft;
    TVerticalAlignment VerticalAlignment = TVerticalAlignment::vaTop;
    // Tenths of a degree, counter-clockwise.
    int FontRotation = 0;
    bool FontBold = false;
    int FontSize = 8;
    QColor FontColor = Qt::black;
    bool MultiLine = true;
};

class TKestroGridCellItems {
public:
    TKestroGridCellItem* Add();
    int Count() const { return int(FItems.size()); }
    // nullptr outside the list.
    TKestroGridCellItem* Items(int index) const;
    void Clear() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TKestroGridCellItem>> FItems;
};

class TKestroGridCell {
public:
    bool FrameTop = false;
    bool FrameBottom = false;
    bool FrameRight = false;
    bool FrameLeft = false;
    QColor Color;
    void* Data = nullptr;
    int Tag = 0;
    int UserData1 = 0;
    int UserData2 = 0;
    Qt::PenStyle LeftPenStyle = Qt::SolidLine;
    Qt::PenStyle TopPenStyle = Qt::SolidLine;
    Qt::PenStyle BottomPenStyle = Qt::SolidLine;
    Qt::PenStyle RightPenStyle = Qt::SolidLine;
    // Corner marks: red top right, orange top left, fuchsia bottom right.
    bool Indicator = false;
    bool Indicator2 = false;
    bool Indicator3 = false;
    bool ShowBottomRightColor = false;
    QColor BottomRightColor;

    TKestroGridCellItems& Items() { return FItems; }
    const TKestroGridCellItems& Items() const { return FItems; }
    int Col() const { return FCol; }
    int Row() const { return FRow; }

private:
    friend class TCustomKestroGrid;
    TKestroGridCellItems FItems;
    int FCol = 0;
    int FRow = 0;
};

// A grid of owner-drawn cells. The first FixedCols columns and FixedRows rows
// stay in place; the others scroll by whole columns and rows. Each cell has a
// background, frame lines, corner marks and a list of text/image items; a
// descendant usually fills a cell just before it is drawn
// (UpdateCellInformation) rather than storing contents. Drawing goes through
// an off-screen pixmap copied in one go, so the grid never flickers.
//
// Setting Rows or Columns rebuilds every cell: all contents are lost.
//
// The keyboard moves the current cell with the arrows (Home: first column)
// and Space acts on it as a click does (ToggleCell).
class TCustomKestroGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TCustomKestroGrid(QWidget* parent = nullptr);
    ~TCustomKestroGrid() override;

    int Rows() const { return FRows; }
    void SetRows(int value);
    int Columns() const { return FColumns; }
    void SetColumns(int value);
    int FixedCols() const { return FFixedCols; }
    void SetFixedCols(int value);
    int FixedRows() const { return FFixedRows; }
    void SetFixedRows(int value);
    int Col() const { return FCol; }
    void SetCol(int value);
    int Row() const { return FRow; }
    void SetRow(int value);
    int LeftCol() const { return FLeftCol; }
    void SetLeftCol(int value);
    int TopRow() const { return FTopRow; }
    void SetTopRow(int value);
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool value) { FMultiSelect = value; }
    bool DrawSelection() const { return FDrawSelection; }
    void SetDrawSelection(bool value);
    // Columns left to right, rows top to bottom, both inclusive.
    QRect Selection() const { return FSelection; }
    void SetSelection(const QRect& value);
    int DefaultColWidth() const { return FDefaultColWidth; }
    void SetDefaultColWidth(int value) { FDefaultColWidth = value; }
    int DefaultRowHeight() const { return FDefaultRowHeight; }
    void SetDefaultRowHeight(int value) { FDefaultRowHeight = value; }
    QColor SelectionColor() const { return FSelectionColor; }
    void SetSelectionColor(const QColor& value);
    const TImageList* Images() const { return FImageList; }
    void SetImages(const TImageList* value);
    bool RightClickSelect() const { return FRightClickSelect; }
    void SetRightClickSelect(bool value) { FRightClickSelect = value; }
    TGridScrollBars ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TGridScrollBars value);
    // The margin around the cells.
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int value);

    // Beyond the lists' end a width or height reads as the default.
    int ColWidths(int index) const;
    void SetColWidths(int index, int value);
    int RowHeights(int index) const;
    void SetRowHeights(int index, int value);
    // nullptr outside the grid.
    TKestroGridCell* Cells(int col, int row) const;

    int TotalColWidth() const;
    int TotalRowHeight() const;
    // The cell under a point of the viewport, or nullptr.
    TKestroGridCell* ItemAt(int x, int y) const;
    // Where a cell is drawn in the viewport; empty when scrolled out.
    QRect CellRect(int col, int row) const;
    // The texts a person reads in a cell, as it would be drawn now.
    QString CellText(int col, int row);
    // What else a person learns from a cell's looks (colour, image), for
    // assistive tools; empty in the base.
    virtual QString CellDescription(int col, int row);
    // 1 checked, 0 unchecked, -1 a cell that is no check box (the base).
    virtual int CellChecked(int col, int row);
    void SelectCell(TKestroGridCell* cell);
    void BeginUpdate() { ++FUpdateCount; }
    // The last EndUpdate raises OnChange.
    void EndUpdate();
    void Change();

    // Raised when the current cell changes, unless updates are suspended.
    std::function<void()> OnChange;

    QSize sizeHint() const override { return {100, 100}; }

    // Draws the whole grid as the screen shows it into `target`.
    void RenderTo(QPixmap& target);

protected:
    virtual void DrawCell(QPainter& canvas, const QRect& rect, int col, int row);
    virtual bool CanSelectCell(TKestroGridCell* cell);
    virtual void DrawCells(QPainter& canvas);
    // Called for every cell just before it is drawn or read.
    virtual void UpdateCellInformation(TKestroGridCell* cell);
    virtual bool IsCellSelected(TKestroGridCell* cell);
    // Space on the current cell; nothing in the base.
    virtual void ToggleCell(TKestroGridCell* cell);

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

    // The frame lines a cell has switched on, in `colour` with its pen styles;
    // the right and bottom lines lie one pixel inside the cell.
    static void DrawFrames(QPainter& canvas, const QRect& rect, const TKestroGridCell& cell,
                           const QColor& colour);

    void MoveUp();
    void MoveDown();
    void MoveLeft();
    void MoveRight();

private:
    void RebuildCells();
    // Raises a QAccessible event for the current cell.
    void NotifyCell(int event);
    void UpdateScrollBars();
    int ColumnLeft(int col) const;
    int RowTop(int row) const;
    int LastVisibleCol() const;
    int LastVisibleRow() const;
    int ClientWidth() const;
    int ClientHeight() const;
    int ColumnPage() const;
    int RowPage() const;
    void DrawRegion(QPainter& p, int c0, int c1, int r0, int r1);

    std::vector<std::unique_ptr<TKestroGridCell>> FKestroGridCells;
    TGridScrollBars FScrollBars = TGridScrollBars::ssBoth;
    int FUpdateCount = 0;
    int FBorderWidth = 5;
    int FColumns = 10;
    int FRows = 10;
    int FRow = 1;
    int FCol = 1;
    int FTopRow = 1;
    int FLeftCol = 1;
    bool FMultiSelect = false;
    QRect FSelection{QPoint(1, 1), QPoint(1, 1)};
    const TImageList* FImageList = nullptr;
    bool FMouseIsDown = false;
    bool FDrawSelection = false;
    TIntegerList FColWidths;
    TIntegerList FRowHeights;
    int FDefaultColWidth = 30;
    int FDefaultRowHeight = 20;
    int FFixedCols = 1;
    int FFixedRows = 1;
    QColor FSelectionColor;
    bool FRightClickSelect = true;
    bool FSyncingBars = false;
    QPixmap BmpOffScreen;
};
