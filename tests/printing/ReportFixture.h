#pragma once

#include "printing/QuickRep.h"

#include <QImage>
#include <QPainter>
#include <QStringList>

#include <vector>

// A small band report for tests of the report layer and of what builds on
// it: one detail record per entry of Records, each a label with that text,
// under a page header "Header" and over a page footer "Page n". Margins of
// 10 mm keep positions easy to work out: on A4 portrait the printable area
// runs from 10 to 287 mm.
class TLabelReport : public TQuickRep {
public:
    explicit TLabelReport(int records, double detailMm = 50, double headerMm = 20,
                          double footerMm = 10) {
        MarginsMm = QMarginsF(10, 10, 10, 10);
        ReportTitle = QStringLiteral("Label Report");
        for (int i = 1; i <= records; ++i)
            Records << QStringLiteral("Record %1").arg(i);
        Header = CreateBand(TQRBandType::PageHeader, headerMm);
        Header->AddLabel(0, 0, 0, 0, QStringLiteral("Header"), TReportFont::Of(10));
        Detail = CreateBand(TQRBandType::Detail, detailMm);
        DetailLabel = Detail->AddLabel(0, 0, 0, 0, QString(), TReportFont::Of(10));
        Footer = CreateBand(TQRBandType::PageFooter, footerMm);
        FooterLabel = Footer->AddLabel(0, 0, 0, 0, QString(), TReportFont::Of(8));
        Footer->OnBeforePrint = [this](TQRBand&, bool&) {
            FooterLabel->Caption = QStringLiteral("Page %1").arg(CurrentPage());
        };
        OnBeforePrint = [this] { Index = 0; };
        OnNeedData = [this](bool& more) {
            more = Index < Records.size();
            if (!more)
                return;
            DetailLabel->Caption = Records[Index++];
            SubIndex = 0;
        };
        RecordCount = [this] { return int(Records.size()); };
    }

    // Adds a sub-detail: record r (1-based) gets RowsPerRecord[r - 1] rows
    // "Sub r.k" and then its footer "Total r".
    void AddSubRows(std::vector<int> rowsPerRecord, double rowMm, double footerMm) {
        RowsPerRecord = std::move(rowsPerRecord);
        Sub = AddSubDetail(rowMm);
        TQRLabel* row = Sub->AddLabel(0, 0, 0, 0, QString(), TReportFont::Of(8));
        Sub->OnNeedData = [this, row](bool& more) {
            const size_t record = size_t(Index - 1);
            more = record < RowsPerRecord.size() && SubIndex < RowsPerRecord[record];
            if (more)
                row->Caption = QStringLiteral("Sub %1.%2").arg(Index).arg(++SubIndex);
        };
        GroupFooter = CreateBand(TQRBandType::GroupFooter, footerMm);
        TQRLabel* total = GroupFooter->AddLabel(0, 0, 0, 0, QString(), TReportFont::Of(10, true));
        GroupFooter->OnBeforePrint = [this, total](TQRBand&, bool&) {
            total->Caption = QStringLiteral("Total %1").arg(Index);
        };
        Sub->FooterBand = GroupFooter;
    }

    QStringList Records;
    int Index = 0;    // records handed out
    int SubIndex = 0; // rows of the current record handed out
    std::vector<int> RowsPerRecord;

    TQRBand* Header = nullptr;
    TQRBand* Detail = nullptr;
    TQRBand* Footer = nullptr;
    TQRLabel* DetailLabel = nullptr;
    TQRLabel* FooterLabel = nullptr;
    TQRSubDetail* Sub = nullptr;
    TQRBand* GroupFooter = nullptr;
};

// A page's texts in drawing order as "text@top", tops in millimetres to one
// decimal: "Header@10 Record 1@30 Page 1@277".
inline QString PageTexts(const TQRPage& page) {
    QStringList parts;
    for (const TReportTextItem& t : page.Texts)
        parts << QStringLiteral("%1@%2").arg(t.Text).arg(qRound(t.RectMm.top() * 10) / 10.0);
    return parts.join(QLatin1Char(' '));
}

inline QStringList AllPageTexts(const TQRPrinter& printer) {
    QStringList pages;
    for (int i = 0; i < printer.PageCount(); ++i)
        pages << PageTexts(printer.Page(i));
    return pages;
}

// Each page's texts, in drawing order.
inline std::vector<QStringList> PageTextLists(const TQRPrinter& printer) {
    std::vector<QStringList> pages;
    for (int i = 0; i < printer.PageCount(); ++i) {
        QStringList texts;
        for (const TReportTextItem& t : printer.Page(i).Texts)
            texts << t.Text;
        pages.push_back(texts);
    }
    return pages;
}

// Page `index` as the paper would show it, at `dpi` dots per inch.
inline QImage RenderPageImage(const TQRPrinter& printer, int index, double dpi = 150) {
    const double pxPerMm = dpi / 25.4;
    const QSizeF size = printer.PageSizeMm() * pxPerMm;
    QImage image(size.toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    printer.RenderPage(p, index, QRectF(QPointF(0, 0), size));
    return image;
}
