#include "printing/QuickRep.h"

#include "printing/ReportPrinting.h"

#include <QFontMetricsF>
#include <QPageRanges>
#include <QPainter>
#include <QPrinter>

#include <algorithm>

namespace {

// Band positions are sums of millimetre figures; a band that ends a hair
// below the page footer still fits.
constexpr double FitSlackMm = 0.001;

} // namespace

// ---------------------------------------------------------------- elements

void TQRLabel::Print(TQuickRep&, TReportCanvas& canvas, const QRectF& area) {
    if (Caption.isEmpty())
        return;
    QRectF box = area;
    const TReportFont font = SmallestPoints > 0 && box.width() > 0
                                 ? TReportCanvas::FitFont(Caption, Font, box.width(), SmallestPoints)
                                 : Font;
    if (box.width() <= 0) {
        const double width = TReportCanvas::TextWidth(Caption, font);
        if (Alignment & Qt::AlignRight)
            box.setLeft(area.left() - width);
        box.setWidth(width);
    }
    // A label's text sits at the top of its box unless it asks otherwise.
    Qt::Alignment alignment = Alignment;
    if (!(alignment & Qt::AlignVertical_Mask))
        alignment |= Qt::AlignTop;
    // A name in a fall-back font (CJK) has a taller line than the report
    // font, and its baseline moves down with it: the box grows away from
    // its aligned edge so the glyphs are not cut, while the text keeps its
    // place.
    const double lineMm =
        std::max(TReportCanvas::TextHeight(font),
                 ReportUnits::ToMm(QFontMetricsF(font.ToQFont()).boundingRect(Caption).height()));
    if (box.height() <= 0) {
        box.setHeight(lineMm);
    } else if (lineMm > box.height()) {
        const double grow = lineMm - box.height();
        if (alignment & Qt::AlignBottom)
            box.setTop(box.top() - grow);
        else if (alignment & Qt::AlignVCenter)
            box.adjust(0, -grow / 2, 0, grow / 2);
        else
            box.setBottom(box.bottom() + grow);
    }
    canvas.Text(box, Caption, font, alignment);
}

void TQRShape::Print(TQuickRep&, TReportCanvas& canvas, const QRectF& area) {
    canvas.SetPen(PenMm);
    switch (Kind) {
    case TKind::HorLine:
        canvas.Line(area.topLeft(), area.topRight());
        break;
    case TKind::VertLine:
        canvas.Line(area.topLeft(), area.bottomLeft());
        break;
    case TKind::Rectangle:
        canvas.Rect(area);
        break;
    }
}

TQRLabel* TQRBand::AddLabel(double x, double y, double width, double height, const QString& caption,
                            const TReportFont& font, Qt::Alignment alignment) {
    TQRLabel* label = Add<TQRLabel>(QRectF(x, y, width, height));
    label->Caption = caption;
    label->Font = font;
    label->Alignment = alignment;
    return label;
}

TQRShape* TQRBand::AddShape(TQRShape::TKind kind, const QRectF& rectMm) {
    TQRShape* shape = Add<TQRShape>(rectMm);
    shape->Kind = kind;
    return shape;
}

// ---------------------------------------------------------------- a run

// One generation of the report into a TQRPrinter. Pages open lazily, when
// the first band needs one, so a page break asked for by the last band
// leaves no empty page behind. A page is recorded into the run's own picture
// and handed to the printer only when complete: whoever watches the printer
// never sees a page still being drawn.
struct TQuickRep::TRun {
    TRun(TQuickRep& report, TQRPrinter& target, TQRDestination destination)
        : Report(report), Target(target), Destination(destination) {
        Report.FDestination = destination;
        Report.FCurrentPage = 0;
        Target.Clear();
        if (Report.OnBeforePrint)
            Report.OnBeforePrint();
        // The report's own before-print may retitle or re-paper it.
        Target.SetPageSizeMm(Report.PageSizeMm());
        Target.SetTitle(Report.ReportTitle);
        Printable = Report.PrintableRectMm();
    }

    bool Step() {
        if (Done)
            return false;
        bool more = false;
        if (Report.OnNeedData)
            Report.OnNeedData(more);
        if (!more) {
            Finish();
            return false;
        }
        PrintRecord();
        ++Records;
        const int expected = Report.RecordCount ? Report.RecordCount() : 0;
        // 100 means finished, so a record count that was too low must not
        // announce it early.
        if (expected > 0)
            Target.SetProgress(std::min(99, int(qint64(Records) * 100 / expected)));
        return true;
    }

    void PrintRecord() {
        if (TQRBand* detail = Report.Band(TQRBandType::Detail))
            Place(*detail);
        std::vector<TQRBand*> footersOfSubDetails;
        for (const auto& band : Report.FBands) {
            if (band->Type() != TQRBandType::SubDetail)
                continue;
            auto& sub = static_cast<TQRSubDetail&>(*band);
            if (sub.FooterBand)
                footersOfSubDetails.push_back(sub.FooterBand);
            if (!sub.Enabled)
                continue;
            for (;;) {
                bool more = false;
                if (sub.OnNeedData)
                    sub.OnNeedData(more);
                if (!more)
                    break;
                Place(sub);
            }
            if (sub.FooterBand)
                Place(*sub.FooterBand);
        }
        // A group footer that belongs to no sub-detail closes the record.
        for (const auto& band : Report.FBands) {
            if (band->Type() == TQRBandType::GroupFooter &&
                std::find(footersOfSubDetails.begin(), footersOfSubDetails.end(), band.get()) ==
                    footersOfSubDetails.end())
                Place(*band);
        }
    }

    void Finish() {
        if (Records == 0 && Report.PrintIfEmpty && !PageOpen)
            OpenPage();
        if (PageOpen)
            ClosePage();
        Done = true;
        Target.SetProgress(100);
        Target.SetFinished(true);
        // A run to the printer reports once, from Print, with the job's outcome.
        if (Destination != TQRDestination::Printer && Report.OnAfterPrint)
            Report.OnAfterPrint(Destination, TQRPrintResult::Printed);
    }

    // A body band (detail, sub-detail, group footer) below the last one.
    void Place(TQRBand& band) {
        if (!band.Enabled)
            return;
        bool print = true;
        if (band.OnBeforePrint)
            band.OnBeforePrint(band, print);
        if (!print)
            return;
        const double height = std::max(0.0, band.HeightMm);
        if (BreakPending)
            NewPage();
        else if (!PageOpen)
            OpenPage();
        // A band taller than a whole page prints alone rather than forever
        // starting new pages.
        if (!BodyEmpty && Y + height > BodyBottom + FitSlackMm)
            NewPage();
        double top = Y;
        if (band.AlignToBottom) {
            top = std::max(Y, BodyBottom - height);
            BreakPending = true;
        }
        PrintBand(band, top);
        Y = top + height;
        BodyEmpty = false;
    }

    void NewPage() {
        if (PageOpen)
            ClosePage();
        OpenPage();
    }

    void OpenPage() {
        Page = TQRPage();
        Painter = std::make_unique<QPainter>();
        Painter->begin(&Page.Picture);
        Painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                                QPainter::SmoothPixmapTransform);
        Canvas = std::make_unique<TReportCanvas>(*Painter, &Page.Texts);
        PageOpen = true;
        BreakPending = false;
        BodyEmpty = true;
        Report.FCurrentPage = Target.PageCount() + 1;

        Y = Printable.top();
        if (TQRBand* header = Report.Band(TQRBandType::PageHeader); header && header->Enabled) {
            bool print = true;
            if (header->OnBeforePrint)
                header->OnBeforePrint(*header, print);
            if (print) {
                PrintBand(*header, Y);
                Y += std::max(0.0, header->HeightMm);
            }
        }
        BodyBottom = Printable.bottom();
        if (TQRBand* footer = Report.Band(TQRBandType::PageFooter); footer && footer->Enabled)
            BodyBottom -= std::max(0.0, footer->HeightMm);
    }

    void ClosePage() {
        if (TQRBand* footer = Report.Band(TQRBandType::PageFooter); footer && footer->Enabled) {
            bool print = true;
            if (footer->OnBeforePrint)
                footer->OnBeforePrint(*footer, print);
            if (print)
                PrintBand(*footer, Printable.bottom() - std::max(0.0, footer->HeightMm));
        }
        Canvas.reset();
        Painter->end();
        Painter.reset();
        PageOpen = false;
        Target.AddPage() = std::move(Page);
        Page = TQRPage();
        if (Target.OnPageAvailable)
            Target.OnPageAvailable();
    }

    void PrintBand(TQRBand& band, double top) {
        const QRectF bandRect(Printable.left(), top, Printable.width(), band.HeightMm);
        for (const auto& element : band.Elements()) {
            if (!element->Enabled)
                continue;
            // Elements set pens and fonts freely; none leaks into the next.
            Painter->save();
            element->Print(Report, *Canvas, element->Rect.translated(bandRect.topLeft()));
            Painter->restore();
        }
        const TQRFrame& f = band.Frame;
        if (f.Left || f.Top || f.Right || f.Bottom) {
            Painter->save();
            Canvas->SetPen(f.WidthMm);
            if (f.Top)
                Canvas->Line(bandRect.topLeft(), bandRect.topRight());
            if (f.Bottom)
                Canvas->Line(bandRect.bottomLeft(), bandRect.bottomRight());
            if (f.Left)
                Canvas->Line(bandRect.topLeft(), bandRect.bottomLeft());
            if (f.Right)
                Canvas->Line(bandRect.topRight(), bandRect.bottomRight());
            Painter->restore();
        }
    }

    TQuickRep& Report;
    TQRPrinter& Target;
    TQRDestination Destination;
    QRectF Printable;

    TQRPage Page; // the page being recorded
    std::unique_ptr<QPainter> Painter;
    std::unique_ptr<TReportCanvas> Canvas;
    bool PageOpen = false;
    bool BodyEmpty = true;
    bool BreakPending = false;
    double Y = 0;          // top of the next body band, mm
    double BodyBottom = 0; // top of the page footer, mm

    int Records = 0;
    bool Done = false;
};

// ---------------------------------------------------------------- report

TQuickRep::TQuickRep() = default;
TQuickRep::~TQuickRep() = default;

void TQuickRep::UseCurrentPrinter() {
    PageSize = TReportPrinting::CurrentPaper();
}

TQRBand* TQuickRep::CreateBand(TQRBandType type, double heightMm) {
    if (type == TQRBandType::SubDetail)
        return AddSubDetail(heightMm);
    // A report has one page header, detail and page footer each; group
    // footers come one per sub-detail.
    if (type != TQRBandType::GroupFooter) {
        if (TQRBand* existing = Band(type)) {
            existing->HeightMm = heightMm;
            return existing;
        }
    }
    FBands.push_back(std::make_unique<TQRBand>(type));
    FBands.back()->HeightMm = heightMm;
    return FBands.back().get();
}

TQRSubDetail* TQuickRep::AddSubDetail(double heightMm) {
    auto sub = std::make_unique<TQRSubDetail>();
    sub->HeightMm = heightMm;
    TQRSubDetail* raw = sub.get();
    FBands.push_back(std::move(sub));
    return raw;
}

TQRBand* TQuickRep::Band(TQRBandType type) const {
    for (const auto& band : FBands) {
        if (band->Type() == type)
            return band.get();
    }
    return nullptr;
}

QSizeF TQuickRep::PageSizeMm() const {
    const QSizeF paper = PageSize.size(QPageSize::Millimeter);
    const double shortSide = std::min(paper.width(), paper.height());
    const double longSide = std::max(paper.width(), paper.height());
    return Orientation == QPageLayout::Landscape ? QSizeF(longSide, shortSide)
                                                 : QSizeF(shortSide, longSide);
}

QRectF TQuickRep::PrintableRectMm() const {
    const QSizeF page = PageSizeMm();
    return QRectF(MarginsMm.left(), MarginsMm.top(),
                  std::max(0.0, page.width() - MarginsMm.left() - MarginsMm.right()),
                  std::max(0.0, page.height() - MarginsMm.top() - MarginsMm.bottom()));
}

void TQuickRep::Start(TQRDestination destination) {
    // Ending a run in progress ends its painter before the pages are cleared.
    FRun.reset();
    FRun = std::make_unique<TRun>(*this, FPrinter, destination);
}

bool TQuickRep::Step() {
    return FRun && FRun->Step();
}

void TQuickRep::GenerateInto(TQRPrinter& printer, TQRDestination destination) {
    // The preview's run and pages stay as they are; only the report's own
    // data cursor (reset by its before-print) moves.
    struct TRestore {
        TQuickRep& Report;
        std::unique_ptr<TRun> Run;
        TQRDestination Destination;
        int Page;
        ~TRestore() {
            Report.FRun = std::move(Run);
            Report.FDestination = Destination;
            Report.FCurrentPage = Page;
        }
    } restore{*this, std::move(FRun), FDestination, FCurrentPage};
    FRun = std::make_unique<TRun>(*this, printer, destination);
    while (FRun->Step()) {
    }
}

namespace {

QString PrinterLabel(const QPrinter& printer) {
    if (!printer.printerName().isEmpty())
        return printer.printerName();
    if (!printer.outputFileName().isEmpty())
        return printer.outputFileName();
    return QStringLiteral("the printer");
}

// Where a page of `pageMm` goes on the printer's page: at the top-left,
// scaled to fit with its proportions kept, for paper other than the report's.
QRectF FitPage(const QRectF& devicePage, QSizeF pageMm) {
    if (pageMm.isEmpty())
        return devicePage;
    const double scale =
        std::min(devicePage.width() / pageMm.width(), devicePage.height() / pageMm.height());
    return QRectF(devicePage.topLeft(), pageMm * scale);
}

} // namespace

TQRPrintResult TQuickRep::Print(QWidget* parent, QString* error) {
    QString message;
    auto job = [&]() -> TQRPrintResult {
        const QString noPrinter = QStringLiteral(
            "No printer is installed on this computer. Preview and export still work.");
        if (!TReportPrinting::HasPrinter()) {
            message = noPrinter;
            return TQRPrintResult::NoPrinter;
        }
        std::unique_ptr<QPrinter> printer = TReportPrinting::CreatePrinter();
        if (!printer) {
            message = noPrinter;
            return TQRPrintResult::NoPrinter;
        }
        printer->setFullPage(true);
        printer->setPageSize(PageSize);
        printer->setPageOrientation(Orientation);
        printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        if (!ReportTitle.isEmpty())
            printer->setDocName(ReportTitle);
        if (!TReportPrinting::ExecPrintDialog(*printer, parent))
            return TQRPrintResult::Cancelled;

        TQRPrinter pages;
        try {
            GenerateInto(pages, TQRDestination::Printer);
        } catch (const std::exception& e) {
            message = QStringLiteral("The report for \"%1\" could not be prepared: %2")
                          .arg(PrinterLabel(*printer), QString::fromUtf8(e.what()));
            return TQRPrintResult::Failed;
        }

        std::vector<int> chosen; // 1-based
        const bool ranged =
            printer->printRange() == QPrinter::PageRange && !printer->pageRanges().isEmpty();
        for (int page = 1; page <= pages.PageCount(); ++page) {
            if (!ranged || printer->pageRanges().contains(page))
                chosen.push_back(page);
        }
        if (printer->pageOrder() == QPrinter::LastPageFirst)
            std::reverse(chosen.begin(), chosen.end());
        if (chosen.empty()) {
            message = QStringLiteral("Nothing was sent to \"%1\": the report has %2 page(s) and "
                                     "none of them is in the chosen range.")
                          .arg(PrinterLabel(*printer))
                          .arg(pages.PageCount());
            return TQRPrintResult::Failed;
        }

        QPainter painter;
        if (!painter.begin(printer.get())) {
            message =
                QStringLiteral("Printing on \"%1\" could not start.").arg(PrinterLabel(*printer));
            return TQRPrintResult::Failed;
        }
        const QRectF target = FitPage(printer->pageRect(QPrinter::DevicePixel), pages.PageSizeMm());
        bool ok = true;
        for (size_t i = 0; i < chosen.size() && ok; ++i) {
            if (i > 0)
                ok = printer->newPage();
            if (ok)
                pages.RenderPage(painter, chosen[i] - 1, target);
        }
        ok = painter.end() && ok;
        if (!ok || printer->printerState() == QPrinter::Error ||
            printer->printerState() == QPrinter::Aborted) {
            message = QStringLiteral("Printing on \"%1\" failed.").arg(PrinterLabel(*printer));
            return TQRPrintResult::Failed;
        }
        return TQRPrintResult::Printed;
    };
    const TQRPrintResult result = job();
    if (error)
        *error = message;
    if (OnAfterPrint)
        OnAfterPrint(TQRDestination::Printer, result);
    return result;
}
