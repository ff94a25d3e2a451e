/*
 * Holds the pages of one report run and replays them. The report clears the store, appends each
 * finished page, advances the progress and finally marks the run finished; each step calls its
 * hook when one is set. RenderPage then draws any stored page into a target rectangle on any
 * painter.
 */
#include "printing/QRPrinter.h"

#include <QPainter>

void TQRPrinter::RenderPage(QPainter& painter, int index, const QRectF& target) const {
    const QSizeF units(ReportUnits::FromMm(FPageSizeMm.width()),
                       ReportUnits::FromMm(FPageSizeMm.height()));
    const QPicture& picture = Page(index).Picture;
    // QPicture replays its coordinates scaled by the device's resolution over
    // its own; undoing that keeps one report unit the same on every device.
    QPaintDevice* device = painter.device();
    const double dpiX = device ? double(picture.logicalDpiX()) / device->logicalDpiX() : 1.0;
    const double dpiY = device ? double(picture.logicalDpiY()) / device->logicalDpiY() : 1.0;
    painter.save();
    painter.translate(target.topLeft());
    // Maps report units onto the target; the clip that follows keeps drawing that spills past the
    // paper out of the target.
    painter.scale(target.width() / units.width(), target.height() / units.height());
    painter.setClipRect(QRectF(QPointF(0, 0), units), Qt::IntersectClip);
    painter.scale(dpiX, dpiY);
    painter.drawPicture(0, 0, picture);
    painter.restore();
}

void TQRPrinter::Clear() {
    FPages.clear();
    FFinished = false;
    FProgress = 0;
}

TQRPage& TQRPrinter::AddPage() {
    FPages.emplace_back();
    return FPages.back();
}

void TQRPrinter::SetProgress(int percent) {
    percent = qBound(0, percent, 100);
    // An unchanged value calls no hook.
    if (percent == FProgress)
        return;
    FProgress = percent;
    if (OnProgressUpdate)
        OnProgressUpdate(percent);
}

void TQRPrinter::SetFinished(bool finished) {
    FFinished = finished;
    // Only marking the run finished calls OnPageAvailable.
    if (finished && OnPageAvailable)
        OnPageAvailable();
}
