#pragma once

#include "printing/ReportCanvas.h"

#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class TQRPrinter;

// A failed export: the message names the file and the cause.
class EReportExportError : public std::runtime_error {
public:
    explicit EReportExportError(const QString& message)
        : std::runtime_error(message.toStdString()), FMessage(message) {}
    const QString& Message() const { return FMessage; }

private:
    QString FMessage;
};

// One line of an exported page: the texts whose vertical extents overlap,
// ordered by x.
using TReportRow = std::vector<TReportTextItem>;
std::vector<TReportRow> FormRows(const std::vector<TReportTextItem>& pageTexts);

// An export filter writes the generated pages to one file. Writing goes to a
// temporary file that replaces the target only when complete, so a failure
// leaves no partial file that looks finished.
class TQRExportFilter {
public:
    virtual ~TQRExportFilter() = default;
    virtual QString Extension() const = 0;   // "CSV", no dot
    virtual QString Description() const = 0; // for the save dialog
    // Throws EReportExportError.
    virtual void Export(const TQRPrinter& pages, const QString& fileName) = 0;
};

// The filters the preview offers, looked up by file extension.
class TQRExportFilterLibrary {
public:
    struct TEntry {
        QString Extension;
        QString Description;
        std::function<std::unique_ptr<TQRExportFilter>()> Create;
    };
    // The built-in filters: text, comma separated, HTML, rich text, XLSX.
    static const std::vector<TEntry>& Filters();
    // The first filter whose extension equals `extension`, ignoring case.
    static const TEntry* Find(const QString& extension);
};

// PDF through QPdfWriter: one PDF page per generated page, page size and
// orientation of the report, text kept as text.
void ExportPdf(const TQRPrinter& pages, const QString& fileName, const QString& title);
