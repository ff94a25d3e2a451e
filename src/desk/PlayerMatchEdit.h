#pragma once

class TfrmMain;
class TSubMatch;

// A double-click on a rubber of the player match list: the player match
// dialog, then what follows from what it stored: the draw's ranking, the
// court a decided rubber leaves, the players of the other rubbers of a
// table-tennis tie, and the log lines of a changed winner and court.
class TPlayerMatchEdit {
public:
    explicit TPlayerMatchEdit(TfrmMain& window);

    // Edits the rubber through the window's OnEditPlayerMatch; does nothing
    // without one.
    void Edit(TSubMatch* subMatch);

    // After the first rubber (match order 1) of a table-tennis tie between
    // two-player teams was entered: fills the empty first slots of the
    // other rubbers from the two teams, judged against that rubber's
    // players, and saves every other rubber when a side took part.
    static void FillTableTennisPlayers(TSubMatch* first);

private:
    TfrmMain& FWindow;
};
