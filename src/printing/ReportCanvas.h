#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include <vector>

class QImage;
class QPainter;

// Report pages are recorded in a fixed logical unit, a hundredth of a
// millimetre, whatever device they are recorded on or replayed to. Fonts are
// sized in that unit too (pixel sizes, not point sizes), so a page replayed on
// the screen, a printer or a PDF keeps its measures.
namespace ReportUnits {
constexpr double PerMm = 100.0;
constexpr double MmPerPoint = 25.4 / 72.0;
inline double FromMm(double mm) { return mm * PerMm; }
inline double ToMm(double units) { return units / PerMm; }
} // namespace ReportUnits

// A font of a report as its designer names it: family, size in points,
// style. The family falls back to DejaVu Sans, then to Noto Sans CJK for
// names no Latin font covers.
struct TReportFont {
    QString Family = QStringLiteral("Tahoma");
    double PointSize = 10;
    bool Bold = false;
    bool Italic = false;

    static TReportFont Of(double pointSize, bool bold = false, bool italic = false) {
        TReportFont f;
        f.PointSize = pointSize;
        f.Bold = bold;
        f.Italic = italic;
        return f;
    }
    // The QFont to draw with on a painter in report units.
    QFont ToQFont() const;
    bool operator==(const TReportFont&) const = default;
};

// One text as drawn on a page: what export filters receive.
struct TReportTextItem {
    QRectF RectMm;          // the box the text was drawn in, from the page's top-left
    QString Text;
    TReportFont Font;
    Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

// What report elements draw on: a painter that records one page in report
// units, addressed in millimetres from the page's top-left. Every text is also
// kept as a TReportTextItem for the export filters.
class TReportCanvas {
public:
    // `painter` is set up by the caller to take report units (1/100 mm);
    // `texts` receives every text drawn (may be nullptr).
    TReportCanvas(QPainter& painter, std::vector<TReportTextItem>* texts);

    QPainter& Painter() { return FPainter; }

    // Solid black pen of the given width; 0 is the thinnest line the device draws.
    void SetPen(double widthMm);
    void Line(QPointF fromMm, QPointF toMm);
    void Line(double x1, double y1, double x2, double y2) { Line(QPointF(x1, y1), QPointF(x2, y2)); }
    void Rect(const QRectF& rMm);                       // outline with the current pen
    void FillRect(const QRectF& rMm, const QColor& color);
    // A single-line text, clipped to its box unless `clip` is false.
    void Text(const QRectF& rMm, const QString& text, const TReportFont& font,
              Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter, bool clip = true);
    void Image(const QRectF& rMm, const QImage& image);

    // Measures, in millimetres.
    static double TextWidth(const QString& text, const TReportFont& font);
    static double TextHeight(const TReportFont& font); // the height of "0"
    // `font`, stepped down by half points (not below `smallestPoints`) until
    // `text` fits in `widthMm`: long names shrink rather than being cut.
    static TReportFont FitFont(const QString& text, TReportFont font, double widthMm,
                               double smallestPoints);

    // Draws the rest in a coordinate system scaled by `factor` around `originMm`
    // (used to fit a page element onto smaller paper); text boxes handed to the
    // export filters are scaled alike. Pairs with PopScale.
    void PushScale(QPointF originMm, double factor);
    void PopScale();

private:
    QRectF ToUnits(const QRectF& rMm) const;
    QRectF ToPageMm(const QRectF& rMm) const; // applies the scale stack for exports

    QPainter& FPainter;
    std::vector<TReportTextItem>* FTexts;
    double FPenMm = 0.1;
    struct TScale { QPointF Origin; double Factor; };
    std::vector<TScale> FScales;
};
