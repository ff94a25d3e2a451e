/*
 * Paints each player match cell by its column, reading the rubber through the view's model and its
 * texts and side layout through PlayerMatchCells, so what is drawn and the model's assistive text
 * agree. paint fills the background, clips to the cell and picks a branch by column; DrawSide
 * places a side's two names and DrawImage draws one image of the small image list. Painter state
 * changed inside is restored before returning.
 */
#include "desk/PlayerMatchPainter.h"

#include "desk/DeskImages.h"
#include "desk/ImageList.h"
#include "desk/PlayerMatchList.h"
#include "desk/SportSettings.h"
#include "model/Player.h"
#include "model/SubMatch.h"

#include <QPainter>

using namespace PlayerMatchCells;

TPlayerMatchPainter::TPlayerMatchPainter(const TImageList* smallImages, const TSportSettings* sport,
                                         QObject* parent)
    : QStyledItemDelegate(parent), FSmallImages(smallImages), FSport(sport) {}

QColor TPlayerMatchPainter::PlayingColour(bool selected) {
    return selected ? QColor(0xFF, 0x80, 0x00) : QColor(0xFF, 0x00, 0x00);
}

void TPlayerMatchPainter::DrawBreakMark(QPainter& p, const QRect& box, const QColor& colour) {
    // The face is at most 11 pixels and 2 below the box's short side; under 5 nothing is drawn. A
    // 16 by 20 box gives 11, centred, with hands to twelve and three o'clock.
    const int d = qMin(11, qMin(box.width(), box.height()) - 2);
    if (d < 5)
        return;
    const QRectF face(box.left() + (box.width() - d) / 2.0, box.top() + (box.height() - d) / 2.0, d,
                      d);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(face);
    const QPointF c = face.center();
    p.drawLine(c, QPointF(c.x(), face.top() + 2));
    p.drawLine(c, QPointF(face.right() - 2.5, c.y()));
    p.restore();
}

void TPlayerMatchPainter::DrawImage(QPainter& p, const QRect& cell, int index) const {
    // Nothing without an image list or for a negative index; the image sits 2 pixels in and is
    // centred vertically.
    if (!FSmallImages || index < 0)
        return;
    FSmallImages->Draw(p, cell.left() + 2,
                       cell.top() + (cell.height() - FSmallImages->Height()) / 2, index);
}

void TPlayerMatchPainter::DrawSide(QPainter& p, const QRect& cell, const TSubMatch* r, bool home,
                                   const QFont& font, const QColor& textColour,
                                   bool selected) const {
    // Both sides keep 4 pixels from the cell edges; the layout is measured with the bold or plain
    // font actually used, so widths match what is drawn.
    const QRect area = cell.adjusted(4, 0, -4, 0);
    QFont f = font;
    f.setBold(DisplayedWinner(r) == (home ? 1 : 2));
    p.setFont(f);
    const QFontMetrics metrics(f);
    const TSideLayout l = SideLayout(r, home, metrics, area.width());
    // Home names hang from the right edge, away names from the left; the
    // partner's text lies on the outer side of the pair.
    QRect first, second;
    // Example: area right edge 155, second width 60, first width 80: the partner fills 96 to 155
    // and the first player 16 to 95.
    if (home) {
        second = QRect(area.right() + 1 - l.SecondWidth, area.top(), l.SecondWidth, area.height());
        first = QRect(second.left() - l.FirstWidth, area.top(), l.FirstWidth, area.height());
    } else {
        first = QRect(area.left(), area.top(), l.FirstWidth, area.height());
        second = QRect(first.right() + 1, area.top(), l.SecondWidth, area.height());
    }
    const Qt::Alignment align = (home ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    auto draw = [&](const QString& text, QRect box, bool breakMark, const TPlayer* player) {
        if (text.isEmpty())
            return;
        // A box pushed fully outside the area, as by a home pair wider than the cell, is skipped.
        box = box.intersected(area);
        if (box.isEmpty())
            return;
        // Each name takes the playing colour on its own when its player is playing.
        const QColor colour = player && player->IsPlaying() ? PlayingColour(selected) : textColour;
        QRect textBox = box;
        if (breakMark) {
            // The mark stands in the 16 pixels kept on the side away from the text's edge.
            const QRect mark = home ? QRect(box.left(), box.top(), BreakMarkWidth, box.height())
                                    : QRect(box.right() + 1 - BreakMarkWidth, box.top(),
                                            BreakMarkWidth, box.height());
            if (home)
                textBox.setLeft(mark.right() + 1);
            else
                textBox.setRight(mark.left() - 1);
            DrawBreakMark(p, mark, colour);
        }
        p.setPen(colour);
        // A box as wide as its text keeps the text whole; only a box cut by
        // the cell's edge ends in an ellipsis.
        const bool fits = metrics.horizontalAdvance(text) <= textBox.width();
        p.drawText(textBox, int(align) | Qt::TextSingleLine,
                   fits ? text : metrics.elidedText(text, Qt::ElideRight, textBox.width()));
    };
    // The partner is drawn first, so where boxes overlap the first player's name lies on top.
    draw(l.Second, second, l.SecondBreak, DisplayedPlayer(r, home, 2));
    draw(l.First, first, l.FirstBreak, DisplayedPlayer(r, home, 1));
    // The caller's font and pen return for the rest of the cell.
    p.setFont(font);
    p.setPen(textColour);
}

void TPlayerMatchPainter::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const auto* model = qobject_cast<const TPlayerMatchModel*>(index.model());
    // Cells of any other model are left unpainted.
    if (!model)
        return;
    QPainter& p = *painter;
    const QRect cell = option.rect;
    const TSubMatch* r = model->SubMatchAt(index.row());
    // Rows without a rubber never look selected and get only the base fill.
    const bool selected = r && (option.state & QStyle::State_Selected);
    const QPalette& pal = option.palette;
    p.fillRect(cell, selected ? pal.color(QPalette::Active, QPalette::Highlight)
                              : pal.color(QPalette::Base));
    if (!r)
        return;

    p.save();
    p.setClipRect(cell);
    const QColor textColour = selected ? pal.color(QPalette::Active, QPalette::HighlightedText)
                                       : pal.color(QPalette::Text);
    p.setPen(textColour);
    p.setFont(option.font);
    const int column = index.column();
    // Ordinary cells always elide to their box; empty text draws nothing.
    auto text = [&](const QString& s, const QRect& box, Qt::Alignment align) {
        if (s.isEmpty())
            return;
        p.drawText(box, int(align | Qt::AlignVCenter) | Qt::TextSingleLine,
                   option.fontMetrics.elidedText(s, Qt::ElideRight, box.width()));
    };
    const QRect shrunk = cell.adjusted(4, 0, -4, 0);
    switch (column) {
    case colTypeImage:
        DrawImage(p, cell, TypeImage(r->MatchType()));
        break;
    case colPrinted:
        if (r->ScoreSheetPrinted())
            DrawImage(p, cell, DeskImage::Printed);
        break;
    case colHome:
    case colAway:
        DrawSide(p, cell, r, column == colHome, option.font, textColour, selected);
        break;
    case colPoints:
        text(Text(r, column), cell.adjusted(4, 0, 0, 0), Qt::AlignLeft);
        break;
    case colCourt:
        // On court the court icon takes the first 20 pixels and the name follows it; without sport
        // settings a default SportSettings gives the icon index.
        if (r->OnCourt()) {
            DrawImage(p, cell, (FSport ? *FSport : SportSettings()).CourtIconIndex);
            text(Text(r, column), cell.adjusted(20, 0, -4, 0), Qt::AlignLeft);
        } else {
            text(Text(r, column), shrunk, Qt::AlignLeft);
        }
        break;
    default:
        text(Text(r, column), shrunk, Qt::AlignLeft);
        break;
    }
    p.restore();
}
