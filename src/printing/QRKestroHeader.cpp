/*
 * Draws the top and bottom bands of a report page from one tournament's data.
 * TQRKestroHeader::Print lays out its band from the top down. First it places the logo at the
 * right, and its width decides how much room the name, the title and the last column get. Then
 * come the name, the report title and three caption-and-value columns. The helpers in the
 * anonymous namespace turn tournament fields into those values. TQRKestroFooter::Print draws two
 * lines under a rule, one for the club and the website and one for the page number, the print time
 * and the application name.
 */
#include "printing/QRKestroHeader.h"

#include "core/Clock.h"
#include "model/Tournament.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QLocale>

#include <algorithm>

QString DateRangeText(TDateTime first, TDateTime last) {
    const QLocale locale;
    const QDate from = DateTimeUtils::ToQDate(first);
    const QDate to = DateTimeUtils::ToQDate(last);
    const QString full = QStringLiteral("dd MMM yyyy");
    const QString dash = QStringLiteral(" - ");
    // Same day: one date. Different years: both dates in full. Same month: only the first day
    // number goes before the dash, so days 3 to 7 of one month read "03 - " followed by the full
    // last date.
    if (from == to)
        return locale.toString(from, full);
    if (from.year() != to.year())
        return locale.toString(from, full) + dash + locale.toString(to, full);
    if (from.month() == to.month())
        return locale.toString(from, QStringLiteral("dd")) + dash + locale.toString(to, full);
    return locale.toString(from, QStringLiteral("dd MMM")) + dash + locale.toString(to, full);
}

namespace {

// The tournament's logo as the header shows it: the file when a path is
// given (nothing when it does not load), otherwise the picture kept in memory.
QImage LoadLogo(const TTournament& t, bool& fromFile) {
    // When a path is set but the file is missing or unreadable, the result is a null image, and
    // the stored picture is not tried as a fallback.
    const QString path = t.Logo().trimmed();
    fromFile = !path.isEmpty();
    QImage image;
    if (fromFile) {
        if (QFileInfo::exists(path))
            image.load(path);
    } else if (!t.LogoPicture().isEmpty()) {
        image = QImage::fromData(t.LogoPicture());
    }
    return image;
}

// The first and the last playing day; the collection is taken as it comes,
// in any order.
QString TournamentDatesText(TTournament& t) {
    // The i == 0 tests seed both bounds from the first day, so the initial zeros never take part
    // in a comparison.
    TDateTime first = 0, last = 0;
    for (int i = 0; i < t.TournamentDays().Count(); ++i) {
        const TDateTime d = t.TournamentDays().Items(i)->Date();
        if (i == 0 || d < first)
            first = d;
        if (i == 0 || d > last)
            last = d;
    }
    // With no playing days the Date column stays blank rather than showing a date built from the
    // zero seeds.
    return t.TournamentDays().Count() > 0 ? DateRangeText(first, last) : QString();
}

QString CityCountryText(const TTournament& t) {
    // When the city is empty the country is returned as it is, so both empty gives an empty string
    // and no stray ", ".
    if (t.City().isEmpty())
        return t.Country();
    if (t.Country().isEmpty())
        return t.City();
    return t.City() + QStringLiteral(", ") + t.Country();
}

} // namespace

void TQRKestroHeader::Print(TQuickRep& report, TReportCanvas& canvas, const QRectF& area) {
    Rect.setHeight(HeaderHeight());
    const QRectF r(area.topLeft(), QSizeF(area.width(), HeaderHeight()));

    // The name gives way to the logo rather than running under it.
    double logoWidth = 0;
    if (FTournament) {
        bool fromFile = false;
        const QImage logo = LoadLogo(*FTournament, fromFile);
        if (!logo.isNull() && logo.height() > 0) {
            // A logo from a file fills the band's height less 1 (HeaderHeight is 76 / 96 * 25.4,
            // about 20.1, so about 19.1). A stored picture is drawn 13 high. Width follows the
            // aspect ratio: a 200 x 100 image from a file is about 38.2 wide.
            const double h = fromFile ? r.height() - 1 : 13;
            logoWidth = h * logo.width() / logo.height();
            canvas.Image(QRectF(r.right() - logoWidth, r.top(), logoWidth, h), logo);
        }
    }

    canvas.SetPen(0.5);
    canvas.Line(r.left(), r.bottom() - 0.3, r.right(), r.bottom() - 0.3);
    canvas.SetPen(0.1);

    const QString name =
        FTournament ? FTournament->TournamentInformation().TournamentName() : QString();
    // Two units of gap are kept between the text and the logo. Without a logo the text gets the
    // full width.
    const double nameRoom = logoWidth > 0 ? r.width() - logoWidth - 2 : r.width();
    TReportFont nameFont = Font1;
    nameFont.PointSize = 16;
    // Shrinks one point at a time from 16. The size test runs before each decrement, so a name
    // that never fits stops at 7 points.
    while (TReportCanvas::TextWidth(name, nameFont) > nameRoom && nameFont.PointSize >= 8)
        nameFont.PointSize -= 1;
    double y = r.top();
    const double nameHeight = TReportCanvas::TextHeight(nameFont);
    canvas.Text(QRectF(r.left(), y, nameRoom, nameHeight), name, nameFont);
    y += nameHeight;

    TReportFont titleFont = Font2;
    titleFont.PointSize = 10;
    titleFont.Bold = true;
    titleFont.Italic = true;
    const double titleHeight = TReportCanvas::TextHeight(titleFont);
    // Drawn as text, so the export filters receive the title at its place.
    canvas.Text(QRectF(r.left(), y, nameRoom, titleHeight), report.ReportTitle, titleFont);
    y += titleHeight;

    const TReportFont captionFont = TReportFont::Of(6, true);
    const TReportFont valueFont = TReportFont::Of(8, true);
    const double captionHeight = TReportCanvas::TextHeight(captionFont);
    const double valueHeight = TReportCanvas::TextHeight(valueFont);
    const double y0 = y + captionHeight;
    // The caption row starts one caption height below the title, which leaves a gap. The value row
    // overlaps the caption row by 0.3.
    const double valueY = y0 + captionHeight - 0.3;

    struct TItem {
        double Offset;
        QString Caption;
        QString Value;
    };
    const TItem items[] = {
        {0, QStringLiteral("Date"), FTournament ? TournamentDatesText(*FTournament) : QString()},
        {40, QStringLiteral("City, Country"),
         FTournament ? CityCountryText(*FTournament) : QString()},
        {80, QStringLiteral("Website"), FTournament ? FTournament->TournamentWebsite() : QString()},
    };
    for (size_t i = 0; i < std::size(items); ++i) {
        const TItem& item = items[i];
        const double x = r.left() + item.Offset;
        // Each value keeps to its own column; the last one runs to the logo.
        const double right =
            i + 1 < std::size(items) ? r.left() + items[i + 1].Offset - 1 : r.left() + nameRoom;
        canvas.Text(QRectF(x, y0, right - x, captionHeight), item.Caption, captionFont);
        canvas.Text(QRectF(x, valueY, right - x, valueHeight), item.Value, valueFont);
    }
}

void TQRKestroFooter::Print(TQuickRep& report, TReportCanvas& canvas, const QRectF& area) {
    // Any FooterType other than 0 leaves the footer area blank.
    if (FooterType != 0)
        return;
    canvas.SetPen(0.2);
    canvas.Line(area.topLeft(), area.topRight());
    canvas.SetPen(0.1);

    const TReportFont bold = TReportFont::Of(8, true);
    const TReportFont regular = TReportFont::Of(8);
    const double h = TReportCanvas::TextHeight(bold);
    const QRectF first(area.left(), area.top(), area.width(), h);
    if (FTournament) {
        canvas.Text(first, FTournament->ClubName(), bold, Qt::AlignLeft | Qt::AlignVCenter);
        canvas.Text(first, FTournament->Website(), bold, Qt::AlignRight | Qt::AlignVCenter);
    }

    const QLocale locale;
    const QDateTime now = TClock::Instance().CurrentDateTime();
    const QString printed = locale.toString(now.date(), QLocale::ShortFormat) + u' ' +
                            locale.toString(now.time(), QLocale::ShortFormat);
    const QString page =
        QStringLiteral("Page %1").arg(report.CurrentPage()) + QString(10, u' ') + printed;
    const QRectF second(area.left(), area.top() + h, area.width(), h);
    canvas.Text(second, page, regular, Qt::AlignLeft | Qt::AlignVCenter);
    canvas.Text(second, QCoreApplication::applicationName(), regular,
                Qt::AlignRight | Qt::AlignVCenter);
}
