#pragma once

#include "planner/PlannerSql.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <functional>
#include <set>

class TPlannerStore;

// Reaches the desks that logged in: a "PING" to each every PingIntervalMs,
// and a "SENDTOURNAMENTINFO" when the tournament changed: to every other
// desk when a desk's update through this process changed it, and to every
// desk when it changed otherwise (an update through another planner process
// on the same database, an import). The second kind is found by watching
// the store's revision: a revision that no update of this process claims
// within one WatchIntervalMs was made elsewhere. Desks are known by the
// address their "LOGIN" came from and the push port it named (PushPort when
// it named none), so several desks on one machine are told apart; one that
// fails MaxFailures pushes in a row is forgotten. Runs on a thread of its
// own with its own database connection, so a desk that does not answer never
// holds up a request.
class TPlannerPusher : public QThread {
public:
    static constexpr int DefaultPingIntervalMs = 30000;
    static constexpr int DefaultWatchIntervalMs = 500;
    static constexpr int MaxFailures = 3;

    struct TOptions {
        PlannerSql::TStoreAddress Database;
        QString Password;
        quint16 PushPort = 9910;
        int PingIntervalMs = DefaultPingIntervalMs;
        // Connect and each wait for the desk's reply, as the desk's own.
        int TimeoutMs = 3000;
        int WatchIntervalMs = DefaultWatchIntervalMs;
    };

    using TRevisionEvent = std::function<void(qint64 revision)>;

    explicit TPlannerPusher(TOptions options);
    // Stops the thread and waits for it.
    ~TPlannerPusher() override;

    // Before start(): told, on the pusher's thread, of every revision made
    // elsewhere, before the desks are.
    void SetOnChangedElsewhere(TRevisionEvent handler) { FOnChangedElsewhere = std::move(handler); }

    // Thread-safe; called from the connection threads. `pushPort` 0: the
    // options' PushPort.
    void Remember(const QHostAddress& desk, quint16 pushPort = 0);
    // `revision` is what the change committed (0 when not known). An update
    // does not say which of several desks on its address sent it: they are
    // all told.
    void TournamentChanged(const QHostAddress& by, qint64 revision = 0);

    // The address of every desk known, one entry per desk.
    QList<QHostAddress> Desks() const;

    // Sends one push and tells whether the desk accepted it ("REPLY", 1).
    static bool Push(const QHostAddress& desk, quint16 port, const QString& action,
                     const QString& password, const QString& tournamentCode, int timeoutMs);

protected:
    void run() override;

private:
    struct TDesk {
        int Failures = 0;
        bool ChangePending = false;
    };

    // Judges the revisions read at the last look (see the class comment)
    // and reads the revision again.
    void Watch(TPlannerStore& store);

    const TOptions FOptions;
    TRevisionEvent FOnChangedElsewhere;
    mutable QMutex FLock;
    QWaitCondition FWake;
    // By address and push port.
    QHash<QPair<QHostAddress, quint16>, TDesk> FDesks;
    bool FStop = false;
    // Revisions committed through this process and not yet judged.
    std::set<qint64> FClaimed;
    // On the pusher's thread: revisions up to FJudged are accounted for,
    // those up to FLastRead wait for the next look. -1 before the first.
    qint64 FJudged = -1;
    qint64 FLastRead = -1;
};
