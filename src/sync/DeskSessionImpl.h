#pragma once

#include "sync/DeskSession.h"

#include "messaging/RZMCBase.h"
#include "model/Tournament.h"
#include "sync/Outbox.h"
#include "sync/PlannerChanges.h"
#include "sync/SenderLog.h"
#include "sync/SnapshotRecords.h"
#include "sync/mc_Data.h"

#include <QHash>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <vector>

// A snapshot fetched in the background, with a copy of the tournament built
// from it on the fetching thread; what the session compares dialogs with
// while it waits to be loaded.
struct TFetchedSnapshot {
    bool Ok = false;
    QString Failure;
    QString Server;
    std::unique_ptr<TSnapshotRecords> Reply;
    std::unique_ptr<TTournament> Copy;
    // LocalSerial when it was requested, and the request's own number.
    quint64 Serial = 0;
    quint64 Request = 0;
    // Objects (kind, ID) with a change of this desk still queued when the
    // reply arrived: the planner's values for them are older than the desk's.
    QSet<QPair<int, int>> Pending;
    // What differs from the copy of the snapshot loaded when it was asked
    // for (the request number of that one), found on the fetching thread.
    bool Diffed = false;
    quint64 DiffedFrom = 0;
    PlannerChanges::TObjectKeys Differences;
    TDeskSession::TFetchTimes Times;
};

// The session's state, shared by its source files.
struct TDeskSession::TImpl {
    TImpl(TDeskSessionView& view, const QString& dataFolder, TDeskSessionPorts ports);
    ~TImpl();

    QString CurrentServer() const;
    void InstallEvents();
    void LoadPending();
    // `request`: the number of the request whose reply this is.
    void LoadFrom(const TSnapshotRecords& reply, const QString& server, quint64 request);
    void ApplyPending(const QString& server, const QString& code);
    // Runs one login or refresh exchange on a thread of its own while this
    // thread waits in a local event loop (see TDeskSessionView::ExchangeStarted).
    bool RunExchange(const TRZMCEndpoint& to, const TRZMCXml& request, TRZMCXml& reply,
                     TSendOutcome& outcome);
    // The same for a snapshot, read from the reply's stream into `records`.
    bool RunExchange(const TRZMCEndpoint& to, const TRZMCXml& request,
                     TSnapshotRecords& records, TSendOutcome& outcome);
    bool RunExchange(const std::function<bool(TSendOutcome&, TExchangeControl&)>& send,
                     TSendOutcome& outcome);
    // The sender delivers to `server`: take the login's password and resume
    // it when it paused after failures.
    void Resume(const QString& server, const QString& password);
    void PendingChanged();
    void SendProgress(int status);
    void Refused(const std::vector<TRefusedEntry>& refused);
    void StoreFailed(const QString& error);
    void UpdateWarning();
    int CountQueued(const std::function<bool(const TUpdateEntry&)>& wanted) const;

    // Following the planner (DeskSessionFollow.cpp).
    void InstallPushHandler();
    // Something this desk changed was saved, delivered, refused or dropped:
    // a snapshot requested before it is out of date.
    void LocalChange() { ++LocalSerial; }
    void NoteSave(TUpdateKind kind, int id);
    // Starts a background fetch, or notes that one more is due after the
    // one running.
    void Fetch();
    void FetchDone(std::shared_ptr<TFetchedSnapshot> fetched);
    // The waiting snapshot, when its values for the object count (see
    // RubberChangedElsewhere); else nullptr.
    const TTournament* NewerCopyFor(TUpdateKind kind, int id) const;
    // Frees what a snapshot left (its tree, a tournament copy) off this
    // thread: for a large league that takes a while.
    void Dispose(std::shared_ptr<void> leftover);
    // After a refresh's load: a copy of the tournament built from its reply
    // on the pool's thread, so the next background update finds what
    // changed there (and the reply's tree is freed there too).
    void BuildLoadedCopy(std::shared_ptr<const TSnapshotRecords> reply, quint64 request);
    void StopFollowing();

    TDeskSessionView& View;
    const QString DataFolder;
    const TDeskSessionPorts Ports;
    std::function<QString()> ServerProvider;
    QString LoginServer;
    QString Code;
    bool PushListening = false;
    bool Stopped = false;

    // The login or refresh exchange under way, if any.
    TExchangeControl* Exchange = nullptr;
    // Counts exchanges, so a progress report still queued from one that
    // ended never reaches the view during the next.
    quint64 ExchangeSerial = 0;
    bool RefreshCancelled = false;
    QString LastFailure;

    // Following: see DeskSession.h. Requests are numbered as they start; a
    // load notes the number of the request whose reply it loaded.
    bool Following = false;
    bool Loading = false;
    quint64 LocalSerial = 0;
    quint64 RequestCount = 0;
    quint64 LoadedRequest = 0;
    QHash<QPair<int, int>, quint64> OwnSaves;
    bool FetchRunning = false;
    bool FetchAgain = false;
    std::shared_ptr<TExchangeControl> FetchControl;
    std::shared_ptr<TFetchedSnapshot> Waiting;
    // A copy of the tournament as the snapshot loaded last built it, that
    // snapshot's request number, and LocalSerial at its load.
    std::shared_ptr<TTournament> LoadedCopy;
    quint64 LoadedCopyRequest = 0;
    quint64 LoadedCopySerial = 0;
    TDeskSession::TApplyTimes LastApply;
    TDeskSession::TFetchTimes LastTimes;
    // One thread: background fetches and the freeing of what they fetched.
    QThreadPool Pool;

    // Failed batches since the last delivered one.
    bool LastBatchFailed = false;
    // Refused entries the operator has not acknowledged with "Retry".
    int UnseenRefused = 0;
    int RefusedInMemory = 0;
    bool WarningShown = false;
    QString WarningText;

    // The receiver of the sender's reports; queued calls to it are dropped
    // once it is gone.
    std::unique_ptr<QObject> Context;
    std::unique_ptr<TTournament> Tournament;
    std::unique_ptr<TRZMCBase> Base;
    std::unique_ptr<TOutbox> Outbox;
    std::unique_ptr<TSenderLog> SenderLog;
    std::unique_ptr<TMCSendThread> Sender;
    std::unique_ptr<TDM> DM;
};
