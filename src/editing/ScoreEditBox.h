#pragma once

#include "model/Score.h"

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>

class QKeyEvent;
class QLineEdit;
class QPainter;
class TImageList;
class TMatch;
class TScoringFormat;
class TTournament;

// The box in which the operator types the result of one rubber: the
// players' names and flags on the left, one column per set on the right
// (the last set at the right edge), and a small editor that moves from cell
// to cell. Digits go into the cell; any other character (space, Enter, a
// dash) moves on to the next cell, so a whole result is typed as
// "21 15 21 18"; Tab leaves the box.
//
// While a set is typed the box proposes the other side's score. Once the
// editor has been shown anywhere else the set's proposal is frozen, so a
// correction never overwrites what the operator typed on the other side.
// Set scores the format does not allow are marked light red, and so is the
// name area of a chosen winner the score contradicts; CheckWinner gives
// the problems in words before the dialog stores the result.
//
// The box knows nothing of rubbers: the dialog copies the score in and out
// and sets names, flags, winner and status. Team 1 is the side on top.
class TScoreEditBox : public QWidget {
    Q_OBJECT
public:
    explicit TScoreEditBox(QWidget* parent = nullptr);
    ~TScoreEditBox() override;

    // The tournament gives the sport and Show0_0; without one the box uses
    // the format's tournament, and without that a tournament's defaults.
    const TTournament* Tournament() const;
    void SetTournament(const TTournament* tournament);
    TScoringFormat* ScoringFormat() const { return FScoringFormat; }
    void SetScoringFormat(TScoringFormat* format);
    TMatch* Match() const { return FMatch; }
    // Also takes the team match's scoring format.
    void SetMatch(TMatch* match);

    // The grid. Values are kept within 0..9999 (a tie-break: -1 for none).
    const TScore& Score() const { return FScore; }
    int Scores(int setNr, int slot) const { return FScore.Get(setNr, slot); }
    void SetScore(const TScore& score);
    void SetScores(int setNr, int slot, int value);
    // Sets 1..7 untouched by anything typed since the last call; the dialog
    // calls it for every rubber it loads.
    void ResetAutoScore();
    // No set among the shown ones has a non-zero side.
    bool IsEmpty() const;
    // 0: no problem; 1: problems the operator may accept; 2: problems that
    // forbid storing. ErrorString then holds one line per problem.
    int CheckWinner();
    const QString& ErrorString() const { return FErrorString; }
    // The set columns shown: 1..7.
    int NumSets() const;

    const QString& T1P1Name() const { return FNames[0][0]; }
    const QString& T1P2Name() const { return FNames[0][1]; }
    const QString& T1P3Name() const { return FNames[0][2]; }
    const QString& T2P1Name() const { return FNames[1][0]; }
    const QString& T2P2Name() const { return FNames[1][1]; }
    const QString& T2P3Name() const { return FNames[1][2]; }
    void SetT1P1Name(const QString& value) { SetName(1, 1, value); }
    void SetT1P2Name(const QString& value) { SetName(1, 2, value); }
    void SetT1P3Name(const QString& value) { SetName(1, 3, value); }
    void SetT2P1Name(const QString& value) { SetName(2, 1, value); }
    void SetT2P2Name(const QString& value) { SetName(2, 2, value); }
    void SetT2P3Name(const QString& value) { SetName(2, 3, value); }
    // Side 1..2, player 1..3.
    const QString& Name(int side, int player) const;
    void SetName(int side, int player, const QString& value);
    // Image indexes in ImageList, -1 for none. Third players' flags are
    // kept but not drawn: their line shows two names.
    int Flag(int side, int player) const;
    void SetFlag(int side, int player, int imageIndex);
    int T1P1Flag() const { return Flag(1, 1); }
    void SetT1P1Flag(int value) { SetFlag(1, 1, value); }
    int T1P2Flag() const { return Flag(1, 2); }
    void SetT1P2Flag(int value) { SetFlag(1, 2, value); }
    int T2P1Flag() const { return Flag(2, 1); }
    void SetT2P1Flag(int value) { SetFlag(2, 1, value); }
    int T2P2Flag() const { return Flag(2, 2); }
    void SetT2P2Flag(int value) { SetFlag(2, 2, value); }
    const TImageList* ImageList() const { return FImageList; }
    void SetImageList(const TImageList* list);

    bool Doubles() const { return FDoubles; }
    void SetDoubles(bool value);
    bool Triples() const { return FTriples; }
    void SetTriples(bool value);
    // 0 none, 1 team 1, 2 team 2, 3 draw.
    int Winner() const { return FWinner; }
    void SetWinner(int value);
    int ScoreStatus() const { return FScoreStatus; }
    void SetScoreStatus(int value) { FScoreStatus = value; }
    // Both sides have a first player; without them a winner needs no score.
    bool AllPlayersPresent() const { return FAllPlayersPresent; }
    void SetAllPlayersPresent(bool value);
    bool AutoComplete() const { return FAutoComplete; }
    void SetAutoComplete(bool value) { FAutoComplete = value; }
    // A third row under the sets for tie-break scores.
    bool TieBreak() const { return FTieBreak; }
    void SetTieBreak(bool value);
    // The set columns' width as asked for; a column is drawn wider where
    // two digits of the box's font need more.
    int SetSize() const { return FSetSize; }
    void SetSetSize(int value);
    bool ShowNames() const { return FShowNames; }
    void SetShowNames(bool value);

    // The cell the editor is on: x = set 1..NumSets, y = row 1 (team 1),
    // 2 (team 2) or 3 (tie-break).
    QPoint EditPosition() const { return FEditPosition; }
    QLineEdit* EditBox() const { return FEditBox; }

    // Editor moves; each ends by showing the editor at its new cell.
    void DoUp();
    void DoDown();
    void DoLeft();
    void DoRight();
    void DoHome();
    void DoEnd();
    // Focuses the box and shows the editor at the current cell.
    void SetFocus();

    // Where things are drawn, in the box's coordinates: the names area, a
    // set's cell (row 1..3), and the rectangle of one name line.
    QRect NamesRect() const;
    QRect CellRect(int setNr, int row) const;
    // What a cell shows: its value, or nothing for a set not played.
    QString CellText(int setNr, int row) const;
    // The scoring format rejects the set as it stands (drawn light red).
    bool IsSetMarked(int setNr) const;
    // The side whose name area is light red: the chosen winner 1 or 2 that
    // the score gives to the other side (0: none).
    int ContradictedSide() const;
    // The name lines as drawn for a side: one for singles, two otherwise
    // (a triples side's second line is "second/third").
    QStringList NameLines(int side) const;
    QRect NameLineRect(int side, int line) const;

    QSize sizeHint() const override;

signals:
    // A typed value was stored (not when a cell was emptied).
    void Change();
    // Focus left the box and its editor.
    void Exit();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowEditor();
    void PlaceEditor();
    void EditorChange();
    bool EditorKeyDown(int key);
    bool EditorKeyPress(const QKeyEvent* event);
    void SetAutoScore(int setNr, int row, int value);
    void LockAutoScore();
    void FocusMaybeLeft();
    void DoExit();
    void MoveTo(int x, int y);
    bool NeedsTieBreak(int setNr) const;
    int SetTypeForLastSet() const;
    void RenderOffScreen();
    void DrawNames(QPainter& painter, const QRect& area, int mid, int h);
    // Geometry of the drawing surface inside the one-pixel edge.
    int SurfaceWidth() const { return width() - 2; }
    int SurfaceHeight() const { return height() - 2; }
    int ScoreHeight() const;
    int ColumnWidth() const;

    QPixmap BmpOffScreen;
    std::array<std::array<QString, 3>, 2> FNames;
    std::array<std::array<int, 3>, 2> FFlags;
    int FWinner = 0;
    QLineEdit* FEditBox = nullptr;
    QPoint FEditPosition{1, 1};
    bool FDoubles = false;
    bool FTriples = false;
    int FSetSize = 18;
    bool FShowNames = true;
    bool FAutoComplete = false;
    std::array<bool, TScore::MaxSets> AutoCompleted{};
    bool FTieBreak = false;
    const TImageList* FImageList = nullptr;
    int AutoCompleteIndex = -1;
    TScoringFormat* FScoringFormat = nullptr;
    TMatch* FMatch = nullptr;
    const TTournament* FTournament = nullptr;
    int FScoreStatus = 0;
    TScore FScore;
    QString FErrorString;
    bool FAllPlayersPresent = true;
    // Text written to the editor by the box itself is not typing.
    bool FSettingEditor = false;
};
