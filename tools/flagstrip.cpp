// flagstrip: draws flags.bmp, the strip of 21 x 14 country flags in ID order
// (index 0 blank), from the public-domain SVG flag set of Debian's
// iso-flags-svg package; and lays a strip out enlarged, labelled, for checking.
//
//   flagstrip make SOURCES.tsv SVGDIR OUT.bmp
//   flagstrip inspect STRIP.bmp OUT.png
#include "countrydata/CountryTable.h"
#include "core/KestroError.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numbers>

namespace {

// Width and height in pixels of one flag cell; a strip is W times the number of cells wide and
// exactly H high, which Inspect checks.
constexpr int W = 21;
constexpr int H = 14;
// Flags are drawn this much larger and scaled down, which averages the fine
// detail of coats of arms instead of picking single pixels.
constexpr int Oversample = 6;

// Reports the error on stderr and ends the process with status 1, so callers never get control
// back and need no error paths of their own.
[[noreturn]] void Fail(const QString& text) {
    std::fprintf(stderr, "flagstrip: %s\n", text.toLocal8Bit().constData());
    std::exit(1);
}

// Reads the tab-separated table that maps a country code to its flag source. Blank lines and lines
// starting with # are skipped, and the first remaining line is taken as the header and ignored.
// Every later line must split into exactly two fields, with a code not seen before; anything else
// stops the tool. A file with only a header gives an empty table, which Make then rejects on its
// count check.
QHash<QString, QString> ReadSources(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("cannot read %1").arg(fileName));
    QHash<QString, QString> sources;
    bool header = true;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        // Trimming also drops tabs at either end, so a line whose second field is empty is left
        // with one field and fails.
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (header) {
            header = false;
            continue;
        }
        const QStringList f = line.split(u'\t');
        if (f.size() != 2 || sources.contains(f[0]))
            Fail(QStringLiteral("bad line in %1: %2").arg(fileName, line));
        sources.insert(f[0], f[1]);
    }
    return sources;
}

// Splits the rectangle into equal horizontal stripes, top to bottom in the given order; for the
// 84-pixel-high oversampled flag and three colours, each stripe is 28 pixels.
void Bands(QPainter& p, const QRectF& r, std::initializer_list<QColor> colours) {
    const qreal h = r.height() / qreal(colours.size());
    qreal y = r.top();
    for (const QColor& c : colours) {
        p.fillRect(QRectF(r.left(), y, r.width(), h), c);
        y += h;
    }
}

// Fills a five-pointed star: ten vertices, 36 degrees apart starting from straight up, alternate
// between the full radius at the points and 0.4 of it at the notches.
void Star(QPainter& p, QPointF centre, qreal radius, const QColor& colour) {
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const qreal a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const qreal rr = i % 2 ? radius * 0.4 : radius;
        const QPointF pt(centre.x() + rr * std::cos(a), centre.y() + rr * std::sin(a));
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    p.fillPath(path, colour);
}

// Flags the source set lacks but that are simple enough to draw.
const QHash<QString, std::function<void(QPainter&, const QRectF&)>>& Drawn() {
    // Built once on the first call. Keys are the names that follow the draw: prefix in the sources
    // table, and each lambda paints the whole rectangle it is given.
    static const QHash<QString, std::function<void(QPainter&, const QRectF&)>> drawn = {
        {QStringLiteral("england"),
         [](QPainter& p, const QRectF& r) {
             p.fillRect(r, Qt::white);
             const QColor red(0xCE, 0x11, 0x24);
             // The cross arms are a fifth of the height thick, 16.8 pixels at the oversampled
             // 84-pixel height.
             const qreal t = r.height() / 5;
             p.fillRect(QRectF(r.center().x() - t / 2, r.top(), t, r.height()), red);
             p.fillRect(QRectF(r.left(), r.center().y() - t / 2, r.width(), t), red);
         }},
        // Yugoslavia 1992-2003 and Serbia and Montenegro.
        {QStringLiteral("blue-white-red"),
         [](QPainter& p, const QRectF& r) {
             Bands(p, r, {QColor(0x00, 0x38, 0x93), Qt::white, QColor(0xDE, 0x00, 0x00)});
         }},
        {QStringLiteral("red-blue-white"),
         [](QPainter& p, const QRectF& r) {
             Bands(p, r, {QColor(0xC6, 0x36, 0x3C), QColor(0x0C, 0x40, 0x76), Qt::white});
         }},
        {QStringLiteral("netherlands-antilles"),
         [](QPainter& p, const QRectF& r) {
             p.fillRect(r, Qt::white);
             // Lengths are in ninths of the height: both bars are three units thick and centred,
             // and the five stars sit at offsets measured in units from the centre, each with a
             // radius of 0.75 units.
             const qreal u = r.height() / 9;
             p.fillRect(QRectF(r.center().x() - 1.5 * u, r.top(), 3 * u, r.height()),
                        QColor(0xD2, 0x10, 0x34));
             p.fillRect(QRectF(r.left(), r.center().y() - 1.5 * u, r.width(), 3 * u),
                        QColor(0x01, 0x21, 0x69));
             const qreal cx = r.center().x(), cy = r.center().y();
             for (const QPointF d : {QPointF(-2.2, -0.6), QPointF(-1.1, 0.8), QPointF(0, -0.6),
                                     QPointF(1.1, 0.8), QPointF(2.2, -0.6)})
                 Star(p, QPointF(cx + d.x() * u, cy + d.y() * u), 0.75 * u, Qt::white);
         }},
        {QStringLiteral("zaire"),
         [](QPainter& p, const QRectF& r) {
             p.fillRect(r, QColor(0x00, 0x8F, 0x3C));
             // The disc diameter is 0.62 of the height, and the torch parts below are sized as
             // fractions of that diameter.
             const qreal d = r.height() * 0.62;
             const QRectF disc(r.center().x() - d / 2, r.center().y() - d / 2, d, d);
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(0xFC, 0xD1, 0x16));
             p.drawEllipse(disc);
             // The torch, held upright in the disc.
             p.setBrush(QColor(0x8B, 0x4A, 0x2B));
             p.drawRect(QRectF(r.center().x() - d * 0.06, r.center().y() - d * 0.05, d * 0.12,
                               d * 0.4));
             p.setBrush(QColor(0xE0, 0x1E, 0x1E));
             p.drawEllipse(QRectF(r.center().x() - d * 0.12, r.center().y() - d * 0.33, d * 0.24,
                                  d * 0.3));
         }},
    };
    return drawn;
}

// No flag in the source: light grey with a darker edge, plainly not a flag.
void Placeholder(QImage& strip, int index) {
    // Paints straight into this index's cell of the strip, on top of whatever cells were drawn
    // before.
    QPainter p(&strip);
    const QRect r(index * W, 0, W, H);
    p.fillRect(r, QColor(0xD8, 0xD8, 0xD8));
    p.setPen(QColor(0x90, 0x90, 0x90));
    // Shrinking by one pixel keeps the one-pixel outline inside the 21 x 14 cell instead of
    // running into the next flag's first column.
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

// Paints one flag at Oversample times the cell size, 126 x 84 pixels, on white. A source of
// svg:NAME loads NAME.svg from the SVG directory, and draw:NAME uses the matching entry of Drawn.
// Any other source, or an SVG that fails to load, stops the tool.
QImage RenderLarge(const QString& source, const QString& svgDir) {
    QImage big(W * Oversample, H * Oversample, QImage::Format_RGB32);
    big.fill(Qt::white);
    QPainter p(&big);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, 0, big.width(), big.height());
    if (source.startsWith(QLatin1String("svg:"))) {
        const QString file = svgDir + QLatin1Char('/') + source.mid(4) + QStringLiteral(".svg");
        QSvgRenderer svg(file);
        if (!svg.isValid())
            Fail(QStringLiteral("cannot render %1").arg(file));
        // Stretching the SVG to fill the rectangle, rather than keeping its aspect ratio, gives
        // every flag the full cell with no white margins.
        svg.setAspectRatioMode(Qt::IgnoreAspectRatio);
        svg.render(&p, r);
    } else {
        // The lookup drops five characters before the prefix is checked; the condition below
        // rejects any source without the draw: prefix, whatever the lookup found.
        const auto draw = Drawn().find(source.mid(5));
        if (!source.startsWith(QLatin1String("draw:")) || draw == Drawn().end())
            Fail(QStringLiteral("unknown source %1").arg(source));
        (*draw)(p, r);
    }
    return big;
}

// Builds the strip with one cell per table record, placed at the record's ID, and leaves cell 0
// white. The sources table must name exactly as many codes as the country table has records, and
// each record's code must be among them. A source of none draws the grey placeholder instead of a
// flag.
int Make(const QString& sourcesFile, const QString& svgDir, const QString& out) {
    const QHash<QString, QString> sources = ReadSources(sourcesFile);
    const std::vector<TCountryRecord>& table = CountryTable();
    if (qsizetype(table.size()) != sources.size())
        Fail(QStringLiteral("%1 names %2 countries, the table has %3")
                 .arg(sourcesFile)
                 .arg(sources.size())
                 .arg(table.size()));
    QImage strip(W * (int(table.size()) + 1), H, QImage::Format_RGB888);
    strip.fill(Qt::white);
    for (const TCountryRecord& c : table) {
        const auto it = sources.find(c.KestroCode);
        if (it == sources.end())
            Fail(QStringLiteral("no flag source for %1").arg(c.KestroCode));
        if (*it == QLatin1String("none")) {
            Placeholder(strip, c.ID);
            continue;
        }
        // Smooth scaling from 126 x 84 down to 21 x 14 averages each 6 x 6 block, and the
        // conversion matches the strip's 24-bit format before drawing.
        const QImage small = RenderLarge(*it, svgDir)
                                 .scaled(W, H, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                 .convertToFormat(QImage::Format_RGB888);
        QPainter p(&strip);
        p.drawImage(c.ID * W, 0, small);
    }
    if (!strip.save(out, "BMP"))
        Fail(QStringLiteral("cannot write %1").arg(out));
    return 0;
}

// The strip in rows of 16, each flag enlarged with its ID and code below it.
int Inspect(const QString& stripFile, const QString& out) {
    QImage strip(stripFile);
    if (strip.isNull() || strip.height() != H || strip.width() % W != 0)
        Fail(QStringLiteral("%1 is not a strip of %2 x %3 flags").arg(stripFile).arg(W).arg(H));
    // The count includes the blank cell 0, so for a strip made by Make it is one more than the
    // number of countries.
    const int count = strip.width() / W;
    const std::vector<TCountryRecord>& table = CountryTable();
    // Each cell is the flag at 4 times its size plus margins, 96 x 78 pixels, with the label in an
    // 18-pixel band under the flag. Rows round up, so a strip of 250 cells gives 16 rows, and the
    // last row holds 10.
    constexpr int Scale = 4, PerRow = 16, CellW = W * Scale + 12, CellH = H * Scale + 22;
    const int rows = (count + PerRow - 1) / PerRow;
    QImage sheet(PerRow * CellW, rows * CellH, QImage::Format_RGB32);
    sheet.fill(QColor(0x60, 0x60, 0x60));
    QPainter p(&sheet);
    QFont font = p.font();
    font.setPixelSize(13);
    p.setFont(font);
    for (int i = 0; i < count; ++i) {
        const int x = (i % PerRow) * CellW + 6, y = (i / PerRow) * CellH + 3;
        p.drawImage(QRect(x, y, W * Scale, H * Scale), strip.copy(i * W, 0, W, H));
        QString label = QString::number(i);
        // Cell i is labelled with the code of the table record at position i - 1; cell 0 and any
        // cell past the table's end show only their number.
        if (i >= 1 && i <= int(table.size()))
            label += QLatin1Char(' ') + table[size_t(i - 1)].KestroCode;
        p.setPen(Qt::white);
        p.drawText(QRect(x, y + H * Scale, W * Scale, 18), Qt::AlignCenter, label);
    }
    // Ending the painter before saving finishes all drawing on the sheet.
    p.end();
    if (!sheet.save(out, "PNG"))
        Fail(QStringLiteral("cannot write %1").arg(out));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Set before the application is created, so that rendering and text drawing work without a
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    try {
        if (args.size() == 4 && args[0] == QLatin1String("make"))
            return Make(args[1], args[2], args[3]);
        if (args.size() == 3 && args[0] == QLatin1String("inspect"))
            return Inspect(args[1], args[2]);
    } catch (const EKestroError& e) {
        Fail(e.Message());
    }
    // Reached when the arguments fit neither command; exit status 2 marks a usage error.
    std::fprintf(stderr, "usage: flagstrip make SOURCES.tsv SVGDIR OUT.bmp\n"
                         "       flagstrip inspect STRIP.bmp OUT.png\n");
    return 2;
}
