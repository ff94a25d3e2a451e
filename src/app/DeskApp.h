#pragma once

#include "app/ActivityLog.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTimer;
class TConfiguration;
class TOperatorIdle;
class TDeskSession;
class TExchangeControl;
class TfrmExchangeProgress;
class TfrmLogin;
class TfrmMain;
class TfrmPendingChanges;
class TMatch;

struct TDeskOptions {
    int ServerPort = 9911;
    // 0 lets the system pick; -1 does not listen.
    int PushPort = 9910;
    // Empty: the executable's folder (RZSYS.DAT lies there or, installed, in
    // ../share/orvane-desk/ beside it).
    QString ProgramFolder;
    // Empty: the common application-data folder + "Kestro/Orvane Network/".
    QString DataFolder;
};

// The desk as a program: start-up in its fixed order (configuration, data
// folder and activity log, the session with its tournament, network
// component and sender, flags, columns, caption), login and refresh on the
// window's behalf, and shutdown in reverse.
class TDeskApp {
public:
    TDeskApp(TConfiguration& configuration, TDeskOptions options = {});
    ~TDeskApp();
    TDeskApp(const TDeskApp&) = delete;
    TDeskApp& operator=(const TDeskApp&) = delete;

    // The common application-data folder + "Kestro/Orvane Network/".
    static QString DefaultDataFolder();
    // RZSYS.DAT beside the executable in `programFolder` (a build, a folder
    // of its own) or, for an installed desk, in ../share/orvane-desk/: the
    // first that exists, else the one beside the executable.
    static QString ResourceArchive(const QString& programFolder);

    void Start();
    // What start-up could not do (no push reception, no flags); the desk
    // runs without it. Shown once, in one message, by ShowStartupProblems.
    const QStringList& StartupProblems() const { return FStartupProblems; }
    void ShowStartupProblems();

    // "Login": the dialog, then a refresh when it closed with OK. Does
    // nothing while a login or refresh runs.
    void Login();
    // Requests and loads the snapshot with the window disabled and a busy
    // cursor, its progress and a Cancel button in a box of their own; shows
    // "Error" when the request fails (not when it was cancelled). False on
    // failure, on cancel, and at once while a login or refresh runs: what
    // the window receives meanwhile never starts a second one.
    bool RefreshTournament();
    // A login or refresh is under way.
    bool Busy() const { return FBusy; }
    // "Follow Planner Changes": the session follows the planner's pushes,
    // and the setting is kept in the configuration.
    void SetFollowPlannerChanges(bool on);
    // Loads a snapshot fetched in the background now when the operator is
    // idle (and no login or refresh runs); true when one was loaded. Runs
    // by itself on a timer while one waits.
    bool ApplyWaitingUpdate();
    TOperatorIdle& OperatorIdle() { return *FIdle; }
    // Abandons the running login or refresh (its Cancel button).
    void CancelExchange();
    // "Pending Changes...": the one window listing what the planner has
    // not taken over yet, opened or raised.
    void ShowPendingChanges();
    TfrmPendingChanges* PendingChangesWindow() const;
    TfrmExchangeProgress* ExchangeProgress() const { return FProgress; }
    // The window closes: the tournament is cleared and the views emptied.
    void Close();
    // Stops the sender, saves the configuration, logs the stop and frees
    // the network component and the tournament. Idempotent.
    void Shutdown();

    // The program is asked to end (a signal): a running login or refresh
    // is cancelled first, then OnQuit runs once, after the request has
    // returned, so the caller may end every event loop. Shutdown follows.
    void RequestQuit();
    bool QuitRequested() const { return FQuitting; }
    std::function<void()> OnQuit;

    void WriteLog(const QString& message) const { FLog.WriteLog(message); }

    TfrmMain& Window() { return *FWindow; }
    TDeskSession& Session() { return *FSession; }
    const TActivityLog& ActivityLog() const { return FLog; }
    const QString& DataFolder() const { return FDataFolder; }
    const QString& ProgramFolder() const { return FProgramFolder; }

private:
    class TView;
    // How often a waiting snapshot checks whether the operator is idle.
    static constexpr int ApplyPollMs = 200;

    void EditTeamMatch(TMatch* match);
    int DoLogin(const QString& server, const QString& password);
    // Refresh after a discarded change; false when none ran or it failed.
    bool RefreshAfterDiscard();
    void FinishQuit();
    void UpToDate(const QDateTime& when);
    void UpdateFailed();

    TConfiguration& FConfiguration;
    TDeskOptions FOptions;
    QString FProgramFolder;
    QString FDataFolder;
    TActivityLog FLog;
    QStringList FStartupProblems;
    std::unique_ptr<TfrmMain> FWindow;
    std::unique_ptr<TView> FView;
    std::unique_ptr<TDeskSession> FSession;
    bool FStarted = false;
    std::unique_ptr<TOperatorIdle> FIdle;
    // Ticks while a fetched snapshot waits for the operator to be idle.
    QTimer* FApplyTimer = nullptr;
    // When the desk was last brought up to date ("hh:mm"), empty before.
    QString FUpdatedAt;
    // A login or refresh of ours runs; FLoginDialog is the dialog whose
    // login it is (its own controls show it), else the progress box does.
    bool FBusy = false;
    TfrmLogin* FLoginDialog = nullptr;
    // Server, port and cause of the open login dialog's last failed attempt.
    QString FLoginFailure;
    bool FLoggingIn = false;
    TExchangeControl* FExchange = nullptr;
    TfrmExchangeProgress* FProgress = nullptr;
    QPointer<TfrmPendingChanges> FPendingWindow;
    bool FQuitting = false;
    // The window was closed and emptied.
    bool FClosed = false;
    bool FQuitDone = false;
    // The window was closed during a refresh: closed again once it is over.
    bool FCloseWhenDone = false;
};
