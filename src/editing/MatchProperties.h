#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class TfrmMain;
class TImageList;
class TKestroComboBoxEx;
class TMatch;
class TOtherDeskNote;
class TPlayer;
class TTeamCompositionGrid;
class TTournament;

// "Team Match": the outcome of a whole team match. The team score, winner,
// score status, penalty points, court, note and both teams' line-ups.
//
// Everything is shown the way the match displays its sides: when the match
// is reversed, its second team is the displayed team 1, and scores, winner,
// penalty points and the shoot-out codes are swapped on loading and on
// storing. Nothing is written to the match before every question is
// answered, so a declined question leaves the match as it was.
class TfrmMatchProperties : public QDialog {
    Q_OBJECT
public:
    // `mainWindow` gives the image lists and the sport's images; without it
    // the dialog shows no pictures.
    explicit TfrmMatchProperties(TfrmMain* mainWindow, QWidget* parent = nullptr);
    ~TfrmMatchProperties() override;

    // Opens the dialog on `match` over `mainWindow` and waits for it; true
    // when it closed with OK.
    static bool Edit(TfrmMain& mainWindow, TMatch* match);

    // Loads the team match; call once, after creation.
    void SetMatch(TMatch* aMatch);
    // Stores what is shown into the match, saves both line-ups and lets the
    // match process its winner; false when the operator declines a question.
    bool Apply();
    // Applies done, so a caller knows whether anything was stored.
    int AppliedCount() const { return FApplied; }

    TMatch* Match() const { return FMatch; }
    TPlayer* Team1 = nullptr;
    TPlayer* Team2 = nullptr;
    bool MatchMemoChanged = false;

    // The controls, by the names the operator's documentation uses.
    QPushButton* Button1() const { return FCancel; }
    QPushButton* Button2() const { return FOk; }
    QPushButton* Button3() const { return FApplyButton; }
    QPushButton* Button4() const { return FCalculate; }
    QTabWidget* PageControl1() const { return FPages; }
    QLabel* lblDraw() const { return FDraw; }
    QLabel* lblRound() const { return FRound; }
    QLabel* lblNr() const { return FNr; }
    QLabel* lblPlanning() const { return FPlanning; }
    QLineEdit* edtTeam1() const { return FTeamEdit[0]; }
    QLineEdit* edtTeam2() const { return FTeamEdit[1]; }
    QSpinBox* udPoints1() const { return FPoints[0]; }
    QSpinBox* udPoints2() const { return FPoints[1]; }
    QLabel* lblCalcScore() const { return FCalcScore; }
    QComboBox* cbScoreStatus() const { return FScoreStatus; }
    QLabel* lblShootout() const { return FShootoutLabel; }
    QComboBox* cbShootout() const { return FShootout; }
    QRadioButton* rgUnknown() const { return FWinner[0]; }
    QRadioButton* rgTeam1() const { return FWinner[1]; }
    QRadioButton* rgTeam2() const { return FWinner[2]; }
    QRadioButton* rgDraw() const { return FWinner[3]; }
    QLabel* Label9() const { return FSetCaption; }
    QLabel* Label10() const { return FGameCaption; }
    QLabel* lblSetSaldo() const { return FSetSaldo; }
    QLabel* lblGameSaldo() const { return FGameSaldo; }
    TKestroComboBoxEx* cbCourt() const { return FCourt; }
    // Displayed team 1..2.
    QSpinBox* udPenaltyPt(int team) const { return FPenalty[team - 1]; }
    QSpinBox* udPenaltyPtR(int team) const { return FPenaltyRubbers[team - 1]; }
    QCheckBox* chkHighlight() const { return FHighlight; }
    QLabel* lblMemoTimeStamp() const { return FMemoTimeStamp; }
    QPlainTextEdit* MatchMemo() const { return FMemo; }
    QWidget* TabTeam1() const { return FTeamPage[0]; }
    QWidget* TabTeam2() const { return FTeamPage[1]; }
    // The line-up grid of displayed team 1..2.
    TTeamCompositionGrid* Grid(int team) const { return FGrid[team - 1]; }
    // What another desk stored for this team match, once the operator chose
    // to keep editing rather than replace it.
    TOtherDeskNote* lblOtherDesk() const { return FOtherDesk; }

    // Index of the checked winner button: 0 unknown, 1 displayed team 1,
    // 2 displayed team 2, 3 draw.
    int WinnerIndex() const;
    void SetWinnerIndex(int index);

    void Button2Click();
    void Button3Click();
    void Button4Click();

private:
    void FormCreate();
    void BuildLayout();
    void FillCourts();
    void edtScore1Change();
    // The calculated score as the dialog shows it.
    int CalcScore(int displayed) const;
    int Score(int displayed) const;
    int ComboCode(const QComboBox* combo) const;
    static void SelectCode(QComboBox* combo, int code);
    bool Reversed() const;
    // As in the player match dialog: another desk stored this team match
    // since it was loaded here; replace it, or keep editing beside its values.
    bool AskOtherDesk();

    TfrmMain* FMain = nullptr;
    TMatch* FMatch = nullptr;
    int FApplied = 0;

    QTabWidget* FPages = nullptr;
    QPushButton* FOk = nullptr;
    QPushButton* FCancel = nullptr;
    QPushButton* FApplyButton = nullptr;
    QPushButton* FCalculate = nullptr;
    QLabel* FDraw = nullptr;
    QLabel* FRound = nullptr;
    QLabel* FNr = nullptr;
    QLabel* FPlanning = nullptr;
    QLineEdit* FTeamEdit[2] = {};
    QSpinBox* FPoints[2] = {};
    QLabel* FCalcScore = nullptr;
    QComboBox* FScoreStatus = nullptr;
    QLabel* FShootoutLabel = nullptr;
    QComboBox* FShootout = nullptr;
    QRadioButton* FWinner[4] = {};
    QLabel* FSetCaption = nullptr;
    QLabel* FGameCaption = nullptr;
    QLabel* FSetSaldo = nullptr;
    QLabel* FGameSaldo = nullptr;
    TKestroComboBoxEx* FCourt = nullptr;
    QLineEdit* FPenaltyTeam[2] = {};
    QLineEdit* FPenaltyRubbersTeam[2] = {};
    QSpinBox* FPenalty[2] = {};
    QSpinBox* FPenaltyRubbers[2] = {};
    QCheckBox* FHighlight = nullptr;
    QLabel* FMemoTimeStamp = nullptr;
    QPlainTextEdit* FMemo = nullptr;
    QWidget* FTeamPage[2] = {};
    TTeamCompositionGrid* FGrid[2] = {};
    TOtherDeskNote* FOtherDesk = nullptr;
};
