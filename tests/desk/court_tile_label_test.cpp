/*
 * Checks how court names are fitted into small court tiles. CourtTileLabel::Lines is given a bold
 * desk font and a tile size, and each line it returns is measured with QFontMetrics against the
 * tile's width and height. A second test paints a three-court TCourtOverview strip and checks,
 * pixel by pixel, that only the middle tile differs from the window background. Both tests call
 * EnsureGuiApplication first, because fonts, metrics and widgets need a running application.
 */
#include "GuiApplication.h"

#include "desk/CourtOverview.h"
#include "desk/CourtTileLabel.h"
#include "model/Tournament.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

namespace {

// The character Lines appends where it cuts a name; the tests look for it in the joined lines.
const QChar Ellipsis(0x2026);

// The same font lays out and measures the text, so widths measured here agree with those Lines
// worked with.
QFont TileFont() {
    QFont font = TfrmMain::DeskFont();
    font.setBold(true);
    return font;
}

} // namespace

// Word-wrapped inside the tile: no line wider than the tile, no more lines
// than its height holds, and an ellipsis where the name was cut.
TEST(CourtTileLabel, LinesStayInsideTheTile) {
    EnsureGuiApplication();
    const QFontMetrics metrics(TileFont());
    // Small enough that the three long labels below must be cut, yet wide enough for "7" and "C
    // 1".
    const QSize tile(38, 31);
    struct Case {
        const char* Name;
        const char* Label;
        bool Cut;
    };
    const Case cases[] = {
        {"a number", "7", false},
        {"two short words", "C 1", false},
        {"many words", "Centre Court Number Twelve", true},
        {"one long word", "Bundesleistungszentrum", true},
        {"long words after a short one", "1 Bundesleistungszentrum Kienbaum", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString label = QString::fromUtf8(c.Label);
        const QStringList lines = CourtTileLabel::Lines(TileFont(), label, tile);
        ASSERT_FALSE(lines.isEmpty());
        // The stacked line heights must fit the tile height, so the line count is bounded by 31 /
        // metrics.height().
        EXPECT_LE(lines.size() * metrics.height(), tile.height());
        for (const QString& line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), tile.width()) << line.toStdString();
        // The ellipsis appears exactly when a cut is expected; an uncut label joined back with
        // spaces must equal the input, so no characters were lost.
        EXPECT_EQ(lines.join(QString()).contains(Ellipsis), c.Cut);
        if (c.Cut)
            EXPECT_TRUE(lines.last().endsWith(Ellipsis)) << lines.last().toStdString();
        else
            EXPECT_EQ(lines.join(QLatin1Char(' ')), label);
    }
    // More lines than fit: the last that fits ends the name.
    const QStringList lines = CourtTileLabel::Lines(TileFont(), QStringLiteral("A B C D E F"),
                                                    QSize(12, 2 * metrics.height()));
    // A width of 12 gives each single-letter word its own line and the height holds two lines, so
    // six words end after two lines with an ellipsis.
    EXPECT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.last().endsWith(Ellipsis));
}

// Nothing of a long name reaches the neighbouring tile.
TEST(CourtTileLabel, ALongNameLeavesItsNeighbourAlone) {
    EnsureGuiApplication();
    TTournament t;
    // Names of a single space give the outer tiles no visible text, so any ink outside the middle
    // tile must come from the long name.
    t.Courts().Add()->SetName(QStringLiteral(" "));
    t.Courts().Add()->SetName(QStringLiteral("Bundesleistungszentrum Kienbaum"));
    t.Courts().Add()->SetName(QStringLiteral(" "));
    TCourtOverview strip;
    strip.setFont(TileFont());
    // With no border the strip draws no frame, so a frame can't count as stray ink.
    strip.SetBorder(0);
    strip.SetTournament(&t);
    strip.resize(3 * 38, 10);
    strip.CalcSize();
    const QImage shot = strip.grab().toImage();
    const QColor background = strip.palette().color(QPalette::Window);
    int inked = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const bool middle = strip.ItemRect(1).contains(x, y);
            if (shot.pixelColor(x, y) != background) {
                EXPECT_TRUE(middle) << x << "," << y;
                // Stop at the first stray pixel so one overflow doesn't produce a failure for
                // every pixel.
                if (!middle)
                    return;
                ++inked;
            }
        }
    }
    // An empty middle tile would pass the loop, so some ink must be found.
    EXPECT_GT(inked, 0);
}
