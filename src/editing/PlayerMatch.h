#pragma once

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class TClub;
class TfrmMain;
class TImageList;
class TKestroComboBoxEx;
class TMatch;
class TOtherDeskNote;
class TPlayer;
class TScoreEditBox;
class TSubMatch;
class TTournament;

// The dialog in which the operator records one rubber of a team match:
// the players of each side, the set scores, the score status, the winner,
// court, umpire, match order and duration. Previous and next store the
// rubber and walk on through the main window's player match list without
// closing; OK stores and closes; Cancel closes and leaves what previous
// and next already stored.
//
// Everything is shown the way the team match displays its sides: when the
// match is reversed, the rubber's side 2 is on top, and the dialog swaps
// players, scores and winner when it loads and when it stores.
class TfrmPlayerMatch : public QDialog {
    Q_OBJECT
public:
    // `mainWindow` gives the tournament's courts and officials, the image
    // lists, the player match list the walk follows and the court strip to
    // repaint; without it the dialog has none of these.
    explicit TfrmPlayerMatch(TfrmMain* mainWindow, QWidget* parent = nullptr);
    ~TfrmPlayerMatch() override;

    // Opens the dialog on `subMatch` over `mainWindow` and waits for it;
    // true when it closed with OK.
    static bool Edit(TfrmMain& mainWindow, TSubMatch* subMatch);

    // Loads a rubber and its team match, and focuses the first home player
    // box.
    void SetMatch(TSubMatch* subMatch);
    // Loads the team match part: teams, captions, date, player lists and,
    // when the team match changed, which controls can be used.
    void SetTeamMatch(TMatch* match);
    // Checks what was entered, asking where the operator may overrule,
    // and stores it into the rubber; true when stored. Nothing is written
    // before every question is answered.
    bool Apply();

    TSubMatch* SubMatch() const { return FSubMatch; }
    TMatch* Match() const { return FMatch; }
    // The winner radio's item: 0 unknown, 1 displayed home, 2 away, 3 draw.
    int WinnerIndex() const;
    void SetWinnerIndex(int index);

    // The controls, by the names the operator's documentation uses.
    QToolButton* btnPrevious() const { return FPrevious; }
    QToolButton* btnNext() const { return FNext; }
    QPushButton* Button2() const { return FOk; }
    QPushButton* Button1() const { return FCancel; }
    QTabWidget* PageControl1() const { return FPages; }
    QLabel* lblMatchType() const { return FMatchType; }
    QSpinBox* udMatchOrder() const { return FMatchOrder; }
    QLabel* lblDatum() const { return FDatum; }
    QLabel* lblTeam1() const { return FTeamLabel[0]; }
    QLabel* lblTeam2() const { return FTeamLabel[1]; }
    QToolButton* btnPlayer1() const { return FPlayerButton[0]; }
    QToolButton* btnPlayer3() const { return FPlayerButton[1]; }
    // Displayed side 1..2, slot 1..2.
    TKestroComboBoxEx* PlayerCombo(int side, int slot) const {
        return FPlayerCombo[side - 1][slot - 1];
    }
    TKestroComboBoxEx* HomeTeamPlayer1() const { return PlayerCombo(1, 1); }
    TKestroComboBoxEx* HomeTeamPlayer2() const { return PlayerCombo(1, 2); }
    TKestroComboBoxEx* AwayTeamPlayer1() const { return PlayerCombo(2, 1); }
    TKestroComboBoxEx* AwayTeamPlayer2() const { return PlayerCombo(2, 2); }
    TScoreEditBox* ScoreEditBox1() const { return FScoreBox; }
    QComboBox* cbScoreStatus() const { return FScoreStatus; }
    QGroupBox* rgWinner() const { return FWinnerGroup; }
    QSpinBox* udDuration() const { return FDuration; }
    QSpinBox* udShuttles() const { return FShuttles; }
    TKestroComboBoxEx* cbCourt() const { return FCourt; }
    TKestroComboBoxEx* cbUmpire() const { return FUmpire; }
    TKestroComboBoxEx* cbServiceJudge() const { return FServiceJudge; }
    // What another desk stored for this rubber, once the operator chose to
    // keep editing rather than replace it.
    TOtherDeskNote* lblOtherDesk() const { return FOtherDesk; }

    // Store, then show the previous (next) rubber of the main window's
    // player match list; on a failed store, or at the end of the list, the
    // rubber stays on screen. Page Up and Page Down do the same.
    void btnPreviousClick();
    void btnNextClick();
    // OK: closes with OK once the rubber is stored.
    void Button2Click();

private:
    void FormCreate();
    void BuildLayout();
    void FillPlayerLists(int side, const TPlayer* team);
    void PlayerChange(int side, int slot);
    void PlayerEnter(int side, int slot);
    // "...": opens the list of the side's player box last used.
    void PlayerButtonClick(int side);
    void ScoreEditBox1Change();
    void cbScoreStatusChange();
    void rgWinnerClick(int index);
    void Walk(int step);
    // The first home player box, else the score box.
    void FocusFirst();
    void ShowPlayerInBox(int side, int slot, const TPlayer* player);
    // What the operator chose, read into the Team1Player/Team2Player fields.
    void ReadPlayers();
    bool AskMissingPlayer(const TPlayer* player, int side);
    // Another desk stored this rubber since it was loaded here: replace it?
    // No shows that desk's values beside the operator's and keeps editing;
    // the same values are not asked about twice.
    bool AskOtherDesk();
    void ShowOtherDesk(const QString& change);
    void WriteBack();
    void RefreshMainWindow();
    bool eventFilter(QObject* watched, QEvent* event) override;

    TTournament* Tournament() const;
    int ScoreStatusCode() const;

    TfrmMain* FMain = nullptr;
    const TImageList* FSmallImages = nullptr;

    int StartWinner = 0;
    TSubMatch* FSubMatch = nullptr;
    TMatch* FMatch = nullptr;
    TClub* Club1 = nullptr;
    TClub* Club2 = nullptr;
    TPlayer* Team1 = nullptr;
    TPlayer* Team2 = nullptr;
    // Displayed side 1..2, slot 1..3.
    TPlayer* FPlayers[2][3] = {};
    int Team1Index = 0;
    int Team2Index = 0;
    // Values as loaded, so a stored value beyond what a spin box can show
    // is kept unless the operator changes it.
    int FLoadedOrder = 0;
    int FLoadedDuration = 0;
    int FLoadedShuttles = 0;
    int FLoadedStatus = 0;

    QToolButton* FPrevious = nullptr;
    QToolButton* FNext = nullptr;
    QPushButton* FOk = nullptr;
    QPushButton* FCancel = nullptr;
    QTabWidget* FPages = nullptr;
    QLabel* FMatchType = nullptr;
    QLabel* FOrderLabel = nullptr;
    QSpinBox* FMatchOrder = nullptr;
    QLabel* FDatum = nullptr;
    QLabel* FTeamLabel[2] = {};
    QToolButton* FPlayerButton[2] = {};
    TKestroComboBoxEx* FPlayerCombo[2][2] = {};
    TScoreEditBox* FScoreBox = nullptr;
    QLabel* FStatusLabel = nullptr;
    QComboBox* FScoreStatus = nullptr;
    QGroupBox* FWinnerGroup = nullptr;
    QButtonGroup* FWinnerButtons = nullptr;
    QLabel* FDurationLabel = nullptr;
    QSpinBox* FDuration = nullptr;
    QLabel* FShuttlesLabel = nullptr;
    QSpinBox* FShuttles = nullptr;
    QLabel* FCourtLabel = nullptr;
    TKestroComboBoxEx* FCourt = nullptr;
    QLabel* FUmpireLabel = nullptr;
    TKestroComboBoxEx* FUmpire = nullptr;
    QLabel* FServiceJudgeLabel = nullptr;
    TKestroComboBoxEx* FServiceJudge = nullptr;
    TOtherDeskNote* FOtherDesk = nullptr;
    // The dialog's size without the note.
    QSize FBaseSize;
};
