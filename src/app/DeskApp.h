#pragma once

#include "app/ActivityLog.h"

#include <QString>
#include <QStringList>

#include <memory>

class TConfiguration;
class TDeskSession;
class TfrmMain;
class TMatch;

struct TDeskOptions {
    int ServerPort = 9911;
    // 0 lets the system pick; -1 does not listen.
    int PushPort = 9910;
    // Empty: the executable's folder (it holds RZSYS.DAT).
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

    void Start();
    // What start-up could not do (no push reception, no flags); the desk
    // runs without it. Shown once, in one message, by ShowStartupProblems.
    const QStringList& StartupProblems() const { return FStartupProblems; }
    void ShowStartupProblems();

    // "Login": the dialog, then a refresh when it closed with OK.
    void Login();
    // Requests and loads the snapshot with the window disabled and a busy
    // cursor; shows "Error" when the request fails. False on failure.
    bool RefreshTournament();
    // The window closes: the tournament is cleared and the views emptied.
    void Close();
    // Stops the sender, saves the configuration, logs the stop and frees
    // the network component and the tournament. Idempotent.
    void Shutdown();

    void WriteLog(const QString& message) const { FLog.WriteLog(message); }

    TfrmMain& Window() { return *FWindow; }
    TDeskSession& Session() { return *FSession; }
    const TActivityLog& ActivityLog() const { return FLog; }
    const QString& DataFolder() const { return FDataFolder; }
    const QString& ProgramFolder() const { return FProgramFolder; }

private:
    class TView;

    void EditTeamMatch(TMatch* match);
    int DoLogin(const QString& server, const QString& password);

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
};
