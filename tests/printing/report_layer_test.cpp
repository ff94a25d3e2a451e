/*
 * Tests for the report engine, driven through the TLabelReport fixture: where bands land on pages,
 * how a generated page renders at different resolutions, how progress and page callbacks fire
 * during step-by-step generation, what a PDF export holds when read back with the poppler tools,
 * and how printing reports its outcome. RenderAt paints one generated page into a QImage at a
 * chosen dpi. DarkRunMm and InkMm then measure the dark pixels back in millimetres, so drawing can
 * be checked against the layout's mm boxes. PdfInfo, PageSizePts and PdfText parse the output of
 * external tools. The ReportPrint fixture swaps in a PDF-writing printer factory and a scripted
 * dialog, and resets both hooks after every test.
 */
#include "printing/QRExportFilter.h"
#include "printing/QuickRep.h"
#include "printing/ReportPrinting.h"

#include "desk/GuiApplication.h"
#include "printing/ReportFixture.h"
#include "printing/ToolRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <utility>
#include <vector>

namespace {

// ------------------------------------------------------------------ layout

struct TLayoutCase {
    // Name labels the case in SCOPED_TRACE, Records is how many detail records the report has, and
    // DetailMm is the detail band's height. Setup, when set, changes the report before generation.
    // Each Pages entry lists one page's texts as caption@top in mm.
    const char* Name;
    int Records;
    double DetailMm;
    std::function<void(TLabelReport&)> Setup;
    std::vector<const char*> Pages; // PageTexts of each page
};

// Worked case one: the body is 277 - 30 = 247 mm, so 50 mm details start at 30, 80, 130 and 180.
// The fifth would end at 280, past 277, so it opens page 2 under a fresh header.
TEST(ReportLayout, BandsGoWhereTheyBelong) {
    EnsureGuiApplication();
    // Margins 10, page header 20 and page footer 10 high: the body runs from
    // 30 to 277 mm, the footer sits at 277 (at 190 in landscape).
    // clang-format off
    const TLayoutCase cases[] = {
        {"header and footer on every page, a detail that does not fit starts a page", 6, 50,
         nullptr,
         {"Header@10 Record 1@30 Record 2@80 Record 3@130 Record 4@180 Page 1@277",
          "Header@10 Record 5@30 Record 6@80 Page 2@277"}},
        {"sub-detail rows follow their detail, then their footer, also with no rows", 2, 20,
         [](TLabelReport& r) { r.AddSubRows({2, 0}, 10, 15); },
         {"Header@10 Record 1@30 Sub 1.1@50 Sub 1.2@60 Total 1@70 Record 2@85 Total 2@105 "
          "Page 1@277"}},
        {"sub-detail rows overflow onto a new page under its header", 1, 200,
         [](TLabelReport& r) { r.AddSubRows({5}, 10, 15); },
         {"Header@10 Record 1@30 Sub 1.1@230 Sub 1.2@240 Sub 1.3@250 Sub 1.4@260 Page 1@277",
          "Header@10 Sub 1.5@30 Total 1@40 Page 2@277"}},
        {"a footer aligned to the bottom sits on the page footer; the next record starts a "
         "page, and the last leaves no empty page",
         2, 20,
         [](TLabelReport& r) {
             // AddSubRows gives record 1 one sub row and record 2 one sub row, each 10 high, with
             // a 15 mm group footer. This matches case two, where Sub 1.1@50 and Sub 1.2@60 are
             // followed by Total 1@70 and the next record at 70 + 15 = 85.
             r.AddSubRows({1, 1}, 10, 15);
             // A bottom-aligned footer is placed at 277 - 15 = 262, directly above the page
             // footer. Nothing fits below it, so record 2 starts page 2, and no trailing empty
             // page follows the last footer.
             r.GroupFooter->AlignToBottom = true;
         },
         {"Header@10 Record 1@30 Sub 1.1@50 Total 1@262 Page 1@277",
          "Header@10 Record 2@30 Sub 2.1@50 Total 2@262 Page 2@277"}},
        {"a bottom-aligned footer without room goes to the bottom of the next page", 1, 240,
         [](TLabelReport& r) {
             // Record 1 runs from 30 to 270, and the 15 mm footer would end at 285, past 277. The
             // footer therefore moves to page 2, still bottom-aligned at 262.
             r.AddSubRows({0}, 10, 15);
             r.GroupFooter->AlignToBottom = true;
         },
         {"Header@10 Record 1@30 Page 1@277", "Header@10 Total 1@262 Page 2@277"}},
        {"no records but print if empty: one page with header and footer", 0, 50, nullptr,
         {"Header@10 Page 1@277"}},
        {"no records and not print if empty: no page", 0, 50,
         [](TLabelReport& r) { r.PrintIfEmpty = false; },
         {}},
        {"before-print skips one band and resizes another", 4, 50,
         [](TLabelReport& r) {
             // The lambda reads the label caption of the record being printed. It suppresses
             // Record 2 and shrinks Record 3 to 10 mm, so Record 4 follows at 80 + 10 = 90.
             r.Detail->OnBeforePrint = [&r](TQRBand& band, bool& print) {
                 const QString caption = r.DetailLabel->Caption;
                 print = caption != QStringLiteral("Record 2");
                 band.HeightMm = caption == QStringLiteral("Record 3") ? 10 : 50;
             };
         },
         {"Header@10 Record 1@30 Record 3@80 Record 4@90 Page 1@277"}},
        {"a band taller than the body prints alone on each page", 2, 260, nullptr,
         {"Header@10 Record 1@30 Page 1@277", "Header@10 Record 2@30 Page 2@277"}},
        {"landscape turns the page", 4, 50,
         [](TLabelReport& r) { r.Orientation = QPageLayout::Landscape; },
         {"Header@10 Record 1@30 Record 2@80 Record 3@130 Page 1@190",
          "Header@10 Record 4@30 Page 2@190"}},
    };
    // clang-format on
    for (const TLayoutCase& c : cases) {
        // Landscape case: the footer sits at 190, so the body is 160 mm and holds three 50 mm
        // details (30, 80, 130). Record 4 would end at 230 and goes to page 2.
        SCOPED_TRACE(c.Name);
        // Each case builds a new report, so a Setup from one case never leaks into the next.
        TLabelReport report(c.Records, c.DetailMm);
        if (c.Setup)
            c.Setup(report);
        report.GenerateAll();
        QStringList expected;
        for (const char* page : c.Pages)
            expected << QString::fromUtf8(page);
        // Pages are joined with newlines so a failure prints the whole expected and actual layout
        // side by side.
        EXPECT_EQ(AllPageTexts(report.QRPrinter()).join(QLatin1Char('\n')).toStdString(),
                  expected.join(QLatin1Char('\n')).toStdString());
        // GenerateAll must leave the printer marked finished, including the case with no pages at
        // all.
        EXPECT_TRUE(report.QRPrinter().Finished());
    }
}

TEST(ReportLayout, LabelWithoutWidthGrowsFromItsEdge) {
    EnsureGuiApplication();
    // A report with one record, so the two labels added below print exactly once.
    TLabelReport report(1);
    const TReportFont font = TReportFont::Of(12, true);
    // A width of 0 makes the label size itself to its text. A right-aligned label grows leftwards
    // from x, and a left-aligned one grows rightwards.
    report.Detail->AddLabel(100, 5, 0, 0, QStringLiteral("Match Score:"), font, Qt::AlignRight);
    report.Detail->AddLabel(100, 15, 0, 0, QStringLiteral("3-2"), font);
    report.GenerateAll();
    const auto& texts = report.QRPrinter().Page(0).Texts;
    // Returns the box of the first text item with that exact text, or an empty rect when none
    // matches, which then fails the checks below.
    auto boxOf = [&](const char* text) {
        for (const TReportTextItem& t : texts) {
            if (t.Text == QString::fromUtf8(text))
                return t.RectMm;
        }
        return QRectF();
    };
    // Band left 10 mm: both labels have their edge at 110 mm.
    const QRectF caption = boxOf("Match Score:");
    EXPECT_NEAR(caption.right(), 110, 0.01);
    // The grown box must be exactly as wide as the canvas measures the text, and as high as one
    // line of the font.
    EXPECT_NEAR(caption.width(), TReportCanvas::TextWidth(QStringLiteral("Match Score:"), font),
                0.01);
    const QRectF value = boxOf("3-2");
    EXPECT_NEAR(value.left(), 110, 0.01);
    EXPECT_NEAR(value.height(), TReportCanvas::TextHeight(font), 0.01);
}

// ------------------------------------------------------------------ devices

QImage RenderAt(const TQRPrinter& pages, int index, double dpi) {
    // Converts the page's mm size to pixels at dpi. For example, 210 mm at 96 dpi gives 210 / 25.4
    // * 96 = 793.7, rounded to 794.
    const QSizeF mm = pages.PageSizeMm();
    QImage image(qRound(mm.width() / 25.4 * dpi), qRound(mm.height() / 25.4 * dpi),
                 QImage::Format_RGB32);
    // Stores the resolution in the image as dots per metre, for example 96 dpi / 0.0254 = 3779.5,
    // rounded to 3780.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    // A white ground means only what the page draws counts as dark for the measurements.
    image.fill(Qt::white);
    QPainter painter(&image);
    // The target rect is the whole image, so the page is scaled to fill it at the chosen
    // resolution.
    pages.RenderPage(painter, index, QRectF(0, 0, image.width(), image.height()));
    return image;
}

bool Dark(const QImage& image, int x, int y) {
    // Points outside the image count as light, so the run and box scans stop at the image edges
    // instead of failing.
    return image.rect().contains(x, y) && qGray(image.pixel(x, y)) < 128;
}

// The length in mm of the horizontal run of dark pixels through a point.
double DarkRunMm(const QImage& image, double dpi, QPointF atMm) {
    // Millimetres are truncated to whole pixels. At 300 dpi, 40 mm becomes int(472.4) = 472.
    const int y = int(atMm.y() / 25.4 * dpi);
    const int x0 = int(atMm.x() / 25.4 * dpi);
    // A sample point that misses the ink gives 0, which fails any width check clearly.
    if (!Dark(image, x0, y))
        return 0;
    int left = x0, right = x0;
    while (Dark(image, left - 1, y))
        --left;
    while (Dark(image, right + 1, y))
        ++right;
    // The run is inclusive, so its pixel count is right - left + 1. For example, 1182 pixels at
    // 300 dpi are 100.07 mm.
    return (right - left + 1) / dpi * 25.4;
}

// The bounding box in mm of the dark pixels inside `regionMm`.
QRectF InkMm(const QImage& image, double dpi, const QRectF& regionMm) {
    // Pixels per millimetre, for example 11.81 at 300 dpi.
    const double px = dpi / 25.4;
    // The region is truncated to pixels and clipped to the image, so a box that overhangs the page
    // is safe to scan.
    const QRect region = QRect(int(regionMm.left() * px), int(regionMm.top() * px),
                               int(regionMm.width() * px), int(regionMm.height() * px))
                             .intersected(image.rect());
    // maxX stays -1 when no dark pixel is found, which marks an empty region.
    int minX = INT_MAX, minY = INT_MAX, maxX = -1, maxY = -1;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
            if (Dark(image, x, y)) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    }
    // An empty QRectF tells callers there was no ink in the region.
    if (maxX < 0)
        return QRectF();
    // The pixel extent is inclusive, hence the +1, and is converted back to mm.
    return QRectF(minX / px, minY / px, (maxX - minX + 1) / px, (maxY - minY + 1) / px);
}

TEST(ReportDevices, APageKeepsItsMeasuresAtAnyResolution) {
    EnsureGuiApplication();
    // Detail band at (10, 30) mm, 190 by 40, framed with a 1 mm pen; in it a
    // 100 mm line (0.5 mm pen) at y 40 and a 20-point text at (20, 50).
    TLabelReport report(1, 40);
    // Moves the record label to (2, 2) with a size that grows from its text.
    report.DetailLabel->Rect = QRectF(2, 2, 0, 0);
    report.Detail->Frame = TQRFrame::All();
    report.Detail->Frame.WidthMm = 1.0;
    report.Detail->AddShape(TQRShape::TKind::HorLine, QRectF(10, 10, 100, 0))->PenMm = 0.5;
    const QString text = QStringLiteral("Orvane 100 mm");
    const TReportFont font = TReportFont::Of(20, true);
    report.Detail->AddLabel(10, 20, 0, 0, text, font);
    report.GenerateAll();
    const TQRPrinter& pages = report.QRPrinter();
    // Takes the third text item on the page; the assertion that follows confirms that it is the
    // label added above.
    const QRectF box = pages.Page(0).Texts.at(2).RectMm;
    ASSERT_EQ(pages.Page(0).Texts.at(2).Text, text);

    struct TMeasures {
        double Line, Frame;
        QRectF Ink;
    };
    std::vector<std::pair<double, TMeasures>> seen;
    for (const double dpi : {96.0, 300.0}) {
        SCOPED_TRACE(dpi);
        const QImage image = RenderAt(pages, 0, dpi);
        // Only the 96 dpi render is saved as a screenshot for inspection.
        if (dpi == 96.0)
            image.save(QStringLiteral(ORVANE_SCREENSHOT_DIR "/report_layer_page.png"));
        const double pixel = 25.4 / dpi;
        // The line is sampled at its middle (70, 40). The frame is sampled where a horizontal run
        // crosses its left side at (10, 45), so that run's length equals the frame pen width. The
        // text box is widened by 1 mm on each side so ink that overhangs it slightly is still
        // measured.
        TMeasures m{DarkRunMm(image, dpi, {70, 40}), DarkRunMm(image, dpi, {10, 45}),
                    InkMm(image, dpi, box.adjusted(-1, -1, 1, 1))};
        // Square caps add half the pen at each end.
        EXPECT_NEAR(m.Line, 100.5, 1.5 * pixel);
        EXPECT_NEAR(m.Frame, 1.0, 1.5 * pixel);
        // The text is drawn at its size, inside the box handed to the exports.
        EXPECT_GT(m.Ink.width(), 0.85 * box.width());
        EXPECT_LT(m.Ink.width(), box.width() + 2 * pixel);
        EXPECT_TRUE(box.adjusted(-pixel, -pixel, pixel, pixel).contains(m.Ink)) << m.Ink.top();
        seen.emplace_back(dpi, m);
    }
    // Both renders must agree within 0.4 mm, so the page's physical measures do not depend on the
    // device dpi.
    const TMeasures& a = seen[0].second;
    const TMeasures& b = seen[1].second;
    EXPECT_NEAR(a.Line, b.Line, 0.4);
    EXPECT_NEAR(a.Ink.width(), b.Ink.width(), 0.4);
    EXPECT_NEAR(a.Ink.height(), b.Ink.height(), 0.4);
    EXPECT_NEAR(a.Ink.left(), b.Ink.left(), 0.4);
    EXPECT_NEAR(a.Ink.top(), b.Ink.top(), 0.4);
}

TEST(ReportDevices, ANameInAFallbackFontIsNotCut) {
    EnsureGuiApplication();
    // Han glyphs come with a taller line than the report font's; a label
    // sized for the report font must still show them whole.
    const QString name = QStringLiteral("王小明");
    // A report with no records, then given one record holding Han text.
    TLabelReport report(0);
    report.Records = {name};
    // The label is exactly one line of the report font high, and its width grows from the text.
    report.DetailLabel->Rect = QRectF(2, 2, 0, TReportCanvas::TextHeight(report.DetailLabel->Font));
    report.GenerateAll();
    const double dpi = 600;
    // 600 dpi gives 0.042 mm pixels, fine enough to see a clipped glyph bottom.
    const QImage page = RenderAt(report.QRPrinter(), 0, dpi);
    const QRectF printed = InkMm(page, dpi, QRectF(10, 30, 50, 15)); // the detail band

    // The same text drawn without any clipping, at the same place.
    QImage free(page.size(), QImage::Format_RGB32);
    free.setDotsPerMeterX(page.dotsPerMeterX());
    free.setDotsPerMeterY(page.dotsPerMeterY());
    free.fill(Qt::white);
    {
        QPainter painter(&free);
        // Scales the painter so one report unit maps to dpi / 25.4 / PerMm pixels, matching the
        // page's mm coordinates.
        painter.scale(dpi / 25.4 / ReportUnits::PerMm, dpi / 25.4 / ReportUnits::PerMm);
        TReportCanvas canvas(painter, nullptr);
        // (12, 32) is the band origin (10, 30) plus the label's (2, 2) offset, so the unclipped
        // text lands where the label's text does.
        canvas.Text(QRectF(12, 32, 40, 4), name, report.DetailLabel->Font,
                    Qt::AlignLeft | Qt::AlignTop, false);
    }
    const QRectF whole = InkMm(free, dpi, QRectF(10, 30, 50, 15));
    ASSERT_FALSE(whole.isEmpty());
    // If the height and bottom edge match within two pixels, no part of the glyphs was cut off at
    // the label's bottom.
    EXPECT_NEAR(printed.height(), whole.height(), 2 * 25.4 / dpi);
    EXPECT_NEAR(printed.bottom(), whole.bottom(), 2 * 25.4 / dpi);
}

// ------------------------------------------------------------------ progress

TEST(ReportProgress, RisesPerRecordAndPagesArriveAsTheyAreDone) {
    EnsureGuiApplication();
    // Ten 50 mm records over a 247 mm body give pages of 4, 4 and 2.
    TLabelReport report(10, 50); // four records a page: three pages
    std::vector<int> progress;
    std::vector<std::pair<int, bool>> pagesSeen; // page count, finished
    // Both callbacks only record what they see, so the order of events can be compared afterwards.
    report.QRPrinter().OnProgressUpdate = [&](int p) { progress.push_back(p); };
    report.QRPrinter().OnPageAvailable = [&] {
        pagesSeen.emplace_back(report.QRPrinter().PageCount(), report.QRPrinter().Finished());
    };
    // Start prepares a stepwise run; each Step handles one record and returns false once nothing
    // is left.
    report.Start();
    int steps = 0;
    while (report.Step())
        ++steps;
    EXPECT_EQ(steps, 10);
    // After the end, further Step calls keep returning false.
    EXPECT_FALSE(report.Step());
    // 100 only once finished, even though the tenth record makes 100 %.
    EXPECT_EQ(progress, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 99, 100}));
    // A page is announced as each page is completed. The last page is announced once more when the
    // run finishes, with Finished now true.
    EXPECT_EQ(pagesSeen,
              (std::vector<std::pair<int, bool>>{{1, false}, {2, false}, {3, false}, {3, true}}));
}

// ------------------------------------------------------------------ PDF

QMap<QString, QString> PdfInfo(const QString& file) {
    // Splits each pdfinfo line at its first colon into key and trimmed value; lines with no key
    // before a colon are dropped.
    QMap<QString, QString> info;
    const TToolResult r = RunTool(QStringLiteral("pdfinfo"), {file});
    for (const QString& line : r.Out.split(QLatin1Char('\n'))) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0)
            info.insert(line.left(colon), line.mid(colon + 1).trimmed());
    }
    return info;
}

// "595.276 x 841.89 pts (A4)" → (595, 842)
QSize PageSizePts(const QMap<QString, QString>& info) {
    // A match on "595.276 x 841.89" rounds to (595, 842). A missing or unparsable "Page size"
    // gives an invalid QSize, which fails the comparison.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^([\\d.]+) x ([\\d.]+) pts"))
            .match(info.value(QStringLiteral("Page size")));
    return m.hasMatch() ? QSize(qRound(m.captured(1).toDouble()), qRound(m.captured(2).toDouble()))
                        : QSize();
}

QString PdfText(const QString& file) {
    // The "-" argument makes pdftotext write to standard output, which RunTool returns in Out.
    return RunTool(QStringLiteral("pdftotext"),
                   {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")})
        .Out;
}

// GTEST_SKIP returns from the test body, so a test using the macro stops there when either tool is
// missing.
#define REQUIRE_PDF_TOOLS()                                                                        \
    if (!HaveTool(QStringLiteral("pdfinfo")) || !HaveTool(QStringLiteral("pdftotext")))            \
    GTEST_SKIP() << "pdfinfo and pdftotext (poppler-utils) are needed to read the PDF back"

TEST(ReportPdf, A4PagesWithTitleCreatorAndSearchableText) {
    EnsureGuiApplication();
    REQUIRE_PDF_TOOLS();
    QTemporaryDir dir;
    // A4 in points: portrait 595 x 842, and landscape the same pair swapped.
    const struct {
        QPageLayout::Orientation Orientation;
        QSize Points;
    } cases[] = {{QPageLayout::Portrait, {595, 842}}, {QPageLayout::Landscape, {842, 595}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Orientation));
        TLabelReport report(0);
        // The names mix Latin accents and Han text so the check covers text outside ASCII.
        report.Records = {QStringLiteral("Łódź"), QStringLiteral("王小明"),
                          QStringLiteral("Zoë Müller")};
        report.Orientation = c.Orientation;
        // Generates for export rather than for preview before ExportPdf writes the file.
        report.GenerateAll(TQRDestination::Export);
        // Each orientation writes its own file, so the second case cannot read back the first
        // case's PDF.
        const QString file = dir.filePath(QStringLiteral("report %1.pdf").arg(int(c.Orientation)));
        ExportPdf(report.QRPrinter(), file, QStringLiteral("Team Match Details"));

        // The PNG is written only when pdftoppm exists and is never checked.
        if (HaveTool(QStringLiteral("pdftoppm"))) // for a look at the exported page
            RunTool(
                QStringLiteral("pdftoppm"),
                {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"),
                 QStringLiteral("-singlefile"), file,
                 QStringLiteral(ORVANE_SCREENSHOT_DIR "/report_layer_pdf_%1")
                     .arg(c.Orientation == QPageLayout::Landscape ? QStringLiteral("landscape")
                                                                  : QStringLiteral("portrait"))});
        const auto info = PdfInfo(file);
        EXPECT_EQ(PageSizePts(info), c.Points)
            << info.value(QStringLiteral("Page size")).toStdString();
        EXPECT_EQ(info.value(QStringLiteral("Pages")), QStringLiteral("1"));
        EXPECT_EQ(info.value(QStringLiteral("Title")), QStringLiteral("Team Match Details"));
        EXPECT_EQ(info.value(QStringLiteral("Creator")), QStringLiteral("Orvane Network"));
        // Compared as a PDF viewer's search does, after compatibility
        // normalisation: the writer maps a CJK glyph shared by an ideograph
        // and a Kangxi radical (小 and ⼩) back to the radical.
        const auto folded = [](const QString& s) {
            // NFKC is applied to both sides, so an ideograph and its compatibility radical compare
            // equal.
            return s.normalized(QString::NormalizationForm_KC);
        };
        const QString text = folded(PdfText(file));
        for (const QString& record : report.Records)
            EXPECT_TRUE(text.contains(folded(record)))
                << record.toStdString() << " in " << text.toStdString();
    }
}

TEST(ReportPdf, AFailedWriteNamesTheFileAndLeavesNothing) {
    EnsureGuiApplication();
    QTemporaryDir dir;
    // A folder that is a file cannot be written into, not even by root.
    QFile blocker(dir.filePath(QStringLiteral("results")));
    // An empty file named results takes the place of the folder, so any path under results cannot
    // be created.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString target = dir.filePath(QStringLiteral("results/day 1.pdf"));
    TLabelReport report(2);
    report.GenerateAll(TQRDestination::Export);
    // ExportPdf must throw EReportExportError, and the error message must name the target in
    // native separators; the FAIL catches an export that succeeds instead.
    try {
        ExportPdf(report.QRPrinter(), target, report.ReportTitle);
        FAIL() << "the export did not fail";
    } catch (const EReportExportError& e) {
        EXPECT_TRUE(e.Message().contains(QDir::toNativeSeparators(target))) << e.what();
    }
    // Neither the target nor any partial file may be left behind; the directory holds only the
    // blocker.
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{QStringLiteral("results")});
}

// ------------------------------------------------------------------ printing

using TAfterPrint = std::pair<TQRDestination, TQRPrintResult>;

class ReportPrint : public ::testing::Test {
protected:
    // Every OnAfterPrint call is recorded with its destination and result, so tests can check how
    // many times the callback fired.
    void SetUp() override {
        EnsureGuiApplication();
        ASSERT_TRUE(Dir.isValid());
        Report.OnAfterPrint = [this](TQRDestination d, TQRPrintResult r) {
            AfterPrint.emplace_back(d, r);
        };
    }
    // The factory and dialog hooks are static on TReportPrinting, so they are reset here or they
    // would reach later tests.
    void TearDown() override {
        TReportPrinting::SetPrinterFactory(nullptr);
        TReportPrinting::SetDialogHandler(nullptr);
    }
    // The printer becomes a PDF file, so what was printed can be read back.
    void UsePdfPrinter(const QString& file) {
        // Each call builds a new high-resolution printer that writes a PDF to file, so what was
        // printed can be read back.
        TReportPrinting::SetPrinterFactory([file] {
            auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(file);
            return printer;
        });
    }
    void Answer(bool accept, std::function<void(QPrinter&)> choose = nullptr) {
        // The handler counts dialogs and lets choose set options such as a page range before
        // answering. The printer pointer is checked because it may be null.
        TReportPrinting::SetDialogHandler([this, accept, choose](QPrinter* printer) {
            ++DialogsShown;
            if (printer && choose)
                choose(*printer);
            return accept;
        });
    }

    QTemporaryDir Dir;
    // Dir is declared before File, and members are initialised in declaration order, so Dir exists
    // when File asks it for a path.
    QString File = Dir.filePath(QStringLiteral("printed.pdf"));
    TLabelReport Report{6}; // two pages
    std::vector<TAfterPrint> AfterPrint;
    int DialogsShown = 0;
};

TEST_F(ReportPrint, OutcomeReachesAfterPrintOnce) {
    // A plain file named spool makes spool/out.pdf unwritable, which produces the failing-job
    // case.
    QFile blocker(Dir.filePath(QStringLiteral("spool")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    enum class TPrinterKind { Pdf, None, Unwritable };
    const struct {
        const char* Name;
        TPrinterKind Printer;
        bool Accept;
        TQRPrintResult Result;
        QString Error;
    } cases[] = {
        {"accepted", TPrinterKind::Pdf, true, TQRPrintResult::Printed, QString()},
        {"cancelled", TPrinterKind::Pdf, false, TQRPrintResult::Cancelled, QString()},
        {"no printer", TPrinterKind::None, true, TQRPrintResult::NoPrinter,
         QStringLiteral("No printer is installed")},
        {"job fails", TPrinterKind::Unwritable, true, TQRPrintResult::Failed,
         QStringLiteral("spool/out.pdf")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Removes the last case's output, so the file check below sees only this case's result.
        QFile::remove(File);
        AfterPrint.clear();
        DialogsShown = 0;
        if (c.Printer == TPrinterKind::Pdf)
            UsePdfPrinter(File);
        else if (c.Printer == TPrinterKind::Unwritable)
            UsePdfPrinter(Dir.filePath(QStringLiteral("spool/out.pdf")));
        else
            TReportPrinting::SetPrinterFactory([] { return std::unique_ptr<QPrinter>(); });
        Answer(c.Accept);
        EXPECT_EQ(TReportPrinting::HasPrinter(), c.Printer != TPrinterKind::None);

        // Pre-filled so the test proves Print clears the error text when it succeeds or is
        // cancelled.
        QString error = QStringLiteral("stale");
        EXPECT_EQ(Report.Print(nullptr, &error), c.Result);
        if (c.Error.isEmpty())
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        else
            EXPECT_TRUE(error.contains(c.Error)) << error.toStdString();
        // Exactly one AfterPrint call, with the Printer destination, whatever the outcome.
        EXPECT_EQ(AfterPrint, (std::vector<TAfterPrint>{{TQRDestination::Printer, c.Result}}));
        // The dialog is skipped only when there is no printer.
        EXPECT_EQ(DialogsShown, c.Printer == TPrinterKind::None ? 0 : 1);
        EXPECT_EQ(QFileInfo::exists(File), c.Result == TQRPrintResult::Printed);
    }
}

TEST_F(ReportPrint, PrintsEveryPageFullPageAndLeavesThePreviewAlone) {
    REQUIRE_PDF_TOOLS();
    std::vector<TQRDestination> runs;
    // Chains the report's own handler so its work still runs before this test records the
    // destination.
    auto before = Report.OnBeforePrint;
    Report.OnBeforePrint = [&] {
        before();
        runs.push_back(Report.Destination());
    };
    Report.GenerateAll();
    const QStringList preview = AllPageTexts(Report.QRPrinter());
    int previewSignals = 0;
    // These counters watch the preview's printer; they must stay 0, so printing must not disturb
    // the preview's pages or callbacks.
    Report.QRPrinter().OnPageAvailable = [&] { ++previewSignals; };
    Report.QRPrinter().OnProgressUpdate = [&](int) { ++previewSignals; };
    UsePdfPrinter(File);
    Answer(true);

    ASSERT_EQ(Report.Print(nullptr), TQRPrintResult::Printed);
    // The preview run and the print run each call OnBeforePrint and OnAfterPrint once.
    EXPECT_EQ(runs,
              (std::vector<TQRDestination>{TQRDestination::Preview, TQRDestination::Printer}));
    EXPECT_EQ(AfterPrint,
              (std::vector<TAfterPrint>{{TQRDestination::Preview, TQRPrintResult::Printed},
                                        {TQRDestination::Printer, TQRPrintResult::Printed}}));
    EXPECT_EQ(AllPageTexts(Report.QRPrinter()), preview);
    EXPECT_EQ(previewSignals, 0);
    EXPECT_EQ(Report.Destination(), TQRDestination::Preview);

    const auto info = PdfInfo(File);
    EXPECT_EQ(info.value(QStringLiteral("Pages")), QStringLiteral("2"));
    EXPECT_EQ(PageSizePts(info), QSize(595, 842));
    const QString text = PdfText(File);
    for (const char* t : {"Record 1", "Record 6", "Page 2"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(t))) << t;
    // Full page: "Header" starts at the 10 mm margin (28.35 pt), not at a
    // printer margin added on top.
    const QString boxes =
        RunTool(QStringLiteral("pdftotext"),
                {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                 QStringLiteral("-l"), QStringLiteral("1"), File, QStringLiteral("-")})
            .Out;
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\"[^>]*>Header<"))
            .match(boxes);
    ASSERT_TRUE(m.hasMatch()) << boxes.toStdString();
    EXPECT_NEAR(m.captured(1).toDouble(), 28.35, 1.0);
    EXPECT_NEAR(m.captured(2).toDouble(), 28.35, 1.5);
}

TEST_F(ReportPrint, PageRangeAndOrientationReachThePrinter) {
    REQUIRE_PDF_TOOLS();
    // In landscape the 160 mm body holds three records, so six records make two pages, and page 2
    // begins with Record 4.
    Report.Orientation = QPageLayout::Landscape; // three records a page: two pages
    UsePdfPrinter(File);
    // The scripted dialog picks page 2 only, so the PDF must have one landscape page holding
    // Record 4 and not Record 1.
    Answer(true, [](QPrinter& printer) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(2, 2);
    });
    ASSERT_EQ(Report.Print(nullptr), TQRPrintResult::Printed);
    const auto info = PdfInfo(File);
    EXPECT_EQ(info.value(QStringLiteral("Pages")), QStringLiteral("1"));
    EXPECT_EQ(PageSizePts(info), QSize(842, 595));
    const QString text = PdfText(File);
    EXPECT_TRUE(text.contains(QStringLiteral("Record 4")));
    EXPECT_FALSE(text.contains(QStringLiteral("Record 1")));
}

TEST_F(ReportPrint, WithoutAPrinterPreviewAndPdfStillWork) {
    TReportPrinting::SetPrinterFactory([] { return std::unique_ptr<QPrinter>(); });
    EXPECT_FALSE(TReportPrinting::HasPrinter());
    EXPECT_TRUE(TReportPrinting::CurrentPrinterName().isEmpty());
    // With no printer, UseCurrentPrinter falls back to A4 and replaces the Letter size set here.
    Report.PageSize = QPageSize(QPageSize::Letter);
    Report.UseCurrentPrinter();
    EXPECT_EQ(Report.PageSize.id(), QPageSize::A4);
    Report.GenerateAll();
    EXPECT_EQ(Report.QRPrinter().PageCount(), 2);
    // Preview generation and PDF export both still work when no printer exists.
    EXPECT_NO_THROW(ExportPdf(Report.QRPrinter(), File, Report.ReportTitle));
    EXPECT_GT(QFileInfo(File).size(), 0);
}

} // namespace
