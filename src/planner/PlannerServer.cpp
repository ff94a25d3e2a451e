#include "planner/PlannerServer.h"

#include "core/Clock.h"
#include "messaging/RZMCFraming.h"
#include "planner/PlannerError.h"
#include "planner/PlannerService.h"
#include "planner/PlannerStore.h"

#include <QHash>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <utility>

namespace {

// Qt reads no further ahead of a request than this: what a client sends
// beyond its request waits in the kernel, not in our memory.
constexpr qint64 ReadBufferSize = 64 * 1024;
// After the reply, how long an orderly close may take before the
// connection is cut.
constexpr int CloseWaitMs = 1000;

qint64 Now() {
    return TClock::Instance().MonotonicMs();
}

// A peer reached through an IPv4 socket listening on both families shows as
// ::ffff:a.b.c.d; pushes go back over IPv4.
QHostAddress Plain(const QHostAddress& address) {
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(v4) : address;
}

// One connection on the reader thread, from accept to close. It owns its
// socket; the reader's context object owns it.
class TConnection : public QObject {
public:
    enum class TStage {
        Reading,   // the request is arriving
        Answering, // a connection thread has the request
        Replying,  // the reply drains to the client
        Closing,   // the reply is out, the close is under way
        Closed,
    };

    TConnection(quint64 id, QTcpSocket* socket, qint64 deadline, QObject* parent)
        : QObject(parent), Id(id), Socket(socket), Peer(Plain(socket->peerAddress())),
          LastActivity(Now()), Deadline(deadline) {
        socket->setParent(this);
        socket->setReadBufferSize(ReadBufferSize);
        Timer.setSingleShot(true);
        Timer.setTimerType(Qt::PreciseTimer);
    }

    const quint64 Id;
    QTcpSocket* const Socket;
    const QHostAddress Peer;
    QTimer Timer;
    TStage Stage = TStage::Reading;
    // The length prefix as it arrives, then the body.
    uchar Prefix[RZMCFraming::PrefixSize] = {};
    int PrefixRead = 0;
    qint64 Length = -1;
    QByteArray Body;
    // On TClock's monotonic scale: the last progress, and the end of the
    // whole request.
    qint64 LastActivity;
    const qint64 Deadline;
};

using TStage = TConnection::TStage;

} // namespace

// Accepts, reads every request as its bytes come, hands whole requests to
// the connection threads and writes their replies back: a client that
// trickles its request or reads its reply slowly holds a connection here,
// never a connection thread.
class TPlannerServer::TReader : public QThread {
public:
    explicit TReader(TPlannerServer* owner) : FOwner(owner), FOptions(owner->FOptions) {}

    quint16 Listen() {
        start();
        FReady.acquire();
        if (!FError.isEmpty())
            throw EPlannerError(FError);
        return FPort;
    }

    // From any thread: the reply to the request of `connection`, or nothing
    // to close it unanswered. Dropped when the connection or the reader is
    // gone.
    void Deliver(quint64 connection, const std::optional<QByteArray>& reply) {
        QMutexLocker lock(&FContextLock);
        if (FContext)
            QMetaObject::invokeMethod(
                FContext, [this, connection, reply] { Reply(connection, reply); },
                Qt::QueuedConnection);
    }

protected:
    void run() override {
        QObject context;
        QTcpServer server;
        if (!server.listen(FOptions.Listen, FOptions.Port)) {
            FError = QStringLiteral("Cannot listen on %1:%2: %3")
                         .arg(FOptions.Listen.toString())
                         .arg(FOptions.Port)
                         .arg(server.errorString());
            FReady.release();
            return;
        }
        FPort = server.serverPort();
        QObject::connect(&server, &QTcpServer::newConnection, &context,
                         [this, &server, &context] { Accept(server, context); });
        {
            QMutexLocker lock(&FContextLock);
            FContext = &context;
        }
        FReady.release();
        exec();
        {
            QMutexLocker lock(&FContextLock);
            FContext = nullptr;
        }
        server.close();
        // Whatever is still open is cut; the context takes the connections
        // with it.
        const QList<TConnection*> open = FConnections.values();
        for (TConnection* c : open)
            Close(c);
    }

private:
    void Accept(QTcpServer& server, QObject& context) {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            if (FConnections.size() >= std::max(1, FOptions.MaxPending)) {
                socket->abort();
                delete socket;
                continue;
            }
            auto* c =
                new TConnection(++FLastId, socket, Now() + FOptions.RequestDeadlineMs, &context);
            FConnections.insert(c->Id, c);
            QObject::connect(socket, &QIODevice::readyRead, c, [this, c] { Read(c); });
            QObject::connect(socket, &QIODevice::bytesWritten, c, [this, c] { Written(c); });
            QObject::connect(socket, &QAbstractSocket::disconnected, c, [this, c] { Close(c); });
            QObject::connect(socket, &QAbstractSocket::errorOccurred, c, [this, c] {
                if (c->Socket->state() == QAbstractSocket::UnconnectedState)
                    Close(c);
            });
            QObject::connect(&c->Timer, &QTimer::timeout, c, [this, c] { TimedOut(c); });
            Arm(c);
            // Bytes may have come with the connection.
            Read(c);
        }
    }

    // Takes in what has arrived of the request; a whole one goes to the
    // connection threads.
    void Read(TConnection* c) {
        if (c->Stage != TStage::Reading)
            return;
        QTcpSocket* s = c->Socket;
        bool progress = false;
        for (;;) {
            if (c->Length < 0) {
                const qint64 got = s->read(reinterpret_cast<char*>(c->Prefix) + c->PrefixRead,
                                           RZMCFraming::PrefixSize - c->PrefixRead);
                if (got < 0)
                    return Close(c);
                if (got == 0)
                    break;
                progress = true;
                c->PrefixRead += int(got);
                if (c->PrefixRead < RZMCFraming::PrefixSize)
                    continue;
                const qint64 length = qint64(c->Prefix[0]) << 24 | qint64(c->Prefix[1]) << 16 |
                                      qint64(c->Prefix[2]) << 8 | qint64(c->Prefix[3]);
                if (length > FOptions.MaxRequestSize || length > RZMCFraming::MaxSupportedLength)
                    return Close(c);
                c->Length = length;
            } else if (c->Body.size() < c->Length) {
                // The body grows with what arrives, never ahead of it to the
                // declared length.
                const qint64 step = std::min(c->Length - c->Body.size(), s->bytesAvailable());
                if (step <= 0)
                    break;
                const qsizetype had = c->Body.size();
                c->Body.resize(had + step);
                const qint64 got = s->read(c->Body.data() + had, step);
                if (got < 0)
                    return Close(c);
                c->Body.resize(had + got);
                if (got == 0)
                    break;
                progress = true;
            }
            if (c->Length >= 0 && c->Body.size() == c->Length) {
                c->Stage = TStage::Answering;
                c->Timer.stop();
                FOwner->Submit({c->Id, std::exchange(c->Body, {}), c->Peer});
                return;
            }
        }
        if (progress) {
            c->LastActivity = Now();
            Arm(c);
        }
    }

    void Reply(quint64 id, const std::optional<QByteArray>& reply) {
        TConnection* c = FConnections.value(id);
        if (!c || c->Stage != TStage::Answering)
            return;
        if (!reply || reply->size() > RZMCFraming::MaxSupportedLength)
            return Close(c);
        c->Stage = TStage::Replying;
        c->LastActivity = Now();
        // Qt keeps what the socket cannot take yet and sends it as the
        // client reads.
        if (c->Socket->write(RZMCFraming::LengthPrefix(quint32(reply->size()))) < 0 ||
            c->Socket->write(*reply) < 0)
            return Close(c);
        Arm(c);
    }

    void Written(TConnection* c) {
        if (c->Stage != TStage::Replying)
            return;
        c->LastActivity = Now();
        if (c->Socket->bytesToWrite() > 0)
            return Arm(c);
        c->Stage = TStage::Closing;
        Arm(c);
        // Closes at once when nothing is left to send, and says so.
        c->Socket->disconnectFromHost();
    }

    // When the connection's current wait ends, on TClock's scale; -1 for
    // none.
    qint64 Due(const TConnection* c) const {
        switch (c->Stage) {
        case TStage::Reading:
            return std::min(c->LastActivity + FOptions.WaitMs, c->Deadline);
        case TStage::Replying:
            return c->LastActivity + FOptions.ReplyWaitMs;
        case TStage::Closing:
            return c->LastActivity + CloseWaitMs;
        case TStage::Answering:
        case TStage::Closed:
            break;
        }
        return -1;
    }

    void Arm(TConnection* c) {
        const qint64 due = Due(c);
        if (due < 0)
            c->Timer.stop();
        else
            c->Timer.start(int(std::clamp<qint64>(due - Now(), 0, INT_MAX)));
    }

    void TimedOut(TConnection* c) {
        const qint64 due = Due(c);
        if (due < 0)
            return;
        // The timer may run ahead of the clock the limits are kept on.
        if (Now() < due)
            return Arm(c);
        Close(c);
    }

    void Close(TConnection* c) {
        if (c->Stage == TStage::Closed)
            return;
        c->Stage = TStage::Closed;
        FConnections.remove(c->Id);
        c->Timer.stop();
        QObject::disconnect(c->Socket, nullptr, c, nullptr);
        c->Socket->abort();
        // Not at once: this may run inside one of the socket's own signals.
        c->deleteLater();
    }

    TPlannerServer* const FOwner;
    const TPlannerServerOptions& FOptions;
    QSemaphore FReady;
    QString FError;
    quint16 FPort = 0;
    // Lives while the event loop runs; replies are queued to it.
    QMutex FContextLock;
    QObject* FContext = nullptr;
    // On the reader thread only.
    QHash<quint64, TConnection*> FConnections;
    quint64 FLastId = 0;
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
            store = std::make_unique<TPlannerStore>(FOwner->FDatabase);
        } catch (const EKestroError& e) {
            FError = e.Message();
        }
        FReady.release();
        if (!store)
            return;
        // Jobs come from the reader only, so it exists while there are any.
        while (std::optional<TJob> job = FOwner->Take()) {
            std::optional<QByteArray> reply;
            if (!store)
                store = Reopen();
            if (store)
                reply = FOwner->FService.Answer(*store, job->Body, job->Peer);
            // A request without an answer may have met a lost connection (a
            // database server that restarted): the next one gets a new one.
            if (!reply && store && !store->IsConnected())
                store.reset();
            FOwner->FReader->Deliver(job->Connection, reply);
        }
    }

private:
    // Null while the database cannot be reached; the request is then closed
    // unanswered, and the desk sends it again.
    std::unique_ptr<TPlannerStore> Reopen() {
        try {
            return std::make_unique<TPlannerStore>(FOwner->FDatabase);
        } catch (const std::exception&) {
            return nullptr;
        }
    }

    TPlannerServer* const FOwner;
    QSemaphore FReady;
    QString FError;
};

TPlannerServer::TPlannerServer(PlannerSql::TStoreAddress database, TPlannerService& service,
                               TPlannerServerOptions options)
    : FDatabase(std::move(database)), FService(service), FOptions(std::move(options)) {}

TPlannerServer::~TPlannerServer() {
    Stop();
}

quint16 TPlannerServer::Start() {
    try {
        for (int i = 0; i < std::max(1, FOptions.Workers); ++i) {
            FWorkers.push_back(std::make_unique<TWorker>(this));
            FWorkers.back()->Open();
        }
        FReader = std::make_unique<TReader>(this);
        FPort = FReader->Listen();
    } catch (...) {
        Stop();
        throw;
    }
    return FPort;
}

void TPlannerServer::Stop() {
    // The reader first: no new requests, every connection closed.
    if (FReader) {
        FReader->quit();
        FReader->wait();
    }
    {
        QMutexLocker lock(&FLock);
        FStopping = true;
        FJobs.clear();
        FQueued.wakeAll();
    }
    for (auto& w : FWorkers)
        w->wait();
    FWorkers.clear();
    FReader.reset();
}

void TPlannerServer::Submit(TJob job) {
    QMutexLocker lock(&FLock);
    if (FStopping)
        return;
    FJobs.push_back(std::move(job));
    FQueued.wakeOne();
}

std::optional<TPlannerServer::TJob> TPlannerServer::Take() {
    QMutexLocker lock(&FLock);
    while (FJobs.empty() && !FStopping)
        FQueued.wait(&FLock);
    if (FStopping)
        return std::nullopt;
    TJob job = std::move(FJobs.front());
    FJobs.pop_front();
    return job;
}
