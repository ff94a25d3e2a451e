#pragma once

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

// Reaches the desks that logged in: a "PING" to each every PingIntervalMs,
// and a "SENDTOURNAMENTINFO" to every other desk when one desk's update
// changed the tournament. Desks are known by the address their "LOGIN" came
// from; one that fails MaxFailures pushes in a row is forgotten. Runs on a
// thread of its own with its own database connection, so a desk that does
// not answer never holds up a request.
class TPlannerPusher : public QThread {
public:
    static constexpr int DefaultPingIntervalMs = 30000;
    static constexpr int MaxFailures = 3;

    struct TOptions {
        QString DatabaseFile;
        QString Password;
        quint16 PushPort = 9910;
        int PingIntervalMs = DefaultPingIntervalMs;
        // Connect and each wait for the desk's reply, as the desk's own.
        int TimeoutMs = 3000;
    };

    explicit TPlannerPusher(TOptions options);
    // Stops the thread and waits for it.
    ~TPlannerPusher() override;

    // Thread-safe; called from the connection threads.
    void Remember(const QHostAddress& desk);
    void TournamentChanged(const QHostAddress& by);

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

    const TOptions FOptions;
    mutable QMutex FLock;
    QWaitCondition FWake;
    QHash<QHostAddress, TDesk> FDesks;
    bool FStop = false;
};
