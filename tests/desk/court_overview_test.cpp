/*
 * Tests the court overview strip on its own, over the small league's four courts. It checks how
 * tile layout and height follow the court count and width, hit testing and labels, and hover
 * tracking with the hint window and where it sits. It also checks the hint's rows for a rubber,
 * keyboard navigation, and the tiles as accessible list items. Tiles take their 32-pixel size from
 * the image list. The hint callback gives "busy" for a court holding a rubber and empty text
 * otherwise.
 */
#include "DeskLeague.h"
#include "GuiApplication.h"

#include "desk/CourtHintWindow.h"
#include "desk/CourtOverview.h"
#include "desk/ImageList.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QString S(const char* text) {
    return QString::fromUtf8(text);
}

void MoveTo(QWidget* w, const QPoint& pos) {
    // A move with no button pressed, which is what makes the strip update the court under the
    // mouse.
    QMouseEvent move(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

class Strip : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }
    void SetUp() override {
        O.SetImageList(&Large);
        // With no border, tiles start at (0, 0), so the pixel positions below are exact.
        O.SetBorder(0);
        O.SetTournament(&L.T);
        O.OnGetHintText = [](TCourt* c, QString& text) {
            text = c->SubMatch() ? QStringLiteral("busy") : QString();
        };
        O.move(0, 0);
        O.resize(1066, 10);
        O.show();
    }
    TImageList Large{32, 32};
    TDeskLeague L;
    TCourtOverview O;
};

} // namespace

TEST_F(Strip, SizeFollowsTheCourtsAndTheWidth) {
    struct Case {
        int Courts, Width, PerRow, Height;
    };
    // The expected numbers fit tiles of 32 pixels with a 6-pixel gap, so one tile takes 38 pixels.
    // 1066 fits 28 of them (1064 pixels), 152 fits 4 and 500 fits 13. Two rows are 32 + 6 + 32 =
    // 70 pixels high. Twenty courts are capped at four rows: 4 * 32 + 3 * 6 = 146.
    const Case cases[] = {
        {8, 1066, 28, 32}, // one row
        {8, 152, 4, 70},   // two rows, 6 pixels apart
        {20, 152, 4, 146}, // at most four rows
        {0, 500, 13, 0},   // no courts, no height
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Courts);
        // Each row gets its own tournament, and the strip is detached from it before it goes out
        // of scope.
        TTournament t;
        for (int i = 0; i < c.Courts; ++i)
            t.Courts().Add()->SetID(i + 1);
        O.SetTournament(&t);
        O.resize(c.Width, O.height());
        O.CalcSize();
        EXPECT_EQ(O.TilesPerRow(), c.PerRow);
        EXPECT_EQ(O.height(), c.Height);
        O.SetTournament(nullptr);
    }
}

TEST_F(Strip, HitTestFindsTheTileUnderThePoint) {
    // 76 pixels fit two tiles of 38. Court index 2 starts the second row at y 38, and y 32 to 37
    // is the gap between rows, so (10, 32) hits nothing. (40, 50) lands in the second row, second
    // column, which is index 3.
    O.resize(76, O.height()); // two tiles a row
    O.CalcSize();
    EXPECT_EQ(O.ItemRect(1), QRect(38, 0, 38, 32));
    EXPECT_EQ(O.ItemRect(2), QRect(0, 38, 38, 32));
    EXPECT_EQ(O.ItemAt(0, 0), L.Courts[0]);
    EXPECT_EQ(O.ItemAt(37, 31), L.Courts[0]);
    EXPECT_EQ(O.ItemAt(38, 31), L.Courts[1]);
    EXPECT_EQ(O.ItemAt(10, 32), nullptr); // between the rows
    EXPECT_EQ(O.ItemAt(40, 50), L.Courts[3]);
    // A court without a name is labelled with its position.
    EXPECT_EQ(TCourtOverview::TileLabel(L.Courts[3], 3), S("4"));
    EXPECT_EQ(TCourtOverview::TileLabel(L.Courts[2], 2), S("Court 1"));
    // Hall's and Arena's "Court 1" tell apart by the location.
    EXPECT_EQ(TCourtOverview::PlaceText(L.Courts[2]), S("Court 1 \u00B7 Arena"));
    EXPECT_FALSE(O.IsLocationStart(1));
    // Index 2 is the first Arena court after the Hall's two, so a new location starts there.
    EXPECT_TRUE(O.IsLocationStart(2));
}

TEST_F(Strip, HoverTracksTheCourtAndItsHint) {
    TMatch* m = L.Match(1, 2, TDeskLeague::At(9, 19), L.Hall);
    TSubMatch* r = AddRubber(L.T, m, 1, 1, 7);
    L.Courts[1]->SetSubMatch(r);
    const QPoint busy = O.ItemRect(1).center();

    MoveTo(&O, busy);
    EXPECT_EQ(O.MouseCourt(), L.Courts[1]);
    EXPECT_TRUE(O.HintWindow()->isVisible());
    EXPECT_EQ(O.HintWindow()->Data(), L.Courts[1]);
    // The callout points at the tile: 16 pixels right of its left edge.
    const QRect hint = O.HintWindow()->geometry();
    // The callout's tip is half the hint's width plus its offset from the hint's left edge, and
    // that must land at half a 32-pixel tile.
    const int tip = hint.left() + O.HintWindow()->HintWidth() / 2 + O.HintWindow()->XOffset();
    EXPECT_EQ(tip, O.mapToGlobal(O.ItemRect(1).topLeft()).x() + 16);

    MoveTo(&O, busy + QPoint(3, 2)); // same tile: nothing changes
    EXPECT_TRUE(O.HintWindow()->isVisible());
    MoveTo(&O, O.ItemRect(0).center()); // a free court has no hint
    EXPECT_EQ(O.MouseCourt(), L.Courts[0]);
    EXPECT_FALSE(O.HintWindow()->isVisible());
    MoveTo(&O, busy);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&O, &leave);
    EXPECT_EQ(O.MouseCourt(), nullptr);
    EXPECT_FALSE(O.HintWindow()->isVisible());
}

// The strip is at the screen's left edge, so the hint is held at the screen edge. A negative
// offset then moves its pointer left, back over the first tile's centre.
TEST_F(Strip, HintNearTheLeftScreenEdgeKeepsItsPointerOverTheTile) {
    TMatch* m = L.Match(1, 2, TDeskLeague::At(9, 19), L.Hall);
    L.Courts[0]->SetSubMatch(AddRubber(L.T, m, 1, 1, 7));
    MoveTo(&O, O.ItemRect(0).center());
    TCourtHintWindow* hint = O.HintWindow();
    ASSERT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->geometry().left(), O.screen()->geometry().left());
    EXPECT_LT(hint->XOffset(), 0);
    EXPECT_EQ(hint->geometry().left() + hint->HintWidth() / 2 + hint->XOffset(),
              O.mapToGlobal(QPoint(0, 0)).x() + 16);
}

TEST_F(Strip, HintRowsDescribeTheRubberOnCourt) {
    TMatch* m = L.Match(1, 2, TDeskLeague::At(9, 19), L.Hall);
    m->SetRoundName(S("Round 3"));
    TSubMatch* r = AddRubber(L.T, m, 3, 1, 7);
    r->SetTeam1Players(AddPlayer(L.T, S("Meyer"), S("Anna"), 1),
                       AddPlayer(L.T, S("Roth"), S("Ben"), 1), nullptr);
    r->SetTeam2Players(AddPlayer(L.T, S("Visser"), S("Cas"), 1), nullptr, nullptr);
    L.Courts[0]->SetSubMatch(r);
    TCourtHintWindow hint(&O);
    const QRect rect = hint.CalcHintRect(500, QString(), L.Courts[0]);
    // The rubber has type 3 and shows as "MD1"; its two home players are joined with "+".
    EXPECT_EQ(rect.height(), 84);
    EXPECT_GE(rect.width(), 200);
    EXPECT_EQ(hint.S2(), S("Alpha - Bravo"));
    EXPECT_EQ(hint.Place(), S("Court 1 \u00B7 Hall"));
    EXPECT_TRUE(hint.S3().startsWith(S("MD1 : Anna Meyer+Ben Roth - Cas Visser\r\nStart:")));
    // A court with nothing on it keeps the rows of the last hint.
    hint.CalcHintRect(500, QString(), L.Courts[1]);
    EXPECT_EQ(hint.S2(), S("Alpha - Bravo"));
}

TEST_F(Strip, KeyboardChoosesTilesAndClicks) {
    QSignalSpy clicks(&O, &TCourtOverview::Clicked);
    O.setFocus();
    // With no hovered court, Right chooses the first one. End chooses the last, Right at the last
    // stays there, and Return emits one click.
    QTest::keyClick(&O, Qt::Key_Right);
    EXPECT_EQ(O.MouseCourt(), L.Courts[0]);
    QTest::keyClick(&O, Qt::Key_End);
    EXPECT_EQ(O.MouseCourt(), L.Courts[3]);
    QTest::keyClick(&O, Qt::Key_Right); // past the last: stays
    EXPECT_EQ(O.MouseCourt(), L.Courts[3]);
    QTest::keyClick(&O, Qt::Key_Return);
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(Strip, TilesAreAccessibleListItems) {
    TMatch* m = L.Match(1, 2, TDeskLeague::At(9, 19), L.Hall);
    L.Courts[2]->SetSubMatch(AddRubber(L.T, m, 1, 1, 7));
    QAccessibleInterface* strip = QAccessible::queryAccessibleInterface(&O);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->role(), QAccessible::List);
    ASSERT_EQ(strip->childCount(), 4);
    const char* const names[] = {"Court 1", "Court 2", "Court 1", "4"};
    for (int i = 0; i < 4; ++i) {
        QAccessibleInterface* tile = strip->child(i);
        ASSERT_NE(tile, nullptr);
        // Accessible names are the tile labels, so the unnamed fourth court is "4". Only the court
        // holding a rubber reports busy, and its description comes from the hint callback.
        EXPECT_EQ(tile->text(QAccessible::Name), S(names[i]));
        EXPECT_EQ(tile->state().busy, i == 2);
        EXPECT_EQ(strip->indexOfChild(tile), i);
    }
    EXPECT_EQ(strip->child(2)->text(QAccessible::Description), S("busy"));
    const QPoint centre = O.mapToGlobal(O.ItemRect(1).center());
    EXPECT_EQ(strip->childAt(centre.x(), centre.y()), strip->child(1));
}
