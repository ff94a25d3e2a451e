/*
 * Lays out one tile per court in a strip and paints them, turning mouse, keyboard and drag events
 * into a tracked court, a hint callout and drop targets. CalcSize rebuilds FItemRects whenever the
 * tournament, image list, border or width changes. Painting, ItemAt, the tooltip and the
 * accessibility tiles all read those rectangles. Mouse moves, clicks and arrow keys all go through
 * Track, which sets FMouseCourt, asks OnGetHintText for text and places the TCourtHintWindow with
 * ShowHint or hides it. Drag events ask OnDragOver whether the data may land, mark the tile under
 * the pointer as FDropCourt, and pass a drop to OnDragDrop.
 */
#include "desk/CourtOverview.h"

#include "desk/CourtHintWindow.h"
#include "desk/CourtTileLabel.h"
#include "desk/ImageList.h"
#include "model/Court.h"
#include "model/SubMatch.h"
#include "model/Tournament.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionFocusRect>
#include <QToolTip>

// Defined beside the strip's accessibility classes; it installs their factory once, however many
// strips are built.
void InstallCourtOverviewAccessibility();

TCourtOverview::TCourtOverview(QWidget* parent) : QWidget(parent) {
    InstallCourtOverviewAccessibility();
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus); // until there are courts
    setAcceptDrops(true);
    // The height is fixed and starts at 0, so the layout only chooses the width; CalcSize sets the
    // height once there are courts.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The hint window is a child of the strip, so Qt deletes it with the strip.
    FHintWindow = new TCourtHintWindow(this);
    setFixedHeight(0);
}

TCourtOverview::~TCourtOverview() = default;

void TCourtOverview::SetTournament(TTournament* tournament) {
    // Runs before the pointer changes, so no hover, drop or hint state keeps pointing at the old
    // tournament's courts.
    ResetHover();
    FTournament = tournament;
    CalcSize();
}

void TCourtOverview::SetImageList(const TImageList* list) {
    FImageList = list;
    CalcSize();
}

void TCourtOverview::SetCourtImageIndex(int index) {
    FCourtImageIndex = index;
    update();
}

void TCourtOverview::SetCourtBusyImageIndex(int index) {
    FCourtBusyImageIndex = index;
    update();
}

void TCourtOverview::SetBorder(int border) {
    FBorder = border;
    CalcSize();
}

QSize TCourtOverview::ImageSize() const {
    // Without an image list, tiles are laid out as if their image were 32 x 32.
    return FImageList ? FImageList->Size() : QSize(32, 32);
}

int TCourtOverview::CourtCount() const {
    return FTournament ? FTournament->Courts().Count() : 0;
}

TCourt* TCourtOverview::CourtAt(int index) const {
    return FTournament ? FTournament->Courts().Items(index) : nullptr;
}

int TCourtOverview::TilesPerRow() const {
    // A tile is its image plus 3 px on each side. For example, width 300, border 4 and image 32
    // give (300 - 8) / 38 = 7 tiles. The floor of 1 keeps CalcSize's modulo from dividing by zero
    // on a narrow strip.
    return qMax(1, (width() - 2 * FBorder) / (ImageSize().width() + 6));
}

void TCourtOverview::CalcSize() {
    const QSize image = ImageSize();
    const int w = image.width(), h = image.height(), b = FBorder;
    const int perRow = TilesPerRow();
    const int n = CourtCount();
    FItemRects.clear();
    FItemRects.reserve(n);
    int x = b, y = b;
    // Every court gets a rectangle, even past the fourth row; only the height is capped, and
    // paintEvent stops at tiles below it.
    for (int i = 0; i < n; ++i) {
        FItemRects.append(QRect(x, y, w + 6, h));
        x += w + 6;
        if ((i + 1) % perRow == 0) {
            x = b;
            // Rows are h + 2B + 6 apart. With B = 4 and h = 32, the second row starts at y = 4 +
            // 46 = 50.
            y += h + 2 * b + 6;
        }
    }
    const int rows = qMin((n + perRow - 1) / perRow, 4);
    // With 10 courts at 7 per row: rows = 2 and height = 4 + 2 x 40 + 6 = 90.
    const int height = n == 0 ? 0 : b + rows * (h + 2 * b) + (rows - 1) * 6;
    if (height != this->height())
        setFixedHeight(height);
    // A strip without courts has no height: Tab must not stop on it.
    setFocusPolicy(n == 0 ? Qt::NoFocus : Qt::StrongFocus);
    // The strip just lost its focus policy, so keyboard focus sitting on it moves to the next
    // widget.
    if (n == 0 && hasFocus())
        focusNextChild();
    // sizeHint reports the current size, so the layout must be told that it changed.
    updateGeometry();
    update();
}

QSize TCourtOverview::sizeHint() const {
    return {width(), height()};
}

QRect TCourtOverview::ItemRect(int index) const {
    // An index outside the laid-out tiles, such as -1, gives an empty rectangle.
    return index >= 0 && index < FItemRects.size() ? FItemRects.at(index) : QRect();
}

TCourt* TCourtOverview::ItemAt(int x, int y) const {
    if (!FTournament)
        return nullptr;
    // Bounded by both counts in case the courts changed after the last CalcSize.
    const int n = qMin(CourtCount(), int(FItemRects.size()));
    for (int i = 0; i < n; ++i) {
        if (FItemRects.at(i).contains(x, y))
            return CourtAt(i);
    }
    return nullptr;
}

QString TCourtOverview::TileLabel(const TCourt* court, int index) {
    // An unnamed court at index 0 is labelled "1".
    return court->Name().isEmpty() ? QString::number(index + 1) : court->Name();
}

bool TCourtOverview::IsLocationStart(int index) const {
    const TCourt* court = CourtAt(index);
    const TCourt* before = index > 0 ? CourtAt(index - 1) : nullptr;
    // The first court never starts a location. A court whose location pointer differs from its
    // predecessor's does, including a change to or from no location.
    return court && before && court->Location() != before->Location();
}

bool TCourtOverview::event(QEvent* event) {
    // A free court has no callout; a plain tip still says which court and
    // location the tile is.
    if (event->type() == QEvent::ToolTip) {
        // While the callout is showing, the plain tip is hidden so the two never overlap. Passing
        // the tile's rectangle makes Qt drop the tip once the cursor leaves that tile. Returning
        // true keeps the event from the default handling.
        const auto* help = static_cast<QHelpEvent*>(event);
        const TCourt* court = ItemAt(help->pos());
        if (court && !FHintWindow->isVisible()) {
            QToolTip::showText(help->globalPos(), PlaceText(court), this, ItemRect(court->Index()));
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QWidget::event(event);
}

QString TCourtOverview::PlaceText(const TCourt* court) {
    QString place = TileLabel(court, court->Index());
    // Without a location, or with an unnamed one, the text is only the label, e.g. "3".
    if (const TLocation* l = court->Location(); l && !l->Name().isEmpty())
        place += QStringLiteral(" \u00B7 ") + l->Name();
    return place;
}

bool TCourtOverview::IsDimmed(const TCourt* court) const {
    // With no location chosen, nothing is dimmed.
    return FLocation && court->Location() != FLocation;
}

void TCourtOverview::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.fillRect(event->rect(), palette().color(QPalette::Window));
    const QSize image = ImageSize();
    const int n = qMin(CourtCount(), int(FItemRects.size()));
    p.setFont(font());
    for (int i = 0; i < n; ++i) {
        const QRect r = FItemRects.at(i);
        // Tiles past the four rows shown, or outside the part to repaint,
        // cost nothing: a large venue has hundreds.
        if (r.top() >= height())
            break;
        // The margins cover the dim overlay, which reaches 6 px below the tile's h-high rectangle.
        if (!r.adjusted(-1, -1, 1, 7).intersects(event->rect()))
            continue;
        const TCourt* court = CourtAt(i);
        // The separator is drawn only when the previous tile sits on the same row; a location that
        // starts a row gets none.
        if (i > 0 && IsLocationStart(i) && FItemRects.at(i - 1).top() == r.top()) {
            // Two locations often both have a "Court 1": a line shows where
            // one location's courts end.
            p.setPen(palette().color(QPalette::Dark));
            p.drawLine(r.left(), r.top() + 1, r.left(), r.bottom() - 1);
        }
        if (FImageList) {
            FImageList->Draw(p, r.x() + 3, r.y(), FCourtImageIndex);
            // The busy image is drawn over the court image. For example, busy index 72 and match
            // type 13 give image 72 + 3 - 1 = 74.
            if (const TSubMatch* s = court->SubMatch())
                FImageList->Draw(p, r.x() + 3, r.y(),
                                 FCourtBusyImageIndex + s->MatchType() % 10 - 1);
        }
        // A long name stays inside its tile, off its neighbours' labels.
        CourtTileLabel::Draw(p, r.adjusted(0, 1, 0, 0), r, TileLabel(court, i));
        if (IsDimmed(court))
            p.fillRect(QRect(r.x(), r.y(), image.width() + 6, image.height() + 6),
                       QColor(0, 0, 0, 50));
        if (court == FDropCourt) {
            // Where a dragged rubber would go.
            p.setPen(QPen(palette().color(QPalette::Highlight), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r.adjusted(1, 1, -1, -1));
        }
        // The focus frame marks the keyboard's position, and only while the strip has focus.
        if (hasFocus() && court == FMouseCourt) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = r;
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
        }
    }
}

void TCourtOverview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Tiles per row depend on the width, so each resize redoes the layout and may change the
    // height.
    CalcSize();
}

void TCourtOverview::ShowHint(TCourt* court, int index) {
    const QRect tile = ItemRect(index);
    const QPoint p = mapToGlobal(tile.topLeft());
    QRect r = FHintWindow->CalcHintRect(500, FHintText, court);
    const int w = FHintWindow->HintWidth(), h = FHintWindow->HintHeight();
    // The callout is centred on a point 16 px right of the tile's left edge, with its bottom 2 px
    // above the tile. Tile at (100, 500), w 200, h 84 and r at (0, 0) give (16, 414, 200, 84).
    r = QRect(p.x() - (w - r.left()) / 2 + 16, p.y() + r.top() - h - 2, w, h);
    const QScreen* screen = this->screen();
    // Without a screen, the area is so large that no clamping happens.
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1 << 20, 1 << 20);
    int xOffset = 0;
    // A callout that would start left of the screen is moved in. xOffset records the shift (for
    // example -30), so its pointer can still aim at the tile.
    if (r.left() < area.left()) {
        xOffset = r.left() - area.left();
        r.moveLeft(area.left());
    }
    // Above the screen's top the callout would be cut: it goes below the
    // tile instead, pointing up at it.
    const bool pointUp = r.top() < area.top();
    if (pointUp)
        r.moveTop(p.y() + tile.height() + 2);
    // Offset and direction are set before ActivateHintData, so the window already has them when it
    // is shown.
    FHintWindow->SetXOffset(xOffset);
    FHintWindow->SetPointUp(pointUp);
    FHintWindow->ActivateHintData(r, FHintText, court);
}

void TCourtOverview::HideHint() {
    // Clears the tracked court too; callers repaint.
    FMouseCourt = nullptr;
    FHintWindow->ClearData();
    if (FHintWindow->isVisible())
        FHintWindow->hide();
}

void TCourtOverview::ResetHover() {
    HideHint();
    FDropCourt = nullptr;
    FHintText.clear();
    update();
}

// Track takes a null court (a gap, or off the strip) to mean hide the hint and forget the tracked
// court. The same court as before returns at once, so moving within a tile does not ask for the
// hint again. The court is tracked even when its hint text is blank, so clicks and keys act on it.
void TCourtOverview::Track(TCourt* court) {
    if (!court) {
        HideHint();
        update();
        return;
    }
    if (court == FMouseCourt)
        return;
    FHintText.clear();
    if (OnGetHintText)
        OnGetHintText(court, FHintText);
    if (!FHintText.trimmed().isEmpty())
        ShowHint(court, court->Index());
    else
        HideHint();
    FMouseCourt = court;
    update();
}

void TCourtOverview::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    Track(ItemAt(event->position().toPoint()));
}

void TCourtOverview::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    // A click needs both the press and the release on the strip; FPressed remembers the press.
    if (event->button() == Qt::LeftButton)
        FPressed = true;
}

void TCourtOverview::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    const bool click = FPressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    FPressed = false;
    if (!click)
        return;
    // The court under the click, not the one last hovered: after a popup
    // menu the strip has seen no move since, and MouseCourt is stale.
    Track(ItemAt(event->position().toPoint()));
    emit Clicked();
}

void TCourtOverview::mouseDoubleClickEvent(QMouseEvent* event) {
    QWidget::mouseDoubleClickEvent(event);
    // DoubleClicked relies on the preceding release having tracked the court under the mouse.
    emit DoubleClicked();
}

void TCourtOverview::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // Leaving, or losing focus, clears the tracked court, so keyboard moves restart from no tile.
    HideHint();
    update();
}

void TCourtOverview::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    HideHint();
    update();
}

void TCourtOverview::keyPressEvent(QKeyEvent* event) {
    const int n = CourtCount();
    if (n == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    // With no tile chosen, current is -1: Right, Left and Down pick tile 0, and Up does nothing.
    // With 7 per row, Up from 8 gives 1. A target outside 0..n-1, such as Down from 5 with 10
    // courts, leaves the choice unchanged.
    const int current = FMouseCourt ? FMouseCourt->Index() : -1;
    int next = current;
    switch (event->key()) {
    case Qt::Key_Right:
        next = current + 1;
        break;
    case Qt::Key_Left:
        next = current < 0 ? 0 : current - 1;
        break;
    case Qt::Key_Down:
        next = current < 0 ? 0 : current + TilesPerRow();
        break;
    case Qt::Key_Up:
        next = current - TilesPerRow();
        break;
    case Qt::Key_Home:
        next = 0;
        break;
    case Qt::Key_End:
        next = n - 1;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Acts on the chosen tile without moving, and the key is not passed on.
        emit Clicked();
        return;
    default:
        // Tab and other keys keep their default handling.
        QWidget::keyPressEvent(event);
        return;
    }
    if (next >= 0 && next < n)
        Track(CourtAt(next));
    // Tells assistive tools which tile has focus, using the court's index, which is also its child
    // index in the strip's accessible list.
    if (QAccessible::isActive() && FMouseCourt) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(FMouseCourt->Index());
        QAccessible::updateAccessibility(&focus);
    }
}

void TCourtOverview::contextMenuEvent(QContextMenuEvent* event) {
    QPoint pos = event->pos();
    if (event->reason() == QContextMenuEvent::Keyboard)
        pos = FMouseCourt ? ItemRect(FMouseCourt->Index()).center() : QPoint(0, 0);
    emit ContextMenuAt(pos);
}

void TCourtOverview::SetDropCourt(TCourt* court) {
    // Drag moves arrive continually, so the strip repaints only when the marked tile changes.
    if (court == FDropCourt)
        return;
    FDropCourt = court;
    update();
}

void TCourtOverview::dragEnterEvent(QDragEnterEvent* event) {
    // Without OnDragOver, every drag is refused.
    if (OnDragOver && OnDragOver(event->mimeData())) {
        event->acceptProposedAction();
        SetDropCourt(ItemAt(event->position().toPoint()));
    } else {
        event->ignore();
    }
}

void TCourtOverview::dragMoveEvent(QDragMoveEvent* event) {
    if (OnDragOver && OnDragOver(event->mimeData())) {
        event->acceptProposedAction();
        SetDropCourt(ItemAt(event->position().toPoint()));
    } else {
        event->ignore();
        // When the data stops being acceptable mid-drag, the marker goes away.
        SetDropCourt(nullptr);
    }
}

void TCourtOverview::dragLeaveEvent(QDragLeaveEvent* event) {
    QWidget::dragLeaveEvent(event);
    SetDropCourt(nullptr);
}

void TCourtOverview::dropEvent(QDropEvent* event) {
    SetDropCourt(nullptr);
    // A drop between tiles reaches OnDragDrop with a null court. The action is accepted even when
    // no handler is set.
    if (OnDragDrop)
        OnDragDrop(event->mimeData(), ItemAt(event->position().toPoint()));
    event->acceptProposedAction();
}
