#pragma once

#include "sync/DeskSession.h"

#include <QDialog>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;
class TTournament;

// "Pending Changes": every change made at this desk that the planner has
// not taken over yet, one row each, in the words of the match lists: what
// it is about, what it carries, when it was saved and how it stands
// (waiting, refused with the planner's message, or saved for another
// planner or tournament). A refused change can be sent again; any change
// can be discarded after a question naming it. One instance, not modal;
// it follows the session while it is open. A dialog to the platform (and
// to screen readers), shown without modality; Escape closes it.
class TfrmPendingChanges : public QDialog {
    Q_OBJECT
public:
    TfrmPendingChanges(TDeskSession& session, QWidget* parent = nullptr);

    // After a discarded change the tournament on screen still shows it:
    // the desk reloads from the planner. False when no refresh could run or
    // it failed; the window then says what the screen shows.
    std::function<bool()> OnRefresh;

    // Reads the changes again, keeping the selected one selected.
    void Reload();
    // Reload once the events now queued are handled: a burst of saves reads
    // the changes once.
    void ScheduleReload();
    // While the tournament is rebuilt the rows are not read (their words
    // come from it); the end of the load reads them again.
    void SetLoading(bool loading);

    // The rows shown, in order (player entries carry nothing to the planner
    // and are left out).
    const std::vector<TPendingChange>& Changes() const { return FChanges; }
    // A row's texts, as the columns show them.
    static QString ObjectText(TDeskSession& session, const TPendingChange& change);
    static QString ChangeText(TDeskSession& session, const TPendingChange& change);
    static QString StateText(const TPendingChange& change);
    static QString SavedText(const TPendingChange& change);

    QTableWidget* lvChanges() const { return FList; }
    QLabel* lblIntro() const { return FIntro; }
    QPushButton* btnSendAgain() const { return FSendAgain; }
    QPushButton* btnDiscard() const { return FDiscard; }
    QPushButton* btnClose() const { return FClose; }

    // Acts on the selected row as its buttons do.
    void SendAgainClick();
    void DiscardClick();

private:
    const TPendingChange* Selected() const;
    void UpdateButtons();

    TDeskSession& FSession;
    QLabel* FIntro;
    QTableWidget* FList;
    QPushButton* FSendAgain;
    QPushButton* FDiscard;
    QPushButton* FClose;
    std::vector<TPendingChange> FChanges;
    bool FLoading = false;
    bool FReloadQueued = false;
};
