/*
 * Tests for the desk window's list of rubbers, run on the RubberWindow fixture. They check which
 * rubbers of the selected team match are listed and in what order, and the cell texts as sides are
 * reversed or player order is shown. They also check how a pair is laid out by initials or with a
 * break mark, the colours of players on court, and dragging a row onto a court tile. Each test
 * changes model objects or tournament settings and then reads the result back through the list's
 * model, the cell helpers or a grabbed image of the viewport.
 */
#include "RubberWindow.h"

#include "desk/CourtAssignment.h"
#include "desk/CourtOverview.h"
#include "desk/PlayerMatchPainter.h"
#include "model/Match.h"

#include <QDragMoveEvent>
#include <QDropEvent>

using namespace PlayerMatchCells;

namespace {

// Turns a UTF-8 literal into a QString for comparison with cell texts.
QString S(const char* text) {
    return QString::fromUtf8(text);
}

// Pixels of `colour` (within a small tolerance) inside `rect` of `image`.
int CountColour(const QImage& image, const QRect& rect, const QColor& colour) {
    // A pixel counts when each channel is within 23 of the target, so anti-aliased text edges near
    // the colour still count; for example (240,10,10) matches (255,0,0).
    int n = 0;
    // QRect's bottom() and right() are inclusive (top + height - 1), so the <= bounds cover
    // exactly the rect's pixels.
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) < 24 && qAbs(c.green() - colour.green()) < 24 &&
                qAbs(c.blue() - colour.blue()) < 24)
                ++n;
        }
    }
    return n;
}

using PlayerMatches = RubberWindow;

} // namespace

TEST_F(PlayerMatches, ShowTheRubbersOfTheSelectedTeamMatchInPlayingOrder) {
    // Attached out of order; the list shows them by match order.
    MS->SetMatchOrder(3);
    XD->SetMatchOrder(1);
    // Selecting Other before M makes selecting M a change of team match.
    SelectTeamMatch(Other);
    SelectTeamMatch(M);
    // XD has match order 1 and MS has 3, so XD is row 0, MS is row 2 and the third rubber falls
    // between them.
    ASSERT_EQ(Model()->rowCount(), 3);
    EXPECT_EQ(Model()->SubMatchAt(0), XD);
    EXPECT_EQ(Model()->SubMatchAt(2), MS);
    // After a team match is selected, the first row is the selected one.
    EXPECT_EQ(List()->SelectedSubMatch(), XD);

    // Shown again (after an edit, a save): the selected rubber stays.
    List()->SelectSubMatch(WS);
    // Refilling the list keeps the selected rubber rather than going back to row 0.
    W.ShowPlayerMatches();
    EXPECT_EQ(List()->SelectedSubMatch(), WS);

    SelectTeamMatch(Other);
    EXPECT_EQ(Model()->rowCount(), 1);
    // Other has one rubber, OnCourt, and it becomes the selection.
    EXPECT_EQ(List()->SelectedSubMatch(), OnCourt);
    // Selecting index -1 in the first match list leaves no team match, and the list empties.
    W.MatchLists()->List(0)->SelectItem(-1);
    EXPECT_EQ(Model()->rowCount(), 0);
}

TEST_F(PlayerMatches, CellsFollowTheDisplayedSides) {
    TScore score;
    score.SetSet(1, 21, 15);
    score.SetSet(2, 21, 18);
    MS->SetScoreArray(score);
    MS->SetWinner(1);
    MS->SetDuration(34);
    TOfficial* umpire = L.T.Officials().Add();
    umpire->SetName(S("Ref"));
    umpire->SetFirstName(S("Rita"));
    MS->SetOfficial1(umpire);
    // Reversing the sides swaps the names and mirrors each game, the points and the winner: 21-15
    // becomes 15-21, 1-0 becomes 0-1 and winner 1 becomes 2. Showing player order puts each
    // player's order before the name.
    struct Case {
        const char* Name;
        bool Reversed, ShowOrder;
        const char *Home, *Away, *Score, *Points;
        int Winner;
    } cases[] = {
        {"stored sides", false, false, "Adler, Ben", "Dorn, Carl", "21-15 21-18", "1-0", 1},
        {"reversed", true, false, "Dorn, Carl", "Adler, Ben", "15-21 18-21", "0-1", 2},
        {"player order", false, true, "2: Adler, Ben", "1: Dorn, Carl", "21-15 21-18", "1-0", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        M->SetReverseHomeAway(c.Reversed);
        L.T.SetShowPlayerOrder(c.ShowOrder);
        EXPECT_EQ(Text(MS, colHome), S(c.Home));
        EXPECT_EQ(Text(MS, colAway), S(c.Away));
        EXPECT_EQ(Text(MS, colScore), S(c.Score));
        EXPECT_EQ(Text(MS, colPoints), S(c.Points));
        EXPECT_EQ(DisplayedWinner(MS), c.Winner);
        EXPECT_EQ(Text(MS, colType), S("MS1"));
        EXPECT_EQ(Text(MS, colDuration), S("34"));
        EXPECT_EQ(Text(MS, colOrder), S("1"));
        EXPECT_EQ(Text(MS, colUmpire), S("Ref, Rita"));
        // No points before a winner.
        EXPECT_EQ(Text(WS, colPoints), QString());
    }
    // In the doubles the reversed home side is team 2's pair, with the two names joined by '+'.
    M->SetReverseHomeAway(true);
    L.T.SetShowPlayerOrder(false);
    EXPECT_EQ(Text(XD, colHome), S("Ernst, Dora+Dorn, Carl"));
    // Back to the stored sides, so row 0 (MS) can be compared with the drawn text.
    M->SetReverseHomeAway(false);
    // What an assistive tool reads is what is drawn.
    EXPECT_EQ(Model()->index(0, colHome).data().toString(), Text(MS, colHome));
}

TEST_F(PlayerMatches, APairTooWideForItsColumnIsShownByInitials) {
    XD->SetTeam1Players(AddPlayer(L.T, S("Wolkenstein-Oberhausen"), S("Maximiliane"), 2, 50),
                        AddPlayer(L.T, S("Papadopoulos-Schwarzenegger"), S("Konstantinos"), 1, 51),
                        nullptr);
    const QFontMetrics metrics(List()->font());
    // The boolean picks the side: true reads team 1, whose names were just lengthened and do not
    // fit in 160 pixels; false reads team 2, whose short names do.
    const TSideLayout wide = SideLayout(XD, true, metrics, 160);
    EXPECT_TRUE(wide.Initials);
    EXPECT_EQ(wide.First, XD->Team1Player1()->GetInitialName());
    EXPECT_EQ(wide.Second, QLatin1Char('+') + XD->Team1Player2()->GetInitialName());

    const TSideLayout shortNames = SideLayout(XD, false, metrics, 160);
    EXPECT_FALSE(shortNames.Initials);
    EXPECT_EQ(shortNames.First + shortNames.Second, S("Ernst, Dora+Dorn, Carl"));

    // A player still resting gets room for the break mark beside the name.
    L.T.SetPlayerBreakTime(20);
    // With a break time of 20 and a last time on court of now, Dora is still resting. The width of
    // 1000 keeps the names in full.
    Dora->SetLastTimeOnCourt(DateTimeUtils::FromQDateTime(Clock.CurrentDateTime()));
    const TSideLayout resting = SideLayout(XD, false, metrics, 1000);
    EXPECT_TRUE(resting.FirstBreak);
    EXPECT_FALSE(resting.SecondBreak);
    // Only the resting player's width includes BreakMarkWidth.
    EXPECT_EQ(resting.FirstWidth, metrics.horizontalAdvance(resting.First) + BreakMarkWidth);
    EXPECT_EQ(resting.SecondWidth, metrics.horizontalAdvance(resting.Second));
}

TEST_F(PlayerMatches, NamesOfPlayersOnCourtAreRedAndOrangeOnTheSelectedRow) {
    // Every player of both teams is on court in the mixed doubles.
    Court1->SetSubMatch(XD);
    XD->SetCourt(Court1);
    // InitIsPlaying recomputes who is on court from the court assignments, so it must follow the
    // court change.
    L.T.InitIsPlaying();
    List()->SelectItem(0);
    List()->viewport()->update();
    QApplication::processEvents();
    const QImage shot = List()->viewport()->grab().toImage();
    // The grabbed image is in device pixels, so the logical cell rects are scaled by its device
    // pixel ratio.
    const qreal dpr = shot.devicePixelRatio();
    auto cell = [&](int row, int column) {
        const QRect r = List()->visualRect(Model()->index(row, column));
        return QRect((r.topLeft() * dpr), r.size() * dpr);
    };
    const QColor red = TPlayerMatchPainter::PlayingColour(false);
    const QColor orange = TPlayerMatchPainter::PlayingColour(true);
    for (int column : {colHome, colAway}) {
        SCOPED_TRACE(column);
        // On the selected row the playing colour is orange and no red is drawn; row 1 has the same
        // players unselected, so it shows red.
        EXPECT_GT(CountColour(shot, cell(0, column), orange), 0); // selected
        EXPECT_EQ(CountColour(shot, cell(0, column), red), 0);
        EXPECT_GT(CountColour(shot, cell(1, column), red), 0);
    }
    // Off court, the same names are in the row's own colour.
    Court1->SetSubMatch(nullptr);
    L.T.InitIsPlaying();
    List()->viewport()->update();
    QApplication::processEvents();
    const QImage after = List()->viewport()->grab().toImage();
    EXPECT_EQ(CountColour(after, cell(1, colHome), red), 0);
}

// A row dragged from the list onto a tile of the strip puts that rubber on
// the court, whichever row is selected by the time it is dropped; a drag
// from anywhere else is refused.
TEST_F(PlayerMatches, ADraggedRowIsDroppedOnTheTileUnderTheDrop) {
    // The drag data is taken from row 1 (WS) before the selection moves to row 2, and the drop
    // must still place WS.
    std::unique_ptr<QMimeData> data(Model()->mimeData({Model()->index(1, colHome)}));
    ASSERT_NE(data, nullptr);
    List()->SelectItem(2);
    TCourtOverview* strip = W.CourtOverview1();
    // Every event goes to the centre of Court1's tile.
    const QPoint at = strip->ItemRect(Court1->Index()).center();

    QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(strip, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(strip, &move);
    EXPECT_TRUE(move.isAccepted());
    // DropCourt follows the tile under the drag and goes back to null once the drop is done.
    EXPECT_EQ(strip->DropCourt(), Court1);
    QDropEvent drop(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(strip, &drop);
    EXPECT_EQ(strip->DropCourt(), nullptr);
    EXPECT_EQ(Court1->SubMatch(), WS);
    EXPECT_EQ(WS->Court(), Court1);

    // This data has the right MIME type and WS's ID but does not come from the model, and both the
    // strip and the court assignment refuse it.
    QMimeData foreign;
    foreign.setData(TPlayerMatchDragData::MimeType(), QByteArray::number(WS->ID()));
    QDragEnterEvent other(at, Qt::MoveAction, &foreign, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(strip, &other);
    EXPECT_FALSE(other.isAccepted());
    EXPECT_FALSE(W.CourtAssignment().AcceptsDrag(&foreign));
}
