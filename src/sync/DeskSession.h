#pragma once

#include "sync/UpdateMessage.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TCourt;
class TExchangeControl;
class TMatch;
class TMatchList;
class TMCSendThread;
class TRZMCBase;
class TRZMCXml;
class TSnapshotRecords;
class TSubMatch;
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

    // Around the rebuild of the tournament, once a complete and valid reply
    // is in hand (never before: a failed or cancelled request leaves every
    // view as it was). Before: nothing may keep pointing into the tournament
    // (hovered court, hint, list rows); after: the lists take their counts.
    virtual void BeginLoad() {}
    virtual void EndLoad() {}

    // A "LOGIN" or "SENDTOURNAMENTINFO" request is under way. It runs on a
    // thread of the session's own while the main thread waits in a local
    // event loop, so the window repaints and `control.Cancel()` (a Cancel
    // button) abandons it; the control lives until ExchangeFinished. Nothing
    // the window receives meanwhile may start another request or a load.
    virtual void ExchangeStarted(TExchangeControl& control) { (void)control; }
    // Bytes of the reply received so far, of the total its length prefix
    // announced (-1 until known). Main thread, at most every ~50 ms.
    virtual void ExchangeProgress(qint64 received, qint64 total) {
        (void)received;
        (void)total;
    }
    // The reply is complete and valid; the tournament is being loaded from it.
    virtual void ExchangeLoading() {}
    // The request is over (delivered, failed or cancelled); before the load.
    virtual void ExchangeFinished() {}

    // The changes waiting or set aside have changed (saved, delivered,
    // refused, sent again, discarded): a "Pending Changes" view re-reads
    // PendingChanges().
    virtual void PendingChangesChanged() {}

    // Following the planner (TDeskSession::SetFollowing). A snapshot was
    // fetched in the background and waits for ApplyUpdate, which the window
    // calls once the operator is idle.
    virtual void UpdateWaiting() {}
    // A load brought the desk up to date with the planner (a refresh or a
    // background update), at `when` (local time).
    virtual void UpToDate(const QDateTime& when) { (void)when; }
    // A background fetch failed; `why` names server, port and cause. The
    // session has logged it and changed nothing else.
    virtual void UpdateFailed(const QString& why) { (void)why; }
};

// One change that the server has not taken over yet, as a window lists it.
struct TPendingChange {
    enum class TState {
        Waiting,   // queued for the current server and tournament
        Refused,   // the server refused it; Message says why
        Elsewhere, // saved for another server or tournament code
        NotStored, // waiting, but the outbox could not be written (memory only)
    };
    // The outbox row (0 for an entry in memory only) and the queue key (0
    // for a refused entry, which is no longer queued).
    qint64 Seq = 0;
    quint64 Key = 0;
    TUpdateValues Values;
    TUpdateKind Kind() const { return KindOf(Values); }
    int ObjectID() const { return ObjectIDOf(Values); }
    // Local time of the Save.
    QDateTime SavedAt;
    TState State = TState::Waiting;
    QString Message;
    QString Server;
    QString TournamentCode;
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

    // OK in the login dialog: sends "LOGIN" to `server` with `password`, no
    // tournament code and, while the push server listens, its port in the
    // item "PushPort" (several desks may share one address; a planner that
    // does not know the item passes it over). Server name and password stay
    // set whatever the outcome; a success also forgets the tournament code,
    // so the refresh that follows asks for whatever tournament the server
    // holds. Returns 1 on success; otherwise the reply's "Result" when the
    // reply has an "Action" group (0 when that has no "Result"), and 2 when
    // no valid "REPLY" came (no connection, time-out, deadline passed,
    // broken message), and LoginCancelled when the operator abandoned the
    // request.
    // The request runs as ExchangeStarted describes; a server that trickles
    // its reply is given up after the exchange's deadline. Writes no "Login
    // OK" / "Login FAILED" line (the window's, when the dialog closes); a
    // failure to get a reply logs one line naming server, port and cause.
    static constexpr int LoginCancelled = -1;
    int Login(const QString& server, const QString& password);
    // The dialog's error text for a Login result other than 1:
    // 2 "No connection could be made", 3 "Incorrect password",
    // otherwise "Unknown Error: <code>".
    static QString LoginErrorText(int code);

    // Sends "SENDTOURNAMENTINFO" with the current tournament code and
    // password to the provider's server, showing the connection image busy
    // meanwhile. On success logs "Refresh Tournament - OK", replaces the
    // tournament with the snapshot (LoadTournament), tells the view it is
    // UpToDate and returns true; rows waiting in the outbox for this server
    // and the snapshot's code are delivered from then on. A background fetch
    // under way is abandoned: this refresh is newer. On failure logs "Refresh Tournament - ERROR",
    // leaves the tournament untouched and returns false (the window shows
    // "Error", unless LastRefreshCancelled()); a second log line names the
    // server, the port and the cause. After the load, the changes still
    // waiting for this server and code are applied on top of the snapshot,
    // so the views show them. A login or refresh that succeeds to the
    // server the sender delivers to resumes a sender paused after failures.
    // Runs like Login. An error raised by the load itself
    // (EKestroError) propagates after the connection image is reset; the
    // tournament is then empty but consistent.
    bool RefreshTournament();
    // The last RefreshTournament failed because it was cancelled.
    bool LastRefreshCancelled() const;
    // Why the last Login or RefreshTournament got no valid reply: one line
    // naming server, port and cause ("server 10.0.0.5 port 9911: connection
    // refused"), for the log after "Login FAILED" / "Refresh Tournament -
    // ERROR" (the session writes the refresh's itself). Empty after a success.
    QString LastFailure() const;
    // Clears the tournament and rebuilds it from a "SENDTOURNAMENTINFO"
    // reply (for RefreshTournament, tests and benchmarks). A reply without
    // "Result" or "Tournament" leaves the tournament empty and logs it.
    void LoadTournament(const TRZMCXml& reply);
    // The same from a reply read as a stream (TSnapshotRecords::Read).
    void LoadTournament(const TSnapshotRecords& snapshot);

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

    // Every change not taken over by the server, oldest first: what waits
    // in the queues and what the server refused (kept in the outbox).
    std::vector<TPendingChange> PendingChanges() const;
    // "Send Again" on a refused change (after the planner's data was put
    // right): queues it again for its server and code. When a later change
    // of the same object exists, the object's current state is queued
    // instead, so an old copy never overwrites newer data. False when the
    // change is no longer refused (or gone).
    bool SendAgain(const TPendingChange& change);
    // Drops a waiting or refused change from the queues and the outbox and
    // writes what was dropped to the activity log. The tournament on screen
    // still shows its values until the next refresh. False when it is gone
    // already (delivered meanwhile).
    bool Discard(const TPendingChange& change);
    // One line describing a change's values, for the log and the window
    // when no tournament object is at hand ("match 710: winner 1, ...").
    static QString DescribeValues(const TUpdateValues& values);

    // --- following the planner ------------------------------------------
    // While on, a "SENDTOURNAMENTINFO" push makes the session fetch the
    // snapshot in the background: the request, the reply's inflating and
    // parsing, and a copy of the tournament built from it run on a thread of
    // the session's own; the window's tournament is not touched until
    // ApplyUpdate. Off until the desk turns it on.
    void SetFollowing(bool on);
    bool Following() const;
    // Starts a background fetch (after the first load only). While one runs,
    // one more follows it, so a change announced meanwhile is not missed.
    void FetchInBackground();
    bool FetchRunning() const;
    // A fetched snapshot waits to be loaded.
    bool UpdateWaiting() const;
    // Loads the waiting snapshot on this thread, as a refresh loads its
    // reply (the views told around it, the changes still waiting applied on
    // top), and logs it: "Background update - OK: <n> team matches changed",
    // then one line per rubber whose result another desk entered. A snapshot
    // requested before a change was saved or delivered here is out of date:
    // it is dropped and fetched again, and false returned; so is one older
    // than what a refresh loaded meanwhile (without a new fetch).
    bool ApplyUpdate();
    // What the waiting snapshot shows for an object that another desk
    // changed since this desk loaded or saved it ("score 21-15 21-18, winner
    // BC Lyon"); empty when nothing waits, nothing differs, or the
    // difference is a change of this desk still on its way.
    QString RubberChangedElsewhere(const TSubMatch& subMatch) const;
    QString TeamMatchChangedElsewhere(const TMatch& match) const;
    // The rubber another desk put on a court that is free here
    // ("MS1 Dupont - Martin"), or empty.
    QString CourtFilledElsewhere(const TCourt& court) const;
    // The times of the last background fetch, for benchmarks, all off the
    // main thread (-1: not done): the exchange with inflating and parsing,
    // the copy of the tournament built from the reply, and finding what
    // differs from the copy of the snapshot loaded before.
    struct TFetchTimes {
        qint64 ExchangeMs = -1;
        qint64 CopyMs = -1;
        qint64 DiffMs = -1;
    };
    TFetchTimes LastFetchTimes() const;
    // The last ApplyUpdate's parts on the main thread: finding what another
    // desk changed, and the load into the model.
    struct TApplyTimes {
        double CompareMs = -1;
        double LoadMs = -1;
    };
    TApplyTimes LastApplyTimes() const;

    // A login or refresh request is under way (see ExchangeStarted).
    bool ExchangeRunning() const;
    // Abandons the running login or refresh, as its Cancel button does
    // (shutdown on a signal). No effect when none runs.
    void CancelExchange();

    // Texts of the warning bar.
    static QString WarningNotDelivered(); // "WARNING - SOME DATA COULD NOT BE DELIVERED TO ORVANE"
    static QString WarningRejected();     // some changes were refused by the server
    static QString WarningNotStored();    // the outbox could not be written
    static QString WarningWaiting();      // rows of an earlier run wait for their server

private:
    struct TImpl;
    std::unique_ptr<TImpl> d;
};
