// The print preview window over a small label report of five pages: paging
// and "Goto Page", keys, zoom, the progress figure, printing with and
// without a printer, and the exports with their save dialogs. Every question
// the window asks is answered by the test seams.
#include "PrintingLeague.h"
#include "ReportFixture.h"
#include "desk/GuiApplication.h"
#include "support/FixedClock.h"

#include "desk/DeskDialogs.h"
#include "model/MatchList.h"
#include "printing/QRExportFilter.h"
#include "printing/QRKestroPrev.h"
#include "printing/QRPreview.h"
#include "printing/QRPrinter.h"
#include "printing/ReportPrinting.h"
#include "printing/TeamMatchDetails.h"

#include <QAccessible>
#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

// Short form of the UTF-8 conversion used for every expected text.
QString S(const char* text) {
    return QString::fromUtf8(text);
}

// The caption test expects the window title to show this output file name.
std::unique_ptr<QPrinter> PdfPrinter(const QString& fileName) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(fileName);
    return printer;
}

QByteArray ReadAll(const QString& fileName) {
    QFile f(fileName);
    // Gives an empty array when the file cannot be opened, so later comparisons fail instead of
    // reading nothing silently.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Write(const QString& fileName, const QByteArray& data) {
    QFile f(fileName);
    // A failed ASSERT only leaves this helper; the data is then not written.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

class PreviewWindow : public ::testing::Test {
protected:
    // Each message is recorded and answered with `Answer`, which a test changes to choose Yes or
    // No.
    void SetUp() override {
        EnsureGuiApplication();
        TDeskDialogs::SetMessageHandler([this](const TMessageRequest& r) {
            Messages.push_back(r);
            return Answer;
        });
    }
    void TearDown() override {
        // The window goes before the seams are reset. The printer factory and print dialog seams
        // go back to nullptr, so no later test sees this test's lambdas.
        W.reset();
        TDeskDialogs::SetDialogHandler({});
        TDeskDialogs::SetMessageHandler({});
        TDeskDialogs::SetFileHandler({});
        TDeskDialogs::SetInputHandler({});
        TReportPrinting::SetPrinterFactory(nullptr);
        TReportPrinting::SetDialogHandler(nullptr);
    }

    // The window on the report's pages, all of them generated.
    void Open() {
        W = std::make_unique<TQRKestroPreview>(Report);
        W->resize(900, 700);
        // Generation starts before the window is shown and is finished after, so all five pages
        // exist when the ASSERT checks them.
        W->StartGeneration();
        W->show();
        W->FinishGeneration();
        ASSERT_EQ(W->QRPrinter().PageCount(), 5);
    }
    // Looks up an action by its object name; it may be null, which the toolbar test asserts
    // against.
    QAction* Button(const char* name) const { return W->Button(QString::fromLatin1(name)); }
    void Click(const char* name) const { Button(name)->trigger(); }
    int Page() const { return W->QRPreview()->PageNumber(); }
    // The second static shows "Page n of 5"; the first shows the progress figure.
    QString Info() const { return W->dxBarStatic2()->text(); }
    void GoTo(int page) {
        W->SelectPage(page);
        // Asserts that the window really landed on the page, so each case starts from a known
        // page.
        ASSERT_EQ(Page(), page);
    }

    // One header, five records of a page each, a footer.
    TLabelReport Report{5, 200};
    std::unique_ptr<TQRKestroPreview> W;
    std::vector<TMessageRequest> Messages;
    TMessageAnswer Answer = TMessageAnswer::Ok;
};

TEST_F(PreviewWindow, ToolbarHasTheButtonsInTheirGroupsWithHintsAndShortcuts) {
    Open();
    QStringList seen;
    for (QAction* a : W->ToolBar()->actions())
        seen << (a->isSeparator() ? QStringLiteral("|") : a->objectName());
    EXPECT_EQ(seen.join(QLatin1Char(' ')),
              S("dxBtnZoomFit dxBtnZoom100 dxBtnZoomwidth | dxBtnZoomIn dxBtnZoomOut | "
                "dxBtnFirstPage dxBtnPrevPage dxBtnNextPage dxBtnLastPage | dxBtnGotoPage | "
                "dxBtnPrintSetup dxBtnPrint | dxBtnExportPDF dxBtnExportXLS dxBtnExportWord "
                "dxBtnExportHTML dxBtnExportTXT dxBtnExportCSV | dxBtnClose"));
    struct Case {
        const char* Name;
        const char* Caption;
        const char* Hint;
        const char* Shortcut;
    };
    const Case cases[] = {
        {"dxBtnZoomFit", "Zoom To Fit", "Zoom to fit", ""},
        {"dxBtnZoomwidth", "Zoom Width", "Zoom to width", ""},
        {"dxBtnZoom100", "100%", "100%", ""},
        {"dxBtnGotoPage", "Goto Page", "Goto Page", ""},
        {"dxBtnPrint", "Print", "Print", "Ctrl+P"},
        {"dxBtnExportPDF", "Export PDF", "Export PDF", "Ctrl+D"},
        {"dxBtnExportXLS", "Export Excel", "Export Excel", "Ctrl+X"},
        {"dxBtnExportCSV", "Export Comma Separated", "Export Comma Separated", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QAction* a = Button(c.Name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), S(c.Caption));
        EXPECT_EQ(a->toolTip(), S(c.Hint));
        EXPECT_EQ(a->shortcut().toString(), S(c.Shortcut));
        EXPECT_FALSE(a->icon().isNull());
    }
    EXPECT_EQ(W->dxBarStatic1()->width(), 40);
}

TEST_F(PreviewWindow, ShowModalGeneratesWhileShownAndAllowsPrintingOnceFinished) {
    bool closedTold = false;
    // Set before ShowModal, to see whether the window reports its closing.
    Report.QRPrinter().OnPreviewClosed = [&] { closedTold = true; };
    bool handled = false;
    TDeskDialogs::SetDialogHandler([&](QDialog& dialog) {
        handled = true;
        auto* w = qobject_cast<TQRKestroPreview*>(&dialog);
        EXPECT_NE(w, nullptr);
        if (!w)
            return int(QDialog::Rejected);
        // These checks run inside the handler while pages are still coming. Print and print setup
        // stay off until generation ends, and the zoom starts at fit.
        EXPECT_TRUE(w->windowState().testFlag(Qt::WindowMaximized));
        EXPECT_TRUE(w->Generating());
        EXPECT_LT(w->QRPrinter().PageCount(), 5) << "pages come while the window is up";
        EXPECT_FALSE(w->Button(S("dxBtnPrint"))->isEnabled());
        EXPECT_FALSE(w->Button(S("dxBtnPrintSetup"))->isEnabled());
        EXPECT_TRUE(w->Button(S("dxBtnZoomFit"))->isChecked());
        EXPECT_EQ(w->QRPreview()->ZoomMode(), TQRPreview::TZoomMode::FitPage);
        // Waits up to 10 s for generation to end; the page figure then reads 1 of 5 and the
        // progress figure is empty.
        EXPECT_TRUE(QTest::qWaitFor([w] { return !w->Generating(); }, 10000));
        EXPECT_EQ(w->dxBarStatic2()->text(), S("Page 1 of 5"));
        EXPECT_EQ(w->dxBarStatic1()->text(), QString()) << "100 % clears the figure";
        EXPECT_TRUE(w->Button(S("dxBtnPrint"))->isEnabled());
        EXPECT_TRUE(w->Button(S("dxBtnPrintSetup"))->isEnabled());
        w->Button(S("dxBtnClose"))->trigger();
        EXPECT_FALSE(w->isVisible());
        // The window's own result, after Close, is what ShowModal gets back.
        return w->result();
    });
    TQRKestroPreview::ShowModal(Report, nullptr);
    EXPECT_TRUE(handled);
    EXPECT_TRUE(closedTold);
    // Once the window has closed, the printer's callbacks are empty.
    EXPECT_FALSE(Report.QRPrinter().OnPageAvailable) << "the closed window is no longer called";
    EXPECT_FALSE(Report.QRPrinter().OnProgressUpdate);
}

TEST_F(PreviewWindow, PagingStaysWithinThePages) {
    Open();
    EXPECT_EQ(Info(), S("Page 1 of 5"));
    // Prev on page 1 and Next on page 5 stay where they are.
    const std::pair<const char*, int> steps[] = {
        {"dxBtnPrevPage", 1}, {"dxBtnNextPage", 2}, {"dxBtnLastPage", 5},
        {"dxBtnNextPage", 5}, {"dxBtnPrevPage", 4}, {"dxBtnFirstPage", 1},
    };
    for (const auto& [button, page] : steps) {
        SCOPED_TRACE(button);
        Click(button);
        EXPECT_EQ(Page(), page);
        EXPECT_EQ(Info(), S("Page %1 of 5").arg(page));
    }
}

TEST_F(PreviewWindow, GotoPageGoesToPageOneUnlessTheAnswerIsAPage) {
    Open();
    std::vector<TInputRequest> asked;
    std::optional<QString> answer;
    TDeskDialogs::SetInputHandler([&](const TInputRequest& r) {
        asked.push_back(r);
        return answer;
    });
    struct Case {
        const char* Name;
        std::optional<QString> Answer;
        int Page;
    };
    const Case cases[] = {
        {"zero", S("0"), 1},      {"above the count", S("6"), 1},
        {"negative", S("-2"), 1}, {"text", S("three"), 1},
        {"empty", S(""), 1},      {"valid", S("3"), 3},
        {"padded", S(" 5 "), 5},  {"cancelled", std::nullopt, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts on page 4, so a cancelled answer, which stays on 4, can be told apart
        // from a bad one, which goes to 1.
        GoTo(4);
        asked.clear();
        answer = c.Answer;
        Click("dxBtnGotoPage");
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].Caption, S("Select a page from 1 to 5"));
        EXPECT_EQ(asked[0].Prompt, S("Go to page >>"));
        // The question always proposes "1", whatever the current page.
        EXPECT_EQ(asked[0].Text, S("1"));
        EXPECT_EQ(Page(), c.Page);
        EXPECT_EQ(Info(), S("Page %1 of 5").arg(c.Page));
    }
}

TEST_F(PreviewWindow, PagingKeysReachTheWindowThroughThePageViewer) {
    Open();
    struct Case {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        int From;
        int To;
    };
    // Ctrl with PageDown or PageUp goes to the last or first page, and the plain keys move one
    // page. Home and End go to the first and last page.
    const Case cases[] = {
        {Qt::Key_PageDown, Qt::ControlModifier, 2, 5}, {Qt::Key_PageDown, Qt::NoModifier, 2, 3},
        {Qt::Key_PageUp, Qt::ControlModifier, 4, 1},   {Qt::Key_PageUp, Qt::NoModifier, 4, 3},
        {Qt::Key_Home, Qt::NoModifier, 4, 1},          {Qt::Key_End, Qt::NoModifier, 2, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(c.Modifiers | c.Key).toString().toStdString());
        GoTo(c.From);
        QTest::keyClick(W->QRPreview(), c.Key, c.Modifiers);
        EXPECT_EQ(Page(), c.To);
        EXPECT_EQ(Info(), S("Page %1 of 5").arg(c.To));
    }
    // The arrows still scroll the page.
    Click("dxBtnZoomwidth");
    QScrollBar* bar = W->QRPreview()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    QTest::keyClick(W->QRPreview(), Qt::Key_Down);
    EXPECT_GT(bar->value(), 0);

    // Escape on the page viewer closes the whole window.
    QTest::keyClick(W->QRPreview(), Qt::Key_Escape);
    EXPECT_FALSE(W->isVisible());
}

TEST_F(PreviewWindow, ShortcutsRunTheirButtons) {
    Open();
    // The window must be active for its shortcuts to reach it.
    W->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(W.get()));
    QStringList filters;
    // An empty answer stands for a cancelled save, so the shortcuts only open the file dialogs.
    TDeskDialogs::SetFileHandler([&](const TFileRequest& r) {
        filters << r.Filter;
        return QString();
    });
    QTest::keyClick(W.get(), Qt::Key_D, Qt::ControlModifier);
    QTest::keyClick(W.get(), Qt::Key_X, Qt::ControlModifier);
    ASSERT_EQ(filters.size(), 2);
    EXPECT_EQ(filters[0], S("pdf (*.pdf)"));
    EXPECT_TRUE(filters[1].endsWith(S("(*.xlsx)"))) << filters[1].toStdString();

    // With no printer, Ctrl+P ends in a single message instead of a print job.
    TReportPrinting::SetPrinterFactory([] { return std::unique_ptr<QPrinter>(); });
    QTest::keyClick(W.get(), Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(Messages.size(), 1u) << "Ctrl+P prints, and says there is no printer";
}

TEST_F(PreviewWindow, ProgressShowsStepsOfFiveAndClearsAtTheEnds) {
    // Built without Open and without generation, to read the figures in their initial state.
    W = std::make_unique<TQRKestroPreview>(Report);
    EXPECT_EQ(W->dxBarStatic1()->text(), S("0 %"));
    EXPECT_EQ(W->dxBarStatic2()->text(), S("Page"));
    // The steps run in order. 9 keeps the 5% shown after 5, 14 keeps the 10% shown after 10, and
    // 42 shows itself; 0, 3 and 100 leave the figure empty.
    const std::pair<int, const char*> steps[] = {
        {0, ""}, {3, ""}, {5, "5%"}, {9, "5%"}, {10, "10%"}, {14, "10%"}, {42, "42%"}, {100, ""},
    };
    for (const auto& [progress, shown] : steps) {
        SCOPED_TRACE(progress);
        // The window set this callback when it was built, so the test can call it directly, as
        // generation would.
        Report.QRPrinter().OnProgressUpdate(progress);
        EXPECT_EQ(W->dxBarStatic1()->text(), S(shown));
    }
}

TEST_F(PreviewWindow, ZoomTogglesAndSteps) {
    Open();
    TQRPreview* v = W->QRPreview();
    // The viewport size is read once, at fit zoom, and each later check compares against it.
    const QSize area = v->maximumViewportSize();
    auto fits = [&](bool height) {
        const QSize page = v->PagePixels() + QSize(2 * TQRPreview::Margin, 2 * TQRPreview::Margin);
        return page.width() <= area.width() && (!height || page.height() <= area.height());
    };
    EXPECT_TRUE(fits(true));
    EXPECT_FALSE(v->horizontalScrollBar()->isVisible());

    Click("dxBtnZoom100");
    EXPECT_EQ(v->Zoom(), 100);
    // A 210 mm wide page at 96 dpi is 210 / 25.4 * 96 = 793.7, so 793 pixels.
    EXPECT_EQ(v->PagePixels().width(), int(210 / 25.4 * v->logicalDpiX()));
    EXPECT_TRUE(Button("dxBtnZoom100")->isChecked());
    EXPECT_FALSE(Button("dxBtnZoomFit")->isChecked());

    Click("dxBtnZoomIn");
    EXPECT_EQ(v->Zoom(), 110);
    // Zooming in leaves no zoom mode of the group checked.
    EXPECT_EQ(W->findChild<QActionGroup*>()->checkedAction(), nullptr);
    Click("dxBtnZoomOut");
    Click("dxBtnZoomOut");
    // Each step is 10: from 110, two steps out give 90. Twenty more steps would reach -110, but
    // the zoom stops at MinZoom.
    EXPECT_EQ(v->Zoom(), 90);
    for (int i = 0; i < 20; ++i)
        Click("dxBtnZoomOut");
    EXPECT_EQ(v->Zoom(), TQRPreview::MinZoom);

    Click("dxBtnZoomwidth");
    EXPECT_TRUE(fits(false));
    EXPECT_FALSE(v->horizontalScrollBar()->isVisible());
    // The width mode fills the view: the page, its margins and the scroll bar come within 10
    // pixels of the view's width.
    EXPECT_GT(v->PagePixels().width() + 2 * TQRPreview::Margin + v->verticalScrollBar()->width(),
              area.width() - 10)
        << "the width is used";

    // Resizing keeps a following zoom.
    Click("dxBtnZoomFit");
    const int before = v->Zoom();
    W->resize(700, 500);
    QCoreApplication::processEvents();
    // Under fit zoom, a smaller window gives a smaller zoom.
    EXPECT_LT(v->Zoom(), before);
}

TEST_F(PreviewWindow, PageTextsAreTheAccessibleChildrenOfThePage) {
    Open();
    QAccessibleInterface* page =
        QAccessible::queryAccessibleInterface(W->QRPreview()->PageWidget());
    ASSERT_NE(page, nullptr);
    auto names = [page] {
        QStringList out;
        for (int i = 0; i < page->childCount(); ++i)
            out << page->child(i)->text(QAccessible::Name);
        return out;
    };
    // A page exposes its header, its one record and its footer, in that order.
    EXPECT_EQ(names(), (QStringList{S("Header"), S("Record 1"), S("Page 1")}));
    Click("dxBtnLastPage");
    EXPECT_EQ(names(), (QStringList{S("Header"), S("Record 5"), S("Page 5")}));
    QAccessibleInterface* record = page->child(1);
    // Hit testing at a record's center gives back that record.
    EXPECT_EQ(page->childAt(record->rect().center().x(), record->rect().center().y()), record);
}

// Printing: the button is off while the job runs and on again whatever
// came of it; a failure or a missing printer is said.
TEST_F(PreviewWindow, PrintReEnablesTheButtonAndTellsWhatWentWrong) {
    QTemporaryDir dir;
    struct Case {
        const char* Name;
        bool HasPrinter;
        QString OutputFile;
        const char* Error; // "" for none
    };
    // A printer whose output folder does not exist fails, and the error names the file. Without a
    // printer, the error says so.
    const Case cases[] = {
        {"printed", true, dir.filePath(S("out.pdf")), ""},
        {"failing printer", true, dir.filePath(S("missing/out.pdf")), "missing/out.pdf"},
        {"no printer", false, QString(), "No printer is installed"},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Messages.clear();
        // The factory is replaced for each case and captures that case by reference.
        TReportPrinting::SetPrinterFactory([&c]() -> std::unique_ptr<QPrinter> {
            return c.HasPrinter ? PdfPrinter(c.OutputFile) : nullptr;
        });
        bool disabledMeanwhile = false;
        // Accepts the print dialog, and notes whether the Print button was off while the job was
        // being set up.
        TReportPrinting::SetDialogHandler([&](QPrinter*) {
            disabledMeanwhile = !Button("dxBtnPrint")->isEnabled();
            return true;
        });
        Click("dxBtnPrint");
        EXPECT_TRUE(Button("dxBtnPrint")->isEnabled());
        // Without a printer the dialog seam is never reached, so there is nothing to check.
        if (c.HasPrinter) {
            EXPECT_TRUE(disabledMeanwhile);
        }
        if (*c.Error) {
            ASSERT_EQ(Messages.size(), 1u);
            EXPECT_EQ(Messages[0].Kind, TMessageKind::Error);
            EXPECT_TRUE(Messages[0].Text.contains(S(c.Error))) << Messages[0].Text.toStdString();
        } else {
            EXPECT_TRUE(Messages.empty());
            // A PDF file begins with "%PDF", so the job really wrote its pages.
            EXPECT_TRUE(ReadAll(c.OutputFile).startsWith("%PDF"));
        }
    }
}

TEST_F(PreviewWindow, CaptionNamesTheCurrentPrinterAlsoAfterPrintSetup) {
    QString printer = S("/spool/Office Laser");
    // The factory is called again whenever the window needs a printer, so the title follows the
    // variable the setup seam changes.
    TReportPrinting::SetPrinterFactory([&] { return PdfPrinter(printer); });
    TReportPrinting::SetDialogHandler([&](QPrinter* job) {
        // Print setup reaches the seam with nullptr, unlike a print job, which passes its printer.
        EXPECT_EQ(job, nullptr) << "the set-up, not a job's print dialog";
        printer = S("/spool/Hall Printer");
        return true;
    });
    Open();
    EXPECT_EQ(W->windowTitle(), S("Print Preview - /spool/Office Laser"));
    Click("dxBtnPrintSetup");
    EXPECT_EQ(W->windowTitle(), S("Print Preview - /spool/Hall Printer"));

    // With no printer after setup, the title says "(no printer)".
    TReportPrinting::SetPrinterFactory([] { return std::unique_ptr<QPrinter>(); });
    Click("dxBtnPrintSetup");
    EXPECT_EQ(W->windowTitle(), S("Print Preview - (no printer)"));
}

// Every export: its save dialog, the extension added, the question before
// replacing a file, and an error naming a file that cannot be written.
TEST_F(PreviewWindow, ExportsAskForAFileAndBeforeReplacingIt) {
    // Without a printer, as on a machine that has none.
    TReportPrinting::SetPrinterFactory([] { return std::unique_ptr<QPrinter>(); });
    QTemporaryDir dir;
    struct Case {
        const char* Button;
        const char* Filter; // "" for the filter library's entry
        const char* Extension;
        const char* Caption;
    };
    // PDF has its own filter and an empty caption; the other exports take their filter from the
    // export filter library and share the caption "Save report".
    const Case cases[] = {
        {"dxBtnExportPDF", "pdf (*.pdf)", "PDF", ""},
        {"dxBtnExportXLS", "", "XLSX", "Save report"},
        {"dxBtnExportWord", "", "RTF", "Save report"},
        {"dxBtnExportHTML", "", "HTM", "Save report"},
        {"dxBtnExportTXT", "", "TXT", "Save report"},
        {"dxBtnExportCSV", "", "CSV", "Save report"},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Button);
        const QString ext = S(c.Extension).toLower();
        QString filter = S(c.Filter);
        if (filter.isEmpty()) {
            const TQRExportFilterLibrary::TEntry* entry =
                TQRExportFilterLibrary::Find(S(c.Extension));
            ASSERT_NE(entry, nullptr);
            // Builds, for example, "<description> (*.xlsx)" from the library's entry, as the
            // dialog is expected to offer it.
            filter = entry->Description + S(" (*.") + ext + S(")");
        }
        std::vector<TFileRequest> requests;
        QString chosen;
        TDeskDialogs::SetFileHandler([&](const TFileRequest& r) {
            requests.push_back(r);
            return chosen;
        });
        // Where an export lands when the chosen name has no extension.
        const QString file = dir.filePath(S("report.") + ext);

        // Cancelled: nothing written, nothing asked.
        Messages.clear();
        Click(c.Button);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_TRUE(requests[0].Save);
        EXPECT_EQ(requests[0].Caption, S(c.Caption));
        EXPECT_EQ(requests[0].Filter, filter);
        EXPECT_FALSE(QFile::exists(file));
        EXPECT_TRUE(Messages.empty());

        // A name without extension gets it; a new file is not asked about.
        chosen = dir.filePath(S("report"));
        Click(c.Button);
        EXPECT_TRUE(Messages.empty());
        EXPECT_GT(QFileInfo(file).size(), 0);

        // An existing file is replaced only when the operator agrees.
        Write(file, "keep");
        Answer = TMessageAnswer::No;
        Click(c.Button);
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_EQ(Messages[0].Kind, TMessageKind::Confirmation);
        EXPECT_EQ(Messages[0].Buttons, TMessageButtons::YesNo);
        // The question names the file with native separators.
        EXPECT_EQ(Messages[0].Text, QDir::toNativeSeparators(file) +
                                        S(" already exists.\nDo you want to replace it?"));
        EXPECT_EQ(ReadAll(file), QByteArray("keep"));
        Answer = TMessageAnswer::Yes;
        Click(c.Button);
        EXPECT_NE(ReadAll(file), QByteArray("keep"));

        // A file that cannot be written is named in the error.
        Messages.clear();
        chosen = dir.filePath(S("no-such-folder/report.") + ext);
        Click(c.Button);
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_EQ(Messages[0].Kind, TMessageKind::Error);
        EXPECT_TRUE(Messages[0].Text.contains(S("no-such-folder")))
            << Messages[0].Text.toStdString();
        // Back to Ok, so the next case starts as this one did.
        Answer = TMessageAnswer::Ok;
    }
}

TEST_F(PreviewWindow, TeamMatchSheetAsPng) {
    // The clock is fixed for the whole test, so the sheet and its screenshots always show the same
    // date and time.
    TFixedClock clock(QDateTime(QDate(2025, 3, 15), QTime(16, 5)));
    TPrintingLeague league;
    TMatchList list;
    // A list holding the league's one match, from which the report takes its pages.
    list.Add(league.Match);
    TqrTeamMatchDetails report(league.T);
    report.Init(&list);
    // A PDF printer, so the title names a printer on a machine without one.
    TReportPrinting::SetPrinterFactory([] { return PdfPrinter(S("/spool/Hall Printer")); });
    TQRKestroPreview w(report);
    // Away from the mouse, which would raise the button under it.
    w.move(40, 40);
    w.resize(1180, 860);
    w.StartGeneration();
    w.show();
    // Generation is finished before the page figure is read; the sheet may have more than one
    // page.
    w.FinishGeneration();
    QCoreApplication::processEvents();
    ASSERT_GE(w.QRPrinter().PageCount(), 1);
    EXPECT_EQ(w.dxBarStatic2()->text(), S("Page 1 of %1").arg(w.QRPrinter().PageCount()));
    const QString dir = QStringLiteral(ORVANE_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    EXPECT_TRUE(w.grab().save(dir + QStringLiteral("/preview.png")));
    // A second screenshot at 100% zoom, after the events have run so the new zoom is drawn.
    w.Button(S("dxBtnZoom100"))->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.grab().save(dir + QStringLiteral("/preview-100.png")));
}

} // namespace
