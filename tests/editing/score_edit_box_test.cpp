/*
 * Drives the score edit box with simulated keystrokes, clicks and direct setter calls, then reads
 * back stored set values, the editor's cell, emitted signals, check levels and accessibility text.
 * Each test builds a box for a sport, set count and set type through the fixture, and usually
 * enters it before driving it. Parameterised suites feed tables of keys or scores through one test
 * body and name each instance after its Name field. Positions are (set, row) points: rows 1 and 2
 * are the two sides and row 3 is the tie-break row. Within a test the order of steps matters,
 * because proposals, freezing and marks depend on what was typed earlier.
 */
#include "ScoreBoxFixture.h"

#include "model/Score.h"

#include <QAccessible>
#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>

#include <climits>

namespace {

// Turns a UTF-8 literal into a QString so that expected names and editor text compare directly
// with the box's strings.
QString S(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace

// ---------------------------------------------------------------------------
// A whole result from the keyboard

struct TTypedResult {
    // Used both as the instance name suffix and as the text PrintTo shows for a failing case.
    const char* Name;
    int Sport;
    int NumSets;
    int SetType;
    // Typed as one string; in the shown cases, spaces, carriage returns, dashes and slashes each
    // end a cell and move the editor on.
    const char* Keys;
    // Expected (row 1, row 2) values from set 1 on; every set past the end of this list must read
    // 0-0.
    std::vector<std::pair<int, int>> Sets;
};

// GoogleTest uses this overload to print a failing parameter, so only the case name is shown
// instead of the raw struct.
void PrintTo(const TTypedResult& c, std::ostream* os) {
    *os << c.Name;
}

class TypedResult : public ScoreBoxTest, public ::testing::WithParamInterface<TTypedResult> {};

// After typing a whole result, Tab must leave the box for the following widget, hide the editor
// and return its position to (1,1). The stored sets must match the table, and winner 1 must pass
// the check with no contradiction and no marked set.
TEST_P(TypedResult, GivesTheSetsAndWinnerOneAndTabLeaves) {
    const TTypedResult& c = GetParam();
    Build(c.Sport, c.NumSets, c.SetType);
    // The spies are created before Enter so that they count the Change and Exit signals raised by
    // typing and leaving.
    QSignalSpy changes(Box, &TScoreEditBox::Change);
    QSignalSpy exits(Box, &TScoreEditBox::Exit);
    Enter();
    Type(c.Keys);
    Key(Qt::Key_Tab);

    EXPECT_TRUE(After->hasFocus());
    EXPECT_EQ(exits.count(), 1);
    EXPECT_FALSE(Box->EditBox()->isVisible());
    EXPECT_EQ(At(), QPoint(1, 1));
    EXPECT_GT(changes.count(), 0);
    // All seven possible sets are compared, so a value that strays into a set past the typed ones
    // is caught.
    for (int s = 1; s <= 7; ++s) {
        SCOPED_TRACE(s);
        // For example, BadmintonSpaces lists two sets, so sets 3 to 7 are each expected to read
        // (0, 0).
        const auto expected = s <= int(c.Sets.size()) ? c.Sets[size_t(s - 1)] : std::pair(0, 0);
        EXPECT_EQ(Set(s, 1), expected.first);
        EXPECT_EQ(Set(s, 2), expected.second);
    }
    // The winner derived from the stored score must already be side 1 before the box is told so.
    EXPECT_EQ(DetermineWinner(T, Box->Score(), Format), 1);
    Box->SetWinner(1);
    // On failure, the error string is streamed to show which problem the check found.
    EXPECT_EQ(Box->CheckWinner(), 0) << Box->ErrorString().toStdString();
    EXPECT_EQ(Box->ContradictedSide(), 0);
    for (int s = 1; s <= Box->NumSets(); ++s)
        EXPECT_FALSE(Box->IsSetMarked(s)) << s;
}

// In BadmintonDeuceAccepted, typing 28 makes row 2 show 30, and the second space keeps that
// proposal and moves on to set 2. That is why set 1 is expected as 28-30, while side 1 still wins
// two sets to one. TableTennisDashes includes a set lost by side 1 (9-11) and still expects side 1
// to win.
INSTANTIATE_TEST_SUITE_P(
    ScoreEditBox, TypedResult,
    ::testing::Values(
        TTypedResult{"BadmintonSpaces", 2, 3, 0, "21 15 21 18", {{21, 15}, {21, 18}}},
        TTypedResult{"BadmintonEnter", 2, 3, 0, "21\r15\r21\r18", {{21, 15}, {21, 18}}},
        // A proposal that is already right is passed over with a separator.
        TTypedResult{
            "BadmintonDeuceAccepted", 2, 3, 0, "28  21 18 21 10", {{28, 30}, {21, 18}, {21, 10}}},
        TTypedResult{"TableTennisDashes",
                     3,
                     5,
                     0,
                     "11-7-9-11-11-5-12-10",
                     {{11, 7}, {9, 11}, {11, 5}, {12, 10}}},
        TTypedResult{"TennisSlashes", 0, 3, 100, "6/4/7/5", {{6, 4}, {7, 5}}}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------------------
// The proposal for the other side, per sport and set type

struct TProposalCase {
    const char* Name;
    // Passed unchanged to Build, together with a fixed count of five sets.
    int Sport;
    int SetType;
    int FormatScore; // the winning score of set type 999
    // The editor reaches this set by SetNr - 1 presses of Right before the keys are typed.
    int SetNr;       // of a five-set format
    // Digits only, because the same text is parsed with toInt to get row 1's expected value.
    const char* Keys;
    int Other; // what the other row shows afterwards
};

void PrintTo(const TProposalCase& c, std::ostream* os) {
    *os << c.Name;
}

class Proposal : public ScoreBoxTest, public ::testing::WithParamInterface<TProposalCase> {};

// Row 1 must end up holding the typed number and row 2 the proposal that the table gives for it.
TEST_P(Proposal, FollowsTheTypedScore) {
    const TProposalCase& c = GetParam();
    // Five sets are built so that set 5 is reachable for the set-5 cases.
    Build(c.Sport, 5, c.SetType);
    // Called for every case; all the cases that are not of set type 999 pass 0 here.
    Format->AssignScore(c.FormatScore);
    Enter();
    // Enter leaves the editor on set 1, and each Right moves it one set; for SetNr 5 that is four
    // presses.
    for (int s = 1; s < c.SetNr; ++s)
        Key(Qt::Key_Right);
    Type(c.Keys);
    // Keys such as "15" parse to 15, which must be stored unchanged in row 1.
    EXPECT_EQ(Set(c.SetNr, 1), QString::fromLatin1(c.Keys).toInt());
    EXPECT_EQ(Set(c.SetNr, 2), c.Other);
}

// Each value is what the last keystroke proposed; where it proposed
// nothing, what the keystroke before it did (or 0).
INSTANTIATE_TEST_SUITE_P(
    ScoreEditBox, Proposal,
    ::testing::Values(TProposalCase{"Tennis100Six", 0, 100, 0, 1, "6", 7},
                      TProposalCase{"Tennis100Three", 0, 100, 0, 1, "3", 6},
                      TProposalCase{"Tennis104Three", 0, 104, 0, 1, "3", 5},
                      TProposalCase{"Tennis101Low", 0, 101, 0, 1, "5", 10},
                      TProposalCase{"Tennis101ByTwo", 0, 101, 0, 1, "9", 11},
                      TProposalCase{"Tennis102", 0, 102, 0, 1, "0", 1},
                      TProposalCase{"Tennis109", 0, 109, 0, 1, "2", 4},
                      TProposalCase{"Tennis299", 0, 299, 0, 1, "15", 17},
                      TProposalCase{"Tennis999", 0, 999, 9, 1, "3", 9},
                      TProposalCase{"TennisUnlisted", 0, 204, 0, 1, "3", 0},
                      TProposalCase{"Squash0Low", 1, 0, 0, 1, "5", 11},
                      TProposalCase{"Squash0Deuce", 1, 0, 0, 1, "10", 12},
                      TProposalCase{"Squash204", 1, 204, 0, 1, "8", 10},
                      TProposalCase{"Squash206", 1, 206, 0, 1, "3", 11},
                      TProposalCase{"Squash299Low", 1, 299, 0, 1, "19", 21},
                      TProposalCase{"Squash299High", 1, 299, 0, 1, "20", 22},
                      TProposalCase{"SquashUnlisted", 1, 300, 0, 1, "4", 0},
                      TProposalCase{"Badminton0Low", 2, 0, 0, 1, "9", 21},
                      TProposalCase{"Badminton300Setting", 2, 300, 0, 1, "25", 27},
                      TProposalCase{"Badminton300Cap", 2, 300, 0, 1, "29", 30},
                      TProposalCase{"Badminton300Over", 2, 300, 0, 1, "31", 21},
                      TProposalCase{"Badminton301", 2, 301, 0, 1, "7", 11},
                      TProposalCase{"Badminton301Over", 2, 301, 0, 1, "12", 11},
                      TProposalCase{"Badminton302Set1", 2, 302, 0, 1, "4", 9},
                      TProposalCase{"Badminton302Set5Low", 2, 302, 0, 5, "1", 4},
                      TProposalCase{"Badminton302Set5", 2, 302, 0, 5, "3", 5},
                      TProposalCase{"Badminton303", 2, 303, 0, 1, "9", 15},
                      TProposalCase{"Badminton304", 2, 304, 0, 1, "12", 14},
                      TProposalCase{"Badminton304Cap", 2, 304, 0, 1, "14", 15},
                      TProposalCase{"Badminton305", 2, 305, 0, 1, "11", 13},
                      TProposalCase{"Badminton306", 2, 306, 0, 1, "17", 19},
                      TProposalCase{"Badminton307", 2, 307, 0, 1, "5", 0},
                      TProposalCase{"Badminton309", 2, 309, 0, 1, "10", 12},
                      TProposalCase{"Badminton351", 2, 351, 0, 1, "7", 9},
                      TProposalCase{"BadmintonOther", 2, 999, 15, 1, "7", 15},
                      TProposalCase{"TableTennisDeuce", 3, 0, 0, 1, "12", 14},
                      TProposalCase{"TableTennisOther", 3, 999, 21, 1, "5", 21},
                      TProposalCase{"Sport4Type1101", 4, 1101, 0, 1, "14", 16},
                      TProposalCase{"Sport4Type1102", 4, 1102, 0, 1, "20", 25},
                      TProposalCase{"Sport4Unlisted", 4, 0, 0, 1, "5", 0},
                      TProposalCase{"Sport13", 13, 0, 0, 1, "5", 0},
                      TProposalCase{"OtherSport", 7, 999, 11, 1, "4", 11}),
    [](const auto& info) { return std::string(info.param.Name); });

// The proposal also works upwards. With sport 2 and set type 0, typing 12 in the lower row makes
// the upper row show 21.
TEST_F(ScoreBoxTest, TypingTheLowerRowProposesTheUpperOne) {
    Build(2, 3, 0);
    Enter();
    // Down from (1,1) puts the editor on (1,2), the lower side's cell of set 1.
    Key(Qt::Key_Down);
    Type("12");
    EXPECT_EQ(Set(1, 1), 21);
    EXPECT_EQ(Set(1, 2), 12);
}

// ---------------------------------------------------------------------------
// The freeze rule

TEST_F(ScoreBoxTest, ASetsProposalFreezesOnceTheEditorMoves) {
    Build(0, 3, 100);
    Enter();
    Type("6");
    // As in the Tennis100Six case, 6 in row 1 proposes 7 for row 2.
    EXPECT_EQ(Set(1, 2), 7);
    // Still on the cell: the proposal follows every keystroke.
    Key(Qt::Key_Backspace);
    // The backspace empties the cell, so the 3 stands alone and proposes 6, as in Tennis100Three.
    Type("3");
    EXPECT_EQ(Set(1, 2), 6);

    // Away and back: row 2 keeps the 6 whatever row 1 becomes.
    Key(Qt::Key_Right);
    Key(Qt::Key_Left);
    Type("7");
    EXPECT_EQ(Set(1, 1), 7);
    EXPECT_EQ(Set(1, 2), 6);

    // The operator's own figure in the other row is never overwritten:
    // in set 2 the proposal for row 2 is replaced by typing, and going
    // back to row 1 proposes nothing.
    Key(Qt::Key_Right);
    // The 6 goes into set 2 row 1, the space moves to row 2, and the 2 replaces the proposed value
    // there.
    Type("6 2");
    // Back on row 1, typing 4 does not re-propose, because row 2 now holds a typed figure.
    Key(Qt::Key_Up);
    Type("4");
    EXPECT_EQ(Set(2, 1), 4);
    EXPECT_EQ(Set(2, 2), 2);

    // A set without a proposal yet is open; ResetAutoScore opens all.
    Box->ResetAutoScore();
    // From (2,1), Left returns to set 1, where the reset lets 6 propose 7 again.
    Key(Qt::Key_Left);
    Type("6");
    EXPECT_EQ(Set(1, 2), 7);
}

TEST_F(ScoreBoxTest, LeavingTheBoxFreezesTheSetBeingTyped) {
    Build(2, 3, 0);
    Enter();
    Type("5");
    // With sport 2 and set type 0, 5 in row 1 proposes 21.
    EXPECT_EQ(Set(1, 2), 21);
    Key(Qt::Key_Tab);
    // Focus is put on the following widget explicitly, so that Backtab re-enters the box from
    // there.
    After->setFocus();
    Key(Qt::Key_Backtab);
    // Coming back in, the editor starts at (1,1) again.
    ASSERT_TRUE(Box->EditBox()->hasFocus());
    EXPECT_EQ(At(), QPoint(1, 1));
    Type("25");
    // Row 2 keeps 21, because leaving the box froze set 1.
    EXPECT_EQ(Set(1, 2), 21);
}

// ---------------------------------------------------------------------------
// Keys and moves

TEST_F(ScoreBoxTest, KeysMoveTheEditorWithinTheSets) {
    Build(2, 3, 0);
    Enter();
    // One key press and the (set, row) position expected after it; the presses run in order, each
    // one from where the previous left the editor.
    struct TMove {
        Qt::Key Key;
        QPoint To;
    };
    // At an edge the editor stays put, for example Right at set 3 or Down on row 2. Up from (3,1)
    // goes to the previous set's row 2, (2,2), and Down from there goes to (3,1). Home goes to
    // (1,1) and End to (3,2).
    const TMove moves[] = {
        {Qt::Key_Left, {1, 1}}, {Qt::Key_Up, {1, 1}},    {Qt::Key_Right, {2, 1}},
        {Qt::Key_Down, {2, 2}}, {Qt::Key_Right, {3, 2}}, {Qt::Key_Right, {3, 2}},
        {Qt::Key_Down, {3, 2}}, {Qt::Key_Up, {3, 1}},    {Qt::Key_Up, {2, 2}},
        {Qt::Key_Down, {3, 1}}, {Qt::Key_Home, {1, 1}},  {Qt::Key_End, {3, 2}},
        {Qt::Key_Left, {2, 2}},
    };
    for (const TMove& m : moves) {
        Key(m.Key);
        EXPECT_EQ(At(), m.To) << "after key " << m.Key;
        EXPECT_TRUE(Box->EditBox()->hasFocus());
        // After every move, the editor must be drawn one pixel inside the left edge of its cell.
        EXPECT_EQ(Box->EditBox()->geometry().left(), Box->CellRect(m.To.x(), m.To.y()).left() + 1);
    }
}

TEST_F(ScoreBoxTest, ANonDigitMovesOnWithoutBeingStored) {
    Build(0, 3, 100);
    Enter();
    // The dash is not stored: 6 stays in row 1 and the editor moves to row 2.
    Type("6-");
    EXPECT_EQ(At(), QPoint(1, 2));
    EXPECT_EQ(Set(1, 1), 6);
    // The proposal shown in the new cell is selected, so typing replaces it.
    EXPECT_EQ(Box->EditBox()->text(), S("7"));
    EXPECT_EQ(Box->EditBox()->selectedText(), S("7"));
    // The 4 replaces the selected 7. The x then moves on from row 2 to the next set's row 1, which
    // is (2,1).
    Type("4x");
    EXPECT_EQ(Set(1, 2), 4);
    EXPECT_EQ(At(), QPoint(2, 1));
    // At most three digits go into a cell.
    Type("12345");
    // Only 123 is stored, and the fourth and fifth digits do not reach the cell.
    EXPECT_EQ(Set(2, 1), 123);
}

TEST_F(ScoreBoxTest, EmptyingACellStoresNothingAndRaisesNoChange) {
    Build(0, 3, 100);
    // Enables the tie-break row, at the same fixed size used by the other tie-break tests.
    Box->SetTieBreak(true);
    Box->setFixedSize(309, 85);
    Enter();
    // The score 7-6 leads into the tie-break row, so the carriage return leaves the editor on
    // (1,3).
    Type("7 6\r");
    ASSERT_EQ(At(), QPoint(1, 3));
    Type("5");
    EXPECT_EQ(Set(1, 3), 5);
    // The spy starts after the 5 is stored, so only the two emptyings are counted.
    QSignalSpy changes(Box, &TScoreEditBox::Change);
    Key(Qt::Key_Backspace);
    // An emptied tie-break cell reads -1, while an emptied side cell reads 0, as the check on row
    // 2 below shows.
    EXPECT_EQ(Set(1, 3), -1);
    Key(Qt::Key_Up);
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Set(1, 2), 0);
    // Neither emptying raised a Change signal.
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(ScoreBoxTest, TheTieBreakRowIsEnteredOnlyAfterASetThatNeedsIt) {
    Build(0, 3, 100);
    Box->SetTieBreak(true);
    Box->setFixedSize(309, 85);
    Enter();
    Type("7 6 ");
    EXPECT_EQ(At(), QPoint(1, 3)) << "7-6 goes to its tie-break";
    // The 5 goes into the tie-break and the space moves to set 2. The score 6-4 does not need a
    // tie-break, so the final space skips set 2's row 3 and lands on (3,1).
    Type("5 6 4 ");
    EXPECT_EQ(At(), QPoint(3, 1)) << "6-4 goes on to the next set";
    Key(Qt::Key_Left);
    // Left reaches (2,1), and Up then enters set 1's tie-break row, because set 1 is still 7-6.
    Key(Qt::Key_Up);
    EXPECT_EQ(At(), QPoint(1, 3)) << "up from set 2 enters set 1's tie-break";
    // The tie-break and row 2 are emptied and row 2 retyped, so set 1 becomes 7-4.
    Key(Qt::Key_Backspace);
    Key(Qt::Key_Up);
    Key(Qt::Key_Backspace);
    Type("4");
    EXPECT_EQ(Set(1, 2), 4);
    // Right from (1,2) goes to (2,2), and Up from there goes to (2,1).
    Key(Qt::Key_Right);
    Key(Qt::Key_Up);
    ASSERT_EQ(At(), QPoint(2, 1));
    Key(Qt::Key_Up);
    // With 7-4, set 1 no longer needs its tie-break, so Up now lands on row 2.
    EXPECT_EQ(At(), QPoint(1, 2)) << "with 7-4 up from set 2 enters set 1's row 2";
}

TEST_F(ScoreBoxTest, EnterInTheBoxMovesOnAndDoesNotPressTheDefaultButton) {
    Build(2, 3, 0);
    // A separate dialog with a default OK button; its box reuses the fixture's tournament and
    // scoring format.
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* box = new TScoreEditBox(&dialog);
    box->SetTournament(&T);
    box->SetScoringFormat(Format);
    auto* ok = new QPushButton(S("OK"), &dialog);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    layout->addWidget(box);
    layout->addWidget(ok);
    dialog.show();
    dialog.activateWindow();
    // The window must be active before key events are sent, or the keys may not reach the box.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    box->SetFocus();
    // Return after 21 only moves the editor to (1,2); the dialog stays open and is not accepted.
    Type("21\r");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(box->EditPosition(), QPoint(1, 2));
    Key(Qt::Key_Tab);
    EXPECT_TRUE(ok->hasFocus());
    // Once OK has focus, Return accepts the dialog as usual.
    Key(Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(ScoreBoxTest, ShiftTabLeavesTheBoxBackwards) {
    Build(2, 3, 0);
    Enter();
    Key(Qt::Key_Right);
    // Backtab from set 2 leaves the box for the previous widget and resets the editor to (1,1).
    Key(Qt::Key_Backtab);
    EXPECT_TRUE(Before->hasFocus());
    EXPECT_EQ(At(), QPoint(1, 1));
}

// ---------------------------------------------------------------------------
// Mouse

TEST_F(ScoreBoxTest, AClickPutsTheEditorOnTheCellUnderIt) {
    // Built with a fourth argument to Build and with a tie-break row, so that set 3 behaves as the
    // match tiebreak described below.
    Build(0, 3, 100, 101);
    Box->SetTieBreak(true);
    Box->setFixedSize(309, 85);
    struct TClick {
        int SetNr, Row;
        QPoint Expected;
    };
    const TClick clicks[] = {
        {2, 2, {2, 2}},
        {1, 1, {1, 1}},
        {3, 1, {3, 1}},
        {2, 3, {2, 3}},
        // The last set is a match tiebreak: its tie-break row means row 2.
        {3, 3, {3, 2}},
    };
    for (const TClick& c : clicks) {
        // Each click goes to the centre of the cell's own rectangle, so the check does not depend
        // on the layout's pixel values.
        Click(Box->CellRect(c.SetNr, c.Row).center());
        EXPECT_EQ(At(), c.Expected) << c.SetNr << "/" << c.Row;
        EXPECT_TRUE(Box->EditBox()->hasFocus());
    }
    // A click on the names area puts the editor back on (1,1).
    Click(Box->NamesRect().center());
    EXPECT_EQ(At(), QPoint(1, 1));
}

// ---------------------------------------------------------------------------
// Sets shown, bounds

TEST_F(ScoreBoxTest, SetCountStaysWithinOneToSeven) {
    struct TCase {
        int NumSets;
        int Shown;
    } const cases[] = {{9, 7}, {7, 7}, {0, 1}, {-3, 1}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.NumSets);
        TTournament t;
        t.InitSport(2, ttRacquetLeague);
        TScoringFormat* f = t.ScoringFormats().Add();
        f->SetNumSets(c.NumSets);
        TScoreEditBox box;
        box.SetTournament(&t);
        box.SetScoringFormat(f);
        EXPECT_EQ(box.NumSets(), c.Shown);
        // There is no cell rectangle past the last shown set.
        EXPECT_TRUE(box.CellRect(c.Shown + 1, 1).isNull());
        // End goes to row 2 of the last shown set, and Right there does not move past it.
        box.DoEnd();
        EXPECT_EQ(box.EditPosition(), QPoint(c.Shown, 2));
        box.DoRight();
        EXPECT_EQ(box.EditPosition(), QPoint(c.Shown, 2));
        // Run on each clamped count only to see that it completes; its result is not checked.
        box.CheckWinner();
    }
}

TEST_F(ScoreBoxTest, LoadedScoresAreBoundedSoNoSumOverflows) {
    Build(2, 7, 0);
    T.SetPointsType(2);
    TScore loaded;
    for (int s = 1; s <= 7; ++s)
        loaded.SetSet(s, INT_MAX, s == 1 ? -5 : 0, INT_MIN);
    Box->SetScore(loaded);
    // Loaded values are clamped into range: INT_MAX becomes 9999, -5 becomes 0, and INT_MIN in the
    // tie-break becomes -1, which reads as empty.
    EXPECT_EQ(Set(1, 1), 9999);
    EXPECT_EQ(Set(1, 2), 0);
    EXPECT_EQ(Set(1, 3), -1);
    // Values set through SetScores are clamped the same way, so 10000 becomes 9999.
    Box->SetScores(2, 2, 10000);
    EXPECT_EQ(Set(2, 2), 9999);
    // Row 2 of set 2 is reset so that all seven sets read 9999-0 for side 1.
    Box->SetScores(2, 2, 0);
    // Seven times the largest 32-bit value would wrap to a negative sum.
    EXPECT_EQ(DetermineWinner(T, Box->Score(), Format), 1);
    Box->SetWinner(1);
    EXPECT_EQ(Box->ContradictedSide(), 0);
}

// ---------------------------------------------------------------------------
// Checking the result

struct TCheckCase {
    const char* Name;
    int Sport;
    int NumSets;
    int SetType;
    std::vector<std::pair<int, int>> Sets;
    // 0 means no winner and 1 or 2 a side; the LevelDraw case passes 3 to accept a one-all result.
    int Winner;
    // Passed to SetScoreStatus. The cases use 0, 1 (the walkover cases) and 9 (the not-played
    // case).
    int Status;
    // The expected return of CheckWinner: 0 when nothing is reported, otherwise 1 or 2.
    int Level;
    // An empty string means no message is expected.
    const char* Errors; // lines joined by '|'
};

void PrintTo(const TCheckCase& c, std::ostream* os) {
    *os << c.Name;
}

class CheckWinner : public ScoreBoxTest, public ::testing::WithParamInterface<TCheckCase> {};

TEST_P(CheckWinner, ReportsEachProblemAtItsLevel) {
    const TCheckCase& c = GetParam();
    Build(c.Sport, c.NumSets, c.SetType);
    TScore score;
    int s = 1;
    // Sets are numbered from 1 in table order.
    for (auto [a, b] : c.Sets)
        score.SetSet(s++, a, b);
    Box->SetScore(score);
    Box->SetWinner(c.Winner);
    Box->SetScoreStatus(c.Status);
    EXPECT_EQ(Box->CheckWinner(), c.Level);
    QString expected = QString::fromLatin1(c.Errors);
    if (!expected.isEmpty())
        expected = expected.replace(QLatin1Char('|'), QLatin1Char('\r')) + QLatin1Char('\r');
    EXPECT_EQ(Box->ErrorString(), expected);
}

// In FinishedTennis, side 1 has won three of five sets by set 3, so the fourth set is reported.
// The same case for sport 3 (FinishedGames) is worded in games. In LevelNeedsDraw, two sets split
// one-all give a problem with winner 1, and LevelDraw shows that winner 3 is accepted.
INSTANTIATE_TEST_SUITE_P(
    ScoreEditBox, CheckWinner,
    ::testing::Values(
        TCheckCase{"Clean", 2, 3, 0, {{21, 15}, {21, 18}}, 1, 0, 0, ""},
        TCheckCase{"IncompleteSet",
                   2,
                   3,
                   0,
                   {{21, 15}, {20, 18}},
                   1,
                   0,
                   1,
                   "Please check the score in game 2."},
        TCheckCase{"FinishedTennis",
                   0,
                   5,
                   100,
                   {{6, 4}, {6, 4}, {6, 4}, {6, 2}},
                   1,
                   0,
                   1,
                   "The match is finished after 3 sets."},
        TCheckCase{"FinishedGames",
                   3,
                   5,
                   0,
                   {{11, 4}, {11, 4}, {11, 4}, {11, 2}},
                   1,
                   0,
                   1,
                   "The match is finished after 3 games."},
        TCheckCase{"WalkoverWithScore",
                   0,
                   3,
                   100,
                   {{6, 4}, {6, 4}},
                   1,
                   1,
                   2,
                   "You have entered a score, but also selected a walkover status."},
        TCheckCase{"WalkoverWithoutWinner",
                   0,
                   3,
                   100,
                   {},
                   0,
                   1,
                   2,
                   "You have selected a walkover status, but no winner."},
        TCheckCase{"NotPlayedWithWinner",
                   0,
                   3,
                   100,
                   {},
                   1,
                   9,
                   2,
                   "You have selected a winner, but the score status does not allow this."},
        // The winner problem comes after the walkover problem and sets level 1.
        TCheckCase{"WalkoverScoreNoWinner",
                   0,
                   3,
                   100,
                   {{6, 4}, {6, 4}},
                   0,
                   1,
                   1,
                   "You have entered a score, but also selected a walkover status.|"
                   "Please check the selected winner."},
        TCheckCase{"WinnerWithoutScore",
                   2,
                   3,
                   0,
                   {},
                   1,
                   0,
                   1,
                   "You selected a winner without entering a score.|"
                   "The score is incomplete."},
        TCheckCase{"Incomplete", 2, 3, 0, {{21, 15}}, 1, 0, 1, "The score is incomplete."},
        TCheckCase{"LevelNeedsDraw",
                   2,
                   2,
                   0,
                   {{21, 15}, {15, 21}},
                   1,
                   0,
                   1,
                   "Please check the selected winner.|The score is incomplete."},
        TCheckCase{"LevelDraw", 2, 2, 0, {{21, 15}, {15, 21}}, 3, 0, 0, ""},
        TCheckCase{"WrongWinner",
                   2,
                   3,
                   0,
                   {{15, 21}, {18, 21}},
                   1,
                   0,
                   1,
                   "Please check the selected winner."},
        // Points summed over the sets: the totals decide, and a set after
        // two won is no problem.
        TCheckCase{"SummedFollowsPoints", 1, 3, 299, {{21, 5}, {21, 19}, {10, 21}}, 1, 0, 0, ""},
        TCheckCase{"SummedWrongWinner",
                   1,
                   3,
                   299,
                   {{21, 5}, {21, 19}, {10, 21}},
                   2,
                   0,
                   1,
                   "Please check the selected winner."}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------------------
// What is drawn, and what assistive tools read

TEST_F(ScoreBoxTest, MarksRejectedSetsAndAContradictedWinner) {
    Build(2, 3, 0);
    Box->SetT1P1Name(S("Ada Lind"));
    Box->SetT2P1Name(S("Bo Maas"));
    Enter();
    // Set 1 at 21-15 passes and set 2 at 20-18 is marked; set 3, left empty, is not.
    Type("21 15 20 18");
    EXPECT_FALSE(Box->IsSetMarked(1));
    EXPECT_TRUE(Box->IsSetMarked(2));
    EXPECT_FALSE(Box->IsSetMarked(3));

    Key(Qt::Key_Home);
    // Home returns to set 1, and the retyped 12-21 makes side 1 lose it. The named winner 1
    // therefore disagrees with the score.
    Type("12 21 ");
    Box->SetWinner(1);
    EXPECT_EQ(Box->ContradictedSide(), 1);
    // While not all players are present, no contradiction is reported.
    Box->SetAllPlayersPresent(false);
    EXPECT_EQ(Box->ContradictedSide(), 0);
    Box->SetAllPlayersPresent(true);
    // Winner 3 does not contradict either side here.
    Box->SetWinner(3);
    EXPECT_EQ(Box->ContradictedSide(), 0);

    // Show0_0 draws the zero of an unplayed set and checks it.
    EXPECT_EQ(Box->CellText(3, 1), QString());
    // With Show0_0 on, unplayed set 3 reads "0" instead of an empty string and is marked.
    T.SetShow0_0(true);
    EXPECT_EQ(Box->CellText(3, 1), S("0"));
    EXPECT_TRUE(Box->IsSetMarked(3));
}

TEST_F(ScoreBoxTest, AssistiveToolsReadTheNamesAndCellsAsDrawn) {
    Build(2, 3, 0);
    Box->SetDoubles(true);
    Box->SetT1P1Name(S("Ada Lind"));
    Box->SetT1P2Name(S("Cleo Brandt"));
    Box->SetT2P1Name(S("Bo Maas"));
    Box->SetT2P2Name(S("Dirk Ohm"));
    Enter();
    Type("21 15 20 18");

    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(Box);
    ASSERT_NE(a, nullptr);
    QStringList names;
    QString marked;
    // Each child must map back to its own index. The editor's editable-text child is skipped, so
    // only names and cells are collected.
    for (int i = 0; i < a->childCount(); ++i) {
        QAccessibleInterface* c = a->child(i);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(a->indexOfChild(c), i);
        if (c->role() == QAccessible::EditableText)
            continue;
        names << c->text(QAccessible::Name);
        // The cell whose description contains "not a valid" is taken as the marked one.
        if (c->text(QAccessible::Description).contains(S("not a valid")))
            marked = c->text(QAccessible::Description);
    }
    // Four name lines come first, then the cells as drawn: two typed sets and two empty cells for
    // set 3.
    EXPECT_EQ(names, QStringList({S("Ada Lind"), S("Cleo Brandt"), S("Bo Maas"), S("Dirk Ohm"),
                                  S("21"), S("15"), S("20"), S("18"), QString(), QString()}));
    EXPECT_EQ(marked, S("Set 2, team 2, not a valid set score"));

    // A triples side's second line holds the second and third players.
    Box->SetTriples(true);
    Box->SetT1P3Name(S("Eva Pohl"));
    EXPECT_EQ(a->child(2)->text(QAccessible::Name), S("Cleo Brandt/Eva Pohl"));
}
