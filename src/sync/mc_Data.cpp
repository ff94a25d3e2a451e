/*
 * Queues copies of saved tournament objects and delivers them to the server on a worker thread.
 * TDM runs on the main thread: each save becomes a keyed entry that is written to the outbox first
 * and only then appended to one of the sender's four TSendQueue lists. A load or an operator
 * action holds its entries back until it ends. TMCSendThread wakes every IntervalMs or on Wake,
 * takes a batch for the current target and sends it. On delivery it drops those entries from the
 * queues and the outbox; on a refusal it bisects the batch to set aside the entries refused on
 * their own. Outbox writes that fail after an exchange are kept in FUndone, and later entries of
 * those objects are held back until the write succeeds.
 */
#include "sync/mc_Data.h"

#include "core/Clock.h"
#include "core/KestroError.h"
#include "model/Court.h"
#include "model/Match.h"
#include "model/Player.h"
#include "model/SubMatch.h"
#include "sync/Outbox.h"
#include "sync/SenderLog.h"

#include <QDeadlineTimer>
#include <QMetaObject>
#include <QObject>
#include <QSemaphore>

#include <algorithm>

// Shared by every TDM in the process. The pre-increment makes the first key 1, so 0 is never
// handed out. Keys grow in saving order, which TakeBatch relies on when it sorts a backlog.
quint64 NewUpdateKey() {
    static std::atomic<quint64> next{0};
    return ++next;
}

// --- queues -----------------------------------------------------------------

void TSendQueue::Append(TUpdateEntryPtr entry) {
    QMutexLocker lock(&FLock);
    FItems.push_back(std::move(entry));
}

// The whole vector goes in under one lock, so the sender never snapshots only part of a group.
void TSendQueue::Append(const std::vector<TUpdateEntryPtr>& entries) {
    QMutexLocker lock(&FLock);
    FItems.insert(FItems.end(), entries.begin(), entries.end());
}

// Copies the shared pointers under the lock, so the caller can send from the copy while the main
// thread keeps appending.
std::vector<TUpdateEntryPtr>
TSendQueue::Snapshot(const std::function<bool(const TUpdateEntry&)>& wanted) const {
    QMutexLocker lock(&FLock);
    std::vector<TUpdateEntryPtr> copy;
    for (const TUpdateEntryPtr& e : FItems)
        if (wanted(*e))
            copy.push_back(e);
    return copy;
}

// Matches on Key, not on the object, so a newer entry of the same object saved while a batch was
// in flight stays queued.
void TSendQueue::Remove(const std::unordered_set<quint64>& keys) {
    QMutexLocker lock(&FLock);
    std::erase_if(FItems, [&keys](const TUpdateEntryPtr& e) { return keys.contains(e->Key); });
}

int TSendQueue::Count() const {
    QMutexLocker lock(&FLock);
    return int(FItems.size());
}

int TSendQueue::CountIf(const std::function<bool(const TUpdateEntry&)>& wanted) const {
    QMutexLocker lock(&FLock);
    return int(std::count_if(FItems.begin(), FItems.end(),
                             [&wanted](const TUpdateEntryPtr& e) { return wanted(*e); }));
}

// --- the sender thread --------------------------------------------------------

TMCSendThread::TMCSendThread(TRZMCBase& base, const QString& outboxFile, QObject* receiver,
                             TCallbacks callbacks)
    : FBase(base), FOutboxFile(outboxFile), FReceiver(receiver), FCallbacks(std::move(callbacks)),
      FStartTime(quint32(TClock::Instance().MonotonicMs())) {
    // The thread runs from construction, so every member it reads has to be initialised above this
    // line.
    start();
}

TMCSendThread::~TMCSendThread() {
    // Both phases of Stop get the transport time-out plus half a second. For example, a time-out
    // of 3000 ms allows 3500 ms for the last attempt and 3500 ms for the break-off.
    const int limit = FBase.Timeout() + 500;
    if (!Stop(limit, limit))
        wait(); // not reached: a broken-off exchange ends within its time-out
}

TSendQueue& TMCSendThread::QueueOf(TUpdateKind kind) {
    switch (kind) {
    case TUpdateKind::Match:
        return MatchList;
    case TUpdateKind::SubMatch:
        return SubMatchList;
    case TUpdateKind::Player:
        return PlayerList;
    case TUpdateKind::Court:
        return CourtList;
    }
    // Reached only for a value outside the four kinds; such an entry falls into the match queue.
    return MatchList;
}

void TMCSendThread::Retry() {
    // Clearing the count lets the next SendPending pass its MaxErrorCount check. Wake skips the
    // rest of the current sleep.
    FErrorCount = 0;
    Wake();
}

std::optional<TSendTarget> TMCSendThread::Target() const {
    QMutexLocker lock(&FTargetLock);
    return FTarget;
}

// The lock is released before Wake, so a woken sender can read the new target at once.
void TMCSendThread::SetTarget(const TSendTarget& target) {
    {
        QMutexLocker lock(&FTargetLock);
        FTarget = target;
    }
    Wake();
}

// The flag is kept even when the thread is not waiting, so a Wake that arrives just before Sleep
// is not lost.
void TMCSendThread::Wake() {
    QMutexLocker lock(&FWakeLock);
    FWakeRequested = true;
    FWakeUp.wakeAll();
}

// The wait is skipped when a wake is already pending or a stop has begun. Clearing the flag
// afterwards means a single Wake shortens only one sleep.
void TMCSendThread::Sleep(int ms) {
    QMutexLocker lock(&FWakeLock);
    if (!FWakeRequested && !FStopping)
        FWakeUp.wait(&FWakeLock, QDeadlineTimer(ms));
    FWakeRequested = false;
}

// Setting FStopping before Wake makes the loop in run leave after its current pass and makes
// Report stop waiting for the main thread.
bool TMCSendThread::Stop(int lastAttemptMs, int breakOffMs) {
    FStopping = true;
    Wake();
    if (wait(QDeadlineTimer(lastAttemptMs)))
        return true;
    // The transport gives up within a tenth of a second once asked.
    requestInterruption();
    return wait(QDeadlineTimer(breakOffMs));
}

void TMCSendThread::run() {
    if (!FOutboxFile.isEmpty()) {
        try {
            // If opening fails, FOutbox stays null, and Forget, SetAside and RetryUndone then skip
            // every outbox write.
            FOutbox = std::make_unique<TOutbox>(FOutboxFile);
        } catch (const EKestroError& e) {
            const QString line = e.Message();
            Post([cb = FCallbacks.OnLog, line] {
                if (cb)
                    cb(line + QStringLiteral("; delivered changes stay in the outbox"));
            });
        }
    }
    // An exception from one pass leaves FStopping untouched, so the loop keeps polling after it.
    while (!FStopping) {
        try {
            SendPending(false);
        } catch (const std::exception&) {
            // The queues are as they were; the next step tries again.
        }
        Sleep(IntervalMs);
    }
    try {
        // The final pass runs with last set: it ignores the error count and the batch level, sends
        // no reports and does not isolate refusals.
        SendPending(true);
    } catch (const std::exception&) {
    }
    // The outbox is closed on the sender thread, the same thread that opened it in run.
    FOutbox.reset();
}

std::vector<TUpdateEntryPtr> TMCSendThread::TakeBatch(const TSendTarget& target) const {
    // Objects whose outbox row is still pending in FUndone, keyed by kind and ID; no entry of
    // theirs goes out until RetryUndone clears them.
    QSet<QPair<int, int>> held;
    for (const TUndone& u : FUndone)
        held.insert({int(u.Kind), u.ObjectID});
    const auto wanted = [&target, &held](const TUpdateEntry& e) {
        return target.Matches(e) &&
               (held.isEmpty() || !held.contains({int(KindOf(e.Values)), ObjectIDOf(e.Values)}));
    };
    std::vector<TUpdateEntryPtr> batch;
    // Without sorting, a batch lists matches, then rubbers, then players, then courts, each in
    // queue order.
    for (const TSendQueue* q : {&MatchList, &SubMatchList, &PlayerList, &CourtList}) {
        std::vector<TUpdateEntryPtr> part = q->Snapshot(wanted);
        batch.insert(batch.end(), part.begin(), part.end());
    }
    // The oldest entries first when a backlog is cut into several batches;
    // keys grow in the order of saving.
    if (int(batch.size()) > MaxBatchEntries) {
        // A stable sort on keys: with 2500 waiting entries, this batch takes the 1000 lowest keys,
        // the next batch the following 1000, and the one after that the last 500.
        std::stable_sort(
            batch.begin(), batch.end(),
            [](const TUpdateEntryPtr& a, const TUpdateEntryPtr& b) { return a->Key < b->Key; });
        batch.resize(size_t(MaxBatchEntries));
    }
    return batch;
}

TMCSendThread::TExchange TMCSendThread::Send(const TSendTarget& target,
                                             const std::vector<TUpdateEntryPtr>& entries) {
    const std::unique_ptr<TRZMCXml> message =
        BuildUpdateMessage(target.Endpoint.Password, target.Endpoint.TournamentCode, entries);
    TRZMCXml reply;
    TSendOutcome outcome;
    if (FBase.SendXml(target.Endpoint, *message, reply, &outcome))
        return {TOutcome::Delivered, {}};
    // A result of 2 is the only case treated as a refusal of the contents. Every other failure
    // counts as a failed exchange and leaves the entries queued.
    if (outcome.Failure == TSendFailure::Result && outcome.Result == 2)
        return {TOutcome::Refused, outcome.Message};
    // No failure line is posted while stopping, because a broken-off exchange is expected then.
    if (!FStopping)
        PostLine(QStringLiteral("Delivery failed: ") + outcome.Describe(target.Endpoint),
                 FCallbacks.OnFailed);
    return {TOutcome::Failed, {}};
}

void TMCSendThread::SendPending(bool last) {
    if (!last) {
        // When paused, the extra PauseMs sleep stacks on top of run's IntervalMs, so the sender
        // polls more slowly until Retry or a success resets the count.
        if (FErrorCount >= MaxErrorCount || FBatchLevel > 0) {
            Sleep(PauseMs);
            return;
        }
    }
    // Runs before the batch is taken, so objects whose outbox row is now written can be sent in
    // this same pass.
    RetryUndone();
    const std::optional<TSendTarget> target = Target();
    if (!target)
        return;
    const std::vector<TUpdateEntryPtr> batch = TakeBatch(*target);
    if (batch.empty())
        return;
    // Report 11 must complete before any exchange; if the sender starts stopping while waiting for
    // it, the batch is left for the final pass.
    if (!last && !Report(11))
        return;

    bool delivered = false;
    std::vector<TRefusedEntry> refused;
    const TExchange first = Send(*target, batch);
    if (first.Outcome == TOutcome::Delivered) {
        Forget(batch);
        delivered = true;
    } else if (first.Outcome == TOutcome::Refused && !last) {
        delivered = Isolate(*target, batch, first.Message, refused);
    }
    // Refusals are posted even when isolation broke off midway, because the entries already set
    // aside have left the queues.
    if (!refused.empty())
        Post([cb = FCallbacks.OnRefused, refused] {
            if (cb)
                cb(refused);
        });
    if (delivered) {
        FErrorCount = 0;
        FSendOK = true;
        // Counts the batch as taken, including any entries that were set aside during isolation.
        FMaxSendCount = std::max(FMaxSendCount.load(), int(batch.size()));
        ++FSendCount;
    } else {
        ++FErrorCount;
        FSendOK = false;
    }
    if (!last) {
        // Reports 0 after a delivery and 2 after a failure, then 12 in both cases.
        Report(delivered ? 0 : 2);
        Report(12);
    }
}

bool TMCSendThread::Isolate(const TSendTarget& target, const std::vector<TUpdateEntryPtr>& entries,
                            const QString& message, std::vector<TRefusedEntry>& refused) {
    // A server that refuses an empty update as well is failing as a whole;
    // its entries are not to blame and stay queued.
    if (Send(target, {}).Outcome != TOutcome::Delivered)
        return false;
    if (entries.size() == 1) {
        // A one-entry batch needs no bisection: the first refusal already names it.
        SetAside(entries.front(), message, refused);
        return true;
    }
    return Bisect(target, entries, refused);
}

bool TMCSendThread::Bisect(const TSendTarget& target, const std::vector<TUpdateEntryPtr>& entries,
                           std::vector<TRefusedEntry>& refused) {
    // Five entries split into two and three. If the three-entry half is refused, it splits into
    // one and two, and so on, until every refused entry stands alone.
    const size_t mid = entries.size() / 2;
    const std::vector<TUpdateEntryPtr> halves[2] = {
        std::vector<TUpdateEntryPtr>(entries.begin(), entries.begin() + std::ptrdiff_t(mid)),
        std::vector<TUpdateEntryPtr>(entries.begin() + std::ptrdiff_t(mid), entries.end())};
    for (const std::vector<TUpdateEntryPtr>& half : halves) {
        // Checked before each exchange so a stop is not delayed by a long chain of halvings;
        // whatever was not delivered stays queued.
        if (FStopping)
            return false;
        const TExchange e = Send(target, half);
        switch (e.Outcome) {
        case TOutcome::Delivered:
            Forget(half);
            break;
        case TOutcome::Refused:
            if (half.size() == 1)
                SetAside(half.front(), e.Message, refused);
            else if (!Bisect(target, half, refused))
                return false;
            break;
        case TOutcome::Failed:
            // A failed exchange ends the search. Halves already delivered or set aside stay
            // handled, and the rest stays queued.
            return false;
        }
    }
    return true;
}

void TMCSendThread::PostLine(const QString& line, const std::function<void(const QString&)>& to) {
    // The callback is copied into the lambda, so it runs on the receiver's thread even after this
    // function returns.
    Post([to, line] {
        if (to)
            to(line);
    });
}

void TMCSendThread::RetryUndone() {
    // Without an outbox nothing can be retried, and FUndone is only ever filled while one is open.
    if (FUndone.empty() || !FOutbox)
        return;
    std::vector<TUndone> still;
    for (const TUndone& u : FUndone) {
        try {
            // Each row is retried with the same write that failed: a rejection mark for a refusal,
            // a delete for a delivery.
            if (u.Refused)
                FOutbox->MarkRejected(u.Seq, u.Message);
            else
                FOutbox->Delete({u.Seq});
        } catch (const EKestroError&) {
            still.push_back(u);
        }
    }
    // The line is posted only when at least one row was pending and every row has now been
    // written.
    if (still.size() < FUndone.size() && still.empty())
        PostLine(QStringLiteral("Outbox: the rows of delivered changes are removed now; later "
                                "changes of their objects go out again"),
                 FCallbacks.OnLog);
    FUndone = std::move(still);
}

void TMCSendThread::Forget(const std::vector<TUpdateEntryPtr>& entries) {
    if (FOutbox) {
        std::vector<qint64> seqs;
        seqs.reserve(entries.size());
        // The deletes for the whole batch go in one call.
        for (const TUpdateEntryPtr& e : entries)
            seqs.push_back(e->Seq);
        try {
            FOutbox->Delete(seqs);
        } catch (const EKestroError& e) {
            // The rows stay while their entries leave the queue. Until they
            // are gone, nothing later of the same objects is sent: a row of a
            // delivered change left in the outbox must never come back after
            // newer data (the next run sends what is in the outbox).
            for (const TUpdateEntryPtr& entry : entries)
                if (entry->Seq != 0)
                    FUndone.push_back(
                        {entry->Seq, KindOf(entry->Values), ObjectIDOf(entry->Values), false, {}});
            PostLine(e.Message() + QStringLiteral("; later changes of these objects wait until the "
                                                  "outbox is written"),
                     FCallbacks.OnLog);
        }
    }
    std::unordered_set<quint64> keys;
    for (const TUpdateEntryPtr& e : entries)
        keys.insert(e->Key);
    // A batch mixes kinds, so every queue is trimmed by the same key set.
    for (TSendQueue* q : {&MatchList, &SubMatchList, &PlayerList, &CourtList})
        q->Remove(keys);
}

void TMCSendThread::SetAside(const TUpdateEntryPtr& entry, const QString& message,
                             std::vector<TRefusedEntry>& refused) {
    // Only entries with a nonzero Seq are marked in the outbox. The entry leaves the queue and is
    // reported as refused whether or not the mark succeeds.
    if (FOutbox && entry->Seq != 0) {
        try {
            FOutbox->MarkRejected(entry->Seq, message);
        } catch (const EKestroError& e) {
            FUndone.push_back(
                {entry->Seq, KindOf(entry->Values), ObjectIDOf(entry->Values), true, message});
            PostLine(e.Message(), FCallbacks.OnLog);
        }
    }
    // Only the entry's own kind queue is trimmed, because the key belongs to that queue alone.
    QueueOf(KindOf(entry->Values)).Remove({entry->Key});
    refused.push_back({KindOf(entry->Values), ObjectIDOf(entry->Values), message});
}

bool TMCSendThread::Report(int status) {
    if (FStopping)
        return false;
    // The semaphore is shared with the lambda, so it stays alive if the sender gives up waiting
    // before the lambda runs.
    auto done = std::make_shared<QSemaphore>();
    QMetaObject::invokeMethod(
        FReceiver,
        [cb = FCallbacks.OnProcess, done, status] {
            if (cb)
                cb(status);
            // Released even when no callback is set, so the waiting loop below always ends once
            // the lambda has run.
            done->release();
        },
        Qt::QueuedConnection);
    // Waiting in slices, so a main thread that starts to stop the sender
    // while this report is queued is not waited for.
    while (!done->tryAcquire(1, 10))
        if (FStopping)
            return false;
    // Recorded only after the main thread has run the report, never for a report abandoned on
    // stop.
    FLastStatus = status;
    return true;
}

void TMCSendThread::Post(std::function<void()> call) {
    // Fire and forget: the sender does not wait for these calls, unlike Report.
    QMetaObject::invokeMethod(FReceiver, std::move(call), Qt::QueuedConnection);
}

// --- the data module ----------------------------------------------------------

TDM::TDM(TMCSendThread& sender, TOutbox* outbox, TSenderLog& log)
    : FSender(sender), FOutbox(outbox), FLog(log) {}

void TDM::SaveMatch(TMatch* match) {
    // A null pointer is ignored. Matches are queued even during a load, where Queue then checks
    // them against newer waiting changes.
    if (match)
        Queue(CopyMatch(*match), QStringLiteral("Saved match %1").arg(match->ID()));
}

void TDM::SaveSubMatch(TSubMatch* subMatch) {
    if (!subMatch)
        return;
    // A load keeps its rubbers here (see Queue): no copy of thousands of them.
    if (FLoading > 0)
        ++FKeptRubbers;
    else
        Queue(CopySubMatch(*subMatch), QStringLiteral("Saved playermatch %1").arg(subMatch->ID()));
}

void TDM::SavePlayer(TPlayer* player) {
    if (!player)
        return;
    // Treated like rubbers: players saved during a load are only counted.
    if (FLoading > 0)
        ++FKeptPlayers;
    else
        Queue(CopyPlayer(*player), QStringLiteral("Saved player %1").arg(player->ID()));
}

void TDM::SaveCourt(TCourt* court) {
    // Courts take the same path as matches, including the waiting check during a load.
    if (court)
        Queue(CopyCourt(*court), QStringLiteral("Saved Court %1").arg(court->ID()));
}

void TDM::Log(const QString& s) {
    FLog.Log(s);
}

void TDM::SetOrigin(const QString& server, const QString& tournamentCode) {
    FServer = server;
    FTournamentCode = tournamentCode;
    // The waiting set belongs to one origin, so it is rebuilt for the new server and code on its
    // next use.
    FWaiting.reset();
}

void TDM::BeginLoad() {
    ++FLoading;
    // Each BeginLoad opens a log batch, and EndLoad closes one at every level, so nested loads
    // stay balanced.
    FLog.BeginBatch();
}

void TDM::EndLoad() {
    // An unbalanced EndLoad is ignored, and then no log batch is closed either.
    if (FLoading == 0)
        return;
    if (--FLoading == 0) {
        // One line for what a load of a big league saves by the thousand.
        if (FKeptRubbers > 0)
            FLog.Log(QStringLiteral("Load put the partners of %1 rubbers in order, kept here: the "
                                    "load changed nothing for the server")
                         .arg(FKeptRubbers));
        if (FKeptPlayers > 0)
            FLog.Log(QStringLiteral("Load completed %1 players' teams, kept here: the load "
                                    "changed nothing for the server")
                         .arg(FKeptPlayers));
        FKeptRubbers = FKeptPlayers = 0;
        // Dropped so that the next load takes a fresh picture of what waits.
        FWaiting.reset();
        std::vector<std::shared_ptr<TUpdateEntry>> collected;
        // The swap empties FCollected before Store runs.
        collected.swap(FCollected);
        Store(collected);
    }
    FLog.EndBatch();
}

void TDM::BeginAction() {
    ++FAction;
}

void TDM::EndAction() {
    // Only the outermost EndAction stores. An unmatched call leaves FAction at 0.
    if (FAction == 0 || --FAction > 0)
        return;
    std::vector<std::shared_ptr<TUpdateEntry>> entries;
    entries.swap(FActionEntries);
    Store(entries);
}

// Built once per load from the sender's queues, and filtered to the current origin because the
// queues hold entries of every server and code.
bool TDM::Waiting(const TUpdateValues& values) {
    if (!FWaiting) {
        FWaiting.emplace();
        const auto mine = [this](const TUpdateEntry& e) {
            return e.Server == FServer && e.TournamentCode == FTournamentCode;
        };
        // Kinds are numbered 1 to 4 here, the same numbering Store uses for its byKind index.
        for (int k = 1; k <= 4; ++k)
            for (const TUpdateEntryPtr& e : FSender.QueueOf(TUpdateKind(k)).Snapshot(mine))
                FWaiting->insert(QPair<int, int>(k, ObjectIDOf(e->Values)));
    }
    return FWaiting->contains(QPair<int, int>(int(KindOf(values)), ObjectIDOf(values)));
}

void TDM::Queue(TUpdateValues values, const QString& logLine) {
    if (FLoading > 0) {
        // A load saves rubbers only when it puts partners in the desk's order,
        // and team memberships (players) only to complete a team: the same
        // players on the same sides, nothing the planner holds. Sending the
        // whole rubber would overwrite what another desk changed meanwhile.
        const TUpdateKind kind = KindOf(values);
        // Rubbers and players saved by a load stop here, whatever path led to Queue.
        if (kind == TUpdateKind::SubMatch || kind == TUpdateKind::Player) {
            ++(kind == TUpdateKind::SubMatch ? FKeptRubbers : FKeptPlayers);
            return;
        }
        // Only matches and courts reach this check during a load.
        if (Waiting(values)) {
            FLog.Log(logLine + QStringLiteral(" skipped: a newer change waits"));
            return;
        }
    }
    auto e = std::make_shared<TUpdateEntry>();
    e->Key = NewUpdateKey();
    e->Server = FServer;
    e->TournamentCode = FTournamentCode;
    e->Values = std::move(values);
    e->SavedAt = TClock::Instance().CurrentDateTime().toUTC();
    // A load takes precedence over an action: during both, the entry waits for EndLoad.
    if (FLoading > 0) {
        FCollected.push_back(std::move(e));
    } else if (FAction > 0) {
        FActionEntries.push_back(std::move(e));
    } else {
        std::vector<std::shared_ptr<TUpdateEntry>> one{std::move(e)};
        Store(one);
    }
    FLog.Log(logLine);
}

// Takes the entries by reference and moves them out into the queues, so the caller's vector ends
// up holding null pointers.
void TDM::Store(std::vector<std::shared_ptr<TUpdateEntry>>& entries) {
    if (entries.empty())
        return;
    QString error;
    if (FOutbox) {
        std::vector<TUpdateEntry*> raw;
        raw.reserve(entries.size());
        for (const auto& e : entries)
            raw.push_back(e.get());
        try {
            // All entries go to the outbox in one call.
            FOutbox->Add(raw);
        } catch (const EKestroError& e) {
            error = e.Message();
        }
    } else {
        // Without an outbox the entries are still queued, but only in memory, and OnStoreFailed
        // says so.
        error = QStringLiteral("Outbox: not open");
    }
    // Published only now: the sender never sees an entry whose row is
    // still being written.
    std::vector<TUpdateEntryPtr> byKind[4];
    for (auto& e : entries)
        byKind[int(KindOf(e->Values)) - 1].push_back(std::move(e));
    for (int k = 0; k < 4; ++k)
        if (!byKind[k].empty())
            FSender.QueueOf(TUpdateKind(k + 1)).Append(byKind[k]);
    FSender.Wake();
    // Reported after queuing, so a failed outbox write never costs the sender the entries.
    if (!error.isEmpty() && OnStoreFailed)
        OnStoreFailed(error);
    if (OnQueued)
        OnQueued();
}
