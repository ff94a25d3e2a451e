#pragma once

#include "printing/QRExportFilter.h"

#include <QByteArray>
#include <QString>

#include <memory>

// What the export filters share: where a text's line lies, where its glyphs
// start, and the one way every filter writes its file.
namespace ReportExport {

// The vertical extent, in mm from the page top, of the line a text occupies.
struct TLineExtent {
    double Top;
    double Bottom;
};
TLineExtent LineExtent(const TReportTextItem& item);

// Where the text's first glyph lies, in mm from the page's left, estimated
// from the alignment and the font size (no font metrics needed).
double TextLeftMm(const TReportTextItem& item);

// Characters as a reader counts them: a surrogate pair is one.
int CodePointCount(const QString& text);

// The text on one line: tabs and line breaks become spaces, other control
// characters go.
QString SingleLine(const QString& text);

EReportExportError WriteError(const QString& fileName, const QString& cause);

// Writes `bytes` beside `fileName` and renames over it when complete. On
// failure throws EReportExportError, removes the temporary and leaves the
// target as it was (absent, or the earlier file).
void WriteFileAtomically(const QString& fileName, const QByteArray& bytes);

std::unique_ptr<TQRExportFilter> CreateXlsxFilter();

} // namespace ReportExport
