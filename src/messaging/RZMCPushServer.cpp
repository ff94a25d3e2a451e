/*
 * Accepts pushed connections on a thread of its own and hands each one to the owner on a separate
 * worker thread. Listen() starts the listener thread and blocks on a semaphore until run() has
 * either bound the port or failed, then returns the port or throws. The server and its worker set
 * live only inside run() and are touched only from the listener thread's event loop. Each accepted
 * descriptor becomes a QTcpSocket inside its worker, which passes it to TCPServerOnExecuteHandler;
 * finished workers are removed and deleted, and on shutdown every worker is asked to stop and
 * waited for.
 */
#include "messaging/RZMCPushServer.h"

#include "messaging/RZMCBase.h"

#include <QHostAddress>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

class TRZMCPushWorker : public QThread {
public:
    TRZMCPushWorker(TRZMCBase* owner, qintptr descriptor)
        : FOwner(owner), FDescriptor(descriptor) {}
    // Deleting a worker blocks until run() returns, so the handler it calls has to notice the
    // interruption request to let a shutdown finish.
    ~TRZMCPushWorker() override {
        requestInterruption();
        quit();
        wait();
    }

protected:
    void run() override {
        // Nothing may leave a thread's run(); a peer must not be able to end
        // the program.
        try {
            // Created inside run() so the socket belongs to the worker's thread; it closes when
            // run() returns.
            QTcpSocket socket;
            // A descriptor that cannot be adopted ends the worker at once; finished still fires,
            // so the server still reaps it.
            if (!socket.setSocketDescriptor(FDescriptor))
                return;
            FOwner->TCPServerOnExecuteHandler(socket);
        } catch (...) {
        }
    }

private:
    TRZMCBase* const FOwner;
    const qintptr FDescriptor;
};

class TRZMCPushServer : public QTcpServer {
public:
    explicit TRZMCPushServer(TRZMCBase* owner) : FOwner(owner) {}
    ~TRZMCPushServer() override { StopWorkers(); }

    void StopWorkers() {
        close();
        // Interrupting every worker before deleting any lets them all wind down together instead
        // of one after another.
        for (TRZMCPushWorker* w : std::as_const(FWorkers))
            w->requestInterruption();
        for (TRZMCPushWorker* w : std::as_const(FWorkers))
            delete w; // waits for it
        FWorkers.clear();
    }

protected:
    void incomingConnection(qintptr descriptor) override {
        // The set still holds workers whose run() has returned but which have not yet been reaped,
        // so they count against the limit.
        if (FWorkers.size() >= FOwner->Limits().MaxPushConnections) {
            // Adopting the descriptor lets abort() close the refused connection at once; the peer
            // gets no reply.
            QTcpSocket refused;
            if (refused.setSocketDescriptor(descriptor))
                refused.abort();
            return;
        }
        auto* worker = new TRZMCPushWorker(FOwner, descriptor);
        FWorkers.insert(worker);
        // Queued to this thread: the worker is reaped after run() returned.
        connect(worker, &QThread::finished, this, [this, worker] {
            // A worker that is no longer in the set is not deleted again.
            if (FWorkers.remove(worker))
                delete worker;
        });
        worker->start();
    }

private:
    TRZMCBase* const FOwner;
    QSet<TRZMCPushWorker*> FWorkers;
};

} // namespace

TRZMCPushListener::TRZMCPushListener(TRZMCBase* owner, int port) : FOwner(owner), FPort(port) {}

TRZMCPushListener::~TRZMCPushListener() {
    requestInterruption();
    quit();
    wait();
}

int TRZMCPushListener::Listen() {
    start();
    // Released by run() both after a successful listen and after a failure.
    FReady.acquire();
    // The port stays 0 on failure; waiting for run() to end makes sure the thread is gone before
    // the exception leaves.
    if (FListeningPort == 0) {
        wait();
        throw ETransportError(
            QStringLiteral("Cannot listen on port %1: %2").arg(FPort).arg(FError),
            TTransportErrorKind::ConnectFailed);
    }
    return FListeningPort;
}

void TRZMCPushListener::run() {
    TRZMCPushServer server(FOwner);
    // Any is the dual-stack address: every local IPv6 and IPv4 address where
    // the system has IPv6, every IPv4 address where it has not.
    if (FPort < 0 || FPort > 65535 || !server.listen(QHostAddress::Any, quint16(FPort))) {
        // A port such as 70000 is rejected here without trying to listen.
        FError = FPort < 0 || FPort > 65535 ? QStringLiteral("no such port") : server.errorString();
        FReady.release();
        return;
    }
    // With FPort 0 the system chooses a free port, and this records the one actually bound.
    FListeningPort = server.serverPort();
    FReady.release();
    exec();
    // exec() returns once quit() is called; the workers are stopped while the server still exists
    // on this thread.
    server.StopWorkers();
}
