#pragma once

#include "editing/KestroGrid.h"
#include "model/Player.h"

#include <array>
#include <vector>

class TMatch;
class TSubMatch;
class TTournament;

// One team's line-up for a team match: the team's players are the rows, the
// team match's rubbers the columns (headed by the match type name). A click
// on a player's cell puts him into that rubber or takes him out again; a
// singles click replaces whoever played, doubles and triples fill their
// slots in order. Rubbers with a winner and genders the rubber bars are left
// alone, and a barred cell is grey. Save writes every rubber's slots of this
// team back and saves each rubber, changed or not.
//
// The grid works in stored orientation: the team is side 1 of every rubber
// when it is the team match's first team, side 2 when it is the second, and
// what is shown as home never matters here.
//
// Set tournament, match and team in that order: SetMatch empties the slots
// and SetTeam loads them.
class TTeamCompositionGrid : public TCustomKestroGrid {
    Q_OBJECT
public:
    explicit TTeamCompositionGrid(QWidget* parent = nullptr);
    ~TTeamCompositionGrid() override;

    TTournament* Tournament() const { return FTournament; }
    void SetTournament(TTournament* value);
    TMatch* Match() const { return FMatch; }
    void SetMatch(TMatch* value);
    TPlayer* Team() const { return FTeam; }
    void SetTeam(TPlayer* value);
    // The image drawn where a player plays a rubber.
    int MatchImageIndex() const { return FMatchImageIndex; }
    void SetMatchImageIndex(int value);
    void Save();

    // The rows' players (row r shows player r - 1).
    int PlayerCount() const { return TeamPlayerList.Count(); }
    TPlayer* RowPlayer(int row) const;
    // The rubber of a column (column c shows rubber c - 2).
    TSubMatch* ColumnSubMatch(int col) const;
    // The grid's choice for a rubber's slot 1..3, nullptr when empty.
    TPlayer* Slot(int subMatchIndex, int slot) const;

    QSize sizeHint() const override;

protected:
    void UpdateCellInformation(TKestroGridCell* cell) override;
    void DrawCell(QPainter& canvas, const QRect& rect, int col, int row) override;
    void ToggleCell(TKestroGridCell* cell) override;
    QString CellDescription(int col, int row) override;
    int CellChecked(int col, int row) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void Rebuild();
    int RowHeightFor(const TPlayer* player) const;
    // 1 when the team is the match's first team, 2 its second, else 0.
    int Side() const;
    bool Plays(int subMatchIndex, const TPlayer* player) const;
    void ClickCell(TKestroGridCell* cell);

    TTournament* FTournament = nullptr;
    int FMatchImageIndex = -1;
    TMatch* FMatch = nullptr;
    TPlayer* FTeam = nullptr;
    std::vector<std::array<TPlayer*, 3>> SubMatchPlayer;
    TTeamPlayerList TeamPlayerList;
};
