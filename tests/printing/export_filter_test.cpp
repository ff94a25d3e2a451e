/*
 * Tests of the report export filters. FormRows is checked on its own: it groups positioned texts
 * into rows. Each filter from the library then exports a two-page sample whose rows are known in
 * advance. The result is read back with Python's csv module, openpyxl or html.parser, with a small
 * RTF reader, or by text positions, and compared cell for cell. The Python tests skip when no
 * suitable interpreter exists. Failure tests check that errors name the target file and leave the
 * folder as it was, including when a file-size limit cuts a write short.
 */
#include "printing/QRExportFilter.h"

#include "desk/GuiApplication.h"
#include "printing/QRPrinter.h"
#include "printing/ToolRunner.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Builds a text item in millimetres; by default it is left-aligned, vertically centred and in a
// 10-point font.
TReportTextItem Item(double x, double y, double w, double h, const QString& text,
                     Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter,
                     TReportFont font = TReportFont::Of(10)) {
    return TReportTextItem{QRectF(x, y, w, h), text, font, align};
}

// Rows as "a b | c": items by a space, rows by a bar.
QString RowsText(const std::vector<TReportRow>& rows) {
    QStringList out;
    for (const TReportRow& row : rows) {
        QStringList items;
        for (const TReportTextItem& item : row)
            items << item.Text;
        out << items.join(u' ');
    }
    // Rows are joined with " | ", so an empty row list gives the empty string, which the "nothing"
    // case expects.
    return out.join(QStringLiteral(" | "));
}

TEST(FormRowsTest, GroupsTextsByTheLineTheyOccupy) {
    const Qt::Alignment top = Qt::AlignLeft | Qt::AlignTop;
    // Each case gives its texts in drawing order and the rows RowsText should print. In "touch", a
    // spans 10 to 15 and b spans 15 to 20. In "half a millimetre", a ends at 14.5 and b starts at
    // 14. Both stay two rows.
    const struct {
        const char* Name;
        std::vector<TReportTextItem> Texts;
        const char* Rows;
    } cases[] = {
        {"nothing", {}, ""},
        {"one line drawn right to left",
         {Item(120, 10, 20, 5, QStringLiteral("c")), Item(60, 10, 20, 5, QStringLiteral("b")),
          Item(10, 10, 20, 5, QStringLiteral("a"))},
         "a b c"},
        {"rows ordered by top whatever the drawing order",
         {Item(10, 30, 20, 5, QStringLiteral("3")), Item(10, 10, 20, 5, QStringLiteral("1")),
          Item(10, 20, 20, 5, QStringLiteral("2"))},
         "1 | 2 | 3"},
        {"boxes that only touch are two rows",
         {Item(10, 10, 20, 5, QStringLiteral("a")), Item(10, 15, 20, 5, QStringLiteral("b"))},
         "a | b"},
        {"padding overlap of half a millimetre is two rows",
         {Item(10, 10, 20, 4.5, QStringLiteral("a")), Item(40, 14, 20, 4.5, QStringLiteral("b"))},
         "a | b"},
        {"a label and a larger value on one line",
         {Item(10, 10, 20, 5, QStringLiteral("Home:"), Qt::AlignLeft | Qt::AlignVCenter,
               TReportFont::Of(8)),
          Item(35, 9, 60, 7, QStringLiteral("Club"), Qt::AlignLeft | Qt::AlignVCenter,
               TReportFont::Of(14, true))},
         "Home: Club"},
        {"a tall centred box joins only its middle line",
         {Item(10, 0, 30, 15, QStringLiteral("tall")), Item(50, 0, 20, 5, QStringLiteral("r1")),
          Item(50, 5, 20, 5, QStringLiteral("r2")), Item(50, 10, 20, 5, QStringLiteral("r3"))},
         "r1 | tall r2 | r3"},
        {"a tall top-aligned box joins the first line",
         {Item(10, 0, 30, 15, QStringLiteral("tall"), top),
          Item(50, 0, 20, 5, QStringLiteral("r1")), Item(50, 5, 20, 5, QStringLiteral("r2"))},
         "tall r1 | r2"},
        {"three lines each overlapping the next by a sliver stay three rows",
         {Item(10, 0, 20, 5.2, QStringLiteral("a")), Item(10, 5, 20, 5.2, QStringLiteral("b")),
          Item(10, 10, 20, 5.2, QStringLiteral("c"))},
         "a | b | c"},
        {"blank texts are no cells",
         {Item(10, 10, 20, 5, QString()), Item(40, 10, 20, 5, QStringLiteral("  ")),
          Item(70, 10, 20, 5, QStringLiteral("x"))},
         "x"},
        {"boxes without height on one y share a row",
         {Item(40, 10, 20, 0, QStringLiteral("b")), Item(10, 10, 20, 0, QStringLiteral("a")),
          Item(10, 12, 20, 0, QStringLiteral("c"))},
         "a b | c"},
    };
    // SCOPED_TRACE puts the case name in any failure message, since all cases share one test.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(RowsText(FormRows(c.Texts)), QString::fromUtf8(c.Rows));
    }
}

TEST(ExportFilterLibraryTest, OffersTheFiveFiltersInOrderFoundIgnoringCase) {
    QStringList extensions;
    for (const auto& entry : TQRExportFilterLibrary::Filters()) {
        extensions << entry.Extension;
        // Each entry's factory must make a filter whose own Extension matches the entry.
        const auto filter = entry.Create();
        EXPECT_EQ(filter->Extension(), entry.Extension);
        EXPECT_FALSE(entry.Description.isEmpty());
    }
    EXPECT_EQ(extensions, (QStringList{QStringLiteral("TXT"), QStringLiteral("CSV"),
                                       QStringLiteral("HTM"), QStringLiteral("RTF"),
                                       QStringLiteral("XLSX")}));
    // Find ignores case: "csv" finds the "CSV" entry, and an unknown extension gives null.
    const auto* csv = TQRExportFilterLibrary::Find(QStringLiteral("csv"));
    ASSERT_NE(csv, nullptr);
    EXPECT_EQ(csv->Extension, QStringLiteral("CSV"));
    EXPECT_EQ(TQRExportFilterLibrary::Find(QStringLiteral("DOC")), nullptr);
}

// Names as the planner sends them, and texts that break naive writers.
const QString Mueller = QStringLiteral("M\u00fcller, Anna");
const QString Lodz = QStringLiteral("\u0141\u00f3d\u017a \"Lions\"");
const QString Cjk = QStringLiteral("\u738b\u5c0f\u660e");
// A character outside the Basic Multilingual Plane, held in QString as a surrogate pair; the HTML
// and RTF tests check how it is written.
const QString Emoji = QStringLiteral("\U0001F3F8 Smash");
// A text a spreadsheet would take as a formula; the XLSX test expects no formula element and a
// string cell.
const QString Formula = QStringLiteral("=SUM(A1)");

// A two-page report whose rows are known without FormRows: each inner list
// one row, left to right. The texts are drawn in a scrambled order.
struct TSample {
    TQRPrinter Pages;
    std::vector<std::vector<QStringList>> Rows; // [page][row] -> cells

    TSample() {
        // The title holds markup characters and accents; the HTML and XLSX tests read it back
        // unchanged.
        Pages.SetTitle(QStringLiteral("Details <Hall> \u00c9t\u00e9"));
        TQRPage& one = Pages.AddPage();
        // Tops 10, 25, 35 and 45 make four lines on page one, and each text's x decides its place
        // in its line.
        one.Texts = {
            Item(30, 35, 40, 5, QStringLiteral("Last, First")),
            Item(20, 10, 170, 8, QStringLiteral("Team Match Details"), Qt::AlignCenter,
                 TReportFont::Of(14, true)),
            Item(135, 25, 50, 5, Lodz),
            Item(20, 25, 20, 5, QStringLiteral("Home:"), Qt::AlignLeft | Qt::AlignVCenter,
                 TReportFont::Of(10, true)),
            Item(110, 35, 20, 5, QStringLiteral("<b>&")),
            Item(20, 35, 8, 5, QStringLiteral("1"), Qt::AlignRight | Qt::AlignVCenter),
            Item(45, 25, 50, 5, Mueller),
            Item(110, 25, 20, 5, QStringLiteral("Away:"), Qt::AlignLeft | Qt::AlignVCenter,
                 TReportFont::Of(10, true, true)),
            Item(75, 35, 30, 5, Formula),
            Item(135, 35, 30, 5, Cjk),
            Item(20, 45, 60, 5, QStringLiteral("O'Neil \\ {x}")),
            Item(90, 45, 60, 5, Emoji),
        };
        // Expected rows, by top and then by x. At top 25 this gives Home: (x 20), Mueller (45),
        // Away: (110) and Lodz (135).
        Rows.push_back({
            {QStringLiteral("Team Match Details")},
            {QStringLiteral("Home:"), Mueller, QStringLiteral("Away:"), Lodz},
            {QStringLiteral("1"), QStringLiteral("Last, First"), Formula,
             QStringLiteral("<b>&"), Cjk},
            {QStringLiteral("O'Neil \\ {x}"), Emoji},
        });
        TQRPage& two = Pages.AddPage();
        // "Page two" is drawn after "a,b" but sits left of it; the comma needs quoting in CSV.
        two.Texts = {Item(60, 20, 40, 5, QStringLiteral("a,b")),
                     Item(20, 20, 30, 5, QStringLiteral("Page two"))};
        Rows.push_back({{QStringLiteral("Page two"), QStringLiteral("a,b")}});
    }
};

// One JSON array per row, so expectations compare directly with what the Python scripts print.
QJsonArray ToJson(const std::vector<QStringList>& rows) {
    QJsonArray out;
    for (const QStringList& row : rows)
        out.append(QJsonArray::fromStringList(row));
    return out;
}

// The Python that can read .xlsx: the one on the path or the system's.
QString PythonWith(const char* module) {
    // python3 on the path is tried first, then /usr/bin/python3. A program counts only if
    // importing the module exits with 0. The empty result makes the calling test skip.
    for (const QString& program : {QStringLiteral("python3"), QStringLiteral("/usr/bin/python3")}) {
        if (!HaveTool(program))
            continue;
        const QString import = QStringLiteral("import ") + QLatin1String(module);
        if (RunTool(program, {QStringLiteral("-c"), import}).ExitCode == 0)
            return program;
    }
    return {};
}

// Runs `script` on `file` and returns what it printed as JSON.
QJsonDocument RunPython(const QString& python, const char* script, const QString& file) {
    // The script goes in with -c, and the file becomes sys.argv[1]. A non-zero exit fails the test
    // with the script's stderr. Output that is not JSON gives a null document.
    const TToolResult r = RunTool(python, {QStringLiteral("-c"), QString::fromUtf8(script), file});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    return QJsonDocument::fromJson(r.Out.toUtf8());
}

class ExportFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A GUI application exists before any export runs; ASSERT stops the test if the temporary
        // directory could not be made.
        EnsureGuiApplication();
        ASSERT_TRUE(FDir.isValid());
    }
    // Looks the filter up by extension, writes into the test's temporary directory and returns the
    // full path.
    QString Export(const char* extension, const TQRPrinter& pages, const char* name) {
        const auto* entry = TQRExportFilterLibrary::Find(QLatin1String(extension));
        EXPECT_NE(entry, nullptr);
        const QString file = FDir.filePath(QLatin1String(name));
        entry->Create()->Export(pages, file);
        return file;
    }
    // Reads the whole file; a failed open is reported and yields empty bytes.
    static QByteArray Bytes(const QString& file) {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    static bool IsAscii(const QByteArray& bytes) {
        // The cast to uchar matters because char may be signed, which would make every byte look
        // below 0x80.
        return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
    }

    // Removed with its contents when the fixture is destroyed; each test gets a fresh folder and a
    // fresh sample.
    QTemporaryDir FDir;
    TSample FSample;
};

TEST_F(ExportFilterTest, CsvReadsBackThroughPythonCsvCellForCell) {
    const QString python = PythonWith("csv");
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    const QString file = Export("CSV", FSample.Pages, "report.csv");
    const QByteArray bytes = Bytes(file);
    // The exact three bytes of a UTF-8 byte order mark must not start the file.
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF")) << "no byte order mark";
    // A field holding a comma must be quoted.
    EXPECT_TRUE(bytes.contains("\"Last, First\""));
    // Equal counts mean every line feed is preceded by a carriage return, with no bare LF.
    EXPECT_EQ(bytes.count("\r\n"), bytes.count('\n')) << "records end in CRLF";

    // strict=True makes the csv reader raise on malformed quoting instead of guessing.
    const QJsonDocument read = RunPython(python, R"(
import csv, json, sys
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    print(json.dumps(list(csv.reader(f, strict=True))))
)",
                                         file);
    // Pages follow one another, parted by one empty record.
    QJsonArray expected = ToJson(FSample.Rows[0]);
    // Python's csv reader returns an empty list for the blank line between pages.
    expected.append(QJsonArray());
    for (const auto& row : ToJson(FSample.Rows[1]))
        expected.append(row);
    EXPECT_EQ(read.array(), expected) << read.toJson().toStdString();
}

TEST_F(ExportFilterTest, XlsxHoldsEveryCellAsAStringOneSheetPerPage) {
    const QString python = PythonWith("openpyxl");
    if (python.isEmpty())
        GTEST_SKIP() << "python3 with openpyxl is not installed";
    const QString file = Export("XLSX", FSample.Pages, "report.xlsx");
    // For every non-empty cell, the script records its value and type. It counts a gap when a cell
    // is not in the column its position implies. It also counts <f> formula elements in the
    // worksheet XML.
    const QJsonDocument read = RunPython(python, R"(
import json, sys, zipfile, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
out = {'title': book.properties.title, 'sheets': [], 'types': [], 'gaps': 0, 'formulas': 0}
for sheet in book.worksheets:
    rows = []
    for row in sheet.iter_rows():
        cells = [c for c in row if c.value is not None]
        out['gaps'] += sum(1 for i, c in enumerate(cells) if c.column != i + 1)
        out['types'] += [c.data_type for c in cells]
        rows.append([c.value for c in cells])
    out['sheets'].append({'name': sheet.title, 'rows': rows})
with zipfile.ZipFile(sys.argv[1]) as z:
    out['formulas'] = sum(z.read(n).count(b'<f>') + z.read(n).count(b'<f ')
                          for n in z.namelist() if n.startswith('xl/worksheets/'))
print(json.dumps(out))
)",
                                         file);
    const QJsonObject o = read.object();
    EXPECT_EQ(o[QStringLiteral("title")].toString(), FSample.Pages.Title());
    // toInt(-1) makes a missing key fail instead of reading as zero.
    EXPECT_EQ(o[QStringLiteral("formulas")].toInt(-1), 0);
    EXPECT_EQ(o[QStringLiteral("gaps")].toInt(-1), 0) << "cells start in column A";
    // openpyxl reports "s" for string cells, so the formula text and the digit "1" must both be
    // strings.
    for (const auto& type : o[QStringLiteral("types")].toArray())
        EXPECT_EQ(type.toString(), QStringLiteral("s"));
    const QJsonArray sheets = o[QStringLiteral("sheets")].toArray();
    ASSERT_EQ(sheets.size(), 2);
    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE(p);
        const QJsonObject sheet = sheets[p].toObject();
        // Sheets are named "Page 1" and "Page 2" in page order.
        EXPECT_EQ(sheet[QStringLiteral("name")].toString(), QStringLiteral("Page %1").arg(p + 1));
        EXPECT_EQ(sheet[QStringLiteral("rows")].toArray(), ToJson(FSample.Rows[size_t(p)]));
    }
}

TEST_F(ExportFilterTest, HtmlIsAsciiAndParsesBackToEveryName) {
    const QString python = PythonWith("html.parser");
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    const QString file = Export("HTM", FSample.Pages, "report.htm");
    const QByteArray bytes = Bytes(file);
    // With ASCII-only bytes, every non-ASCII character must appear as a character reference.
    EXPECT_TRUE(IsAscii(bytes));
    // U+1F3F8 is 127992 in decimal: one reference for the code point, not two for its surrogate
    // halves.
    EXPECT_TRUE(bytes.contains("&#127992;")) << "a surrogate pair is one reference";
    EXPECT_FALSE(bytes.contains("<a ")) << "no page links";

    // The reader treats each div with class "page" as a new page. Each div one level inside it is
    // one text, whose data is gathered. Data inside title makes up the title. The charset comes
    // from the meta tag.
    const QJsonDocument read = RunPython(python, R"(
import json, sys
from html.parser import HTMLParser
class Reader(HTMLParser):
    def __init__(self):
        super().__init__()
        self.out = {'title': '', 'charset': None, 'pages': []}
        self.depth = 0
        self.where = None
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == 'meta' and 'charset' in a:
            self.out['charset'] = a['charset']
        if tag == 'title':
            self.where = 'title'
        if tag == 'div':
            self.depth += 1
            if a.get('class') == 'page':
                self.out['pages'].append([])
            elif self.depth == 2:
                self.out['pages'][-1].append('')
                self.where = 'text'
    def handle_endtag(self, tag):
        if tag == 'div':
            self.depth -= 1
        self.where = None
    def handle_data(self, data):
        if self.where == 'title':
            self.out['title'] += data
        elif self.where == 'text':
            self.out['pages'][-1][-1] += data
reader = Reader()
with open(sys.argv[1], encoding='ascii') as f:
    reader.feed(f.read())
reader.close()
print(json.dumps(reader.out))
)",
                                         file);
    const QJsonObject o = read.object();
    EXPECT_EQ(o[QStringLiteral("charset")].toString(), QStringLiteral("us-ascii"));
    EXPECT_EQ(o[QStringLiteral("title")].toString(), FSample.Pages.Title());
    // HTML keeps no rows, so each page's expected texts are its rows flattened in order.
    QJsonArray expected;
    for (const auto& page : FSample.Rows) {
        QStringList texts;
        for (const QStringList& row : page)
            texts << row;
        expected.append(QJsonArray::fromStringList(texts));
    }
    EXPECT_EQ(o[QStringLiteral("pages")].toArray(), expected) << read.toJson().toStdString();
}

// Enough of an RTF reader to see what a word processor would show: group
// destinations skipped, \uN? decoded (with its fallback skipped), escapes
// and \tab honoured; pages of paragraphs of tab-separated texts.
std::vector<std::vector<QStringList>> ReadRtf(const QByteArray& rtf) {
    // Starts with one page. The skip stack has one entry per open group, and a new group inherits
    // its parent's flag.
    std::vector<std::vector<QStringList>> pages(1);
    QString para;
    std::vector<bool> skip{false};
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '{') {
            skip.push_back(skip.back());
        } else if (c == '}') {
            // The closing brace restores the enclosing group's skip flag.
            skip.pop_back();
        } else if (c == '\r' || c == '\n') {
        } else if (c == '\\') {
            // A control symbol: an escaped backslash or brace is literal text.
            const char n = rtf[++i];
            if (n == '\\' || n == '{' || n == '}') {
                if (!skip.back())
                    para += QLatin1Char(n);
                continue;
            }
            QByteArray word;
            // A control word is letters, then an optional signed number.
            while (i < rtf.size() && std::isalpha(uchar(rtf[i])))
                word += rtf[i++];
            QByteArray number;
            while (i < rtf.size() && (rtf[i] == '-' || std::isdigit(uchar(rtf[i]))))
                number += rtf[i++];
            // A space after the word is its delimiter and is consumed; any other character is read
            // again as text.
            if (rtf[i] != ' ')
                --i; // the delimiter belongs to the text
            // The font table and info groups hold no visible text, so the rest of the group is
            // skipped.
            if (word == "fonttbl" || word == "info")
                skip.back() = true;
            if (skip.back())
                continue;
            if (word == "u") {
                // RTF writes N as signed 16-bit. The cast wraps -10180 to 0xD83C, the high
                // surrogate of U+1F3F8.
                para += QChar(char16_t(number.toInt()));
                ++i; // the fallback character
            } else if (word == "tab")
                para += u'\t';
            else if (word == "par") {
                QStringList items = para.split(u'\t');
                // A paragraph that starts with a tab leaves an empty first item, which is dropped.
                if (items.front().isEmpty())
                    items.pop_front();
                pages.back().push_back(items);
                para.clear();
            } else if (word == "page")
                pages.emplace_back();
        } else if (!skip.back()) {
            para += QLatin1Char(c);
        }
    }
    return pages;
}

TEST_F(ExportFilterTest, RtfEscapesAndReadsBackAsParagraphsPerPage) {
    const QString file = Export("RTF", FSample.Pages, "report.rtf");
    const QByteArray bytes = Bytes(file);
    EXPECT_TRUE(IsAscii(bytes));
    EXPECT_TRUE(bytes.startsWith("{\\rtf1\\ansi"));
    // U+1F3F8 is D83C DFF8 in UTF-16, which is -10180 and -8200 as signed 16-bit numbers.
    EXPECT_TRUE(bytes.contains("\\u-10180?\\u-8200?")) << "surrogates as signed 16-bit";
    // Backslash and braces are escaped, so a reader keeps them as text.
    EXPECT_TRUE(bytes.contains("O'Neil \\\\ \\{x\\}"));
    // "Away:" uses a bold italic font.
    EXPECT_TRUE(bytes.contains("\\b\\i")) << "bold italic kept";
    EXPECT_EQ(ReadRtf(bytes), FSample.Rows);
}

TEST_F(ExportFilterTest, TextPlacesItemsByXAndPartsPagesByFormFeed) {
    const QString file = Export("TXT", FSample.Pages, "report.txt");
    const QStringList pages = QString::fromUtf8(Bytes(file)).split(u'\f');
    // Two pages give one form feed, so no form feed follows the last page.
    ASSERT_EQ(pages.size(), 2);
    // Empty lines are dropped, so only the four text rows of page one remain.
    const QStringList lines = pages[0].split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    // The leftmost text starts the line; the others keep their distance at
    // two millimetres a column, in order, never run together.
    for (size_t r = 0; r < FSample.Rows[0].size(); ++r) {
        SCOPED_TRACE(r);
        qsizetype from = 0;
        for (const QString& cell : FSample.Rows[0][r]) {
            const qsizetype at = lines[int(r)].indexOf(cell, from);
            ASSERT_GE(at, from) << lines[int(r)].toStdString();
            // Searching from one past the previous cell's end checks the order and that at least
            // one space separates cells.
            from = at + cell.size() + 1;
        }
    }
    // "Home:" is the leftmost text; the name 25 mm to its right goes to
    // column 12.5, rounded.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Home:")));
    EXPECT_EQ(lines[1].indexOf(Mueller), 13);
    // 40 mm apart: twenty columns.
    EXPECT_EQ(pages[1], QStringLiteral("Page two") + QString(12, u' ') + QStringLiteral("a,b\n"));
}

// What a failed export leaves in `dir`: nothing new.
QStringList Entries(const QString& dir) {
    // Hidden entries are listed too, so a leftover hidden temporary would show.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

void ExpectFailureNamesFile(const TQRExportFilterLibrary::TEntry& entry, const TQRPrinter& pages,
                            const QString& file) {
    // Only EReportExportError counts. A normal return fails the test, and any other exception
    // escapes to gtest as a failure. The message must hold the path in native separators.
    try {
        entry.Create()->Export(pages, file);
        ADD_FAILURE() << "no error for " << file.toStdString();
    } catch (const EReportExportError& e) {
        EXPECT_TRUE(e.Message().contains(QDir::toNativeSeparators(file))) << e.what();
    }
}

TEST_F(ExportFilterTest, AFailedWriteNamesTheFileAndLeavesNothingBehind) {
    const QString root = FDir.path();
    // A folder named like the target blocks the final file.
    QDir(root).mkdir(QStringLiteral("taken.out"));
    QDir(root).mkdir(QStringLiteral("locked"));
    // A folder with read and execute rights but no write right.
    QFile::setPermissions(FDir.filePath(QStringLiteral("locked")),
                          QFile::ReadOwner | QFile::ExeOwner);
    // root writes into any folder, so a locked one proves nothing there.
    const bool lockedHolds = ::geteuid() != 0;
    for (const auto& entry : TQRExportFilterLibrary::Filters()) {
        SCOPED_TRACE(entry.Extension.toStdString());
        const QStringList before = Entries(root);
        // The parent folder does not exist.
        ExpectFailureNamesFile(entry, FSample.Pages, FDir.filePath(QStringLiteral("no/such/r.out")));
        // A folder in the target's place: the XLSX filter gets as far as the
        // final rename.
        ExpectFailureNamesFile(entry, FSample.Pages, FDir.filePath(QStringLiteral("taken.out")));
        // The failed export must leave the folder in its place.
        EXPECT_TRUE(QFileInfo(FDir.filePath(QStringLiteral("taken.out"))).isDir());
        if (lockedHolds) {
            ExpectFailureNamesFile(entry, FSample.Pages,
                                   FDir.filePath(QStringLiteral("locked/r.out")));
            EXPECT_TRUE(Entries(FDir.filePath(QStringLiteral("locked"))).isEmpty());
        }
        // Nothing new in the root: no partial file and no temporary.
        EXPECT_EQ(Entries(root), before);
    }
}

// A disk that fills up halfway: the process may write no more than a few
// kilobytes per file, so every filter fails in the middle of its output.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes) {
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
        // test process.
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &FOld);
        rlimit limit = FOld;
        // Only the soft limit changes. The destructor puts back the saved limits and handler.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }

private:
    rlimit FOld{};
    void (*FOldHandler)(int);
};

TEST_F(ExportFilterTest, AFullDiskKeepsTheEarlierFileAndLeavesNoTemporary) {
    TQRPrinter big;
    TQRPage& page = big.AddPage();
    // Four hundred rows with accents and CJK give several kilobytes of text, past the 4096-byte
    // limit.
    for (int r = 0; r < 400; ++r)
        page.Texts.push_back(Item(20, 5 + r * 0.7, 150, 0.7,
                                  QStringLiteral("Row %1 %2 %3").arg(r).arg(Mueller, Cjk)));
    for (const auto& entry : TQRExportFilterLibrary::Filters()) {
        SCOPED_TRACE(entry.Extension.toStdString());
        // A file from an earlier export already sits at the target.
        const QString file = FDir.filePath(QStringLiteral("earlier.") + entry.Extension);
        {
            QFile earlier(file);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier export");
        }
        // Taken after the earlier file exists, so only entries the failed export adds would
        // differ.
        const QStringList before = Entries(FDir.path());
        {
            // The limit lasts only for this block, so the checks below can read files freely.
            TFileSizeLimit limit(4096);
            ExpectFailureNamesFile(entry, big, file);
        }
        // The failed export must not have truncated or replaced the earlier file.
        EXPECT_EQ(Bytes(file), QByteArray("earlier export"));
        EXPECT_EQ(Entries(FDir.path()), before);
    }
}

} // namespace
