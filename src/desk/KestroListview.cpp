/*
 * A list view built from three cooperating classes. TKestroListModel holds a column list, a row
 * count and an optional check-box flag; its base data answers only the check state of column 0.
 * TKestroHeaderView paints each section through the style, then draws the caption and sort arrow
 * itself or hands this to an owner callback. TKestroListview, a QTableView with single-row
 * selection, ties the model and header together. It clamps column widths, builds sort-arrow
 * bitmaps from its font and palette, and sizes the header. BeginUpdate/EndUpdate put off header
 * reorganisation until the outermost EndUpdate.
 */
#include "desk/KestroListview.h"

#include <QEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>

// --- model

void TKestroListModel::SetColumns(const QList<TKestroListColumn>& columns) {
    // A full reset, because the column count can change and views must rebuild their header
    // sections.
    beginResetModel();
    FColumns = columns;
    endResetModel();
}

void TKestroListModel::SetItemCount(int count) {
    count = qMax(0, count);
    // A count passed while a reset is open is discarded; only the count given to EndReset is used.
    if (FResetting)
        return; // EndReset takes the count

    // Only the difference is announced: growing from 5 to 8 inserts rows 5..7, and shrinking from
    // 8 to 5 removes rows 5..7.
    if (count > FItemCount) {
        beginInsertRows(QModelIndex(), FItemCount, count - 1);
        FItemCount = count;
        endInsertRows();
    } else if (count < FItemCount) {
        beginRemoveRows(QModelIndex(), count, FItemCount - 1);
        FItemCount = count;
        endRemoveRows();
    }
}

void TKestroListModel::BeginReset() {
    // A second BeginReset before EndReset is ignored, so beginResetModel and endResetModel stay
    // paired.
    if (FResetting)
        return;
    beginResetModel();
    FResetting = true;
}

void TKestroListModel::EndReset(int count) {
    // An EndReset without a BeginReset changes nothing, including the count.
    if (!FResetting)
        return;
    FItemCount = qMax(0, count);
    FResetting = false;
    endResetModel();
}

int TKestroListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : FItemCount;
}

int TKestroListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(FColumns.size());
}

QVariant TKestroListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= FColumns.size())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return FColumns.at(section).Caption;
    case Qt::TextAlignmentRole:
        // The column supplies the horizontal alignment; vertical centring is always added.
        return QVariant::fromValue(FColumns.at(section).Alignment | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

Qt::ItemFlags TKestroListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only column 0 gets a check box, and only while check boxes are on.
    if (FCheckBoxes && index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

void TKestroListModel::SetCheckBoxes(bool value) {
    if (value == FCheckBoxes)
        return;
    FCheckBoxes = value;
    // Tells views to ask again for the check state of column 0 in every row, since the boxes have
    // just appeared or vanished.
    if (FItemCount > 0 && !FColumns.isEmpty())
        emit dataChanged(index(0, 0), index(FItemCount - 1, 0), {Qt::CheckStateRole});
}

bool TKestroListModel::ItemChecked(int) const {
    return false;
}

// Returning false makes setData reject every check change.
bool TKestroListModel::StoreItemChecked(int, bool) {
    return false;
}

QVariant TKestroListModel::data(const QModelIndex& index, int role) const {
    if (role == Qt::CheckStateRole && FCheckBoxes && index.isValid() && index.column() == 0 &&
        index.row() < FItemCount)
        return ItemChecked(index.row()) ? Qt::Checked : Qt::Unchecked;
    return QVariant();
}

bool TKestroListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !FCheckBoxes || !index.isValid() || index.column() != 0 ||
        index.row() >= FItemCount)
        return false;
    const int row = index.row();
    // Reading the state before and after the store lets setData signal only a real change. A store
    // that reports success but leaves the state as it was emits nothing.
    const bool old = ItemChecked(row);
    // Any state other than Unchecked, including PartiallyChecked, counts as checked.
    const bool checked = value.value<Qt::CheckState>() != Qt::Unchecked;
    if (!StoreItemChecked(row, checked))
        return false;
    if (ItemChecked(row) != old) {
        emit dataChanged(index, index, {Qt::CheckStateRole});
        emit CheckChanged(row, ItemChecked(row));
    }
    return true;
}

// --- header

TKestroHeaderView::TKestroHeaderView(TKestroListview* list)
    : QHeaderView(Qt::Horizontal, list), FList(list) {
    setSectionsClickable(true);
    // The built-in sort indicator stays hidden, because the arrow is drawn from SortArrow in
    // DefaultDrawHeaderItem.
    setSortIndicatorShown(false);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

QList<QRect> TKestroHeaderView::CaptionLineRects(const QFontMetrics& metrics, const QRect& textRect,
                                                 const QStringList& lines) {
    QList<QRect> rects;
    int top = textRect.top();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Measured from the current top, then widened to the text's right edge.
        QRect line(textRect.left(), top, textRect.width(), metrics.height());
        rects.append(line);
        // Lines stack one font height apart and are not clipped to textRect. For three 13-pixel
        // lines from top 10, the lines start at 10, 23 and 36.
        top = line.bottom() + 1;
    }
    return rects;
}

void TKestroHeaderView::DefaultDrawHeaderItem(QPainter& painter, QRect rect, int column,
                                              bool pressed) const {
    // The text is inset 4 pixels horizontally and 2 vertically. A pressed section shifts it 1
    // pixel right and down.
    QRect r = rect.adjusted(4, 2, -4, -2);
    if (pressed)
        r.translate(1, 1);
    painter.setFont(FList->HeaderFont());
    painter.setPen(palette().color(QPalette::ButtonText));
    const Qt::Alignment columnAlign = FList->Column(column).Alignment;
    // Only the horizontal part of the column alignment is used: right takes precedence over
    // centre, and anything else is left.
    Qt::Alignment align = Qt::AlignLeft;
    if (columnAlign & Qt::AlignRight)
        align = Qt::AlignRight;
    else if (columnAlign & Qt::AlignHCenter)
        align = Qt::AlignHCenter;

    const QPixmap& arrow = FList->SortArrow();
    const int aw = arrow.width();
    // The arrow is drawn only when two arrow widths fit inside the text area. It sits in the
    // rightmost 2 * aw pixels, half an arrow width in, and that strip is then taken off the text
    // area. With r.right 99 and aw 8, x = 100 - 16 + 4 = 88, and the text's right edge becomes 83.
    if (column == FList->SortColumn() && !arrow.isNull() && 2 * aw < r.width()) {
        const int x = r.right() + 1 - 2 * aw + aw / 2;
        const int y = r.top() + (r.height() - arrow.height()) / 2;
        painter.drawPixmap(x, y, arrow);
        r.setRight(r.right() - 2 * aw);
    }

    const QString caption = FList->Column(column).Caption;
    const QFontMetrics metrics(FList->HeaderFont());
    // Unless both owner-draw and multi-line are on, the caption is drawn as one line and elided at
    // the right to fit.
    if (!(FList->HeaderOwnerDraw() && FList->HeaderMultiLine())) {
        painter.drawText(r, int(align | Qt::AlignVCenter) | Qt::TextSingleLine,
                         metrics.elidedText(caption, Qt::ElideRight, r.width()));
        return;
    }
    // Carriage returns split the caption into lines; each line is elided to the width on its own.
    const QStringList lines = caption.split(QLatin1Char('\r'));
    const QList<QRect> rects = CaptionLineRects(metrics, r, lines);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        painter.drawText(rects.at(i), int(align | Qt::AlignTop) | Qt::TextSingleLine,
                         metrics.elidedText(lines.at(i), Qt::ElideRight, r.width()));
    }
}

void TKestroHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    // Sections outside the model's column list, or any section when there is no model, are left
    // unpainted.
    if (!FList->ListModel() || logicalIndex < 0 || logicalIndex >= FList->ColumnCount())
        return;
    const bool pressed = FPressed == logicalIndex;
    painter->save();
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logicalIndex;
    // The style draws only the section background and its sunken state; text and sort indicator
    // are cleared so that they are painted here.
    opt.text.clear();
    opt.sortIndicator = QStyleOptionHeader::None;
    if (pressed)
        opt.state |= QStyle::State_Sunken;
    const int visual = visualIndex(logicalIndex);
    // The style's section position is taken from the visual order, so moved columns get the
    // correct end-cap look.
    opt.position = count() == 1            ? QStyleOptionHeader::OnlyOneSection
                   : visual == 0           ? QStyleOptionHeader::Beginning
                   : visual == count() - 1 ? QStyleOptionHeader::End
                                           : QStyleOptionHeader::Middle;
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
    // The owner callback is used only when owner-draw is on. It gets the whole section rect and a
    // painter whose brush is the button colour; otherwise the default drawing runs.
    if (FList->HeaderOwnerDraw() && FList->OnDrawHeaderItem) {
        painter->setBrush(palette().color(QPalette::Button));
        FList->OnDrawHeaderItem(*painter, rect, logicalIndex, pressed);
    } else {
        DefaultDrawHeaderItem(*painter, rect, logicalIndex, pressed);
    }
    painter->restore();
}

void TKestroHeaderView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // logicalIndexAt gives -1 outside any section, so no section shows as pressed.
        FPressed = logicalIndexAt(event->position().toPoint());
        viewport()->update();
    }
    QHeaderView::mousePressEvent(event);
}

void TKestroHeaderView::mouseReleaseEvent(QMouseEvent* event) {
    // The base class handles the release (including sectionClicked) before the pressed look is
    // cleared and repainted.
    QHeaderView::mouseReleaseEvent(event);
    if (FPressed >= 0) {
        FPressed = -1;
        viewport()->update();
    }
}

// --- view

TKestroListview::TKestroListview(QWidget* parent) : QTableView(parent) {
    FHeader = new TKestroHeaderView(this);
    setHorizontalHeader(FHeader);
    FHeader->setMinimumSectionSize(8);
    FHeader->setStretchLastSection(false);
    verticalHeader()->hide();
    // Fixed row heights let ApplyRowHeight set every row's height through the default section
    // size.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setWordWrap(false);
    setShowGrid(true);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The header font starts as a copy of the list's font; SetHeaderFont replaces it later.
    FHeaderFont = font();
    FHeaderHeightFont = FHeaderFont;
    CreateSortBitmaps();
    ApplyRowHeight();
    connect(FHeader, &QHeaderView::sectionClicked, this, &TKestroListview::ColClick);
    connect(FHeader, &QHeaderView::sectionResized, this, &TKestroListview::ClampSection);
    // Called last, because ReorganizeHeader needs FHeader and the header font set above.
    ReorganizeHeader();
}

void TKestroListview::SetListModel(TKestroListModel* model) {
    // Disconnecting first keeps a replaced model from still driving CheckItem.
    if (FModel)
        disconnect(FModel, &TKestroListModel::CheckChanged, this, &TKestroListview::CheckItem);
    FModel = model;
    setModel(model);
    if (model)
        connect(model, &TKestroListModel::CheckChanged, this, &TKestroListview::CheckItem);
    // setModel creates a new selection model, so this connection is made again on every call. With
    // row selection, each selected row spans several indexes, and only the first one's row is
    // reported.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                // A newly selected row takes precedence: moving the selection to another row
                // reports the new row as selected, not the old one as deselected.
                if (!selected.isEmpty())
                    emit ItemSelected(selected.indexes().first().row(), true);
                else if (!deselected.isEmpty())
                    emit ItemSelected(deselected.indexes().first().row(), false);
            });
    ApplyColumnLimits();
}

void TKestroListview::SetColumns(const QList<TKestroListColumn>& columns) {
    if (!FModel)
        return;
    FModel->SetColumns(columns);
    ApplyColumnLimits();
    ShowSortArrow();
}

void TKestroListview::CopyColumnsFrom(const TKestroListview& other) {
    // Copies only the column definitions. If the other list has no model, this list's columns are
    // cleared; if this list has none, nothing happens.
    SetColumns(other.ListModel() ? other.ListModel()->Columns() : QList<TKestroListColumn>());
}

int TKestroListview::ColumnCount() const {
    return FModel ? int(FModel->Columns().size()) : 0;
}

double TKestroListview::WidthScale(const QFont& font) {
    // The lower-case alphabet is about 130 pixels wide in Tahoma 11 px.
    const double alphabet =
        QFontMetricsF(font).horizontalAdvance(QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
    // The alphabet's width divided by 130, clamped to 1.0..1.2. A larger font widens columns by at
    // most 20%, and a smaller font never narrows them: 156 pixels gives 1.2, 143 gives 1.1.
    return qBound(1.0, alphabet / 130.0, 1.2);
}

void TKestroListview::ApplyColumnLimits() {
    if (!FModel)
        return;
    for (int i = 0; i < ColumnCount(); ++i) {
        const TKestroListColumn& c = Column(i);
        // A column whose positive minimum equals its maximum cannot be resized and keeps its exact
        // width. Other columns start at Width times the font scale, for example 100 * 1.1 = 110.
        const bool fixed = c.MinWidth > 0 && c.MinWidth == c.MaxWidth;
        FHeader->setSectionResizeMode(i, fixed ? QHeaderView::Fixed : QHeaderView::Interactive);
        setColumnWidth(i, fixed ? c.Width : int(c.Width * WidthScale(font())));
    }
}

void TKestroListview::ClampSection(int logicalIndex, int, int newSize) {
    // FClamping stops the resizeSection call below from re-entering through sectionResized.
    if (FClamping || !FModel || logicalIndex >= ColumnCount())
        return;
    const TKestroListColumn& c = Column(logicalIndex);
    int size = newSize;
    // A limit of zero or less means no limit on that side. With minimum 40 and maximum 200, a drag
    // to 20 becomes 40 and a drag to 300 becomes 200.
    if (c.MinWidth > 0)
        size = qMax(size, c.MinWidth);
    if (c.MaxWidth > 0)
        size = qMin(size, c.MaxWidth);
    if (size != newSize) {
        FClamping = true;
        FHeader->resizeSection(logicalIndex, size);
        FClamping = false;
    }
}

void TKestroListview::CreateSortBitmaps() {
    // The arrow size is the height of "Wy" in the list font minus 6. If that is not positive, both
    // bitmaps are null and the header draws no arrow.
    const int size0 = QFontMetrics(font()).boundingRect(QStringLiteral("Wy")).height() - 6;
    if (size0 <= 0) {
        FUpBmp = QPixmap();
        FDownBmp = QPixmap();
        return;
    }
    // Odd sizes are rounded up to even so the triangle has a whole-pixel middle: a height of 15
    // gives 9, rounded to 10, with half 5.
    const int size = size0 % 2 ? size0 + 1 : size0;
    const int half = size / 2;
    const QColor face = palette().color(QPalette::Button);
    const QColor light = palette().color(QPalette::Light);
    const QColor shadow = palette().color(QPalette::Dark);

    // The downward triangle has its point at the bottom middle: a light right edge, with dark top
    // and left edges.
    QImage down(size, size, QImage::Format_ARGB32_Premultiplied);
    down.fill(face);
    {
        QPainter p(&down);
        p.setPen(light);
        p.drawLine(half, size - 2, size - 1, 0);
        p.setPen(shadow);
        p.drawLine(size - 2, 0, 0, 0);
        p.drawLine(0, 0, half - 1, size - 2);
    }
    // The upward triangle has its point at the top middle: a dark left edge, with light right and
    // bottom edges.
    QImage up(size, size, QImage::Format_ARGB32_Premultiplied);
    up.fill(face);
    {
        QPainter p(&up);
        p.setPen(shadow);
        p.drawLine(0, size - 1, half - 1, 0);
        p.setPen(light);
        p.drawLine(half, 0, size - 1, size - 1);
        p.drawLine(size - 1, size - 1, 0, size - 1);
    }
    up.setPixelColor(half, 0, face);
    FDownBmp = QPixmap::fromImage(down);
    FUpBmp = QPixmap::fromImage(up);
}

void TKestroListview::ShowSortArrow() {
    FHeader->viewport()->update();
}

void TKestroListview::ColClick(int column) {
    // Clicking the sort column again flips the direction; a new column starts ascending.
    if (column == FSortColumn) {
        FSortAscending = !FSortAscending;
    } else {
        FSortColumn = column;
        FSortAscending = true;
    }
    // Without owner data, the model is asked to sort; with owner data, whoever handles Sort must
    // reorder the rows. Either way, the arrow and ColumnClick follow the click.
    if (!FOwnerData && FModel)
        FModel->sort(FSortColumn, FSortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    else if (FOwnerData)
        emit Sort();
    ShowSortArrow();
    emit ColumnClick(column);
}

void TKestroListview::SetHeaderFont(const QFont& font) {
    FHeaderFont = font;
    ReorganizeHeader();
}

void TKestroListview::SetHeaderOwnerDraw(bool value) {
    FHeaderOwnerDraw = value;
    ReorganizeHeader();
}

void TKestroListview::SetHeaderMultiLine(bool value) {
    FHeaderMultiLine = value;
    ReorganizeHeader();
}

void TKestroListview::SetHeaderHeight(int value) {
    FHeaderHeight = value;
    ReorganizeHeader();
}

void TKestroListview::ReorganizeHeader() {
    // During an update the header is left alone; the outermost EndUpdate calls this again. A
    // header that is not owner-drawn is sized for 13 pixels whatever FHeaderHeight is.
    if (FUpdateCount > 0)
        return;
    // The height only counts for owner-drawn headers; the others keep the
    // list's standard header height.
    ApplyHeaderHeight(FHeaderOwnerDraw ? FHeaderHeight : 13);
}

void TKestroListview::ApplyHeaderHeight(int height) {
    // The largest pixel size of the header font whose line height fits.
    QFont f = FHeaderFont;
    int pixels = qMax(1, height);
    f.setPixelSize(pixels);
    // The pixel size shrinks one step at a time from the target height until the line height fits,
    // and stops at 1. A height of zero or less starts at 1 pixel and stops at once.
    while (pixels > 1 && QFontMetrics(f).height() > height) {
        --pixels;
        f.setPixelSize(pixels);
    }
    FHeaderHeightFont = f;
    // The fitted font becomes the header widget's font, while caption drawing uses HeaderFont.
    FHeader->setFont(f);
    if (FHeaderOwnerDraw && FHeaderMultiLine) {
        // Room for every line of the tallest caption.
        int lines = 1;
        for (int i = 0; i < ColumnCount(); ++i)
            lines = qMax(lines, int(Column(i).Caption.count(QLatin1Char('\r'))) + 1);
        // The height is the number of lines times the line height of FHeaderFont, not of the
        // fitted font, plus 6. A caption with two carriage returns and 15-pixel lines gives 3 * 15
        // + 6 = 51.
        FHeader->setFixedHeight(lines * QFontMetrics(FHeaderFont).height() + 6);
    } else {
        // Lifts any fixed height left from an earlier multi-line setting, so the header sizes
        // itself again.
        FHeader->setMinimumHeight(0);
        FHeader->setMaximumHeight(QWIDGETSIZE_MAX);
    }
    FHeader->updateGeometry();
    viewport()->update();
}

void TKestroListview::BeginUpdate() {
    if (FUpdateCount == 0)
        setUpdatesEnabled(false);
    ++FUpdateCount;
}

void TKestroListview::EndUpdate() {
    if (FUpdateCount <= 0)
        return;
    // Painting returns and the header is reorganised only when the outermost update ends, since
    // ReorganizeHeader ignores calls made during an update.
    if (--FUpdateCount == 0) {
        setUpdatesEnabled(true);
        ReorganizeHeader();
    }
}

int TKestroListview::ItemIndex() const {
    if (!selectionModel())
        return -1;
    // selectedRows lists rows whose every column is selected. With whole-row single selection,
    // that is the selected row or nothing.
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TKestroListview::SelectItem(int row, bool scroll) {
    if (!FModel)
        return;
    // An out-of-range row, including -1, clears the selection instead of selecting anything.
    if (row < 0 || row >= FModel->rowCount()) {
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = FModel->index(row, 0);
    // A new current row scrolls to itself, or, in a hidden list, when the
    // list is next shown; both follow the auto-scroll setting.
    const bool autoScroll = hasAutoScroll();
    // Turning auto-scroll off for this one call keeps the new current row from scrolling into
    // view; the earlier setting is restored afterwards.
    if (!scroll)
        setAutoScroll(false);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
    setAutoScroll(autoScroll);
}

QPoint TKestroListview::ScrollPosition() const {
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void TKestroListview::SetScrollPosition(const QPoint& position) {
    // The scroll ranges follow the row count only once the rows are laid out.
    executeDelayedItemsLayout();
    // updateGeometries sets the scroll bar ranges, so the values below are not clamped to a stale
    // range.
    updateGeometries();
    horizontalScrollBar()->setValue(position.x());
    verticalScrollBar()->setValue(position.y());
}

void TKestroListview::ScrollIntoView(int row) {
    if (FModel && row >= 0 && row < FModel->rowCount())
        scrollTo(FModel->index(row, 0), QAbstractItemView::EnsureVisible);
}

void TKestroListview::SetItemCount(int count) {
    if (FModel)
        FModel->SetItemCount(count);
    // The viewport is repainted even when there is no model.
    viewport()->update();
}

void TKestroListview::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    // The arrow bitmaps depend on both the font (size) and the palette (colours); the row height
    // depends only on the font.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        CreateSortBitmaps();
    if (event->type() == QEvent::FontChange)
        ApplyRowHeight();
}

void TKestroListview::ApplyRowHeight() {
    // Room for a line of text and for the 16-pixel images and 14-pixel flags.
    verticalHeader()->setDefaultSectionSize(qMax(18, fontMetrics().height() + 5));
}

const QPixmap& TKestroListview::SortArrow() const {
    // An ordinary header shows the platform's sort marks: up for ascending.
    // Owner-drawn cells have always shown the downward arrow for ascending.
    const bool up = FHeaderOwnerDraw ? !FSortAscending : FSortAscending;
    return up ? FUpBmp : FDownBmp;
}
