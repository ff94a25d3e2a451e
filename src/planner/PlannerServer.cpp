#include "planner/PlannerServer.h"

#include "core/Clock.h"
#include "messaging/RZMCFraming.h"
#include "planner/PlannerError.h"
#include "planner/PlannerService.h"
#include "planner/PlannerStore.h"

#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <functional>

#include <unistd.h>

namespace {

// Hands accepted descriptors on instead of making sockets on this thread:
// each connection's socket belongs to the thread that answers it.
class TAcceptingServer : public QTcpServer {
public:
    explicit TAcceptingServer(std::function<void(qintptr)> accept) : FAccept(std::move(accept)) {}

protected:
    void incomingConnection(qintptr descriptor) override { FAccept(descriptor); }

private:
    std::function<void(qintptr)> FAccept;
};

void CloseDescriptor(qintptr descriptor) {
    QTcpSocket socket;
    if (socket.setSocketDescriptor(descriptor))
        socket.abort();
    else
        ::close(int(descriptor));
}

// A peer reached through an IPv4 socket listening on both families shows as
// ::ffff:a.b.c.d; pushes go back over IPv4.
QHostAddress Plain(const QHostAddress& address) {
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(v4) : address;
}

} // namespace

class TPlannerServer::TListener : public QThread {
public:
    explicit TListener(TPlannerServer* owner) : FOwner(owner) {}

    quint16 Listen() {
        start();
        FReady.acquire();
        if (!FError.isEmpty())
            throw EPlannerError(FError);
        return FPort;
    }

protected:
    void run() override {
        TAcceptingServer server([this](qintptr d) {
            if (!FOwner->Offer(d))
                CloseDescriptor(d);
        });
        if (!server.listen(FOwner->FOptions.Listen, FOwner->FOptions.Port)) {
            FError = QStringLiteral("Cannot listen on %1:%2: %3")
                         .arg(FOwner->FOptions.Listen.toString())
                         .arg(FOwner->FOptions.Port)
                         .arg(server.errorString());
            FReady.release();
            return;
        }
        FPort = server.serverPort();
        FReady.release();
        // Short waits keep Stop() prompt without an event loop.
        while (!isInterruptionRequested())
            server.waitForNewConnection(100);
        server.close();
    }

private:
    TPlannerServer* const FOwner;
    QSemaphore FReady;
    QString FError;
    quint16 FPort = 0;
};

class TPlannerServer::TWorker : public QThread {
public:
    explicit TWorker(TPlannerServer* owner) : FOwner(owner) {}

    // Waits until the thread has its store, or throws what opening it raised.
    void Open() {
        start();
        FReady.acquire();
        if (!FError.isEmpty())
            throw EPlannerError(FError);
    }

protected:
    void run() override {
        std::unique_ptr<TPlannerStore> store;
        try {
            store = std::make_unique<TPlannerStore>(FOwner->FDatabaseFile);
        } catch (const EKestroError& e) {
            FError = e.Message();
        }
        FReady.release();
        if (!store)
            return;
        for (qintptr d = FOwner->Take(); d != -1; d = FOwner->Take())
            Serve(*store, d);
    }

private:
    void Serve(TPlannerStore& store, qintptr descriptor) {
        const TPlannerServerOptions& o = FOwner->FOptions;
        QTcpSocket socket;
        if (!socket.setSocketDescriptor(descriptor)) {
            ::close(int(descriptor));
            return;
        }
        try {
            const qint64 deadline = TClock::Instance().MonotonicMs() + o.RequestDeadlineMs;
            const QByteArray request =
                RZMCFraming::ReadMessage(socket, o.MaxRequestSize, {o.WaitMs, deadline});
            const std::optional<QByteArray> reply =
                FOwner->FService.Answer(store, request, Plain(socket.peerAddress()));
            if (reply)
                RZMCFraming::WriteMessage(socket, *reply, {o.ReplyWaitMs, -1});
            socket.disconnectFromHost();
            if (socket.state() != QAbstractSocket::UnconnectedState)
                socket.waitForDisconnected(1000);
        } catch (const std::exception&) {
            // Broken framing, a client that went away or took too long: the
            // connection is simply closed.
        }
        socket.abort();
    }

    TPlannerServer* const FOwner;
    QSemaphore FReady;
    QString FError;
};

TPlannerServer::TPlannerServer(QString databaseFile, TPlannerService& service,
                               TPlannerServerOptions options)
    : FDatabaseFile(std::move(databaseFile)), FService(service), FOptions(std::move(options)) {}

TPlannerServer::~TPlannerServer() {
    Stop();
}

quint16 TPlannerServer::Start() {
    try {
        for (int i = 0; i < std::max(1, FOptions.Workers); ++i) {
            FWorkers.push_back(std::make_unique<TWorker>(this));
            FWorkers.back()->Open();
        }
        FListener = std::make_unique<TListener>(this);
        FPort = FListener->Listen();
    } catch (...) {
        Stop();
        throw;
    }
    return FPort;
}

void TPlannerServer::Stop() {
    if (FListener) {
        FListener->requestInterruption();
        FListener->wait();
        FListener.reset();
    }
    std::deque<qintptr> unserved;
    {
        QMutexLocker lock(&FLock);
        FStopping = true;
        unserved.swap(FPending);
        FQueued.wakeAll();
    }
    for (qintptr d : unserved)
        CloseDescriptor(d);
    for (auto& w : FWorkers)
        w->wait();
    FWorkers.clear();
}

bool TPlannerServer::Offer(qintptr descriptor) {
    QMutexLocker lock(&FLock);
    if (FStopping || int(FPending.size()) >= FOptions.MaxPending)
        return false;
    FPending.push_back(descriptor);
    FQueued.wakeOne();
    return true;
}

qintptr TPlannerServer::Take() {
    QMutexLocker lock(&FLock);
    while (FPending.empty() && !FStopping)
        FQueued.wait(&FLock);
    if (FStopping)
        return -1;
    const qintptr d = FPending.front();
    FPending.pop_front();
    return d;
}
