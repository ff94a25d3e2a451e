/*
 * Builds the preview window's toolbar icons into an image list. Some come straight from SVG
 * resources under ":/icons/"; others are drawn with QPainter from simple shapes in Tango colours.
 * Painted gives every drawing a transparent, antialiased Size×Size canvas. DrawSvg, DrawSheet,
 * DrawMagnifier and DrawArrowHead are the pieces those drawings combine. Fill is the only entry
 * point and stores one image per toolbar slot.
 */
#include "printing/PreviewImages.h"

#include "desk/ImageList.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>
#include <QSvgRenderer>

#include <cmath>
#include <functional>
#include <numbers>
#include <tuple>

namespace PreviewImage {

namespace {

// The Tango palette, so our drawings sit well beside the set's icons.
const QColor SkyBlue(0x34, 0x65, 0xa4);
const QColor DarkSkyBlue(0x20, 0x4a, 0x87);
const QColor LightSkyBlue(0xd6, 0xe4, 0xf5);
const QColor Scarlet(0xcc, 0x00, 0x00);
const QColor Chameleon(0x4e, 0x9a, 0x06);
const QColor Aluminium(0x88, 0x8a, 0x85);
const QColor DarkAluminium(0x55, 0x57, 0x53);
const QColor Charcoal(0x2e, 0x34, 0x36);

// The canvas starts fully transparent, so antialiased edges blend with any toolbar background. The
// painter is ended before the image is turned into a pixmap, so all drawing is finished.
QPixmap Painted(const std::function<void(QPainter&)>& draw) {
    QImage image(Size, Size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    p.end();
    return QPixmap::fromImage(image);
}

void DrawSvg(QPainter& p, const QString& name) {
    // The name is given without folder or extension; the drawing is scaled to fill the whole
    // canvas.
    QSvgRenderer renderer(QStringLiteral(":/icons/") + name + QStringLiteral(".svg"));
    renderer.render(&p, QRectF(0, 0, Size, Size));
}

QPixmap FromSvg(const QString& name) {
    return Painted([&](QPainter& p) { DrawSvg(p, name); });
}

// A magnifying glass whose lens holds `glyph`, drawn in the lens's
// coordinates (centre 0,0, radius 5).
void DrawMagnifier(QPainter& p, const std::function<void(QPainter&)>& glyph) {
    // The handle is drawn before the lens so the lens covers its inner end. At 45°, the lens edge
    // lies at 9.5 + 7/√2 ≈ 14.45, just past the handle's start at 14.2. The thin light line inside
    // the dark one gives the handle a highlight.
    p.setPen(QPen(Charcoal, 3.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(14.2, 14.2), QPointF(19.6, 19.6));
    p.setPen(QPen(Aluminium, 1.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(14.8, 14.8), QPointF(19, 19));
    // The gradient's centre sits up and left of the lens centre (7.5 versus 9.5), which gives a
    // bright spot.
    QRadialGradient glass(QPointF(7.5, 7.5), 8);
    glass.setColorAt(0, Qt::white);
    glass.setColorAt(1, LightSkyBlue);
    p.setPen(QPen(DarkAluminium, 1.6));
    p.setBrush(glass);
    p.drawEllipse(QPointF(9.5, 9.5), 7, 7);
    // The translate puts the glyph's origin at the lens centre. save and restore undo it, together
    // with the glyph's pen and brush, once the glyph returns.
    p.save();
    p.translate(9.5, 9.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(DarkSkyBlue, 1.9, Qt::SolidLine, Qt::FlatCap));
    glyph(p);
    p.restore();
}

// A sheet of paper with a thin outline.
void DrawSheet(QPainter& p, const QRectF& r) {
    p.setPen(QPen(Aluminium, 1));
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.setPen(QPen(QColor(0xba, 0xbd, 0xb6), 1));
    // Grey rules every 2 pixels stand for lines of text, kept clear of the outline. For a sheet
    // from y 4.5 to 17.5, the rules fall at 7.5, 9.5, and so on up to 15.5.
    for (qreal y = r.top() + 3; y < r.bottom() - 2; y += 2)
        p.drawLine(QPointF(r.left() + 2.5, y), QPointF(r.right() - 2.5, y));
}

// An arrow head at `tip` pointing along `dx` (+1 right, -1 left).
void DrawArrowHead(QPainter& p, QPointF tip, int dx) {
    // A triangle 4 pixels deep and 7 pixels high, its base behind the tip. With the tip at (1, 11)
    // and dx -1, the base is at x 5.
    QPainterPath head;
    head.moveTo(tip);
    head.lineTo(tip + QPointF(-dx * 4, -3.5));
    head.lineTo(tip + QPointF(-dx * 4, 3.5));
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(SkyBlue);
    p.drawPath(head);
}

QPixmap ZoomFitImage() {
    return Painted([](QPainter& p) {
        DrawSheet(p, QRectF(6.5, 4.5, 9, 13));
        // Corner marks around the whole page: all of it is in view.
        p.setPen(QPen(SkyBlue, 1.8, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.setBrush(Qt::NoBrush);
        const qreal l = 2, t = 1.5, r = 20, b = 20.5, n = 4;
        // Each tuple is a corner point plus the directions its two arms point inward. The top-left
        // corner (2, 1.5) gets arms to (6, 1.5) and to (2, 5.5).
        for (const auto& [cx, cy, sx, sy] : {std::tuple{l, t, 1, 1}, std::tuple{r, t, -1, 1},
                                             std::tuple{l, b, 1, -1}, std::tuple{r, b, -1, -1}}) {
            QPainterPath corner;
            corner.moveTo(cx + sx * n, cy);
            corner.lineTo(cx, cy);
            corner.lineTo(cx, cy + sy * n);
            p.drawPath(corner);
        }
    });
}

QPixmap ZoomWidthImage() {
    return Painted([](QPainter& p) {
        DrawSheet(p, QRectF(4.5, 2.5, 13, 17));
        p.setPen(QPen(SkyBlue, 2));
        // The bar spans the sheet. The arrow tips at x 1 and 21 put their bases at 5 and 17,
        // overlapping the bar's ends at 4 and 18 so there is no gap.
        p.drawLine(QPointF(4, 11), QPointF(18, 11));
        DrawArrowHead(p, QPointF(1, 11), -1);
        DrawArrowHead(p, QPointF(21, 11), 1);
    });
}

QPixmap Zoom100Image() {
    return Painted([](QPainter& p) {
        DrawMagnifier(p, [](QPainter& g) {
            // "1:1", drawn rather than written so it stays sharp this small.
            g.setPen(QPen(DarkSkyBlue, 1.5, Qt::SolidLine, Qt::FlatCap));
            // Each "1" is a stem with a short flag at its top; two dots between them make the
            // colon.
            for (const qreal x : {-2.8, 3.2}) {
                g.drawLine(QPointF(x, -3.6), QPointF(x, 3.6));
                g.drawLine(QPointF(x - 1.6, -2.2), QPointF(x, -3.6));
            }
            g.setPen(Qt::NoPen);
            g.setBrush(DarkSkyBlue);
            g.drawEllipse(QPointF(0.2, -1.5), 0.85, 0.85);
            g.drawEllipse(QPointF(0.2, 1.9), 0.85, 0.85);
        });
    });
}

QPixmap ZoomStepImage(bool in) {
    return Painted([in](QPainter& p) {
        DrawMagnifier(p, [in](QPainter& g) {
            // The minus is always drawn; zoom in adds the vertical bar to make a plus.
            g.drawLine(QPointF(-3.6, 0), QPointF(3.6, 0));
            if (in)
                g.drawLine(QPointF(0, -3.6), QPointF(0, 3.6));
        });
    });
}

// A text file with a coloured tag naming its format.
QPixmap TaggedFileImage(const QString& tag, const QColor& colour) {
    return Painted([&](QPainter& p) {
        DrawSvg(p, QStringLiteral("text-x-generic"));
        // The tag box covers the lower part of the document icon. A 7-pixel bold, semi-condensed
        // font fits three letters across its 19 pixels.
        const QRectF box(1.5, 11.5, 19, 8.5);
        p.setPen(QPen(colour.darker(140), 1));
        p.setBrush(colour);
        p.drawRoundedRect(box, 1.5, 1.5);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(7);
        font.setBold(true);
        font.setStretch(QFont::SemiCondensed);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(box, Qt::AlignCenter, tag);
    });
}

// The printer with a small cog: its settings rather than a job.
QPixmap PrintSetupImage() {
    return Painted([](QPainter& p) {
        DrawSvg(p, QStringLiteral("printer"));
        const QPointF c(16.5, 16.5);
        QPainterPath cog;
        constexpr int Teeth = 8;
        // 8 teeth make 16 steps of π/8. Step i puts two points at (i ± 0.5)·π/8, on radius 5.2 for
        // even steps and 3.9 for odd ones. The jumps between radii form the square sides of the
        // teeth.
        for (int i = 0; i < Teeth * 2; ++i) {
            // Alternating outer and inner radius, two points each, gives square teeth.
            const qreal r = i % 2 == 0 ? 5.2 : 3.9;
            for (const qreal half : {-0.5, 0.5}) {
                const qreal a = (i + half) * std::numbers::pi / Teeth;
                const QPointF pt = c + QPointF(std::cos(a) * r, std::sin(a) * r);
                // The first point starts the outline; every later one extends it.
                if (cog.elementCount() == 0)
                    cog.moveTo(pt);
                else
                    cog.lineTo(pt);
            }
        }
        cog.closeSubpath();
        cog.addEllipse(c, 1.6, 1.6);
        // With the odd-even rule, the small circle inside the outline becomes a hole in the cog.
        cog.setFillRule(Qt::OddEvenFill);
        p.setPen(QPen(DarkSkyBlue, 0.8));
        p.setBrush(SkyBlue);
        p.drawPath(cog);
    });
}

} // namespace

// The three tagged-file icons share one drawing and differ only in tag text and colour.
void Fill(TImageList& list) {
    list.Set(Print, FromSvg(QStringLiteral("document-print")));
    list.Set(PrintSetup, PrintSetupImage());
    list.Set(ZoomIn, ZoomStepImage(true));
    list.Set(ZoomOut, ZoomStepImage(false));
    list.Set(LastPage, FromSvg(QStringLiteral("go-last")));
    list.Set(FirstPage, FromSvg(QStringLiteral("go-first")));
    list.Set(NextPage, FromSvg(QStringLiteral("go-next")));
    list.Set(PreviousPage, FromSvg(QStringLiteral("go-previous")));
    list.Set(Close, FromSvg(QStringLiteral("system-log-out")));
    list.Set(GotoPage, FromSvg(QStringLiteral("go-jump")));
    list.Set(Zoom100, Zoom100Image());
    list.Set(ZoomFit, ZoomFitImage());
    list.Set(ZoomWidth, ZoomWidthImage());
    list.Set(ExportText, TaggedFileImage(QStringLiteral("TXT"), DarkAluminium));
    list.Set(ExportExcel, FromSvg(QStringLiteral("x-office-spreadsheet")));
    list.Set(ExportHtml, FromSvg(QStringLiteral("text-html")));
    list.Set(ExportWord, FromSvg(QStringLiteral("x-office-document")));
    list.Set(ExportCsv, TaggedFileImage(QStringLiteral("CSV"), Chameleon));
    list.Set(ExportPdf, TaggedFileImage(QStringLiteral("PDF"), Scarlet));
}

} // namespace PreviewImage
