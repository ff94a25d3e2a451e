/*
 * Runs a modal print preview that fills in a report's pages while it is on screen. A zero-interval
 * timer calls GenerateStep, which advances the report one Step per pass of the event loop. The
 * printer's OnPageAvailable and OnProgressUpdate hooks send its news back to this window, where it
 * refreshes the page view, the status labels and, once printing is finished, the print buttons. A
 * static table defines the toolbar, and each button is then found again by its object name.
 * Printing uses the shared printer set-up. Each export first finishes generation and then writes
 * every page.
 */
#include "printing/QRKestroPrev.h"

#include "desk/DeskDialogs.h"
#include "desk/ImageList.h"
#include "desk/MainWindow.h"
#include "printing/PreviewImages.h"
#include "printing/QRExportFilter.h"
#include "printing/QRPreview.h"
#include "printing/QuickRep.h"
#include "printing/ReportPrinting.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace {

// The chosen name with `suffix` added when it has no extension of its own.
QString WithDefaultSuffix(const QString& fileName, const QString& suffix) {
    // "results" becomes "results.pdf". "results.old" is left unchanged, because QFileInfo already
    // sees "old" as its extension.
    return QFileInfo(fileName).suffix().isEmpty() ? fileName + QLatin1Char('.') + suffix : fileName;
}

QString WriteFailed(const QString& fileName, const std::exception& e) {
    return QCoreApplication::translate("TQRKestroPreview", "Could not write %1:\n%2")
        .arg(QDir::toNativeSeparators(fileName), QString::fromStdString(e.what()));
}

} // namespace

// One toolbar button. Image indexes the list that PreviewImage::Fill fills, Click is connected to
// the action's triggered signal, and a Toggle button becomes checkable and joins the exclusive
// zoom group.
struct TQRKestroPreview::TButtonDef {
    const char* Name;
    const char* Caption;
    const char* Hint; // nullptr: the caption
    int Image;
    const char* Shortcut; // nullptr: none
    void (TQRKestroPreview::*Click)();
    int Group; // groups are set apart by separators
    bool Toggle;
};

// The toolbar, left to right.
const TQRKestroPreview::TButtonDef TQRKestroPreview::Buttons[] = {
    {"dxBtnZoomFit", QT_TR_NOOP("Zoom To Fit"), QT_TR_NOOP("Zoom to fit"), PreviewImage::ZoomFit,
     nullptr, &TQRKestroPreview::dxBtnZoomFitClick, 0, true},
    {"dxBtnZoom100", QT_TR_NOOP("100%"), nullptr, PreviewImage::Zoom100, nullptr,
     &TQRKestroPreview::dxBtnZoom100Click, 0, true},
    {"dxBtnZoomwidth", QT_TR_NOOP("Zoom Width"), QT_TR_NOOP("Zoom to width"),
     PreviewImage::ZoomWidth, nullptr, &TQRKestroPreview::dxBtnZoomwidthClick, 0, true},
    {"dxBtnZoomIn", QT_TR_NOOP("Zoom In"), nullptr, PreviewImage::ZoomIn, nullptr,
     &TQRKestroPreview::dxBtnZoomInClick, 1, false},
    {"dxBtnZoomOut", QT_TR_NOOP("Zoom Out"), nullptr, PreviewImage::ZoomOut, nullptr,
     &TQRKestroPreview::dxBtnZoomOutClick, 1, false},
    {"dxBtnFirstPage", QT_TR_NOOP("First Page"), nullptr, PreviewImage::FirstPage, nullptr,
     &TQRKestroPreview::dxBtnFirstPageClick, 2, false},
    {"dxBtnPrevPage", QT_TR_NOOP("Previous Page"), nullptr, PreviewImage::PreviousPage, nullptr,
     &TQRKestroPreview::dxBtnPrevPageClick, 2, false},
    {"dxBtnNextPage", QT_TR_NOOP("Next Page"), nullptr, PreviewImage::NextPage, nullptr,
     &TQRKestroPreview::dxBtnNextPageClick, 2, false},
    {"dxBtnLastPage", QT_TR_NOOP("Last Page"), nullptr, PreviewImage::LastPage, nullptr,
     &TQRKestroPreview::dxBtnLastPageClick, 2, false},
    {"dxBtnGotoPage", QT_TR_NOOP("Goto Page"), nullptr, PreviewImage::GotoPage, nullptr,
     &TQRKestroPreview::dxBtnGotoPageClick, 3, false},
    {"dxBtnPrintSetup", QT_TR_NOOP("Print Setup"), nullptr, PreviewImage::PrintSetup, nullptr,
     &TQRKestroPreview::dxBtnPrintSetupClick, 4, false},
    {"dxBtnPrint", QT_TR_NOOP("Print"), nullptr, PreviewImage::Print, "Ctrl+P",
     &TQRKestroPreview::dxBtnPrintClick, 4, false},
    {"dxBtnExportPDF", QT_TR_NOOP("Export PDF"), nullptr, PreviewImage::ExportPdf, "Ctrl+D",
     &TQRKestroPreview::dxBtnExportPDFClick, 5, false},
    {"dxBtnExportXLS", QT_TR_NOOP("Export Excel"), nullptr, PreviewImage::ExportExcel, "Ctrl+X",
     &TQRKestroPreview::dxBtnExportXLSClick, 5, false},
    {"dxBtnExportWord", QT_TR_NOOP("Export Word"), nullptr, PreviewImage::ExportWord, nullptr,
     &TQRKestroPreview::dxBtnExportWordClick, 5, false},
    {"dxBtnExportHTML", QT_TR_NOOP("Export HTML"), nullptr, PreviewImage::ExportHtml, nullptr,
     &TQRKestroPreview::dxBtnExportHTMLClick, 5, false},
    {"dxBtnExportTXT", QT_TR_NOOP("Export Text"), nullptr, PreviewImage::ExportText, nullptr,
     &TQRKestroPreview::dxBtnExportTXTClick, 5, false},
    {"dxBtnExportCSV", QT_TR_NOOP("Export Comma Separated"), nullptr, PreviewImage::ExportCsv,
     nullptr, &TQRKestroPreview::dxBtnExportCSVClick, 5, false},
    {"dxBtnClose", QT_TR_NOOP("Close"), nullptr, PreviewImage::Close, nullptr,
     &TQRKestroPreview::dxBtnCloseClick, 6, false},
};

void TQRKestroPreview::ShowModal(TQuickRep& report, QWidget* parent) {
    // The dialog lives on the stack, so its destructor runs when Exec returns. That destructor
    // tells the report the preview closed and clears the printer hooks.
    TQRKestroPreview preview(report, parent);
    preview.setWindowState(Qt::WindowMaximized);
    // Generation starts before the modal loop, so the timer's first step runs as soon as that loop
    // processes events.
    preview.StartGeneration();
    TDeskDialogs::Exec(preview);
}

TQRKestroPreview::TQRKestroPreview(TQuickRep& report, QWidget* parent)
    : QDialog(parent), FQuickrep(report), fQRPrinter(&report.QRPrinter()) {
    FormCreate();
}

TQRKestroPreview::~TQRKestroPreview() {
    PreviewClosed();
    // The report outlives the window: nothing may call back into it.
    QRPrinter().OnPageAvailable = nullptr;
    QRPrinter().OnProgressUpdate = nullptr;
}

// The image list must exist before BuildToolBar, which takes its icons and icon size from it. The
// hooks are installed last, once FPreview and the labels they update exist.
void TQRKestroPreview::FormCreate() {
    setObjectName(QStringLiteral("QRKestroPreview"));
    setWindowTitle(tr("Print Preview"));
    setFont(TfrmMain::DeskFont());
    resize(1000, 720);

    FImages = std::make_unique<TImageList>(PreviewImage::Size, PreviewImage::Size);
    PreviewImage::Fill(*FImages);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    BuildToolBar();
    layout->addWidget(FToolBar);

    FPreview = new TQRPreview(this);
    FPreview->SetQRPrinter(fQRPrinter);
    layout->addWidget(FPreview, 1);

    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("dxBarManager1Bar2"));
    status->setSizeGripEnabled(false);
    FStatic1 = new QLabel(QStringLiteral("0 %"), status);
    FStatic1->setObjectName(QStringLiteral("dxBarStatic1"));
    FStatic1->setFixedWidth(40);
    FStatic2 = new QLabel(tr("Page"), status);
    FStatic2->setObjectName(QStringLiteral("dxBarStatic2"));
    status->addWidget(FStatic1);
    status->addWidget(FStatic2, 1);
    layout->addWidget(status);

    FGenerator = new QTimer(this);
    // A zero interval makes the timer fire whenever the event loop is idle. Each timeout makes
    // exactly one GenerateStep call.
    FGenerator->setInterval(0);
    connect(FGenerator, &QTimer::timeout, this, &TQRKestroPreview::GenerateStep);

    // The lambdas capture this, so the destructor must reset them before the window goes away.
    QRPrinter().OnPageAvailable = [this] { QRPreviewPageAvailable(); };
    QRPrinter().OnProgressUpdate = [this](int progress) { QRPreviewProgressUpdate(progress); };
}

void TQRKestroPreview::BuildToolBar() {
    FToolBar = new QToolBar(tr("Print Preview"), this);
    FToolBar->setObjectName(QStringLiteral("dxBarManager1Bar1"));
    FToolBar->setMovable(false);
    FToolBar->setFloatable(false);
    FToolBar->setIconSize(FImages->Size());
    FToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    FZoomGroup = new QActionGroup(this);
    FZoomGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);

    // Seeding from the first entry's group prevents a leading separator. Each later change of
    // Group adds one, and groups 0 to 6 give six separators.
    int group = Buttons[0].Group;
    for (const TButtonDef& def : Buttons) {
        if (def.Group != group) {
            FToolBar->addSeparator();
            group = def.Group;
        }
        auto* action = new QAction(FImages->Icon(def.Image), tr(def.Caption), this);
        action->setObjectName(QString::fromLatin1(def.Name));
        action->setToolTip(tr(def.Hint ? def.Hint : def.Caption));
        if (def.Shortcut) {
            action->setShortcut(QKeySequence(QString::fromLatin1(def.Shortcut)));
            // The shortcut works anywhere in this window, not only when the toolbar has focus.
            action->setShortcutContext(Qt::WindowShortcut);
        }
        if (def.Toggle) {
            action->setCheckable(true);
            FZoomGroup->addAction(action);
        }
        connect(action, &QAction::triggered, this, def.Click);
        FToolBar->addAction(action);
        // Reachable with Tab like any other control, not only by mouse.
        if (QWidget* button = FToolBar->widgetForAction(action)) {
            button->setObjectName(action->objectName() + QStringLiteral("Button"));
            button->setFocusPolicy(Qt::TabFocus);
        }
    }
    // Usable once every page is there.
    Button(QStringLiteral("dxBtnPrintSetup"))->setEnabled(false);
    Button(QStringLiteral("dxBtnPrint"))->setEnabled(false);
}

// Linear search over the toolbar's actions. Separator actions have no object name set here, so a
// button name never matches one.
QAction* TQRKestroPreview::Button(const QString& name) const {
    for (QAction* action : FToolBar->actions()) {
        if (action->objectName() == name)
            return action;
    }
    return nullptr;
}

QString TQRKestroPreview::CaptionFor(const QString& printerName) {
    return tr("Print Preview") + QStringLiteral(" - ") +
           (printerName.isEmpty() ? tr("(no printer)") : printerName);
}

void TQRKestroPreview::RebuildCaption() {
    setWindowTitle(CaptionFor(TReportPrinting::CurrentPrinterName()));
}

void TQRKestroPreview::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // FShown limits FormShow to the first show. Showing the window again after hiding it keeps the
    // current page and zoom.
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TQRKestroPreview::FormShow() {
    for (const char* name : {"dxBtnExportXLS", "dxBtnExportWord", "dxBtnExportHTML",
                             "dxBtnExportTXT", "dxBtnExportCSV"})
        Button(QString::fromLatin1(name))->setVisible(true);
    RebuildCaption();
    // Page 1 and zoom-to-fit are chosen only after the window is visible, since fitting measures
    // the viewport.
    SelectPage(1);
    Button(QStringLiteral("dxBtnZoomFit"))->setChecked(true);
    FPreview->ZoomToFit();
    UpdateInfo();
    FPreview->setFocus();
}

void TQRKestroPreview::StartGeneration() {
    // Resetting LastProgress means the 5-point threshold for the progress label counts from zero
    // for this run.
    LastProgress = 0;
    Button(QStringLiteral("dxBtnPrintSetup"))->setEnabled(false);
    Button(QStringLiteral("dxBtnPrint"))->setEnabled(false);
    FQuickrep.Start(TQRDestination::Preview);
    // The printer is handed to the view again after Start, so the view shows the pages of this
    // run.
    FPreview->SetQRPrinter(fQRPrinter);
    UpdateInfo();
    FGenerator->start();
}

bool TQRKestroPreview::Generating() const {
    return FGenerator->isActive();
}

void TQRKestroPreview::FinishGeneration() {
    // Calls steps directly, without the event loop. The loop ends when GenerateStep stops the
    // timer, either because Step returned false or because it threw.
    while (Generating())
        GenerateStep();
}

void TQRKestroPreview::GenerateStep() {
    // The page count is taken before the step so a new page can be detected. For example, 3 before
    // and 4 after triggers a refresh.
    const int pages = QRPrinter().PageCount();
    bool more = false;
    try {
        more = FQuickrep.Step();
    } catch (const std::exception& e) {
        // An exception ends generation for good. The error is shown, and the print buttons stay
        // disabled because the page-available path is skipped.
        FGenerator->stop();
        TDeskDialogs::Error(this, QString::fromStdString(e.what()));
        return;
    }
    if (!more)
        FGenerator->stop();
    // The printer's hook tells of pages too; a page that arrived without it
    // must still show.
    if (!more || QRPrinter().PageCount() != pages)
        QRPreviewPageAvailable();
}

void TQRKestroPreview::QRPreviewPageAvailable() {
    FPreview->PagesChanged();
    UpdateInfo();
    // Print set-up and Print are enabled only when the printer reports that the report is
    // finished, so neither works on a partial report.
    if (QRPrinter().Finished()) {
        Button(QStringLiteral("dxBtnPrintSetup"))->setEnabled(true);
        Button(QStringLiteral("dxBtnPrint"))->setEnabled(true);
    }
}

void TQRKestroPreview::QRPreviewProgressUpdate(int progress) {
    if (progress == 0 || progress == 100) {
        FStatic1->clear();
        LastProgress = progress;
        return;
    }
    // Example: with LastProgress 0, a report of 3 changes nothing, 7 shows "7%", 10 is skipped
    // (only 3 more), and 12 shows "12%".
    if (progress - LastProgress >= 5) {
        FStatic1->setText(QString::number(progress) + QLatin1Char('%'));
        LastProgress = progress;
    }
}

void TQRKestroPreview::UpdateInfo() {
    // Before the first page there is nothing to count yet.
    if (QRPrinter().PageCount() == 0) {
        FStatic2->setText(tr("Page"));
        return;
    }
    // Reads, for example, "Page 2 of 5". The count grows as generation adds pages.
    FStatic2->setText(tr("Page") + QLatin1Char(' ') + QString::number(FPreview->PageNumber()) +
                      QLatin1Char(' ') + tr("of") + QLatin1Char(' ') +
                      QString::number(QRPrinter().PageCount()));
}

void TQRKestroPreview::SelectPage(int pageNumber) {
    FPreview->SetPageNumber(pageNumber);
    UpdateInfo();
}

void TQRKestroPreview::keyPressEvent(QKeyEvent* event) {
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    const char* button = nullptr;
    switch (event->key()) {
    case Qt::Key_Escape:
        button = "dxBtnClose";
        break;
    case Qt::Key_PageUp:
        // Ctrl+PageUp and Ctrl+PageDown jump to the ends. Without Ctrl they move one page.
        button = ctrl ? "dxBtnFirstPage" : "dxBtnPrevPage";
        break;
    case Qt::Key_Home:
        button = "dxBtnFirstPage";
        break;
    case Qt::Key_PageDown:
        button = ctrl ? "dxBtnLastPage" : "dxBtnNextPage";
        break;
    case Qt::Key_End:
        button = "dxBtnLastPage";
        break;
    default:
        QDialog::keyPressEvent(event);
        return;
    }
    // The key is handled by triggering the matching toolbar action, so Escape or Home has exactly
    // the effect of clicking that button.
    event->accept();
    Button(QString::fromLatin1(button))->trigger();
}

void TQRKestroPreview::done(int result) {
    // Stopping the timer first means no GenerateStep runs on a window that is closing.
    FGenerator->stop();
    QDialog::done(result);
    PreviewClosed();
}

void TQRKestroPreview::PreviewClosed() {
    // FClosedTold makes the report hear about the close once only, whether done or the destructor
    // reaches this first.
    if (FClosedTold)
        return;
    FClosedTold = true;
    if (QRPrinter().OnPreviewClosed)
        QRPrinter().OnPreviewClosed();
}

// Zoom. The toggles let pending events run first, so the viewport has its
// final size when a following zoom measures it.

void TQRKestroPreview::dxBtnZoomFitClick() {
    // Only non-input events are processed, so a layout still pending is applied but no further
    // click can run inside this handler.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    FPreview->ZoomToFit();
}

void TQRKestroPreview::dxBtnZoom100Click() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    FPreview->SetZoom(100);
}

void TQRKestroPreview::dxBtnZoomwidthClick() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    FPreview->ZoomToWidth();
}

void TQRKestroPreview::dxBtnZoomInClick() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Zoom moves in steps of 10, for example 100 to 110. The fit, width and 100% toggles are then
    // released because none of them describes the zoom any more.
    FPreview->SetZoom(FPreview->Zoom() + 10);
    ReleaseZoomToggles();
}

void TQRKestroPreview::dxBtnZoomOutClick() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    FPreview->SetZoom(FPreview->Zoom() - 10);
    ReleaseZoomToggles();
}

void TQRKestroPreview::ReleaseZoomToggles() {
    // The group is exclusive, so at most one action is checked and clearing it leaves none
    // checked.
    if (QAction* checked = FZoomGroup->checkedAction())
        checked->setChecked(false);
}

// Paging.

void TQRKestroPreview::dxBtnFirstPageClick() {
    SelectPage(1);
}

void TQRKestroPreview::dxBtnPrevPageClick() {
    SelectPage(FPreview->PageNumber() - 1);
}

void TQRKestroPreview::dxBtnNextPageClick() {
    SelectPage(FPreview->PageNumber() + 1);
}

void TQRKestroPreview::dxBtnLastPageClick() {
    // During generation, the page count is the number of pages made so far, so this goes to the
    // latest page, not the final one.
    SelectPage(QRPrinter().PageCount());
}

void TQRKestroPreview::dxBtnGotoPageClick() {
    const int count = QRPrinter().PageCount();
    const std::optional<QString> answer =
        TDeskDialogs::InputText(this, TInputRequest{tr("Select a page from 1 to %1").arg(count),
                                                    tr("Go to page >>"), QStringLiteral("1")});
    if (!answer)
        return;
    bool number = false;
    int page = answer->trimmed().toInt(&number);
    // Example with 12 pages: "15" or "abc" goes to page 1, " 7 " goes to page 7, and Cancel stays
    // on the current page.
    if (!number || page < 1 || page > count)
        page = 1;
    SelectPage(page);
}

// Printing.

void TQRKestroPreview::dxBtnPrintSetupClick() {
    TReportPrinting::ExecPrintSetup(this);
    // The set-up dialog may change the current printer, and the title shows that printer's name.
    RebuildCaption();
}

void TQRKestroPreview::dxBtnPrintClick() {
    QAction* print = Button(QStringLiteral("dxBtnPrint"));
    // The button stays disabled during the call so that a second Print cannot start while the
    // first runs.
    print->setEnabled(false);
    QString error;
    TQRPrintResult result = TQRPrintResult::Failed;
    try {
        result = FQuickrep.Print(this, &error);
    } catch (const std::exception& e) {
        error = QString::fromStdString(e.what());
    }
    print->setEnabled(true);
    // Only NoPrinter and Failed show a message. The printer's own error text is used when present,
    // and a fixed text otherwise.
    if (result == TQRPrintResult::NoPrinter) {
        TDeskDialogs::Error(this, error.isEmpty() ? tr("No printer is installed on this computer.")
                                                  : error);
    } else if (result == TQRPrintResult::Failed) {
        TDeskDialogs::Error(this, error.isEmpty() ? tr("Printing failed.") : error);
    }
}

// Exports. Every export takes the whole report, so generation ends first.

bool TQRKestroPreview::ConfirmReplace(const QString& fileName) {
    // A new file needs no question.
    if (!QFileInfo::exists(fileName))
        return true;
    return TDeskDialogs::Ask(this, TMessageKind::Confirmation,
                             tr("%1 already exists.\nDo you want to replace it?")
                                 .arg(QDir::toNativeSeparators(fileName)));
}

void TQRKestroPreview::dxBtnExportPDFClick() {
    // Generation is finished before the file dialog opens, so the export sees every page.
    FinishGeneration();
    const QString chosen = TDeskDialogs::FileName(
        this, TFileRequest{true, QString(), QString(), QStringLiteral("pdf (*.pdf)")});
    if (chosen.isEmpty())
        return;
    const QString fileName = WithDefaultSuffix(chosen, QStringLiteral("pdf"));
    if (!ConfirmReplace(fileName))
        return;
    try {
        ExportPdf(QRPrinter(), fileName, FQuickrep.ReportTitle);
    } catch (const EReportExportError& e) {
        TDeskDialogs::Error(this, e.Message());
    } catch (const std::exception& e) {
        TDeskDialogs::Error(this, WriteFailed(fileName, e));
    }
}

void TQRKestroPreview::ExportThroughFilter(const QString& extension) {
    const TQRExportFilterLibrary::TEntry* entry = TQRExportFilterLibrary::Find(extension);
    // An extension that the filter library does not know is ignored without a message, and
    // generation is left running.
    if (!entry)
        return;
    FinishGeneration();
    // Lower case: file dialogs on case-sensitive file systems would hide
    // "report.csv" behind a pattern "*.CSV".
    const QString suffix = entry->Extension.toLower();
    const QString chosen =
        TDeskDialogs::FileName(this, TFileRequest{true, tr("Save report"), QString(),
                                                  entry->Description + QStringLiteral(" (*.") +
                                                      suffix + QLatin1Char(')')});
    if (chosen.isEmpty())
        return;
    const QString fileName = WithDefaultSuffix(chosen, suffix);
    if (!ConfirmReplace(fileName))
        return;
    try {
        // A new filter object is created for each export.
        entry->Create()->Export(QRPrinter(), fileName);
    } catch (const EReportExportError& e) {
        TDeskDialogs::Error(this, e.Message());
    } catch (const std::exception& e) {
        TDeskDialogs::Error(this, WriteFailed(fileName, e));
    }
}

// Each of these buttons passes the key under which its filter is listed in TQRExportFilterLibrary.
void TQRKestroPreview::dxBtnExportXLSClick() {
    ExportThroughFilter(QStringLiteral("XLSX"));
}

void TQRKestroPreview::dxBtnExportWordClick() {
    ExportThroughFilter(QStringLiteral("RTF"));
}

void TQRKestroPreview::dxBtnExportHTMLClick() {
    ExportThroughFilter(QStringLiteral("HTM"));
}

void TQRKestroPreview::dxBtnExportTXTClick() {
    ExportThroughFilter(QStringLiteral("TXT"));
}

void TQRKestroPreview::dxBtnExportCSVClick() {
    ExportThroughFilter(QStringLiteral("CSV"));
}

void TQRKestroPreview::dxBtnCloseClick() {
    // Closing through the dialog's close event ends in done, which stops generation and tells the
    // report the preview closed.
    close();
}
