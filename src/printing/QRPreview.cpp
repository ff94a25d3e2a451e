/*
 * Shows one page of a TQRPrinter inside a scroll area at a zoom percentage. TQRPreview holds the
 * printer pointer, page number and zoom, and TQRPreviewPage is its only scrolled widget; the page
 * widget reads those values back through the viewer each time it paints or reports where a text
 * lies. Every zoom change goes through ApplyZoom, which clamps the percent, resizes the page
 * widget to page plus margins and shadow, then repaints and notifies assistive tools. In the two
 * following modes, UpdateZoom recomputes the percent from the viewport on each resize and whenever
 * pages change.
 */
#include "printing/QRPreview.h"

#include "printing/QRPrinter.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

constexpr double MmPerInch = 25.4;
// Pixels the shadow is shifted right and down; widget sizes and fit areas add it so the shadow is
// never clipped.
constexpr int ShadowOffset = 3;

} // namespace

TQRPreviewPage::TQRPreviewPage(TQRPreview& viewer) : QWidget(&viewer), FViewer(viewer) {
    setObjectName(QStringLiteral("QRPreviewPage"));
    setFocusPolicy(Qt::NoFocus);
}

QRect TQRPreviewPage::PageRect() const {
    return QRect(QPoint(TQRPreview::Margin, TQRPreview::Margin), FViewer.PagePixels());
}

int TQRPreviewPage::TextCount() const {
    const TQRPrinter* printer = FViewer.QRPrinter();
    const int index = FViewer.PageNumber() - 1;
    // With no printer, or with fewer pages than the shown number (none yet, since SetQRPrinter
    // sets page 1 regardless), the page has no texts.
    if (!printer || index >= printer->PageCount())
        return 0;
    return int(printer->Page(index).Texts.size());
}

QString TQRPreviewPage::Text(int index) const {
    if (index < 0 || index >= TextCount())
        return QString();
    // TextCount's check has already proved the printer exists and the page index is in range.
    return FViewer.QRPrinter()->Page(FViewer.PageNumber() - 1).Texts[size_t(index)].Text;
}

QRect TQRPreviewPage::TextRect(int index) const {
    if (index < 0 || index >= TextCount())
        return QRect();
    const TQRPrinter& printer = *FViewer.QRPrinter();
    const QRectF mm = printer.Page(FViewer.PageNumber() - 1).Texts[size_t(index)].RectMm;
    const QRect page = PageRect();
    // Pixels per millimetre: a 210 mm page drawn 793 px wide gives sx ≈ 3.776, so a text 20 mm
    // from the edge starts about 75.5 px right of the page's left.
    const double sx = page.width() / printer.PageSizeMm().width();
    const double sy = page.height() / printer.PageSizeMm().height();
    // toAlignedRect rounds outward, so the rectangle covers all of the text's area.
    return QRectF(page.left() + mm.left() * sx, page.top() + mm.top() * sy, mm.width() * sx,
                  mm.height() * sy)
        .toAlignedRect();
}

void TQRPreviewPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect page = PageRect();
    // The shadow is drawn first and the white page over it, leaving only the offset strip along
    // the right and bottom.
    p.fillRect(page.translated(ShadowOffset, ShadowOffset), QColor(0x9a, 0xa3, 0xb5));
    p.fillRect(page, Qt::white);
    const TQRPrinter* printer = FViewer.QRPrinter();
    const int index = FViewer.PageNumber() - 1;
    // Until the printer has the page, a blank white sheet is shown.
    if (printer && index < printer->PageCount()) {
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                         QPainter::SmoothPixmapTransform);
        printer->RenderPage(p, index, page);
        // Antialiasing off keeps the 1-pixel border sharp on whole pixels.
        p.setRenderHint(QPainter::Antialiasing, false);
    }
    p.setPen(QColor(0x7d, 0x86, 0x99));
    p.setBrush(Qt::NoBrush);
    // A 1-pixel pen draws one pixel past the rectangle's width and height; shrinking by one keeps
    // the border inside the page.
    p.drawRect(page.adjusted(0, 0, -1, -1));
}

TQRPreview::TQRPreview(QWidget* parent) : QScrollArea(parent) {
    InstallPreviewAccessibility();
    setObjectName(QStringLiteral("QRPreview"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, BackgroundColour());
    pal.setColor(QPalette::Base, BackgroundColour());
    setPalette(pal);
    setFrameShape(QFrame::NoFrame);
    setAlignment(Qt::AlignCenter);
    // The page widget keeps the size ApplyZoom gives it, and the area scrolls instead of
    // stretching it.
    setWidgetResizable(false);
    FPage = new TQRPreviewPage(*this);
    setWidget(FPage);
    // This must follow the creation of FPage, since ApplyZoom resizes it.
    ApplyZoom(100);
}

QColor TQRPreview::BackgroundColour() {
    return QColor(0xee, 0xf2, 0xfb);
}

void TQRPreview::SetQRPrinter(const TQRPrinter* printer) {
    FPrinter = printer;
    // Set directly, bypassing SetPageNumber's range check, so it holds even while the printer has
    // no pages.
    FPageNumber = 1;
    PagesChanged();
}

int TQRPreview::PageCount() const {
    return FPrinter ? FPrinter->PageCount() : 0;
}

void TQRPreview::SetPageNumber(int number) {
    // Asking for the page already shown returns early, keeping the scroll position and sending no
    // notification.
    if (number < 1 || number > PageCount() || number == FPageNumber)
        return;
    FPageNumber = number;
    // A newly turned page starts at its top.
    verticalScrollBar()->setValue(0);
    PageContentChanged();
}

void TQRPreview::SetZoom(int percent) {
    FZoomMode = TZoomMode::Fixed;
    ApplyZoom(percent);
}

void TQRPreview::ZoomToFit() {
    FZoomMode = TZoomMode::FitPage;
    UpdateZoom();
}

void TQRPreview::ZoomToWidth() {
    FZoomMode = TZoomMode::FitWidth;
    UpdateZoom();
}

void TQRPreview::UpdateZoom() {
    if (FZoomMode == TZoomMode::Fixed) {
        ApplyZoom(FZoom);
        return;
    }
    // The viewport's size without scroll bars: a fitted page needs none.
    const QSize area =
        maximumViewportSize() - QSize(2 * Margin + ShadowOffset, 2 * Margin + ShadowOffset);
    const QSizeF full = PagePixelsAt(100);
    // An empty area, as before the viewport is laid out, leaves the zoom unchanged.
    if (area.isEmpty() || full.isEmpty())
        return;
    // Example: an area 600 px wide and a page 794 px wide at 100 give 75.6; FitPage also takes the
    // smaller height ratio.
    double percent = 100.0 * area.width() / full.width();
    if (FZoomMode == TZoomMode::FitPage) {
        percent = std::min(percent, 100.0 * area.height() / full.height());
    } else if (full.height() * percent / 100 > area.height()) {
        // The page will scroll: leave room for the vertical scroll bar.
        const int bar = verticalScrollBar()->sizeHint().width();
        // Example: a 15 px bar gives (600 − 15) / 794 ≈ 73.7 percent.
        percent = 100.0 * (area.width() - bar) / full.width();
    }
    // Flooring keeps the fitted page from exceeding the area by rounding up.
    ApplyZoom(int(std::floor(percent)));
}

QSizeF TQRPreview::PagePixelsAt(double percent) const {
    // Without a printer, the size of A4 portrait is used.
    const QSizeF mm = FPrinter ? FPrinter->PageSizeMm() : QSizeF(210, 297);
    // Millimetres / 25.4 gives inches, times the logical DPI gives pixels: 210 mm at 96 DPI and
    // 100 percent is about 793.7 px.
    return QSizeF(mm.width() / MmPerInch * logicalDpiX() * percent / 100,
                  mm.height() / MmPerInch * logicalDpiY() * percent / 100);
}

QSize TQRPreview::PagePixels() const {
    const QSizeF px = PagePixelsAt(FZoom);
    // At least 1 pixel on each side, so a zero paper size never gives an empty page widget.
    return QSize(std::max(1, int(std::floor(px.width()))),
                 std::max(1, int(std::floor(px.height()))));
}

void TQRPreview::ApplyZoom(int percent) {
    // Every zoom, fixed or fitted, ends up within 10..500.
    FZoom = std::clamp(percent, MinZoom, MaxZoom);
    const QSize page = PagePixels();
    FPage->resize(page.width() + 2 * Margin + ShadowOffset,
                  page.height() + 2 * Margin + ShadowOffset);
    PageContentChanged();
}

void TQRPreview::PagesChanged() {
    // The first page brings the paper size, and a following zoom depends on it.
    UpdateZoom();
}

void TQRPreview::PageContentChanged() {
    FPage->update();
    if (QAccessible::isActive()) {
        // The page's accessible children depend on the shown page and zoom, so tools are told to
        // fetch them again.
        QAccessibleEvent event(FPage, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
}

void TQRPreview::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // A fixed zoom ignores viewport resizes.
    if (FZoomMode != TZoomMode::Fixed)
        UpdateZoom();
}

void TQRPreview::keyPressEvent(QKeyEvent* event) {
    // Paging keys belong to the window, which turns pages with them; the
    // arrow keys still scroll.
    switch (event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Escape:
        // An ignored key event passes on to the parent widget.
        event->ignore();
        return;
    default:
        QScrollArea::keyPressEvent(event);
    }
}
