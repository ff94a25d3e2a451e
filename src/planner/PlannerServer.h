#pragma once

#include <QHostAddress>
#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include <deque>
#include <memory>
#include <vector>

class TPlannerService;

struct TPlannerServerOptions {
    QHostAddress Listen = QHostAddress(QHostAddress::LocalHost);
    // 0 lets the system pick a free port (tests).
    quint16 Port = 9911;
    // Connection threads, each with its own database connection.
    int Workers = 8;
    // Accepted connections waiting for a thread; more are closed unanswered.
    int MaxPending = 64;
    // Each wait on the client while the request arrives, and the whole request.
    int WaitMs = 3000;
    int RequestDeadlineMs = 15000;
    // Each wait while a reply drains to a slow client.
    int ReplyWaitMs = 15000;
    // A declared request length above this closes the connection.
    qint64 MaxRequestSize = qint64(4) << 20;
};

// The planner's listening side: one request and one reply per connection,
// answered on the connection it arrived on. A listener thread accepts; a
// fixed set of connection threads answer through the shared service.
class TPlannerServer {
public:
    TPlannerServer(QString databaseFile, TPlannerService& service, TPlannerServerOptions options);
    // Stops first.
    ~TPlannerServer();
    TPlannerServer(const TPlannerServer&) = delete;
    TPlannerServer& operator=(const TPlannerServer&) = delete;

    // Opens the connection threads' stores and starts listening; returns the
    // port listened on. Throws EPlannerError.
    quint16 Start();
    // Stops accepting, lets every thread finish the request in hand, closes
    // connections still waiting, and returns when all threads are gone.
    void Stop();

    quint16 Port() const { return FPort; }

private:
    class TListener;
    class TWorker;
    friend class TListener;
    friend class TWorker;

    // From the listener: queue an accepted connection, or refuse it.
    bool Offer(qintptr descriptor);
    // For a worker: the next connection, or -1 once stopping.
    qintptr Take();

    const QString FDatabaseFile;
    TPlannerService& FService;
    const TPlannerServerOptions FOptions;
    quint16 FPort = 0;

    QMutex FLock;
    QWaitCondition FQueued;
    std::deque<qintptr> FPending;
    bool FStopping = false;

    std::unique_ptr<TListener> FListener;
    std::vector<std::unique_ptr<TWorker>> FWorkers;
};
