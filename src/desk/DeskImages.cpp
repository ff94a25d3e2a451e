/*
 * Fills the desk's two image lists: icon-set pictures come from SVG resources rendered at the
 * list's width, and sports, courts, officials and players are painted by hand on fixed 16 x 16 or
 * 32 x 32 coordinates. Every hand drawing passes through Painted, which gives it a fresh
 * antialiased painter on a transparent image, so a setting one drawing changes, such as switching
 * antialiasing off, never reaches the next. The person and pair helpers serve both the small
 * player icons and the large busy-court overlays, which differ only in colours, dresses and the
 * rectangles passed.
 */
#include "desk/DeskImages.h"

#include "desk/ImageList.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSvgRenderer>

#include <functional>

namespace DeskImage {

namespace {

// The Tango palette, so our drawings sit well beside the set's icons.
const QColor SkyBlue(0x34, 0x65, 0xa4);
const QColor Scarlet(0xcc, 0x00, 0x00);
const QColor Chameleon(0x4e, 0x9a, 0x06);
const QColor Aluminium(0x88, 0x8a, 0x85);
const QColor Charcoal(0x2e, 0x34, 0x36);
const QColor Butter(0xed, 0xd4, 0x00);
const QColor Chocolate(0xc1, 0x7d, 0x11);

// The image is premultiplied ARGB and is filled transparent first, since a new QImage holds
// undefined pixels; the painter is ended before conversion so every stroke is in the pixmap.
QPixmap Painted(int size, const std::function<void(QPainter&)>& draw) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    p.end();
    return QPixmap::fromImage(image);
}

// Reads :/icons/<name>.svg from the Qt resources and scales the whole drawing into a size x size
// square.
QPixmap FromSvg(const QString& name, int size) {
    QSvgRenderer renderer(QStringLiteral(":/icons/") + name + QStringLiteral(".svg"));
    return Painted(size, [&](QPainter& p) { renderer.render(&p, QRectF(0, 0, size, size)); });
}

// A standing figure in rect r; a dress flares at the bottom.
void DrawPerson(QPainter& p, const QRectF& r, const QColor& colour, bool dress = false) {
    // Every measure scales with the width: for the small figure in QRectF(3.5, 1, 9, 14.5), headR
    // is 2.25, the head's centre sits at y 1 + 2.25 + 0.4 = 3.65 and the shoulders at 1 + 4.5 +
    // 1.08 = 6.58.
    const qreal w = r.width();
    const qreal headR = w * 0.25;
    const QPointF head(r.center().x(), r.top() + headR + 0.4);
    const qreal shoulders = r.top() + 2 * headR + w * 0.12;
    // With a dress the sides start 0.12 w inside the rect below the shoulders and end 0.1 w
    // outside it at the bottom, so the outline may spill past r.
    const qreal flare = dress ? w * 0.1 : 0;
    QPainterPath body;
    body.moveTo(r.left() - flare, r.bottom());
    body.lineTo(r.left() + (dress ? w * 0.12 : 0), shoulders + w * 0.32);
    body.quadTo(r.left() + w * 0.05, shoulders, r.center().x(), shoulders);
    body.quadTo(r.right() - w * 0.05, shoulders, r.right() - (dress ? w * 0.12 : 0),
                shoulders + w * 0.32);
    body.lineTo(r.right() + flare, r.bottom());
    body.closeSubpath();
    // The outline is a darker shade of the fill and the head a lighter one, so a single colour
    // serves the whole figure.
    p.setPen(QPen(colour.darker(170), 0.9));
    p.setBrush(colour);
    p.drawPath(body);
    p.setBrush(colour.lighter(115));
    p.drawEllipse(head, headR, headR);
}

// One or two figures side by side; the back one a little higher.
void DrawPair(QPainter& p, const QRectF& area, const QColor& back, const QColor& front,
              bool backDress, bool frontDress) {
    // Each figure takes 62% of the width and 86% of the height; the back one sits top left and the
    // front one bottom right, so in a 15 x 15 area at 0.5 the front one starts at x 6.2 and y 2.6
    // and is drawn over the back one.
    const qreal w = area.width() * 0.62;
    const qreal h = area.height() * 0.86;
    DrawPerson(p, QRectF(area.left(), area.top(), w, h), back, backDress);
    DrawPerson(p, QRectF(area.right() - w, area.bottom() - h, w, h), front, frontDress);
}

void DrawTennisBall(QPainter& p) {
    p.setPen(QPen(QColor(0x8f, 0xa3, 0x1b), 1));
    p.setBrush(QColor(0xd4, 0xe5, 0x3a));
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(QPen(Qt::white, 1.2));
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree; the two 140-degree arcs belong to ellipses centred off
    // the ball on either side, so only their inner curves cross it, forming the seam.
    p.drawArc(QRectF(-5.5, 2.5, 10, 11), -70 * 16, 140 * 16);
    p.drawArc(QRectF(11.5, 2.5, 10, 11), 110 * 16, 140 * 16);
}

void DrawShuttle(QPainter& p) {
    QPainterPath skirt;
    skirt.moveTo(5.5, 10);
    skirt.lineTo(2, 1.5);
    skirt.quadTo(8, -0.5, 14, 1.5);
    skirt.lineTo(10.5, 10);
    skirt.closeSubpath();
    p.setPen(QPen(Aluminium.darker(130), 0.9));
    p.setBrush(Qt::white);
    p.drawPath(skirt);
    p.setPen(QPen(Aluminium, 0.7));
    p.drawLine(QPointF(8, 10), QPointF(8, 1));
    p.drawLine(QPointF(6.7, 10), QPointF(4.8, 1.3));
    p.drawLine(QPointF(9.3, 10), QPointF(11.2, 1.3));
    p.setPen(QPen(Chocolate.darker(140), 0.9));
    p.setBrush(Chocolate.lighter(140));
    // The lower half-ellipse is drawn first, and the white band painted after it covers its top
    // edge where it meets the feathers.
    p.drawChord(QRectF(4.5, 7.5, 7, 8), 180 * 16, 180 * 16);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 9.5, 7, 2));
}

void DrawSquashBall(QPainter& p) {
    QRadialGradient shade(QPointF(6, 5), 9);
    shade.setColorAt(0, QColor(0x55, 0x57, 0x53));
    shade.setColorAt(1, Qt::black);
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setBrush(Butter);
    p.drawEllipse(QRectF(4.5, 6.5, 3, 3));
    p.drawEllipse(QRectF(8.5, 6.5, 3, 3));
}

void DrawPaddle(QPainter& p) {
    // The handle and blade are drawn turned 35 degrees about the tile's centre; restore undoes the
    // turn so the ball after it lands unrotated at the lower right.
    p.save();
    p.translate(8, 8);
    p.rotate(-35);
    p.setPen(QPen(Chocolate.darker(150), 0.9));
    p.setBrush(Chocolate.lighter(120));
    p.drawRoundedRect(QRectF(-1.8, 2.5, 3.6, 6), 1, 1);
    p.setPen(QPen(Scarlet.darker(150), 0.9));
    p.setBrush(Scarlet);
    p.drawEllipse(QRectF(-5.5, -7.5, 11, 11));
    p.restore();
    p.setPen(QPen(Aluminium, 0.8));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(11, 10.5, 4, 4));
}

// A court seen from above; the lines are sharp, so no antialiasing.
void DrawSmallCourt(QPainter& p) {
    // Antialiasing stays off only for the rest of this image, since Painted gives each drawing its
    // own painter.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(0x2c, 0x5e, 0x2c), 1));
    p.setBrush(QColor(0x4f, 0x9a, 0x45));
    p.drawRect(0, 2, 15, 11);
    p.setPen(Qt::white);
    p.drawRect(2, 4, 11, 7);
    p.drawLine(5, 7, 10, 7);
    p.drawLine(5, 4, 5, 11);
    p.drawLine(10, 4, 10, 11);
    p.setPen(QPen(QColor(0xee, 0xee, 0xec), 1));
    p.drawLine(7, 2, 7, 13);
}

void DrawTick(QPainter& p) {
    QPainterPath tick;
    tick.moveTo(7.5, 11);
    tick.lineTo(10.5, 14);
    tick.lineTo(15, 8);
    p.setBrush(Qt::NoBrush);
    // A wider white stroke under the green one leaves a white edge round the green tick.
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
    p.setPen(QPen(Chameleon, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
}

void DrawUmpire(QPainter& p) {
    DrawPerson(p, QRectF(2.5, 1.5, 9, 13.5), Charcoal);
    p.setPen(QPen(Butter.darker(150), 0.8));
    p.setBrush(Butter);
    p.drawRect(QRectF(10.5, 5.5, 4, 5.5));
}

// Court tiles, 32 x 32, the net down the middle.
void CourtLines(QPainter& p, const QColor& surround, const QColor& floor, const QRect& court) {
    // The surround covers rows 2 to 29 across the full width, leaving two clear rows above and
    // below; the floor rect is painted over it.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(0, 2, 32, 28), surround);
    p.fillRect(court, floor);
}

void DrawTennisCourt(QPainter& p) {
    CourtLines(p, QColor(0x2f, 0x6b, 0x35), QColor(0x4a, 0x8f, 0x44), QRect(2, 5, 28, 22));
    p.setPen(Qt::white);
    p.drawRect(3, 6, 26, 20);
    p.drawLine(3, 9, 29, 9);
    p.drawLine(3, 23, 29, 23);
    p.drawLine(9, 9, 9, 23);
    p.drawLine(23, 9, 23, 23);
    p.drawLine(9, 16, 23, 16);
    p.setPen(QPen(QColor(0x2e, 0x34, 0x36), 2));
    // The net is a 2-pixel line down column 16 that runs past the floor, which spans y 5 to 26,
    // out to y 4 and 28.
    p.drawLine(16, 4, 16, 28);
}

void DrawBadmintonCourt(QPainter& p) {
    CourtLines(p, QColor(0x5c, 0x3d, 0x2e), QColor(0x2e, 0x8b, 0x57), QRect(1, 4, 30, 24));
    p.setPen(Qt::white);
    p.drawRect(2, 5, 28, 22);
    p.drawLine(2, 7, 30, 7);
    p.drawLine(2, 25, 30, 25);
    p.drawLine(4, 5, 4, 27);
    p.drawLine(28, 5, 28, 27);
    p.drawLine(12, 5, 12, 27);
    p.drawLine(20, 5, 20, 27);
    p.drawLine(2, 16, 12, 16);
    p.drawLine(20, 16, 30, 16);
    p.setPen(QPen(QColor(0xee, 0xee, 0xec), 2));
    p.drawLine(16, 3, 16, 29);
}

void DrawSquashCourt(QPainter& p) {
    CourtLines(p, QColor(0x88, 0x8a, 0x85), QColor(0xe3, 0xb5, 0x78), QRect(2, 4, 28, 24));
    p.setPen(QColor(0xcc, 0x00, 0x00));
    p.drawLine(3, 4, 3, 27);
    p.drawLine(16, 4, 16, 27);
    p.drawLine(16, 16, 29, 16);
    p.drawRect(16, 4, 6, 6);
    p.drawRect(16, 21, 6, 6);
}

void DrawTableTennisTable(QPainter& p) {
    // Surround and floor get the same colour, so the whole band is one colour under the table
    // drawn next; a one-pixel drawRect covers width + 1, so 25 x 17 outlines the 26 x 18 fill
    // exactly.
    CourtLines(p, QColor(0x55, 0x57, 0x53), QColor(0x55, 0x57, 0x53), QRect(0, 2, 32, 28));
    p.fillRect(QRect(3, 7, 26, 18), QColor(0x20, 0x4a, 0x87));
    p.setPen(Qt::white);
    p.drawRect(3, 7, 25, 17);
    p.drawLine(3, 16, 28, 16);
    p.setPen(QPen(QColor(0xee, 0xee, 0xec), 2));
    p.drawLine(16, 5, 16, 27);
}

// The players of a rubber on court, one or two a side, on an amber wash
// that marks the court busy at a glance even under its name.
void DrawOnCourt(QPainter& p, const QColor& a, const QColor& b, bool doubles, bool mixed) {
    // The wash has alpha 90, so whatever lies beneath it still shows through.
    p.fillRect(QRectF(0, 2, 32, 28), QColor(0xf5, 0x79, 0x00, 90));
    // side draws one half of the tile; lefts of 0.5 and 17.5 place the halves either side of the
    // middle. A figure wears a dress exactly when its colour is Scarlet, so in the mixed entry the
    // back figure is plain and the front one dressed.
    auto side = [&](qreal left) {
        if (doubles) {
            const QColor front = mixed ? b : a;
            DrawPair(p, QRectF(left, 7, 14, 23), a, front, a == Scarlet, front == Scarlet);
        } else {
            DrawPerson(p, QRectF(left + 1.5, 9, 10, 21), a, a == Scarlet);
        }
    };
    side(0.5);
    side(17.5);
}

} // namespace

void FillSmall(TImageList& list) {
    // s sizes only the SVG icons; the hand drawings are laid out on 16 x 16 coordinates whatever
    // the list's width.
    const int s = list.Width();
    auto drawn = [&](int index, const std::function<void(QPainter&)>& draw) {
        list.Set(index, Painted(16, draw));
    };
    drawn(MatchTennis, DrawTennisBall);
    drawn(MatchBadminton, DrawShuttle);
    drawn(MatchSquash, DrawSquashBall);
    drawn(MatchTableTennis, DrawPaddle);
    drawn(Court, DrawSmallCourt);
    drawn(Official, DrawUmpire);
    drawn(Complete, DrawTick);
    // Man and MenSingles get the same drawing, as do Woman and WomenSingles; only the index
    // differs.
    drawn(Man, [](QPainter& p) { DrawPerson(p, QRectF(3.5, 1, 9, 14.5), SkyBlue); });
    drawn(Woman, [](QPainter& p) { DrawPerson(p, QRectF(3.5, 1, 9, 14.5), Scarlet, true); });
    drawn(MenSingles, [](QPainter& p) { DrawPerson(p, QRectF(3.5, 1, 9, 14.5), SkyBlue); });
    drawn(WomenSingles, [](QPainter& p) { DrawPerson(p, QRectF(3.5, 1, 9, 14.5), Scarlet, true); });
    drawn(MenDoubles, [](QPainter& p) {
        DrawPair(p, QRectF(0.5, 0.5, 15, 15), SkyBlue.lighter(120), SkyBlue, false, false);
    });
    drawn(WomenDoubles, [](QPainter& p) {
        DrawPair(p, QRectF(0.5, 0.5, 15, 15), Scarlet.lighter(125), Scarlet, true, true);
    });
    drawn(MixedDoubles, [](QPainter& p) {
        DrawPair(p, QRectF(0.5, 0.5, 15, 15), SkyBlue, Scarlet, false, true);
    });
    drawn(RubberSingles, [](QPainter& p) { DrawPerson(p, QRectF(3.5, 1, 9, 14.5), Aluminium); });
    drawn(RubberDoubles, [](QPainter& p) {
        DrawPair(p, QRectF(0.5, 0.5, 15, 15), Aluminium.lighter(115), Aluminium, false, false);
    });
    list.Set(Location, FromSvg(QStringLiteral("go-home"), s));
    list.Set(Refresh, FromSvg(QStringLiteral("view-refresh"), s));
    list.Set(Day, FromSvg(QStringLiteral("x-office-calendar"), s));
    list.Set(Warning, FromSvg(QStringLiteral("dialog-warning"), s));
    list.Set(Printed, FromSvg(QStringLiteral("document-print"), s));
    list.Set(Note, FromSvg(QStringLiteral("accessories-text-editor"), s));
    list.Set(Previous, FromSvg(QStringLiteral("go-previous"), s));
    list.Set(Next, FromSvg(QStringLiteral("go-next"), s));
    list.Set(Search, FromSvg(QStringLiteral("edit-find"), s));
    list.Set(ConnectionIdle, FromSvg(QStringLiteral("network-idle"), s));
    list.Set(ConnectionBusy, FromSvg(QStringLiteral("network-transmit-receive"), s));
}

void FillLarge(TImageList& list) {
    const int s = list.Width();
    auto drawn = [&](int index, const std::function<void(QPainter&)>& draw) {
        list.Set(index, Painted(32, draw));
    };
    list.Set(TeamMatch, FromSvg(QStringLiteral("system-users"), s));
    list.Set(NotePage, FromSvg(QStringLiteral("accessories-text-editor"), s));
    // AnyCourt reuses the tennis drawing.
    drawn(AnyCourt, DrawTennisCourt);
    drawn(TennisCourt, DrawTennisCourt);
    drawn(BadmintonCourt, DrawBadmintonCourt);
    drawn(SquashCourt, DrawSquashCourt);
    drawn(TableTennisTable, DrawTableTennisTable);
    // By match type mod 10: 0 none known, 1 men's singles, 2 women's
    // singles, 3 men's doubles, 4 women's doubles, 5 mixed, 7 the quad types.
    struct TBusy {
        int Index;
        QColor A, B;
        bool Doubles, Mixed;
    };
    // Each row gives an overlay index with its players' colours and layout; as index = BusyBase +
    // (type mod 10) - 1, a men's doubles rubber with type mod 10 = 3 lands on 72 + 3 - 1 = 74, two
    // SkyBlue pairs.
    const TBusy busy[] = {
        {71, Aluminium, Aluminium, false, false}, {72, SkyBlue, SkyBlue, false, false},
        {73, Scarlet, Scarlet, false, false},     {74, SkyBlue, SkyBlue, true, false},
        {75, Scarlet, Scarlet, true, false},      {76, SkyBlue, Scarlet, true, true},
        {77, Aluminium, Aluminium, false, false}, {78, Chameleon, Chameleon, false, false},
        {79, Aluminium, Aluminium, true, false},  {80, Aluminium, Aluminium, true, false},
    };
    // The lambda holds the row by reference, which works because drawn paints it at once inside
    // Painted, before the loop moves on.
    for (const TBusy& b : busy)
        drawn(b.Index, [&](QPainter& p) { DrawOnCourt(p, b.A, b.B, b.Doubles, b.Mixed); });
}

} // namespace DeskImage
