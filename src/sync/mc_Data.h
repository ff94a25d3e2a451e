#pragma once

#include "messaging/RZMCBase.h"
#include "sync/UpdateMessage.h"

#include <QMutex>
#include <QPair>
#include <QSet>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

class QObject;
class TCourt;
class TMatch;
class TOutbox;
class TPlayer;
class TSenderLog;
class TSubMatch;

// One of the sender's four queues: the entries of one kind in the order
// they were saved, duplicates included, each under this queue's own lock.
// Filled on the main thread, read and trimmed on the sender thread; no
// caller ever holds two queue locks at once.
class TSendQueue {
public:
    void Append(TUpdateEntryPtr entry);
    void Append(const std::vector<TUpdateEntryPtr>& entries);
    // The entries for which `wanted` holds, in queue order.
    std::vector<TUpdateEntryPtr>
    Snapshot(const std::function<bool(const TUpdateEntry&)>& wanted) const;
    // Removes exactly the entries with these keys.
    void Remove(const std::unordered_set<quint64>& keys);
    int Count() const;
    int CountIf(const std::function<bool(const TUpdateEntry&)>& wanted) const;

private:
    mutable QMutex FLock;
    std::vector<TUpdateEntryPtr> FItems;
};

// Where the sender delivers: the entries saved for this server and
// tournament code go there, with this password. Taken as one copy per
// batch, so a login on the main thread never mixes into a batch in flight.
struct TSendTarget {
    TRZMCEndpoint Endpoint;

    bool Matches(const TUpdateEntry& e) const {
        return e.Server == Endpoint.ServerName && e.TournamentCode == Endpoint.TournamentCode;
    }
};

// An entry the server refused on its own; it was set aside in the outbox.
struct TRefusedEntry {
    TUpdateKind Kind = TUpdateKind::Match;
    int ObjectID = 0;
    QString Message;
};

// The update sender: every 20 ms it takes what is queued for the current
// target, sends it as one "SENDUPDATE" and drops exactly what the server
// accepted, from the queues and from the outbox.
//
// Status reports (11, 0, 2, 12) run on the receiver's thread and the sender
// waits for each, but never while it holds a queue lock, the exchange or an
// outbox transaction, and it stops waiting (and reporting) as soon as Stop
// begins: a main thread waiting for the sender cannot deadlock with it.
class TMCSendThread : public QThread {
public:
    static constexpr int MaxErrorCount = 4;
    static constexpr int IntervalMs = 20;
    static constexpr int PauseMs = 100;
    // Entries per message; a longer backlog goes out in several batches, so
    // no message outgrows what a planner accepts.
    static constexpr int MaxBatchEntries = 1000;

    struct TCallbacks {
        // Status 11, 0, 2 or 12; the sender waits until it has run.
        std::function<void(int status)> OnProcess;
        // Entries set aside; not waited for.
        std::function<void(const std::vector<TRefusedEntry>& refused)> OnRefused;
        // Problems for the activity log (the outbox failing); not waited for.
        std::function<void(const QString& line)> OnLog;
        // Why a batch was not delivered (server, port and cause), for the
        // sender log; not waited for.
        std::function<void(const QString& line)> OnFailed;
    };

    // `receiver` lives on the thread the callbacks are to run on and must
    // outlive the thread (Stop first). `outboxFile` empty: no durable outbox.
    // The thread starts at once.
    TMCSendThread(TRZMCBase& base, const QString& outboxFile, QObject* receiver,
                  TCallbacks callbacks);
    // Stop(), with the default limits.
    ~TMCSendThread() override;

    TSendQueue MatchList;
    TSendQueue SubMatchList;
    TSendQueue PlayerList;
    TSendQueue CourtList;
    TSendQueue& QueueOf(TUpdateKind kind);

    // While the level is above 0 no batch is sent.
    void BeginTransaction() { ++FBatchLevel; }
    void EndTransaction() { --FBatchLevel; }
    int BatchLevel() const { return FBatchLevel; }

    // Failed batches in a row; at MaxErrorCount the sender pauses.
    int ErrorCount() const { return FErrorCount; }
    // "Retry": the count back to 0 and a batch within about 20 ms.
    void Retry();
    int LastStatus() const { return FLastStatus; }
    bool SendOK() const { return FSendOK; }
    // Batches delivered.
    int SendCount() const { return FSendCount; }
    quint32 StartTime() const { return FStartTime; }

    std::optional<TSendTarget> Target() const;
    void SetTarget(const TSendTarget& target);
    // Wakes the thread for a batch now rather than at the next tick.
    void Wake();

    // Ends the thread: no more reports, one last delivery attempt (waited
    // for up to `lastAttemptMs`), then any exchange still running is broken
    // off (waited for up to `breakOffMs`). True when the thread has ended;
    // what was not delivered stays in the outbox.
    bool Stop(int lastAttemptMs, int breakOffMs);

protected:
    void run() override;

private:
    enum class TOutcome { Delivered, Refused, Failed };
    struct TExchange {
        TOutcome Outcome = TOutcome::Failed;
        QString Message;
    };

    void SendPending(bool last);
    std::vector<TUpdateEntryPtr> TakeBatch(const TSendTarget& target) const;
    TExchange Send(const TSendTarget& target, const std::vector<TUpdateEntryPtr>& entries);
    // Finds the entries of a refused batch that the server refuses on their
    // own and sets them aside; the others are delivered. False when an
    // exchange failed on the way (what was not delivered stays queued).
    bool Isolate(const TSendTarget& target, const std::vector<TUpdateEntryPtr>& entries,
                 const QString& message, std::vector<TRefusedEntry>& refused);
    // Halves a refused group of two or more until each refused entry stands alone.
    bool Bisect(const TSendTarget& target, const std::vector<TUpdateEntryPtr>& entries,
                std::vector<TRefusedEntry>& refused);
    void Forget(const std::vector<TUpdateEntryPtr>& entries);
    // Retries the outbox writes that failed after a delivery or refusal;
    // while one is outstanding, later entries of its object are held back
    // (TakeBatch), so a stale row can never be sent after newer data.
    void RetryUndone();
    void PostLine(const QString& line, const std::function<void(const QString&)>& to);
    void SetAside(const TUpdateEntryPtr& entry, const QString& message,
                  std::vector<TRefusedEntry>& refused);
    // Runs the status report on the receiver's thread and waits for it;
    // false (nothing run) once stopping.
    bool Report(int status);
    void Post(std::function<void()> call);
    void Sleep(int ms);

    TRZMCBase& FBase;
    const QString FOutboxFile;
    QObject* const FReceiver;
    const TCallbacks FCallbacks;
    // The sender thread's own connection, opened in run().
    std::unique_ptr<TOutbox> FOutbox;

    std::atomic<bool> FSendOK{false};
    std::atomic<int> FSendCount{0};
    std::atomic<int> FMaxSendCount{0};
    const quint32 FStartTime;
    std::atomic<int> FLastStatus{0};
    std::atomic<int> FBatchLevel{0};
    std::atomic<int> FErrorCount{0};
    std::atomic<bool> FStopping{false};

    mutable QMutex FTargetLock;
    std::optional<TSendTarget> FTarget;

    // Outbox rows whose delete (message empty) or set-aside (the refusal's
    // message) failed, with their object. Sender thread only.
    struct TUndone {
        qint64 Seq = 0;
        TUpdateKind Kind = TUpdateKind::Match;
        int ObjectID = 0;
        bool Refused = false;
        QString Message;
    };
    std::vector<TUndone> FUndone;

    QMutex FWakeLock;
    QWaitCondition FWakeUp;
    bool FWakeRequested = false;
};

// The data module: the tournament's save events land here. Each Save copies
// the object's values, writes them to the outbox at once and queues them
// for the sender, then writes the sender-log line. Main thread only.
class TDM {
public:
    // `outbox` may be nullptr (no durable outbox: entries stay in memory).
    TDM(TMCSendThread& sender, TOutbox* outbox, TSenderLog& log);

    void SaveMatch(TMatch* match);
    void SaveSubMatch(TSubMatch* subMatch);
    void SavePlayer(TPlayer* player);
    void SaveCourt(TCourt* court);
    void Log(const QString& s);

    // The server and tournament code new entries belong to.
    void SetOrigin(const QString& server, const QString& tournamentCode);
    // Around a snapshot load. Saves made by the load itself (partner order)
    // are collected and written to the outbox in one transaction at the end.
    // Such a save copies the snapshot's values; when a change of the same
    // object still waits for this server and code, that change is newer
    // than the snapshot and the copy is dropped rather than sent after it.
    void BeginLoad();
    void EndLoad();
    // Around one operator action: its saves are written to the outbox in one
    // transaction (one disk flush), in the order they were made, and reach
    // the sender together at the end.
    void BeginAction();
    void EndAction();

    // The outbox could not be written: the entries stay in memory only.
    std::function<void(const QString& error)> OnStoreFailed;
    // New entries were queued.
    std::function<void()> OnQueued;

private:
    void Queue(TUpdateValues values, const QString& logLine);
    bool Waiting(const TUpdateValues& values);
    void Store(std::vector<std::shared_ptr<TUpdateEntry>>& entries);

    TMCSendThread& FSender;
    TOutbox* FOutbox;
    TSenderLog& FLog;
    QString FServer;
    QString FTournamentCode;
    int FLoading = 0;
    // Rubbers and players a load saved, kept here: logged when it ends.
    int FKeptRubbers = 0;
    int FKeptPlayers = 0;
    // Kind and ID of every entry waiting for the current origin; taken at
    // the first save of a load (a load may save thousands of rubbers).
    std::optional<QSet<QPair<int, int>>> FWaiting;
    std::vector<std::shared_ptr<TUpdateEntry>> FCollected;
    int FAction = 0;
    std::vector<std::shared_ptr<TUpdateEntry>> FActionEntries;
};

// A key no other entry of this process has.
quint64 NewUpdateKey();
