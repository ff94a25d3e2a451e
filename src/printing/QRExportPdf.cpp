#include "printing/QRExportFilter.h"

#include "printing/QRPrinter.h"

#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>

namespace {

[[noreturn]] void Fail(const QString& fileName, const QString& cause) {
    throw EReportExportError(QStringLiteral("The PDF file \"%1\" could not be written: %2")
                                 .arg(QDir::toNativeSeparators(fileName), cause));
}

} // namespace

void ExportPdf(const TQRPrinter& pages, const QString& fileName, const QString& title) {
    // The PDF goes to a temporary file beside the target, which replaces the
    // target only once complete: a failed write leaves the old file (or none).
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        Fail(fileName, file.errorString());
    {
        QPdfWriter writer(&file);
        writer.setTitle(title.isEmpty() ? pages.Title() : title);
        writer.setCreator(QStringLiteral("Orvane Network"));
        writer.setResolution(1200);
        // A standard paper by its own name (A4 rather than a custom size of
        // the same measures), turned as the report is.
        const QSizeF mm = pages.PageSizeMm();
        const QSizeF portrait(std::min(mm.width(), mm.height()), std::max(mm.width(), mm.height()));
        const QPageSize paper(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
        writer.setPageLayout(QPageLayout(paper, pages.Orientation(), QMarginsF(0, 0, 0, 0)));

        QPainter painter;
        if (!painter.begin(&writer))
            Fail(fileName, file.errorString().isEmpty()
                               ? QStringLiteral("the PDF writer did not start")
                               : file.errorString());
        const QRectF page(0, 0, writer.width(), writer.height());
        for (int i = 0; i < pages.PageCount(); ++i) {
            if (i > 0)
                writer.newPage();
            pages.RenderPage(painter, i, page);
        }
        painter.end();
    }
    if (file.error() != QFileDevice::NoError)
        Fail(fileName, file.errorString());
    if (!file.commit())
        Fail(fileName, file.errorString());
}
