#pragma once

#include "printing/ReportCanvas.h"

#include <QPageLayout>
#include <QPicture>
#include <QSizeF>
#include <QString>

#include <functional>
#include <vector>

class QPainter;

// One generated page: its picture (the metafile, in report units) and the
// texts drawn on it, in drawing order.
struct TQRPage {
    QPicture Picture;
    std::vector<TReportTextItem> Texts;
};

// The generated pages of one report run and what the preview, the printer
// and the export filters need to know about them. The report fills it; the
// preview watches it through the two hooks.
class TQRPrinter {
public:
    // Page size in millimetres as oriented (landscape: wider than high).
    QSizeF PageSizeMm() const { return FPageSizeMm; }
    void SetPageSizeMm(QSizeF size) { FPageSizeMm = size; }
    QPageLayout::Orientation Orientation() const {
        return FPageSizeMm.width() > FPageSizeMm.height() ? QPageLayout::Landscape
                                                           : QPageLayout::Portrait;
    }
    // The report's title (PDF document title, header line).
    const QString& Title() const { return FTitle; }
    void SetTitle(const QString& title) { FTitle = title; }

    int PageCount() const { return int(FPages.size()); }
    const TQRPage& Page(int index) const { return FPages.at(size_t(index)); } // 0-based
    bool Finished() const { return FFinished; }
    int Progress() const { return FProgress; } // 0..100

    // Replays page `index` on `painter`, scaled so the page fills `target`
    // (device coordinates of the painter).
    void RenderPage(QPainter& painter, int index, const QRectF& target) const;

    // Filled by the report while it generates.
    void Clear();
    TQRPage& AddPage();
    void SetProgress(int percent);
    void SetFinished(bool finished);

    // Hooks for the preview: a page was added or generation finished; the
    // progress changed; the preview closed.
    std::function<void()> OnPageAvailable;
    std::function<void(int)> OnProgressUpdate;
    std::function<void()> OnPreviewClosed;

private:
    QSizeF FPageSizeMm{210, 297};
    QString FTitle;
    std::vector<TQRPage> FPages;
    bool FFinished = false;
    int FProgress = 0;
};
