#pragma once

#include "printing/QRPrinter.h"
#include "printing/ReportCanvas.h"

#include <QMarginsF>
#include <QPageSize>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QWidget;
class TQuickRep;

// Something printable on a band. Positions are millimetres from the band's
// top-left corner.
class TQRElement {
public:
    virtual ~TQRElement() = default;
    QRectF Rect;                // in the band, mm
    bool Enabled = true;
    // Draws the element; `area` is its rectangle on the page in mm.
    virtual void Print(TQuickRep& report, TReportCanvas& canvas, const QRectF& area) = 0;
};

// A single-line text. A width of 0 sizes the label to its text, growing to the
// right from Rect's left edge, or to the left from it for right alignment.
class TQRLabel : public TQRElement {
public:
    QString Caption;
    TReportFont Font;
    Qt::Alignment Alignment = Qt::AlignLeft;
    // Above 0, a caption wider than a fixed-width label shrinks down to this
    // size instead of being cut.
    double SmallestPoints = 0;
    void Print(TQuickRep& report, TReportCanvas& canvas, const QRectF& area) override;
};

// A line or a rectangle. A horizontal line runs along Rect's top edge, a
// vertical line along its left edge.
class TQRShape : public TQRElement {
public:
    enum class TKind { HorLine, VertLine, Rectangle };
    TKind Kind = TKind::Rectangle;
    double PenMm = 0.26; // one pixel of a 96-dpi design
    void Print(TQuickRep& report, TReportCanvas& canvas, const QRectF& area) override;
};

enum class TQRBandType { PageHeader, Detail, SubDetail, GroupFooter, PageFooter };

struct TQRFrame {
    bool Left = false, Top = false, Right = false, Bottom = false;
    double WidthMm = 0.26;
    static TQRFrame All() { return {true, true, true, true}; }
};

class TQRBand {
public:
    explicit TQRBand(TQRBandType type) : FType(type) {}
    virtual ~TQRBand() = default;
    TQRBandType Type() const { return FType; }

    double HeightMm = 10;
    TQRFrame Frame;
    bool Enabled = true;
    // A group footer that goes to the bottom of the page (above the page
    // footer); what follows starts on a new page.
    bool AlignToBottom = false;
    // Runs before the band prints; clearing `print` skips it this time.
    std::function<void(TQRBand&, bool& print)> OnBeforePrint;

    template <class T> T* Add(const QRectF& rectMm) {
        auto e = std::make_unique<T>();
        e->Rect = rectMm;
        T* raw = e.get();
        FElements.push_back(std::move(e));
        return raw;
    }
    // A label at (x, y) mm; width 0 sizes it to its text.
    TQRLabel* AddLabel(double x, double y, double width, double height, const QString& caption,
                       const TReportFont& font, Qt::Alignment alignment = Qt::AlignLeft);
    TQRShape* AddShape(TQRShape::TKind kind, const QRectF& rectMm);
    const std::vector<std::unique_ptr<TQRElement>>& Elements() const { return FElements; }

private:
    TQRBandType FType;
    std::vector<std::unique_ptr<TQRElement>> FElements;
};

// A band printed once per record of its own data, after each detail band.
class TQRSubDetail : public TQRBand {
public:
    TQRSubDetail() : TQRBand(TQRBandType::SubDetail) {}
    std::function<void(bool& moreData)> OnNeedData;
    TQRBand* FooterBand = nullptr; // printed after the last record
};

// Where a run of the report goes.
enum class TQRDestination { Preview, Printer, Export };

// What a run to the printer came to.
enum class TQRPrintResult { Printed, Cancelled, Failed, NoPrinter };

// A band report: page header, one detail band per record (asked for through
// OnNeedData), sub-detail bands per detail with their group footer, and a page
// footer. Generation turns the bands into pages of a TQRPrinter; a report can
// generate all at once, or a record at a time so a preview shows pages while
// they come.
class TQuickRep {
public:
    TQuickRep();
    virtual ~TQuickRep();

    // Page set-up. The size is the paper's, portrait; the orientation turns it.
    QPageSize PageSize = QPageSize(QPageSize::A4);
    QPageLayout::Orientation Orientation = QPageLayout::Portrait;
    QMarginsF MarginsMm{12.7, 12.7, 12.7, 12.7};
    TReportFont Font;
    bool PrintIfEmpty = true;
    QString ReportTitle;
    // Takes the current printer's paper (A4 without a printer).
    void UseCurrentPrinter();

    // Bands; the page header, detail and page footer exist once created.
    TQRBand* CreateBand(TQRBandType type, double heightMm); // not for SubDetail
    TQRSubDetail* AddSubDetail(double heightMm);
    TQRBand* Band(TQRBandType type) const;                    // nullptr when absent

    // Events.
    std::function<void()> OnBeforePrint;
    std::function<void(bool& moreData)> OnNeedData;
    // After a run: `destination` says where it went; for the printer,
    // `result` says whether the job was accepted and painted without error.
    std::function<void(TQRDestination destination, TQRPrintResult result)> OnAfterPrint;
    // Expected number of detail records, for the progress figure (0: unknown).
    std::function<int()> RecordCount;

    // The run in progress.
    TQRDestination Destination() const { return FDestination; }
    int CurrentPage() const { return FCurrentPage; } // 1-based, while printing
    // The page area inside the margins, mm from the page's top-left.
    QRectF PrintableRectMm() const;
    QSizeF PageSizeMm() const; // oriented

    // The pages of the last preview run.
    TQRPrinter& QRPrinter() { return FPrinter; }

    // Generation into QRPrinter(): Start runs OnBeforePrint and clears the
    // pages; each Step prints one detail record (with its sub-details) and
    // returns false once the data is done and the last page finished.
    void Start(TQRDestination destination = TQRDestination::Preview);
    bool Step();
    void GenerateAll(TQRDestination destination = TQRDestination::Preview) {
        Start(destination);
        while (Step()) {}
    }

    // Prints through TReportPrinting: print dialog, a fresh run to the
    // printer, painting. Runs OnAfterPrint with the outcome, also on failure.
    // `error` receives a message for Failed and NoPrinter.
    TQRPrintResult Print(QWidget* parent, QString* error = nullptr);

private:
    struct TRun;
    std::unique_ptr<TRun> FRun;
    void GenerateInto(TQRPrinter& printer, TQRDestination destination);
    friend struct TRun;

    std::vector<std::unique_ptr<TQRBand>> FBands;
    TQRPrinter FPrinter;
    TQRDestination FDestination = TQRDestination::Preview;
    int FCurrentPage = 0;
};
