/*
 * Runs the push thread. Desks from Remember and change notices from TournamentChanged land in a
 * shared desk table guarded by FLock. run wakes on FWake or on its timers and turns each desk's
 * pending flag or a due ping into one push. Watch uses the thread's own store connection to
 * compare the store's revision with the revisions this process claimed. Pushes go out with the
 * lock released, and each result then updates or drops the desk's entry.
 */
#include "planner/PlannerPusher.h"

#include "core/Clock.h"
#include "messaging/GzipStream.h"
#include "messaging/RZMCFraming.h"
#include "messaging/RZMCXml.h"
#include "planner/PlannerStore.h"

#include <QTcpSocket>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

namespace {
// A push reply is an envelope and nothing more.
constexpr qint64 MaxReply = qint64(1) << 20;
} // namespace

TPlannerPusher::TPlannerPusher(TOptions options) : FOptions(std::move(options)) {}

// FStop is set under the lock and the waiter woken, so run leaves at its next check instead of
// sleeping out its deadline; wait then joins the thread.
TPlannerPusher::~TPlannerPusher() {
    {
        QMutexLocker lock(&FLock);
        FStop = true;
        FWake.wakeAll();
    }
    requestInterruption();
    wait();
}

void TPlannerPusher::Remember(const QHostAddress& desk, quint16 pushPort) {
    QMutexLocker lock(&FLock);
    // Logging in again resets the failure count, or adds the desk with zero failures.
    FDesks[{desk, pushPort != 0 ? pushPort : FOptions.PushPort}].Failures = 0;
}

void TPlannerPusher::TournamentChanged(const QHostAddress& by, qint64 revision) {
    QMutexLocker lock(&FLock);
    if (revision > 0)
        FClaimed.insert(revision);
    // Counts the desks on the sender's address. With one desk, it is the sender and is skipped;
    // with several, the sender cannot be told apart, so all of them are marked.
    int atSender = 0;
    for (auto it = FDesks.cbegin(); it != FDesks.cend(); ++it)
        atSender += it.key().first == by ? 1 : 0;
    bool any = false;
    for (auto it = FDesks.begin(); it != FDesks.end(); ++it)
        if (it.key().first != by || atSender > 1)
            it->ChangePending = any = true;
    if (any)
        FWake.wakeAll();
}

QList<QHostAddress> TPlannerPusher::Desks() const {
    QMutexLocker lock(&FLock);
    QList<QHostAddress> desks;
    for (auto it = FDesks.cbegin(); it != FDesks.cend(); ++it)
        desks << it.key().first;
    return desks;
}

bool TPlannerPusher::Push(const QHostAddress& desk, quint16 port, const QString& action,
                          const QString& password, const QString& tournamentCode, int timeoutMs) {
    // Any std::exception from building, sending, receiving or decoding the message ends in false,
    // as does a connection that does not open within timeoutMs.
    try {
        const TRZMCXml message(action, password, tournamentCode);
        const QByteArray body = Gzip::Compress(message.SaveToBytes());
        QTcpSocket socket;
        socket.connectToHost(desk, port);
        if (!socket.waitForConnected(timeoutMs))
            return false;
        const TWaitLimits limits{timeoutMs, -1};
        RZMCFraming::WriteMessage(socket, body, limits);
        const QByteArray answer = RZMCFraming::ReadMessage(socket, MaxReply, limits);
        socket.disconnectFromHost();
        TRZMCXml reply;
        reply.LoadFromBytes(Gzip::Decompress(answer, 4 * MaxReply));
        const TXMLNode* a = reply.ActionNode();
        return a && reply.GetItemAsString(a, u"ID") == u"REPLY" &&
               reply.GetItemAsInteger(a, u"Result") == 1;
    } catch (const std::exception&) {
        return false;
    }
}

void TPlannerPusher::Watch(TPlannerStore& store) {
    qint64 now = 0;
    try {
        now = store.Revision();
    } catch (const std::exception&) {
        return; // the next look tries again
    }
    bool elsewhere = false;
    qint64 judged = 0;
    {
        QMutexLocker lock(&FLock);
        if (FJudged < 0) {
            // Everything before the first look was there before we started.
            FJudged = FLastRead = now;
            return;
        }
        // What was read last time has had a whole interval to be claimed.
        const qint64 from = FJudged, to = FLastRead;
        // Counts the claimed revisions in (from, to]. With FJudged 10, FLastRead 13 and claims 11
        // and 12, two of the three new revisions are claimed, so one came from elsewhere.
        const auto claimed = std::distance(FClaimed.upper_bound(from), FClaimed.upper_bound(to));
        elsewhere = to - from > claimed;
        // Claims up to `to` are dropped once judged, so the set keeps only revisions not yet read.
        FClaimed.erase(FClaimed.begin(), FClaimed.upper_bound(to));
        FJudged = to;
        // max keeps FLastRead from moving backwards if a later read returns a lower revision.
        FLastRead = std::max(now, to);
        judged = to;
    }
    if (!elsewhere)
        return;
    if (FOnChangedElsewhere)
        FOnChangedElsewhere(judged);
    QMutexLocker lock(&FLock);
    for (auto it = FDesks.begin(); it != FDesks.end(); ++it)
        it->ChangePending = true;
}

void TPlannerPusher::run() {
    std::unique_ptr<TPlannerStore> store;
    // Connects again after a lost connection; null while it cannot.
    auto connected = [this, &store]() -> TPlannerStore* {
        // A lost connection is dropped and a new one is tried on each call; a failed attempt
        // leaves store null until the next call.
        if (store && !store->IsConnected())
            store.reset();
        if (!store) {
            try {
                store = std::make_unique<TPlannerStore>(FOptions.Database);
            } catch (const std::exception&) {
            }
        }
        return store.get();
    };
    const TClock& clock = TClock::Instance();
    qint64 nextPing = clock.MonotonicMs() + FOptions.PingIntervalMs;
    qint64 nextWatch = clock.MonotonicMs();
    for (;;) {
        struct TJob {
            QPair<QHostAddress, quint16> Desk;
            QString Action;
        };
        std::vector<TJob> jobs;
        if (clock.MonotonicMs() >= nextWatch) {
            if (TPlannerStore* s = connected())
                Watch(*s);
            nextWatch = clock.MonotonicMs() + FOptions.WatchIntervalMs;
        }
        {
            QMutexLocker lock(&FLock);
            if (FStop)
                return;
            const qint64 now = clock.MonotonicMs();
            const bool pingDue = now >= nextPing;
            for (auto it = FDesks.begin(); it != FDesks.end(); ++it) {
                // A desk with a change pending gets the tournament info instead of a ping in the
                // same round. Clearing the flag here means a change noted during the pushes is
                // sent in the next round.
                if (it->ChangePending)
                    jobs.push_back({it.key(), QStringLiteral("SENDTOURNAMENTINFO")});
                else if (pingDue)
                    jobs.push_back({it.key(), QStringLiteral("PING")});
                it->ChangePending = false;
            }
            if (pingDue)
                nextPing = now + FOptions.PingIntervalMs;
            if (jobs.empty()) {
                // Sleeps until the next ping or watch is due, at least 1 ms, unless
                // TournamentChanged or the destructor wakes it first.
                FWake.wait(&FLock, QDeadlineTimer(
                                       std::max<qint64>(1, std::min(nextPing, nextWatch) - now)));
                continue;
            }
        }
        QString code;
        try {
            // The tournament code is read once per round; when the store is unreachable, the
            // pushes go out with an empty code.
            if (TPlannerStore* s = connected())
                code = s->TournamentCode();
        } catch (const std::exception&) {
        }
        for (const TJob& job : jobs) {
            const bool ok = Push(job.Desk.first, job.Desk.second, job.Action, FOptions.Password,
                                 code, FOptions.TimeoutMs);
            QMutexLocker lock(&FLock);
            // Looked up again because the table may have changed while the lock was released for
            // the push.
            auto it = FDesks.find(job.Desk);
            if (it == FDesks.end())
                continue;
            if (ok)
                it->Failures = 0;
            else if (++it->Failures >= MaxFailures)
                FDesks.erase(it);
        }
    }
}
