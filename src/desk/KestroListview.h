#pragma once

#include <QAbstractTableModel>
#include <QFont>
#include <QHeaderView>
#include <QList>
#include <QPixmap>
#include <QTableView>

#include <functional>

// A column of a TKestroListview. A MinWidth or MaxWidth of 0 sets no limit;
// equal limits make the column fixed. The tag tells the row painter what
// the column shows.
struct TKestroListColumn {
    QString Caption;
    int Width = 50;
    int MinWidth = 0;
    int MaxWidth = 0;
    Qt::Alignment Alignment = Qt::AlignLeft;
    int Tag = 0;
};

// The rows of an owner-data list: the model holds only the column set and
// the item count, and a subclass answers for a row from wherever the data
// lives. Changing the count adds or drops rows at the end only: the rows
// that stay keep their index, whatever their content now is.
class TKestroListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    const QList<TKestroListColumn>& Columns() const { return FColumns; }
    void SetColumns(const QList<TKestroListColumn>& columns);
    const TKestroListColumn& Column(int index) const { return FColumns.at(index); }

    int ItemCount() const { return FItemCount; }
    void SetItemCount(int count);
    // Brackets a replacement of the data behind the rows (a reload): views
    // let go of every row and take the new count at the end. Meanwhile the
    // old count stands, so a repaint in between reads rows that are either
    // still there or, beyond the source, empty.
    void BeginReset();
    void EndReset(int count);
    bool Resetting() const { return FResetting; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Check boxes in the first column, off by default. A subclass that
    // turns them on keeps the state with its rows (ItemChecked and
    // StoreItemChecked); a change of state raises CheckChanged, an
    // assignment of the same state nothing.
    bool CheckBoxes() const { return FCheckBoxes; }
    void SetCheckBoxes(bool value);
    virtual bool ItemChecked(int row) const;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    void CheckChanged(int row, bool checked);

protected:
    // Stores a row's new check state; false when the row cannot take it.
    virtual bool StoreItemChecked(int row, bool checked);

private:
    QList<TKestroListColumn> FColumns;
    bool FCheckBoxes = false;
    int FItemCount = 0;
    bool FResetting = false;
};

class TKestroListview;

// The header of a TKestroListview: the sort arrow, the header font, and
// optional owner-drawn (and multi-line) cells.
class TKestroHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit TKestroHeaderView(TKestroListview* list);

    // The default painting of one cell, after the background.
    void DefaultDrawHeaderItem(QPainter& painter, QRect rect, int column, bool pressed) const;
    // Where the lines of a multi-line caption go: split at carriage
    // returns, each line one text row below the previous one.
    static QList<QRect> CaptionLineRects(const QFontMetrics& metrics, const QRect& textRect,
                                         const QStringList& lines);
    int PressedSection() const { return FPressed; }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TKestroListview* FList;
    int FPressed = -1;
};

// The desk's report-style list: a table of owner-data rows with a
// remembered sort column and direction shown as an arrow, control over the
// header's font and height, and nested update brackets. A header click
// moves the arrow and asks for a new order; it never reorders rows itself.
class TKestroListview : public QTableView {
    Q_OBJECT
public:
    explicit TKestroListview(QWidget* parent = nullptr);

    void SetListModel(TKestroListModel* model);
    TKestroListModel* ListModel() const { return FModel; }
    TKestroHeaderView* Header() const { return FHeader; }

    // Column widths are given for Tahoma 11 pixels high; a wider font gets
    // proportionally wider columns (up to a fifth wider), so the same texts fit.
    static double WidthScale(const QFont& font);
    // Columns live in the model; these apply widths and limits to the view.
    void SetColumns(const QList<TKestroListColumn>& columns);
    void CopyColumnsFrom(const TKestroListview& other);
    int ColumnCount() const;
    const TKestroListColumn& Column(int index) const { return FModel->Column(index); }

    int SortColumn() const { return FSortColumn; }
    void SetSortColumn(int value) { FSortColumn = value; }
    bool SortAscending() const { return FSortAscending; }
    void SetSortAscending(bool value) { FSortAscending = value; }
    // The list's rows are not the model's own to sort (owner data): a header
    // click then raises Sort instead of sorting. On by default.
    bool OwnerData() const { return FOwnerData; }
    void SetOwnerData(bool value) { FOwnerData = value; }
    void ShowSortArrow();
    // Handles a click on a column header as a person's click does.
    void ColClick(int column);
    const QPixmap& UpBmp() const { return FUpBmp; }
    const QPixmap& DownBmp() const { return FDownBmp; }
    // The arrow the sort column's header cell shows for the current order.
    const QPixmap& SortArrow() const;

    const QFont& HeaderFont() const { return FHeaderFont; }
    void SetHeaderFont(const QFont& font);
    bool HeaderOwnerDraw() const { return FHeaderOwnerDraw; }
    void SetHeaderOwnerDraw(bool value);
    bool HeaderMultiLine() const { return FHeaderMultiLine; }
    void SetHeaderMultiLine(bool value);
    int HeaderHeight() const { return FHeaderHeight; }
    void SetHeaderHeight(int value);
    // The font whose height sets the header's height.
    const QFont& HeaderHeightFont() const { return FHeaderHeightFont; }
    // Paints a header cell in place of the default when HeaderOwnerDraw is on.
    std::function<void(QPainter& painter, const QRect& rect, int column, bool pressed)>
        OnDrawHeaderItem;

    // Nested: painting stays off until the outermost EndUpdate.
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    // The selected row, or -1.
    int ItemIndex() const;
    // Selects and focuses a row (-1 clears the selection). With `scroll`
    // false the list stays where it is, now and when it is next shown.
    void SelectItem(int row, bool scroll = true);
    void ScrollIntoView(int row);
    // The first row shown and the horizontal offset; setting it lays the
    // rows out first, so it holds right after the count changed.
    QPoint ScrollPosition() const;
    void SetScrollPosition(const QPoint& position);
    void SetItemCount(int count);

signals:
    // The operator asked for a new order in an owner-data list.
    void Sort();
    void ColumnClick(int column);
    // A row became selected, or the selected row was deselected.
    void ItemSelected(int row, bool selected);
    // A row's check box really changed state.
    void CheckItem(int row, bool checked);

protected:
    void changeEvent(QEvent* event) override;

private:
    void CreateSortBitmaps();
    void ApplyRowHeight();
    void ReorganizeHeader();
    void ApplyHeaderHeight(int height);
    void ApplyColumnLimits();
    void ClampSection(int logicalIndex, int oldSize, int newSize);

    TKestroListModel* FModel = nullptr;
    TKestroHeaderView* FHeader = nullptr;
    QPixmap FUpBmp;
    QPixmap FDownBmp;
    QFont FHeaderFont;
    QFont FHeaderHeightFont;
    int FSortColumn = 0;
    bool FSortAscending = true;
    bool FOwnerData = true;
    bool FHeaderOwnerDraw = false;
    int FHeaderHeight = 13;
    bool FHeaderMultiLine = false;
    int FUpdateCount = 0;
    bool FClamping = false;
};
