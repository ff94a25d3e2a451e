#include "printing/QRExportFilter.h"

#include "printing/QRExportText.h"
#include "printing/QRPrinter.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

// The filters proper: FormRows, the text-based filters (plain text, CSV,
// HTML, RTF) and the library. The XLSX filter lives in QRExportXlsx.cpp.

namespace {

// A single line of text occupies one line of its font inside its box, placed
// as the alignment says, so rows are formed from where the glyphs are and not
// from the box: a tall box with centred text (a merged cell, a logo's caption)
// then joins only the line it sits on instead of every line beside it.
constexpr double LineHeightFactor = 1.2;
// Average glyph advance as a share of the font size, for placing right-aligned
// and centred texts where no font metrics are at hand.
constexpr double GlyphWidthFactor = 0.5;
// Boxes that only touch or overlap by a sliver (padding, rounding) belong to
// different rows; a real shared line overlaps by far more than this share of
// the smaller of the two line heights.
constexpr double MinRowOverlapShare = 0.3;
constexpr double MinLineHeightMm = 0.1;

} // namespace

namespace ReportExport {

TLineExtent LineExtent(const TReportTextItem& item) {
    const QRectF box = item.RectMm.normalized();
    const double line =
        std::clamp(item.Font.PointSize * ReportUnits::MmPerPoint * LineHeightFactor, 0.0,
                   box.height());
    double top = box.top() + (box.height() - line) / 2;
    if (item.Alignment & Qt::AlignTop)
        top = box.top();
    else if (item.Alignment & Qt::AlignBottom)
        top = box.bottom() - line;
    // A box of no height still stands on a line of its own.
    if (line < MinLineHeightMm)
        return {top + line / 2 - MinLineHeightMm / 2, top + line / 2 + MinLineHeightMm / 2};
    return {top, top + line};
}

double TextLeftMm(const TReportTextItem& item) {
    const QRectF box = item.RectMm.normalized();
    const double width = CodePointCount(item.Text) * item.Font.PointSize *
                         ReportUnits::MmPerPoint * GlyphWidthFactor;
    double left = box.left();
    if (item.Alignment & Qt::AlignRight)
        left = box.right() - width;
    else if (item.Alignment & Qt::AlignHCenter)
        left = box.center().x() - width / 2;
    // A text wider than its box is clipped on the right, so it starts at the box.
    return std::max(left, box.left());
}

int CodePointCount(const QString& text) {
    int n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++n;
    }
    return n;
}

QString SingleLine(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == u'\t' || c == u'\r' || c == u'\n')
            out += u' ';
        else if (c.unicode() >= 0x20 && c.unicode() != 0x7F)
            out += c;
    }
    return out;
}

EReportExportError WriteError(const QString& fileName, const QString& cause) {
    return EReportExportError(
        QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(fileName), cause));
}

void WriteFileAtomically(const QString& fileName, const QByteArray& bytes) {
    // QSaveFile writes beside the target and renames over it on commit; an
    // uncommitted or failed save removes its temporary file. Writing directly
    // when the folder forbids the temporary would leave half a file behind.
    // Unbuffered, because a buffered QSaveFile commits a short write on a full
    // disk as if it were complete; unbuffered, write() reports it.
    QSaveFile file(fileName);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw WriteError(fileName, file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString cause = file.errorString();
        file.cancelWriting();
        throw WriteError(fileName, cause);
    }
    if (!file.commit())
        throw WriteError(fileName, file.errorString());
}

} // namespace ReportExport

std::vector<TReportRow> FormRows(const std::vector<TReportTextItem>& pageTexts) {
    using ReportExport::LineExtent;
    struct TPlaced {
        const TReportTextItem* Item;
        ReportExport::TLineExtent Line;
    };
    std::vector<TPlaced> placed;
    placed.reserve(pageTexts.size());
    for (const TReportTextItem& item : pageTexts)
        if (!item.Text.trimmed().isEmpty())
            placed.push_back({&item, LineExtent(item)});
    std::stable_sort(placed.begin(), placed.end(), [](const TPlaced& a, const TPlaced& b) {
        return a.Line.Top < b.Line.Top;
    });

    std::vector<std::vector<const TPlaced*>> rows;
    ReportExport::TLineExtent row{0, 0};
    for (const TPlaced& p : placed) {
        const double overlap =
            std::min(row.Bottom, p.Line.Bottom) - std::max(row.Top, p.Line.Top);
        const double smaller = std::min(row.Bottom - row.Top, p.Line.Bottom - p.Line.Top);
        if (!rows.empty() && overlap > MinRowOverlapShare * smaller) {
            rows.back().push_back(&p);
            row.Bottom = std::max(row.Bottom, p.Line.Bottom);
        } else {
            rows.push_back({&p});
            row = p.Line;
        }
    }

    std::vector<TReportRow> out;
    out.reserve(rows.size());
    for (auto& members : rows) {
        std::stable_sort(members.begin(), members.end(), [](const TPlaced* a, const TPlaced* b) {
            return a->Item->RectMm.normalized().left() < b->Item->RectMm.normalized().left();
        });
        TReportRow r;
        r.reserve(members.size());
        for (const TPlaced* m : members)
            r.push_back(*m->Item);
        out.push_back(std::move(r));
    }
    return out;
}

namespace {

using namespace ReportExport;

// The left edge of the leftmost text of the whole report, so plain text starts
// in column 0 rather than after the page margin.
double LeftmostTextMm(const TQRPrinter& pages) {
    double left = -1;
    for (int i = 0; i < pages.PageCount(); ++i)
        for (const TReportTextItem& item : pages.Page(i).Texts)
            if (!item.Text.trimmed().isEmpty()) {
                const double x = TextLeftMm(item);
                left = left < 0 ? x : std::min(left, x);
            }
    return std::max(left, 0.0);
}

class TQRTextFilter : public TQRExportFilter {
public:
    // Character cells of a fixed-pitch listing: two millimetres a column.
    static constexpr double MmPerColumn = 2.0;

    QString Extension() const override { return QStringLiteral("TXT"); }
    QString Description() const override { return QStringLiteral("Text file"); }
    void Export(const TQRPrinter& pages, const QString& fileName) override {
        const double origin = LeftmostTextMm(pages);
        QString out;
        for (int i = 0; i < pages.PageCount(); ++i) {
            if (i > 0)
                out += u'\f';
            for (const TReportRow& row : FormRows(pages.Page(i).Texts)) {
                QString line;
                int width = 0; // in code points, which is what a column is
                for (const TReportTextItem& item : row) {
                    const int wanted = int(std::lround((TextLeftMm(item) - origin) / MmPerColumn));
                    const int column = std::max(wanted, width == 0 ? 0 : width + 1);
                    line += QString(column - width, u' ');
                    const QString text = SingleLine(item.Text);
                    line += text;
                    width = column + CodePointCount(text);
                }
                out += line;
                out += u'\n';
            }
        }
        WriteFileAtomically(fileName, out.toUtf8());
    }
};

class TQRCSVFilter : public TQRExportFilter {
public:
    QString Extension() const override { return QStringLiteral("CSV"); }
    QString Description() const override { return QStringLiteral("Comma separated"); }
    void Export(const TQRPrinter& pages, const QString& fileName) override {
        // UTF-8 without a byte order mark, CRLF records; pages follow one
        // another, parted by one empty record.
        QString out;
        for (int i = 0; i < pages.PageCount(); ++i) {
            if (i > 0)
                out += QLatin1String("\r\n");
            for (const TReportRow& row : FormRows(pages.Page(i).Texts)) {
                for (size_t k = 0; k < row.size(); ++k) {
                    if (k > 0)
                        out += Separator;
                    out += Field(row[k].Text);
                }
                out += QLatin1String("\r\n");
            }
        }
        WriteFileAtomically(fileName, out.toUtf8());
    }

private:
    static constexpr QChar Separator = u',';
    static QString Field(const QString& text) {
        const bool quote = text.contains(Separator) || text.contains(u'"') ||
                           text.contains(u'\r') || text.contains(u'\n');
        if (!quote)
            return text;
        QString doubled = text;
        doubled.replace(QLatin1String("\""), QLatin1String("\"\""));
        return u'"' + doubled + u'"';
    }
};

// ASCII HTML: markup characters as named entities, everything beyond ASCII
// as a numeric reference to its code point; control characters, which HTML
// does not allow, are dropped (tab and line breaks kept).
QString HtmlText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if (u == u'&')
            out += QLatin1String("&amp;");
        else if (u == u'<')
            out += QLatin1String("&lt;");
        else if (u == u'>')
            out += QLatin1String("&gt;");
        else if (u == u'"')
            out += QLatin1String("&quot;");
        else if (u == u'\'')
            out += QLatin1String("&#39;");
        else if (u == u'\t' || u == u'\n' || u == u'\r' || (u >= 0x20 && u < 0x7F))
            out += c;
        else if (u < 0xA0)
            continue; // C0 and C1 controls, DEL
        else {
            char32_t code = u;
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                code = QChar::surrogateToUcs4(c, text[++i]);
            else if (c.isSurrogate())
                code = 0xFFFD; // half a pair names no character
            out += QStringLiteral("&#%1;").arg(uint(code));
        }
    }
    return out;
}

QString Mm(double v) {
    return QString::number(v, 'f', 2) + QLatin1String("mm");
}

// A family name goes into CSS only when it cannot break out of the rule.
QString CssFontFamily(const QString& family) {
    for (QChar c : family)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u' ' && c != u'-')
            return QStringLiteral("sans-serif");
    return family.isEmpty() ? QStringLiteral("sans-serif")
                            : QStringLiteral("'%1',sans-serif").arg(family);
}

class TQRHTMLFilter : public TQRExportFilter {
public:
    QString Extension() const override { return QStringLiteral("HTM"); }
    QString Description() const override { return QStringLiteral("HTML document"); }
    void Export(const TQRPrinter& pages, const QString& fileName) override {
        // One file; each page a sheet of its own size holding its texts where
        // the report drew them. No links between pages.
        const QSizeF size = pages.PageSizeMm();
        QString title = pages.Title();
        if (title.isEmpty())
            title = QFileInfo(fileName).completeBaseName();
        QString out = QStringLiteral(
            "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"us-ascii\">\n"
            "<title>%1</title>\n<style>\n"
            "body{margin:0;padding:8mm 0;background:#8c8c8c}\n"
            ".page{position:relative;margin:0 auto 8mm;background:#fff;"
            "box-shadow:0 0 2mm rgba(0,0,0,.5);page-break-after:always}\n"
            ".page:last-child{page-break-after:auto}\n"
            ".page div{position:absolute;white-space:pre;color:#000}\n"
            "@page{size:%2 %3;margin:0}\n"
            "@media print{body{padding:0;background:none}"
            ".page{margin:0;box-shadow:none}}\n"
            "</style>\n</head>\n<body>\n")
                          .arg(HtmlText(title), Mm(size.width()), Mm(size.height()));
        for (int i = 0; i < pages.PageCount(); ++i) {
            out += QStringLiteral("<div class=\"page\" style=\"width:%1;height:%2\">\n")
                       .arg(Mm(size.width()), Mm(size.height()));
            for (const TReportRow& row : FormRows(pages.Page(i).Texts))
                for (const TReportTextItem& item : row)
                    out += TextDiv(item);
            out += QLatin1String("</div>\n");
        }
        out += QLatin1String("</body>\n</html>\n");
        WriteFileAtomically(fileName, out.toLatin1());
    }

private:
    static QString TextDiv(const TReportTextItem& item) {
        const QRectF box = item.RectMm.normalized();
        const TLineExtent line = LineExtent(item);
        const double height = line.Bottom - line.Top;
        QString align;
        if (item.Alignment & Qt::AlignRight)
            align = QStringLiteral(";text-align:right");
        else if (item.Alignment & Qt::AlignHCenter)
            align = QStringLiteral(";text-align:center");
        const QString font = QStringLiteral("%1%2%3pt %4")
                                 .arg(item.Font.Italic ? QStringLiteral("italic ") : QString(),
                                      item.Font.Bold ? QStringLiteral("bold ") : QString(),
                                      QString::number(item.Font.PointSize, 'g', 4),
                                      CssFontFamily(item.Font.Family));
        return QStringLiteral("<div style=\"left:%1;top:%2;width:%3;height:%4;line-height:%4;"
                              "font:%5%6\">%7</div>\n")
            .arg(Mm(box.left()), Mm(line.Top), Mm(box.width()), Mm(height), font, align,
                 HtmlText(item.Text));
    }
};

// RTF text: the three RTF specials escaped, everything beyond ASCII as a
// signed 16-bit \u per UTF-16 unit with '?' for readers that lack Unicode.
QString RtfText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : SingleLine(text)) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += u'\\';
            out += c;
        } else if (u < 0x80)
            out += c;
        else
            out += QStringLiteral("\\u%1?").arg(int(int16_t(u)));
    }
    return out;
}

int Twips(double mm) {
    return int(std::lround(mm * 1440.0 / 25.4));
}

class TQRRTFFilter : public TQRExportFilter {
public:
    QString Extension() const override { return QStringLiteral("RTF"); }
    QString Description() const override { return QStringLiteral("Rich text (Word)"); }
    void Export(const TQRPrinter& pages, const QString& fileName) override {
        std::vector<std::vector<TReportRow>> rows;
        QStringList fonts{QStringLiteral("Tahoma")};
        double left = -1, right = 0, top = -1, bottom = 0;
        for (int i = 0; i < pages.PageCount(); ++i) {
            rows.push_back(FormRows(pages.Page(i).Texts));
            for (const TReportRow& row : rows.back())
                for (const TReportTextItem& item : row) {
                    if (!fonts.contains(item.Font.Family))
                        fonts << item.Font.Family;
                    const QRectF box = item.RectMm.normalized();
                    const TLineExtent line = LineExtent(item);
                    left = left < 0 ? box.left() : std::min(left, box.left());
                    right = std::max(right, box.right());
                    top = top < 0 ? line.Top : std::min(top, line.Top);
                    bottom = std::max(bottom, line.Bottom);
                }
        }
        // The margins are where the texts begin and end, so tab stops measured
        // from the left margin and spacing measured from the top margin put
        // every text where the report drew it.
        const QSizeF page = pages.PageSizeMm();
        const TMargins margins{std::max(left, 0.0), std::max(top, 0.0),
                               std::max(page.width() - right, 0.0),
                               std::clamp(page.height() - bottom, 0.0, MaxBottomMarginMm)};

        QString out = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl");
        for (qsizetype f = 0; f < fonts.size(); ++f)
            out += QStringLiteral("{\\f%1\\fnil %2;}").arg(f).arg(RtfText(fonts[f]));
        out += QStringLiteral("}\n{\\info{\\title %1}}\n").arg(RtfText(pages.Title()));
        out += QStringLiteral("\\paperw%1\\paperh%2\\margl%3\\margr%4\\margt%5\\margb%6%7\n")
                   .arg(Twips(page.width()))
                   .arg(Twips(page.height()))
                   .arg(Twips(margins.Left))
                   .arg(Twips(margins.Right))
                   .arg(Twips(margins.Top))
                   .arg(Twips(margins.Bottom))
                   .arg(pages.Orientation() == QPageLayout::Landscape ? QStringLiteral("\\landscape")
                                                                      : QString());
        for (size_t p = 0; p < rows.size(); ++p) {
            if (p > 0)
                out += QLatin1String("\\page\n");
            double above = margins.Top;
            for (const TReportRow& row : rows[p])
                out += Paragraph(row, margins.Left, above, fonts);
        }
        out += QLatin1String("}\n");
        WriteFileAtomically(fileName, out.toLatin1());
    }

private:
    struct TMargins {
        double Left, Top, Right, Bottom;
    };
    static constexpr double MaxBottomMarginMm = 10;
    static constexpr double MinStopGapMm = 1;

    // One paragraph per row, of exactly the row's line height and spaced
    // from the row above as on the page; a tab stop per item, aligned as the
    // item is (left, centred, right), so the items stand in their columns.
    // `above` is the bottom of the previous row and moves to this one's.
    static QString Paragraph(const TReportRow& row, double marginMm, double& above,
                             const QStringList& fonts) {
        double rowTop = LineExtent(row.front()).Top, rowBottom = LineExtent(row.front()).Bottom;
        for (const TReportTextItem& item : row) {
            rowTop = std::min(rowTop, LineExtent(item).Top);
            rowBottom = std::max(rowBottom, LineExtent(item).Bottom);
        }
        QString format = QStringLiteral("\\sb%1\\sl-%2\\slmult0")
                             .arg(Twips(std::max(rowTop - above, 0.0)))
                             .arg(std::max(1, Twips(rowBottom - rowTop)));
        above = std::max(above, rowBottom);

        QString text;
        double lastStop = 0;
        for (const TReportTextItem& item : row) {
            const QRectF box = item.RectMm.normalized();
            QString kind;
            double stop = box.left();
            if (item.Alignment & Qt::AlignRight) {
                kind = QStringLiteral("\\tqr");
                stop = box.right();
            } else if (item.Alignment & Qt::AlignHCenter) {
                kind = QStringLiteral("\\tqc");
                stop = box.center().x();
            }
            stop -= marginMm;
            // A row that starts with a left-aligned text at the margin needs
            // no tab for it.
            const bool tab = !(kind.isEmpty() && &item == &row.front() && stop < MinStopGapMm);
            if (tab) {
                lastStop = std::max(stop, lastStop + MinStopGapMm);
                format += QStringLiteral("%1\\tx%2").arg(kind).arg(Twips(lastStop));
            }
            text += QStringLiteral("{\\f%1\\fs%2%3%4%5 %6}")
                        .arg(fonts.indexOf(item.Font.Family))
                        .arg(std::max(1, int(std::lround(item.Font.PointSize * 2))))
                        .arg(item.Font.Bold ? QStringLiteral("\\b") : QString(),
                             item.Font.Italic ? QStringLiteral("\\i") : QString(),
                             tab ? QStringLiteral("\\tab") : QString(), RtfText(item.Text));
        }
        return QStringLiteral("\\pard\\plain%1 %2\\par\n").arg(format, text);
    }
};

} // namespace

const std::vector<TQRExportFilterLibrary::TEntry>& TQRExportFilterLibrary::Filters() {
    static const std::vector<TEntry> filters = [] {
        std::vector<std::function<std::unique_ptr<TQRExportFilter>()>> makers{
            [] { return std::make_unique<TQRTextFilter>(); },
            [] { return std::make_unique<TQRCSVFilter>(); },
            [] { return std::make_unique<TQRHTMLFilter>(); },
            [] { return std::make_unique<TQRRTFFilter>(); },
            [] { return ReportExport::CreateXlsxFilter(); },
        };
        std::vector<TEntry> entries;
        for (auto& make : makers) {
            const auto sample = make();
            entries.push_back({sample->Extension(), sample->Description(), make});
        }
        return entries;
    }();
    return filters;
}

const TQRExportFilterLibrary::TEntry* TQRExportFilterLibrary::Find(const QString& extension) {
    for (const TEntry& entry : Filters())
        if (entry.Extension.compare(extension, Qt::CaseInsensitive) == 0)
            return &entry;
    return nullptr;
}
