#pragma once

#include "planner/PlannerSql.h"

#include <QByteArray>
#include <QHostAddress>
#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

class TPlannerService;

struct TPlannerServerOptions {
    QHostAddress Listen = QHostAddress(QHostAddress::LocalHost);
    // 0 lets the system pick a free port (tests).
    quint16 Port = 9911;
    // Connection threads, each with its own database connection. They only
    // ever see whole requests, so slow clients cannot hold them.
    int Workers = 8;
    // Connections open at once: arriving, waiting for a thread or taking
    // their reply. More are closed unanswered.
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
// answered on the connection it arrived on. One thread with an event loop
// accepts connections, reads requests as their bytes come and writes the
// replies; a fixed set of connection threads answer whole requests through
// the shared service.
class TPlannerServer {
public:
    TPlannerServer(PlannerSql::TStoreAddress database, TPlannerService& service,
                   TPlannerServerOptions options);
    // Stops first.
    ~TPlannerServer();
    TPlannerServer(const TPlannerServer&) = delete;
    TPlannerServer& operator=(const TPlannerServer&) = delete;

    // Opens the connection threads' stores and starts listening; returns the
    // port listened on. Throws EPlannerError.
    quint16 Start();
    // Stops accepting and closes every connection at once, lets every
    // connection thread finish the request in hand (its reply is not sent),
    // and returns when all threads are gone.
    void Stop();

    quint16 Port() const { return FPort; }

private:
    class TReader;
    class TWorker;
    friend class TReader;
    friend class TWorker;

    // A whole request, and the connection its reply goes back to.
    struct TJob {
        quint64 Connection = 0;
        QByteArray Body;
        QHostAddress Peer;
    };

    // From the reader: a request for the connection threads.
    void Submit(TJob job);
    // For a connection thread: the next request, or nothing once stopping.
    std::optional<TJob> Take();

    const PlannerSql::TStoreAddress FDatabase;
    TPlannerService& FService;
    const TPlannerServerOptions FOptions;
    quint16 FPort = 0;

    QMutex FLock;
    QWaitCondition FQueued;
    std::deque<TJob> FJobs;
    bool FStopping = false;

    std::unique_ptr<TReader> FReader;
    std::vector<std::unique_ptr<TWorker>> FWorkers;
};
