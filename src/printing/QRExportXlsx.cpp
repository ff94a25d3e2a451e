#include "printing/QRExportText.h"

#include "printing/QRPrinter.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// Excel's limits: characters in a cell, width of a column in characters.
constexpr qsizetype MaxCellChars = 32767;
constexpr double MinColumnWidth = 8.43; // Excel's default
constexpr double MaxColumnWidth = 60;

// A cell holds any text but XML's forbidden control characters; an over-long
// text is cut to what a cell can hold rather than failing the whole export.
QByteArray CellText(const QString& text) {
    QString out;
    out.reserve(std::min(text.size(), MaxCellChars));
    for (QChar c : text) {
        if (out.size() == MaxCellChars)
            break;
        if (c.unicode() >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r')
            out += c;
    }
    if (!out.isEmpty() && out.back().isHighSurrogate())
        out.chop(1);
    return out.toUtf8();
}

// Closes the workbook exactly once, also when the export stops early:
// libxlsxwriter frees a workbook only in workbook_close.
class TWorkbook {
public:
    explicit TWorkbook(const QByteArray& path) : FBook(workbook_new(path.constData())) {}
    ~TWorkbook() {
        if (FBook)
            workbook_close(FBook);
    }
    TWorkbook(const TWorkbook&) = delete;
    TWorkbook& operator=(const TWorkbook&) = delete;

    lxw_workbook* Get() const { return FBook; }
    lxw_error Close() {
        const lxw_error result = workbook_close(FBook);
        FBook = nullptr;
        return result;
    }

private:
    lxw_workbook* FBook;
};

class TQRXlsxFilter : public TQRExportFilter {
public:
    QString Extension() const override { return QStringLiteral("XLSX"); }
    QString Description() const override { return QStringLiteral("Excel workbook"); }

    // One worksheet per page, "Page 1", "Page 2", ...; each row of the page
    // one row of the sheet, its items in the columns from A on in the order
    // of x. Every cell is a string: a name from the planner that starts with
    // "=" stays a name and never becomes a formula.
    void Export(const TQRPrinter& pages, const QString& fileName) override {
        // libxlsxwriter writes straight to the name it is given, so it gets
        // a temporary beside the target that is renamed over it once the
        // workbook is complete.
        const QFileInfo target(fileName);
        QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                            QStringLiteral(".XXXXXX"));
        if (!temp.open())
            throw ReportExport::WriteError(fileName, temp.errorString());
        temp.close();

        TWorkbook book(QFile::encodeName(temp.fileName()));
        if (!book.Get())
            throw ReportExport::WriteError(fileName, QStringLiteral("cannot create the workbook"));
        const QByteArray title = pages.Title().toUtf8();
        lxw_doc_properties properties{};
        properties.title = const_cast<char*>(title.constData());
        Check(fileName, workbook_set_properties(book.Get(), &properties));

        lxw_format* bold = workbook_add_format(book.Get());
        format_set_bold(bold);
        lxw_format* italic = workbook_add_format(book.Get());
        format_set_italic(italic);
        lxw_format* boldItalic = workbook_add_format(book.Get());
        format_set_bold(boldItalic);
        format_set_italic(boldItalic);

        // A workbook needs a sheet even when the report has no page.
        const int sheets = std::max(1, pages.PageCount());
        for (int p = 0; p < sheets; ++p) {
            const QByteArray name = QStringLiteral("Page %1").arg(p + 1).toUtf8();
            lxw_worksheet* sheet = workbook_add_worksheet(book.Get(), name.constData());
            if (!sheet)
                throw ReportExport::WriteError(fileName, QStringLiteral("cannot add a worksheet"));
            if (pages.Orientation() == QPageLayout::Landscape)
                worksheet_set_landscape(sheet);
            if (p >= pages.PageCount())
                break;
            std::vector<double> widths;
            const std::vector<TReportRow> rows = FormRows(pages.Page(p).Texts);
            if (rows.size() > LXW_ROW_MAX)
                throw ReportExport::WriteError(fileName, QStringLiteral("too many rows"));
            for (size_t r = 0; r < rows.size(); ++r) {
                if (rows[r].size() > LXW_COL_MAX)
                    throw ReportExport::WriteError(fileName, QStringLiteral("too many columns"));
                for (size_t c = 0; c < rows[r].size(); ++c) {
                    const TReportTextItem& item = rows[r][c];
                    lxw_format* format = item.Font.Bold ? (item.Font.Italic ? boldItalic : bold)
                                                        : (item.Font.Italic ? italic : nullptr);
                    Check(fileName,
                          worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c),
                                                 CellText(item.Text).constData(), format));
                    // A lone text (a heading) runs on into the empty cells
                    // beside it; only texts in company set a column's width.
                    if (rows[r].size() == 1)
                        continue;
                    if (widths.size() <= c)
                        widths.resize(c + 1, MinColumnWidth);
                    widths[c] = std::max(widths[c],
                                         double(ReportExport::CodePointCount(item.Text)) + 2);
                }
            }
            for (size_t c = 0; c < widths.size(); ++c)
                worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c),
                                     std::min(widths[c], MaxColumnWidth), nullptr);
        }
        Check(fileName, book.Close());

        // Keep the target's permissions when replacing it; a new file gets
        // the usual read-for-all, not the temporary's owner-only mode.
        QFile::setPermissions(temp.fileName(),
                              target.exists() ? QFile::permissions(fileName)
                                              : QFile::ReadOwner | QFile::WriteOwner |
                                                    QFile::ReadUser | QFile::WriteUser |
                                                    QFile::ReadGroup | QFile::ReadOther);
        std::error_code error;
        std::filesystem::rename(std::filesystem::path(temp.fileName().toStdU16String()),
                                std::filesystem::path(fileName.toStdU16String()), error);
        if (error)
            throw ReportExport::WriteError(fileName, QString::fromStdString(error.message()));
        temp.setAutoRemove(false);
    }

private:
    static void Check(const QString& fileName, lxw_error result) {
        if (result != LXW_NO_ERROR)
            throw ReportExport::WriteError(fileName, QString::fromUtf8(lxw_strerror(result)));
    }
};

} // namespace

std::unique_ptr<TQRExportFilter> ReportExport::CreateXlsxFilter() {
    return std::make_unique<TQRXlsxFilter>();
}
