/*
 * Turns the millimetre drawing calls of report elements into painter calls in report units and
 * measures text in millimetres. Drawing and measuring both pick their font through FontFor, so a
 * string is measured in the same family it is drawn in. PushScale and PopScale work in pairs: each
 * scale both transforms the painter and is kept on a stack, which ToPageMm replays so the text
 * boxes given to the export list are in page millimetres that match what was drawn.
 */
#include "printing/ReportCanvas.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <cmath>

// Example: 10 points give 10 × 25.4 / 72 × 100 ≈ 352.8, so the pixel size is 353 report units;
// qMax keeps very small sizes at 1.
QFont TReportFont::ToQFont() const {
    QFont font;
    font.setFamilies({Family, QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK SC")});
    // Pixel sizes in report units keep a font's size independent of the
    // device the page is recorded on or replayed to.
    font.setPixelSize(qMax(1, qRound(PointSize * ReportUnits::MmPerPoint * ReportUnits::PerMm)));
    font.setBold(Bold);
    font.setItalic(Italic);
    // With hinting and kerning off, glyph advances do not change with the device's hinting, so
    // widths measured here hold on replay.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

namespace {

// Han, kana and hangul come from a fallback font, and a recorded page
// replays fallback glyphs below the line; a text holding them is drawn and
// measured with the CJK family first (it has Latin letters too).
QFont FontFor(const TReportFont& font, const QString& text) {
    QFont f = font.ToQFont();
    // The first Han, kana, hangul or bopomofo character decides; a text without any keeps the
    // designer's family first.
    for (const char32_t c : text.toUcs4()) {
        switch (QChar::script(c)) {
        case QChar::Script_Han:
        case QChar::Script_Hiragana:
        case QChar::Script_Katakana:
        case QChar::Script_Hangul:
        case QChar::Script_Bopomofo:
            f.setFamilies({QStringLiteral("Noto Sans CJK SC"), font.Family,
                           QStringLiteral("DejaVu Sans")});
            return f;
        default:
            break;
        }
    }
    return f;
}

} // namespace

TReportCanvas::TReportCanvas(QPainter& painter, std::vector<TReportTextItem>* texts)
    : FPainter(painter), FTexts(texts) {
    // Gives the painter the default 0.1 mm black pen and no brush before anything is drawn.
    SetPen(FPenMm);
}

void TReportCanvas::SetPen(double widthMm) {
    FPenMm = widthMm;
    QPen pen(Qt::black);
    pen.setWidthF(ReportUnits::FromMm(widthMm));
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    FPainter.setPen(pen);
    FPainter.setBrush(Qt::NoBrush);
}

QRectF TReportCanvas::ToUnits(const QRectF& r) const {
    return QRectF(ReportUnits::FromMm(r.x()), ReportUnits::FromMm(r.y()),
                  ReportUnits::FromMm(r.width()), ReportUnits::FromMm(r.height()));
}

QRectF TReportCanvas::ToPageMm(const QRectF& r) const {
    QRectF out = r;
    // Walks the stack from the innermost scale outwards. Example: a box at (30, 20) mm, 8 × 4,
    // under one scale of 0.5 around (10, 10) becomes (20, 15), 4 × 2.
    for (auto it = FScales.rbegin(); it != FScales.rend(); ++it) {
        const QPointF o = it->Origin;
        const double f = it->Factor;
        out = QRectF(o + (out.topLeft() - o) * f, out.size() * f);
    }
    return out;
}

void TReportCanvas::Line(QPointF a, QPointF b) {
    FPainter.drawLine(QPointF(ReportUnits::FromMm(a.x()), ReportUnits::FromMm(a.y())),
                      QPointF(ReportUnits::FromMm(b.x()), ReportUnits::FromMm(b.y())));
}

void TReportCanvas::Rect(const QRectF& r) {
    // Painter() hands out the painter, so the brush is reset here to keep the outline hollow.
    FPainter.setBrush(Qt::NoBrush);
    FPainter.drawRect(ToUnits(r));
}

void TReportCanvas::FillRect(const QRectF& r, const QColor& color) {
    FPainter.fillRect(ToUnits(r), color);
}

void TReportCanvas::Text(const QRectF& r, const QString& text, const TReportFont& font,
                         Qt::Alignment alignment, bool clip) {
    if (text.isEmpty())
        return;
    const QRectF box = ToUnits(r);
    // save and restore keep the font, the black pen and the clip inside this call; the pen from
    // SetPen is back afterwards.
    FPainter.save();
    FPainter.setFont(FontFor(font, text));
    FPainter.setPen(Qt::black);
    if (clip)
        FPainter.setClipRect(box, Qt::IntersectClip);
    // TextDontClip leaves clipping to the clip rect alone, so clip=false lets a text run past its
    // box; IntersectClip also keeps any outer clip.
    FPainter.drawText(box, int(alignment) | Qt::TextSingleLine | Qt::TextDontClip, text);
    FPainter.restore();
    if (FTexts)
        FTexts->push_back(TReportTextItem{ToPageMm(r), text, font, alignment});
}

void TReportCanvas::Image(const QRectF& r, const QImage& image) {
    if (image.isNull())
        return;
    FPainter.save();
    FPainter.setRenderHint(QPainter::SmoothPixmapTransform);
    FPainter.drawImage(ToUnits(r), image);
    FPainter.restore();
}

double TReportCanvas::TextWidth(const QString& text, const TReportFont& font) {
    return ReportUnits::ToMm(QFontMetricsF(FontFor(font, text)).horizontalAdvance(text));
}

double TReportCanvas::TextHeight(const TReportFont& font) {
    return ReportUnits::ToMm(QFontMetricsF(font.ToQFont()).height());
}

TReportFont TReportCanvas::FitFont(const QString& text, TReportFont font, double widthMm,
                                   double smallestPoints) {
    // Example: 10 points with a floor of 7 step to 9.5, 9, … until the text fits. std::max lands
    // exactly on the floor, and the loop stops there even if the text is still too wide.
    while (font.PointSize > smallestPoints && TextWidth(text, font) > widthMm)
        font.PointSize = std::max(smallestPoints, font.PointSize - 0.5);
    return font;
}

void TReportCanvas::PushScale(QPointF originMm, double factor) {
    // Translating, scaling and translating back scales around originMm rather than the page
    // corner; this save pairs with the restore in PopScale.
    FPainter.save();
    const QPointF o(ReportUnits::FromMm(originMm.x()), ReportUnits::FromMm(originMm.y()));
    FPainter.translate(o);
    FPainter.scale(factor, factor);
    FPainter.translate(-o);
    FScales.push_back({originMm, factor});
}

void TReportCanvas::PopScale() {
    // An unmatched pop does nothing, so it never restores a painter state it did not save.
    if (FScales.empty())
        return;
    FScales.pop_back();
    FPainter.restore();
}
