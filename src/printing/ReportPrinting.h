#pragma once

#include <QPageSize>
#include <QString>

#include <functional>
#include <memory>

class QPrinter;
class QWidget;

// The one door to the system's printers. The desk prints, sets up and names
// printers only through it, so a test can stand a PDF-file printer in for the
// real one and answer the print dialog itself.
class TReportPrinting {
public:
    // The current (default) printer's name; empty when the machine has none.
    static QString CurrentPrinterName();
    static bool HasPrinter();
    // The paper of the current printer; A4 when there is no printer.
    static QPageSize CurrentPaper();

    // A printer for one job on the current printer (or what the test seam hands out).
    static std::unique_ptr<QPrinter> CreatePrinter();
    // The print dialog for `printer`; true when the operator accepted it.
    static bool ExecPrintDialog(QPrinter& printer, QWidget* parent);
    // The printer set-up dialog: choosing the current printer and its paper.
    // True when accepted; the choice is then the current printer.
    static bool ExecPrintSetup(QWidget* parent);

    // Test seams. A printer factory replaces the system's printers (and makes
    // HasPrinter true); a dialog handler answers both dialogs in place of a person.
    using TPrinterFactory = std::function<std::unique_ptr<QPrinter>()>;
    using TDialogHandler = std::function<bool(QPrinter*)>; // nullptr for print set-up
    static void SetPrinterFactory(TPrinterFactory factory);
    static void SetDialogHandler(TDialogHandler handler);
};
