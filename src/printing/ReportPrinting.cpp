/*
 * Sends every printer lookup, printer creation and both print dialogs through one process-wide
 * state. That state holds an optional printer factory and dialog handler which, once set, replace
 * the system's printers and the dialogs, plus the printer and paper chosen in the set-up dialog.
 * Without a factory, the current printer is resolved again on each call, so a printer that is
 * added or removed during the session is noticed. The set-up choice lives only in memory.
 */
#include "printing/ReportPrinting.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <optional>

namespace {

struct TPrintingState {
    TReportPrinting::TPrinterFactory Factory;
    TReportPrinting::TDialogHandler Handler;
    // What the operator chose in the printer set-up, for the rest of the session.
    QString ChosenPrinter;
    std::optional<QPageSize> ChosenPaper;
};

TPrintingState& State() {
    // A function-local static, built on first use and shared by every static member.
    static TPrintingState state;
    return state;
}

// The system's current printer: the one chosen in the set-up while it is
// still installed, else the default, else the first one there is.
QString SystemPrinterName() {
    const QString& chosen = State().ChosenPrinter;
    // A remembered printer that is no longer installed is passed over but not forgotten, so it
    // wins again once it is back.
    if (!chosen.isEmpty() && !QPrinterInfo::printerInfo(chosen).isNull())
        return chosen;
    const QString standard = QPrinterInfo::defaultPrinterName();
    if (!standard.isEmpty())
        return standard;
    const QStringList all = QPrinterInfo::availablePrinterNames();
    return all.isEmpty() ? QString() : all.first();
}

QString NameOf(const QPrinter& printer) {
    // A file printer has no printer name, so its output file name is used in its place.
    return printer.printerName().isEmpty() ? printer.outputFileName() : printer.printerName();
}

} // namespace

QString TReportPrinting::CurrentPrinterName() {
    if (State().Factory) {
        // The factory hands out a new printer on each call; this one is made only to read its
        // name.
        const std::unique_ptr<QPrinter> printer = State().Factory();
        return printer ? NameOf(*printer) : QString();
    }
    return SystemPrinterName();
}

bool TReportPrinting::HasPrinter() {
    if (State().Factory)
        return State().Factory() != nullptr;
    return !SystemPrinterName().isEmpty();
}

QPageSize TReportPrinting::CurrentPaper() {
    const QPageSize a4(QPageSize::A4);
    if (State().Factory) {
        const std::unique_ptr<QPrinter> printer = State().Factory();
        return printer ? printer->pageLayout().pageSize() : a4;
    }
    const QString name = SystemPrinterName();
    if (name.isEmpty())
        return a4;
    // The chosen paper counts only while the printer resolved is the chosen one; when that printer
    // is gone and the default takes its place, the default's own paper is used.
    if (State().ChosenPaper && name == State().ChosenPrinter)
        return *State().ChosenPaper;
    const QPageSize paper = QPrinterInfo::printerInfo(name).defaultPageSize();
    return paper.isValid() ? paper : a4;
}

std::unique_ptr<QPrinter> TReportPrinting::CreatePrinter() {
    if (State().Factory)
        return State().Factory();
    const QString name = SystemPrinterName();
    if (name.isEmpty())
        return nullptr;
    auto printer =
        std::make_unique<QPrinter>(QPrinterInfo::printerInfo(name), QPrinter::HighResolution);
    // Only printers built here get the current paper; a factory's printer is returned as the
    // factory made it.
    printer->setPageSize(CurrentPaper());
    return printer;
}

bool TReportPrinting::ExecPrintDialog(QPrinter& printer, QWidget* parent) {
    if (State().Handler)
        return State().Handler(&printer);
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool TReportPrinting::ExecPrintSetup(QWidget* parent) {
    // The handler receives nullptr, which lets it tell the set-up apart from a job's print dialog.
    if (State().Handler)
        return State().Handler(nullptr);
    const QString name = SystemPrinterName();
    // With no printer at all, the dialog opens on an empty QPrinterInfo.
    QPrinter printer(name.isEmpty() ? QPrinterInfo() : QPrinterInfo::printerInfo(name),
                     QPrinter::HighResolution);
    printer.setPageSize(CurrentPaper());
    // The print dialog without what belongs to one job: printer and paper only.
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Print Setup"));
    // setOptions replaces the whole option set, so only the page size is offered.
    dialog.setOptions(QAbstractPrintDialog::PrintShowPageSize);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Printing to a file is no printer to remember; its paper still counts.
    if (printer.outputFormat() == QPrinter::NativeFormat && !printer.printerName().isEmpty())
        State().ChosenPrinter = printer.printerName();
    else if (State().ChosenPrinter.isEmpty())
        State().ChosenPrinter = name;
    // The paper is stored even for file output. CurrentPaper applies it only when the resolved
    // printer equals ChosenPrinter, which is why the printer the dialog opened on is recorded when
    // nothing was chosen before.
    State().ChosenPaper = printer.pageLayout().pageSize();
    return true;
}

void TReportPrinting::SetPrinterFactory(TPrinterFactory factory) {
    // An empty function brings back the system's printers, because every member tests the factory
    // for emptiness; the same holds for the handler below.
    State().Factory = std::move(factory);
}

void TReportPrinting::SetDialogHandler(TDialogHandler handler) {
    State().Handler = std::move(handler);
}
