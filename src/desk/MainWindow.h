#pragma once

#include "desk/ImageList.h"
#include "desk/MatchRowPainter.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QToolBar;
class TCourt;
class TCourtAssignment;
class TCourtOverview;
class TDeskStatusBar;
class TKestroListview;
class TMatch;
class TMatchList;
class TMatchLists;
class TPlayerMatchEdit;
class TPlayerMatchList;
class TSearchBar;
class TSubMatch;
class TTournament;
class TWarningBar;

// The desk's one window: the court strip, the search and location bar, the
// three match lists with the rubber panel and the tab set, the warning bar
// and the status bar. It shows the tournament it is given and reports what
// the operator asks for through signals; it never talks to the network.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // The application's title; it starts the caption.
    static QString Title();
    // The desk's font: Tahoma 11 pixels high where it exists, else DejaVu Sans.
    static QFont DeskFont();

    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    TImageList& imlSmall() { return FSmall; }
    TImageList& imlLarge() { return FLarge; }
    TImageList& imlFlag() { return FFlags; }

    TCourtOverview* CourtOverview1() const { return FCourts; }
    TSearchBar* SearchBar() const { return FSearch; }
    TMatchLists* MatchLists() const { return FLists; }
    // The rubbers of the selected team match (lvPlayerMatch).
    TPlayerMatchList* PlayerMatchList() const { return FPlayerMatches; }
    TCourtAssignment& CourtAssignment() const { return *FCourtAssignment; }
    TPlayerMatchEdit& PlayerMatchEdit() const { return *FPlayerMatchEdit; }
    TWarningBar* WarningBar() const { return FWarning; }
    TDeskStatusBar* DeskStatusBar() const { return FStatus; }
    QAction* dxBarBtnReportMatchForms() const { return FMatchForms; }
    QAction* dxBarBtnTournamentRefresh() const { return FTournamentRefresh; }
    QAction* dxBarBtnTournamentPendingChanges() const { return FPendingChanges; }
    // "Follow Planner Changes", checkable.
    QAction* dxBarBtnTournamentFollowChanges() const { return FFollowChanges; }
    QToolBar* TournamentToolBar() const { return FToolBar; }
    QMenu* PopupCourtoverview() const { return FCourtPopup; }
    QAction* dxBarBtnMatchFreeCourt() const { return FFreeCourt; }

    TTournament* Tournament() const { return FTournament; }
    void SetTournament(TTournament* tournament);
    // Row separator lines in the lists (the configuration's MatchLine).
    void SetMatchLine(bool value);

    // The window operations the tournament load and start-up call. ApplySport
    // changes only what the window shows; the loader sets the tournament up.
    void SetupMatchColumns();
    void ApplySport(int sport);
    void UpdateMatchListCount(TMatchList* list);
    void FillLocationCombo();
    void UpdateCaption();
    void RefreshCourtOverview();
    void ShowPlayerMatches();
    void SetClubName(const QString& name);
    void ShowWarning(const QString& text);
    void HideWarning();
    // 264 idle, 265 busy.
    void SetConnectionImage(int index);
    // Around a reload: before it nothing may keep pointing into the
    // tournament (hovered court, hint, list rows); after it the lists take
    // their new counts.
    void BeginTournamentLoad();
    void EndTournamentLoad();
    bool Loading() const { return FLoading; }
    // While a request to the planner runs: the window is disabled, and
    // whatever still reaches it (a double-click already queued, a court
    // click) opens nothing.
    void SetBusy(bool busy);
    bool Busy() const { return FBusy; }
    // Empties the lists and the strip after the tournament was cleared.
    void ClearViews();

    void FindMatch(int direction);
    QString MatchSearchText() const { return FContext.MatchSearchText; }
    // The court strip's hint: what is played on the court, or empty.
    static QString CourtHintText(const TCourt* court);

    // The team-match editor (a dialog, once there is one); without it a
    // double-click does nothing.
    std::function<void(TMatch*)> OnEditTeamMatch;
    // The player match dialog for a rubber of the player match list; true
    // when it closed with OK. Without it a double-click does nothing.
    std::function<bool(TSubMatch*)> OnEditPlayerMatch;
    // "Match Form" on the selected team match; the item is disabled
    // without a handler.
    std::function<void(TMatch*)> OnMatchForm;
    // One line for the activity log (court and result changes).
    std::function<void(const QString&)> OnWriteLog;
    // What the planner's newest snapshot, not loaded yet, shows for an
    // object that another desk changed since this desk had it ("score 21-15
    // 21-18, winner BC Lyon"), or empty. A store over it asks first. Without
    // a handler nothing is asked.
    std::function<QString(const TSubMatch*)> OnRubberChangedElsewhere;
    std::function<QString(const TMatch*)> OnTeamMatchChangedElsewhere;
    // The rubber another desk put on a court that is free here, or empty.
    std::function<QString(const TCourt*)> OnCourtFilledElsewhere;

    // "Swap Home Away": the selected team match's sides change places and
    // the match is saved.
    void SwapHomeAway();

signals:
    void LoginRequested();
    void RefreshRequested();
    void RetryRequested();
    // "Pending Changes..." in the Tournament menu, "Details" on the warning bar.
    void PendingChangesRequested();
    // "Follow Planner Changes" was checked or unchecked.
    void FollowChangesToggled(bool on);
    void MatchFormsRequested();
    // The selected team match of the active list changed (nullptr: none).
    void PlayerMatchesChanged(TMatch* match);
    // The window is closing; the owner clears the tournament.
    void Closing();
    // The window was asked to close while busy; it stays open.
    void CloseWhileBusy();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenus();
    void BuildLayout();
    void LocationChanged();
    void EditMatch(TKestroListview* list);
    void CourtClicked();
    void CourtContextMenu(const QPoint& pos);

    TImageList FSmall{16, 16};
    TImageList FLarge{32, 32};
    TImageList FFlags{21, 14};
    TMatchListContext FContext;
    TTournament* FTournament = nullptr;

    TWarningBar* FWarning = nullptr;
    TCourtOverview* FCourts = nullptr;
    TSearchBar* FSearch = nullptr;
    TMatchLists* FLists = nullptr;
    TPlayerMatchList* FPlayerMatches = nullptr;
    std::unique_ptr<TCourtAssignment> FCourtAssignment;
    std::unique_ptr<TPlayerMatchEdit> FPlayerMatchEdit;
    TDeskStatusBar* FStatus = nullptr;
    QAction* FMatchForms = nullptr;
    QAction* FTournamentRefresh = nullptr;
    QAction* FPendingChanges = nullptr;
    QAction* FFollowChanges = nullptr;
    QToolBar* FToolBar = nullptr;
    QMenu* FCourtPopup = nullptr;
    QAction* FFreeCourt = nullptr;
    QPoint FCourtOverviewPos;
    // Between BeginTournamentLoad and EndTournamentLoad the lists' rows and
    // selection still describe the old tournament.
    bool FLoading = false;
    bool FBusy = false;
    bool FLoadFilledCombo = false;
    int FKeptSubMatchID = 0;
};
