#include "planner/PlannerPusher.h"

#include "core/Clock.h"
#include "messaging/GzipStream.h"
#include "messaging/RZMCFraming.h"
#include "messaging/RZMCXml.h"
#include "planner/PlannerStore.h"

#include <QTcpSocket>

#include <memory>
#include <vector>

namespace {
// A push reply is an envelope and nothing more.
constexpr qint64 MaxReply = qint64(1) << 20;
} // namespace

TPlannerPusher::TPlannerPusher(TOptions options) : FOptions(std::move(options)) {}

TPlannerPusher::~TPlannerPusher() {
    {
        QMutexLocker lock(&FLock);
        FStop = true;
        FWake.wakeAll();
    }
    requestInterruption();
    wait();
}

void TPlannerPusher::Remember(const QHostAddress& desk) {
    QMutexLocker lock(&FLock);
    FDesks[desk].Failures = 0;
}

void TPlannerPusher::TournamentChanged(const QHostAddress& by) {
    QMutexLocker lock(&FLock);
    bool any = false;
    for (auto it = FDesks.begin(); it != FDesks.end(); ++it)
        if (it.key() != by)
            it->ChangePending = any = true;
    if (any)
        FWake.wakeAll();
}

QList<QHostAddress> TPlannerPusher::Desks() const {
    QMutexLocker lock(&FLock);
    return FDesks.keys();
}

bool TPlannerPusher::Push(const QHostAddress& desk, quint16 port, const QString& action,
                          const QString& password, const QString& tournamentCode, int timeoutMs) {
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

void TPlannerPusher::run() {
    std::unique_ptr<TPlannerStore> store;
    try {
        store = std::make_unique<TPlannerStore>(FOptions.DatabaseFile);
    } catch (const std::exception&) {
        return; // the server opened the same file first; this cannot happen quietly twice
    }
    const TClock& clock = TClock::Instance();
    qint64 nextPing = clock.MonotonicMs() + FOptions.PingIntervalMs;
    for (;;) {
        struct TJob {
            QHostAddress Desk;
            QString Action;
        };
        std::vector<TJob> jobs;
        {
            QMutexLocker lock(&FLock);
            for (;;) {
                if (FStop)
                    return;
                const qint64 now = clock.MonotonicMs();
                const bool pingDue = now >= nextPing;
                for (auto it = FDesks.begin(); it != FDesks.end(); ++it) {
                    if (it->ChangePending)
                        jobs.push_back({it.key(), QStringLiteral("SENDTOURNAMENTINFO")});
                    else if (pingDue)
                        jobs.push_back({it.key(), QStringLiteral("PING")});
                    it->ChangePending = false;
                }
                if (pingDue)
                    nextPing = now + FOptions.PingIntervalMs;
                if (!jobs.empty())
                    break;
                FWake.wait(&FLock, QDeadlineTimer(std::max<qint64>(1, nextPing - now)));
            }
        }
        QString code;
        try {
            code = store->TournamentCode();
        } catch (const std::exception&) {
        }
        for (const TJob& job : jobs) {
            const bool ok = Push(job.Desk, FOptions.PushPort, job.Action, FOptions.Password, code,
                                 FOptions.TimeoutMs);
            QMutexLocker lock(&FLock);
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
