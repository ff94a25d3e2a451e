/*
 * Checks that the tournament header and footer drawn on report pages carry the expected texts,
 * fonts, positions and logo, and that date ranges are worded by how far apart the days are. The
 * HeaderFooter fixture builds a report with a page header band, a page footer band and a detail
 * band. It feeds the report a chosen number of records through OnNeedData, generates it and then
 * reads the recorded text items of each page. HeaderOnly builds a separate report with only the
 * header, so a test loop can change tournament data and regenerate each time. RedPixels renders a
 * recorded page to an image to find where the logo's colour lands.
 */
#include "printing/QRKestroHeader.h"

#include "PrintingLeague.h"
#include "ReportFixture.h"
#include "desk/GuiApplication.h"
#include "support/FixedClock.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Converts UTF-8 literals so that expectations with non-ASCII letters compare equal to the QString
// texts the report records.
QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Month names in the expectations are English whatever the machine says.
class TEnglishLocale {
public:
    TEnglishLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    ~TEnglishLocale() { QLocale::setDefault(FWas); }

private:
    // Default-constructed before the constructor body runs, so it holds the default locale that
    // was in force before English replaced it; the destructor restores it for later tests.
    QLocale FWas;
};

// Repeated month and year parts are dropped: two days in one month share a single month and year
// at the end, while a range crossing a year boundary writes both ends in full. Times of day are
// ignored, so two times on one day give a single date.
TEST(DateRangeText, FormsByHowFarApartTheDaysAre) {
    TEnglishLocale english;
    struct Case {
        const char* Name;
        TDateTime First, Last;
        const char* Text;
    };
    using DateTimeUtils::EncodeDate;
    using DateTimeUtils::EncodeDateTime;
    const Case cases[] = {
        {"one day", EncodeDate(2025, 3, 15), EncodeDate(2025, 3, 15), "15 Mar 2025"},
        {"one day, times differ", EncodeDateTime(2025, 3, 15, 9, 0, 0, 0),
         EncodeDateTime(2025, 3, 15, 18, 0, 0, 0), "15 Mar 2025"},
        {"same month", EncodeDate(2025, 3, 14), EncodeDate(2025, 3, 16), "14 - 16 Mar 2025"},
        {"months differ", EncodeDate(2025, 2, 28), EncodeDate(2025, 3, 2), "28 Feb - 02 Mar 2025"},
        {"same month, years differ", EncodeDate(2024, 3, 1), EncodeDate(2025, 3, 2),
         "01 Mar 2024 - 02 Mar 2025"},
        {"years differ", EncodeDate(2024, 12, 30), EncodeDate(2025, 1, 2),
         "30 Dec 2024 - 02 Jan 2025"},
    };
    for (const Case& c : cases) {
        // All cases share one EXPECT_EQ, so the trace is what tells a failure's case apart.
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(DateRangeText(c.First, c.Last), S(c.Text));
    }
}

// A report of `pages` pages with the header on top and the footer below.
class HeaderFooter : public ::testing::Test {
protected:
    void SetUp() override { EnsureGuiApplication(); }

    // Builds the header at full printable width and its own height, an 8 mm footer, and a 200 mm
    // detail band holding one label. FRecords++ < pages compares before incrementing, so with
    // pages = 2 the callback answers yes for counts 0 and 1 and no at 2. That gives two records,
    // which the footer test expects as two pages.
    const TQRPrinter& Generate(int pages = 1) {
        Report.ReportTitle = QStringLiteral("Team Match Details");
        TQRBand* top = Report.CreateBand(TQRBandType::PageHeader, TQRKestroHeader::HeaderHeight());
        top->Add<TQRKestroHeader>(
               QRectF(0, 0, Report.PrintableRectMm().width(), TQRKestroHeader::HeaderHeight()))
            ->SetTournament(&L.T);
        TQRBand* bottom = Report.CreateBand(TQRBandType::PageFooter, 8);
        bottom->Add<TQRKestroFooter>(QRectF(0, 0, Report.PrintableRectMm().width(), 8))
            ->SetTournament(&L.T);
        TQRBand* detail = Report.CreateBand(TQRBandType::Detail, 200);
        detail->AddLabel(0, 0, 0, 0, QStringLiteral("body"), TReportFont::Of(10));
        Report.OnNeedData = [this, pages](bool& more) { more = FRecords++ < pages; };
        Report.GenerateAll();
        return Report.QRPrinter();
    }

    // Exact text match on one page; returns the first match in drawing order, or nullptr so
    // callers can assert before dereferencing.
    const TReportTextItem* Find(const QString& text, int page = 0) {
        for (const TReportTextItem& item : Report.QRPrinter().Page(page).Texts) {
            if (item.Text == text)
                return &item;
        }
        return nullptr;
    }

    TEnglishLocale English;
    TPrintingLeague L;
    TQuickRep Report;

private:
    // Counts records handed out; it is a fixture member because the OnNeedData lambda captures
    // this rather than a local.
    int FRecords = 0;
};

// Each expected text must be bold, at the listed size and italic setting, and lie wholly inside
// the header's area. Captions are 6 pt and values 8 pt; the loop keeps the top of the last caption
// and the last value seen, for the line and column checks that follow it.
TEST_F(HeaderFooter, HeaderPrintsTheTournamentsIdentityWithinItsHeight) {
    Generate();
    // Item rectangles are in page millimetres, so the area starts at the printable rect's top left
    // rather than at the band's own zero origin.
    const QRectF area(Report.PrintableRectMm().topLeft(),
                      QSizeF(Report.PrintableRectMm().width(), TQRKestroHeader::HeaderHeight()));
    struct Expect {
        const char* Text;
        double Points;
        bool Italic;
    };
    const Expect expected[] = {
        {"Nordsee Team Cup 2025", 16, false},
        {"Team Match Details", 10, true},
        {"Date", 6, false},
        {"14 - 16 Mar 2025", 8, false},
        {"City, Country", 6, false},
        {"Kiel, Germany", 8, false},
        {"Website", 6, false},
        {"cup.ttc-kiel.example", 8, false},
    };
    double captionTop = 0, valueTop = 0;
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.Text);
        const TReportTextItem* item = Find(S(e.Text));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Font.PointSize, e.Points);
        EXPECT_TRUE(item->Font.Bold);
        EXPECT_EQ(item->Font.Italic, e.Italic);
        EXPECT_TRUE(area.contains(item->RectMm))
            << item->RectMm.top() << " " << item->RectMm.bottom();
        if (e.Points == 6)
            captionTop = item->RectMm.top();
        if (e.Points == 8)
            valueTop = item->RectMm.top();
    }
    // The three pairs: captions on one line at 0, 40 and 80 mm, values below.
    EXPECT_GT(valueTop, captionTop);
    EXPECT_DOUBLE_EQ(Find(QStringLiteral("City, Country"))->RectMm.left(), area.left() + 40);
    EXPECT_DOUBLE_EQ(Find(QStringLiteral("cup.ttc-kiel.example"))->RectMm.left(), area.left() + 80);
    EXPECT_DOUBLE_EQ(Find(QStringLiteral("Website"))->RectMm.top(), captionTop);
}

// A report whose pages carry only the header, over the printable width.
std::unique_ptr<TQuickRep> HeaderOnly(TTournament& t) {
    // A fresh report on each call means no bands are left over from an earlier pass; the caller
    // owns it through the unique_ptr.
    auto report = std::make_unique<TQuickRep>();
    report->ReportTitle = QStringLiteral("Team Match Details");
    TQRBand* top = report->CreateBand(TQRBandType::PageHeader, TQRKestroHeader::HeaderHeight());
    top->Add<TQRKestroHeader>(
           QRectF(0, 0, report->PrintableRectMm().width(), TQRKestroHeader::HeaderHeight()))
        ->SetTournament(&t);
    report->GenerateAll();
    return report;
}

// The name is the first text recorded on the page. In the middle case, the chosen size fits while
// one point more does not, so it is the largest whole size that fits. Ninety W's plus " Cup" is
// wider than the page even at 7 pt, and the size stops at 7 rather than going lower.
TEST_F(HeaderFooter, LongNameShrinksToFitDownToSevenPoints) {
    enum TFit { AtSixteen, Between, AtSeven };
    struct Case {
        const char* Name;
        QString Text;
        TFit Fit;
    };
    const Case cases[] = {
        {"short", QStringLiteral("Nordsee Cup"), AtSixteen},
        {"fits smaller",
         QStringLiteral("Internationale Norddeutsche Tischtennis-Mannschaftsmeisterschaften"),
         Between},
        {"never fits", QString(90, u'W') + QStringLiteral(" Cup"), AtSeven},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        L.T.TournamentInformation().SetTournamentName(c.Text);
        const auto report = HeaderOnly(L.T);
        const double width = report->PrintableRectMm().width();
        const TReportTextItem& name = report->QRPrinter().Page(0).Texts.at(0);
        ASSERT_EQ(name.Text, c.Text);
        const double size = name.Font.PointSize;
        // A copy of the chosen font one point bigger, used to show that the next size up would
        // overflow the printable width.
        TReportFont larger = name.Font;
        larger.PointSize = size + 1;
        switch (c.Fit) {
        case AtSixteen:
            EXPECT_EQ(size, 16);
            break;
        case Between:
            // The largest size that fits.
            EXPECT_LT(size, 16);
            EXPECT_GT(size, 7);
            EXPECT_LE(TReportCanvas::TextWidth(c.Text, name.Font), width);
            EXPECT_GT(TReportCanvas::TextWidth(c.Text, larger), width);
            break;
        case AtSeven:
            EXPECT_EQ(size, 7);
            EXPECT_GT(TReportCanvas::TextWidth(c.Text, name.Font), width);
            break;
        }
    }
}

// S("") yields an empty QString, which is how each case leaves the city or the country unset.
TEST_F(HeaderFooter, CityAndCountryAsFarAsGiven) {
    struct Case {
        const char* Name;
        const char* City;
        const char* Country;
        const char* Value; // nullptr: no value text
    };
    const Case cases[] = {
        {"both", "Kiel", "Germany", "Kiel, Germany"},
        {"no city", "", "Germany", "Germany"},
        {"no country", "Kiel", "", "Kiel"},
        {"neither", "", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        L.T.SetCity(S(c.City));
        L.T.SetCountry(S(c.Country));
        const auto report = HeaderOnly(L.T);
        const auto& texts = report->QRPrinter().Page(0).Texts;
        const auto caption = std::find_if(texts.begin(), texts.end(), [](const auto& t) {
            return t.Text == QStringLiteral("City, Country");
        });
        ASSERT_NE(caption, texts.end());
        // The value is the next text drawn, in the same column.
        const bool hasValue =
            caption + 1 != texts.end() && (caption + 1)->RectMm.left() == caption->RectMm.left();
        ASSERT_EQ(hasValue, c.Value != nullptr);
        if (c.Value) {
            EXPECT_EQ((caption + 1)->Text, S(c.Value));
        }
    }
}

// Red pixels of the rendered first page inside `mm`, at 4 pixels per mm.
int RedPixels(const TQRPrinter& pages, const QRectF& mm) {
    // Paints page 0 into a white image at 4 px per mm and counts strongly red pixels. The loose
    // thresholds accept pixels blended by scaling. For example, a mm rect at (10, 1) sized 19 × 11
    // becomes pixels from (40, 4) sized 76 × 44; QRect's right and bottom are inclusive, so the
    // loops visit exactly 76 × 44 pixels.
    constexpr double PxPerMm = 4;
    const QSizeF page = pages.PageSizeMm() * PxPerMm;
    QImage image(page.toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The painter lives in its own scope so it finishes painting before the pixels are read.
        QPainter p(&image);
        pages.RenderPage(p, 0, QRectF(QPointF(0, 0), page));
    }
    int n = 0;
    const QRect r((mm.topLeft() * PxPerMm).toPoint(), (mm.size() * PxPerMm).toSize());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.red() > 200 && c.green() < 80 && c.blue() < 80;
        }
    }
    return n;
}

// One 40 × 20 red image is saved both as a PNG file and as PNG bytes in memory, and a second file
// holds bytes that are not an image. The cases show that the in-memory picture is used only when
// the path is empty. A path that is missing or does not load gives no logo, even with a picture in
// memory.
TEST_F(HeaderFooter, LogoFromFileOrMemoryAtTheRightAndSkippedWhenItDoesNotLoad) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage red(40, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString good = dir.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(red.save(good));
    const QString broken = dir.filePath(QStringLiteral("broken.png"));
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    QByteArray inMemory;
    {
        QBuffer buffer(&inMemory);
        buffer.open(QIODevice::WriteOnly);
        red.save(&buffer, "PNG");
    }

    struct Case {
        const char* Name;
        QString Path;
        QByteArray Memory;
        bool Top;    // logo in the top 12 mm at the right
        bool Bottom; // logo reaching 15 to 18 mm below the top, as a file logo does
    };
    const Case cases[] = {
        {"file", u' ' + good + u' ', {}, true, true},
        {"missing file", dir.filePath(QStringLiteral("none.png")), inMemory, false, false},
        {"file that does not load", broken, inMemory, false, false},
        {"no path: the picture in memory, 13 mm high", QString(), inMemory, true, false},
        {"no path, no picture", QString(), {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        L.T.SetLogo(c.Path);
        L.T.SetLogoPicture(c.Memory);
        const auto report = HeaderOnly(L.T);
        const QRectF p = report->PrintableRectMm();
        const TQRPrinter& pages = report->QRPrinter();
        const double right = p.right();
        // Both windows end 1 mm short of the right edge. The first covers 1 to 12 mm below the
        // printable top and the second 15 to 18 mm, which only the taller file logo reaches.
        EXPECT_EQ(RedPixels(pages, QRectF(right - 20, p.top() + 1, 19, 11)) > 0, c.Top);
        EXPECT_EQ(RedPixels(pages, QRectF(right - 20, p.top() + 15, 19, 3)) > 0, c.Bottom);
        // Nothing left of the logo's width (twice its height) is red.
        EXPECT_EQ(RedPixels(pages, QRectF(p.left(), p.top(), p.width() - 40, 20)), 0);
        // The rest of the header prints either way.
        EXPECT_EQ(pages.Page(0).Texts.at(0).Text, QStringLiteral("Nordsee Team Cup 2025"));
    }
}

TEST_F(HeaderFooter, FooterShowsClubWebsitePageDateAndProgram) {
    // The footer's date and time text is expected to match the time this clock is set to, for the
    // clock's scope.
    TFixedClock clock(QDateTime(QDate(2025, 3, 15), QTime(14, 30)));
    ASSERT_EQ(Generate(2).PageCount(), 2);
    const QRectF p = Report.PrintableRectMm();
    // The page line is "Page N", then ten spaces, then the date as day/month/year and the time as
    // hours:minutes.
    const TReportTextItem* page = Find(QStringLiteral("Page 2          15/03/2025 14:30"), 1);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->Font.Bold);
    EXPECT_TRUE(page->Alignment & Qt::AlignLeft);
    EXPECT_NE(Find(QStringLiteral("Page 1          15/03/2025 14:30"), 0), nullptr);

    const TReportTextItem* club = Find(S("TTC Kiel-Förde"), 1);
    const TReportTextItem* site = Find(QStringLiteral("www.ttc-kiel.example"), 1);
    const TReportTextItem* program = Find(QCoreApplication::applicationName(), 1);
    ASSERT_TRUE(club && site && program);
    // Without this check, an empty application name would make the program lookup match any empty
    // text.
    EXPECT_FALSE(QCoreApplication::applicationName().isEmpty());
    EXPECT_TRUE(club->Font.Bold && site->Font.Bold);
    EXPECT_TRUE(club->Alignment & Qt::AlignLeft);
    EXPECT_TRUE(site->Alignment & Qt::AlignRight);
    EXPECT_TRUE(program->Alignment & Qt::AlignRight);
    // Club line first, page line below it, both inside the footer band.
    EXPECT_LT(club->RectMm.top(), page->RectMm.top());
    EXPECT_DOUBLE_EQ(site->RectMm.right(), p.right());
    // The club line must start within the 8 mm footer band at the bottom of the printable area.
    EXPECT_GE(club->RectMm.top(), p.bottom() - 8);
    EXPECT_LE(page->RectMm.bottom(), p.bottom());
}

TEST_F(HeaderFooter, PageWithHeaderAndFooterAsPng) {
    TFixedClock clock(QDateTime(QDate(2025, 3, 15), QTime(14, 30)));
    QImage logo(60, 40, QImage::Format_RGB32);
    logo.fill(QColor(30, 90, 160));
    {
        QPainter p(&logo);
        p.fillRect(10, 10, 40, 20, Qt::white);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    L.T.SetLogoPicture(bytes);
    const TQRPrinter& pages = Generate();
    // At 150 dpi one millimetre is about 5.906 px, so the 60 mm header strip is int(354.3) = 354
    // pixels high.
    const double pxPerMm = 150 / 25.4;
    const QImage image = RenderPageImage(pages, 0, 150);
    // The screenshot directory may not exist yet, and saving into a missing directory fails.
    QDir().mkpath(QStringLiteral(ORVANE_SCREENSHOT_DIR));
    EXPECT_TRUE(image.copy(0, 0, image.width(), int(60 * pxPerMm))
                    .save(QStringLiteral(ORVANE_SCREENSHOT_DIR "/report-header.png")));
    EXPECT_TRUE(image.copy(0, image.height() - int(40 * pxPerMm), image.width(), int(40 * pxPerMm))
                    .save(QStringLiteral(ORVANE_SCREENSHOT_DIR "/report-footer.png")));
}

} // namespace
