#pragma once

#include <QString>

#include <functional>
#include <memory>

class TMatchList;
class TMCSendThread;
class TRZMCBase;
class TRZMCXml;
class TTournament;

// What the session needs from the window. Every hook runs on the main
// thread, never on the sender thread, and never while the session holds a
// lock or an outbox transaction, so a hook may call back into the session
// (Tournament(), PendingCount(), ...). The defaults do nothing, so a test
// recorder or a headless program overrides only what it watches.
class TDeskSessionView {
public:
    virtual ~TDeskSessionView() = default;

    // The tournament name arrived (setting 1001): caption becomes
    // "Orvane Network - " + Tournament().TournamentInformation().TournamentName().
    virtual void UpdateCaption() {}
    // The sport arrived (setting 1004). The session has already set the
    // tournament up for it (InitSport with the league or individual type);
    // the window adjusts only what it shows: icons, court tiles, court words.
    virtual void ApplySport(int sport) { (void)sport; }
    // The club name arrived (setting 1007): the status bar's text item.
    virtual void SetClubName(const QString& clubName) { (void)clubName; }
    // The tournament rebuilt or changed one of its three unfiltered lists
    // (ScheduledMatches, UnscheduledMatches or FinishedMatches); installed
    // as the tournament's OnUpdateMatchList before every load.
    virtual void UpdateMatchListCount(TMatchList* list) { (void)list; }
    // The end of every load, in this order: court strip, location combo,
    // rubbers of the selected team match.
    virtual void RefreshCourtOverview() {}
    virtual void FillLocationCombo() {}
    virtual void ShowPlayerMatches() {}

    // The warning bar with its "Retry" button: shown with a text whenever
    // changes wait (delivery failed, outbox unwritable, entries refused by
    // the server, or entries of an earlier run waiting for their server);
    // hidden once nothing calls for it. Texts: see TDeskSession::Warning*.
    virtual void ShowWarning(const QString& text) { (void)text; }
    virtual void HideWarning() {}
    // The status bar's connection image: true = busy (image 265) while a
    // refresh or an update batch runs, false = idle (image 264).
    virtual void SetConnectionBusy(bool busy) { (void)busy; }
    // Every sender status after the session has acted on it (bar, image):
    // 11 a batch is about to go, 0 delivered, 2 not delivered, 12 attempt over.
    // Informational; nothing needs to be done here.
    virtual void SendProgress(int status) { (void)status; }

    // One line for the activity log ("Refresh Tournament - OK", load
    // problems, refused entries, ...). Never carries the password.
    virtual void WriteLog(const QString& line) { (void)line; }
};

// Ports of the network component.
struct TDeskSessionPorts {
    // The planner's port, to which every request goes.
    int ServerPort = 9911;
    // The push server's port; 0 lets the system pick one, -1 does not listen.
    int PushPort = 9910;
};

// The desk's conversation with the planner, without any window: login,
// refresh and snapshot load, and the delivery of every change saved on the
// tournament (through the sender thread and a durable outbox in the data
// folder). One instance for the whole run, created, used and destroyed on
// the main thread while the QCoreApplication exists. The sender's status
// reports are synchronous calls onto this thread: while it processes no
// events (a modal dialog's loop counts as processing) the sender waits
// before its next batch, and nothing is lost meanwhile.
//
// Nothing is lost: every Save of a team match, rubber, player or court is
// copied at once and written to the outbox ("Outbox.sqlite" in the data
// folder) before Save returns; the copy leaves the outbox only when the
// server has accepted it. Rows left by an earlier run (a crash, a power cut,
// a shutdown while the server was away) are sent after the first successful
// refresh from the server and tournament code they were saved for.
//
// The password is kept in memory only (for requests and push checks); it is
// never logged, shown or written to the outbox.
class TDeskSession {
public:
    // `view` must outlive the session. `dataFolder` is created when missing;
    // it holds the outbox and the sender log. A push port that cannot be
    // listened on is logged through the view and the desk runs without push
    // reception (PushListening() false).
    TDeskSession(TDeskSessionView& view, const QString& dataFolder, TDeskSessionPorts ports = {});
    // Shutdown(), then frees the sender, the network component and the tournament.
    ~TDeskSession();
    TDeskSession(const TDeskSession&) = delete;
    TDeskSession& operator=(const TDeskSession&) = delete;

    // Where RefreshTournament sends: by default the server of the last
    // successful Login. The desk installs the configuration's RZServer here
    // (the dialog stores the server box there after Login returned 1).
    void SetServerProvider(std::function<QString()> provider);

    // OK in the login dialog: sends "LOGIN" to `server` with `password` and
    // no tournament code. Server name and password stay set whatever the
    // outcome; a success also forgets the tournament code, so the refresh
    // that follows asks for whatever tournament the server holds. Returns 1
    // on success; otherwise the reply's "Result" when the reply has an
    // "Action" group (0 when that has no "Result"), and 2 when no valid
    // "REPLY" came (no connection, time-out, broken message).
    // Blocks for at most the connect and read time-outs. Writes no log line:
    // "Login OK" / "Login FAILED" are the window's, when the dialog closes.
    int Login(const QString& server, const QString& password);
    // The dialog's error text for a Login result other than 1:
    // 2 "No connection could be made", 3 "Incorrect password",
    // otherwise "Unknown Error: <code>".
    static QString LoginErrorText(int code);

    // Sends "SENDTOURNAMENTINFO" with the current tournament code and
    // password to the provider's server, showing the connection image busy
    // meanwhile. On success logs "Refresh Tournament - OK", replaces the
    // tournament with the snapshot (LoadTournament) and returns true; rows
    // waiting in the outbox for this server and the snapshot's code are
    // delivered from then on. On failure logs "Refresh Tournament - ERROR",
    // leaves the tournament untouched and returns false (the window shows
    // "Error"). Blocks like Login. An error raised by the load itself
    // (EKestroError) propagates after the connection image is reset; the
    // tournament is then empty but consistent.
    bool RefreshTournament();
    // Clears the tournament and rebuilds it from a "SENDTOURNAMENTINFO"
    // reply (for RefreshTournament, tests and benchmarks). A reply without
    // "Result" or "Tournament" leaves the tournament empty and logs it.
    void LoadTournament(const TRZMCXml& reply);

    // "Retry" on the warning bar: the paused sender tries again within about
    // 20 ms, and refused entries already reported no longer hold the bar.
    void Retry();
    // Stops the sender: one last delivery attempt bounded by the time-out,
    // then the thread is waited for (at most about twice Timeout() plus a
    // second in all). Whatever is not delivered stays in the outbox for the
    // next run. No hook is called from here on. Idempotent; the destructor
    // calls it.
    void Shutdown();

    TTournament& Tournament();
    const TTournament& Tournament() const;
    // The network component (push server, time-out).
    TRZMCBase& Base();
    TMCSendThread& Sender();
    // The server of the last successful Login (empty before one).
    QString ServerName() const;
    // The code of the loaded tournament (setting 1000), empty before a load.
    QString TournamentCode() const;
    bool PushListening() const;
    // Connect time-out and the limit on each wait for reply data (3000 ms).
    int Timeout() const;
    void SetTimeout(int ms);

    // Changes not yet accepted by the server (in the outbox or, when it
    // could not be written, in memory), for every server and code.
    int PendingCount() const;
    // Entries the server refused, kept in the outbox with its message.
    int RejectedCount() const;

    // Texts of the warning bar.
    static QString WarningNotDelivered(); // "WARNING - SOME DATA COULD NOT BE DELIVERED TO ORVANE"
    static QString WarningRejected();     // some changes were refused by the server
    static QString WarningNotStored();    // the outbox could not be written
    static QString WarningWaiting();      // rows of an earlier run wait for their server

private:
    struct TImpl;
    std::unique_ptr<TImpl> d;
};
