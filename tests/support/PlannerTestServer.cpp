/*
 * Runs a blocking QTcpServer on its own thread and serves one connection at a time. Each message
 * is read with RZMCFraming, gunzipped and parsed, and its action, password and tournament code are
 * taken out. Pick then chooses an answer under FLock, and the answer is sent according to its
 * kind. Calls from the test thread share that lock with the server thread, and Record wakes anyone
 * in WaitForRequests. The constructor blocks until the port is known, and the destructor stops the
 * thread before the other members go.
 */
#include "PlannerTestServer.h"

#include "messaging/GzipStream.h"
#include "messaging/RZMCFraming.h"
#include "messaging/RZMCXml.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <stdexcept>

class TPlannerTestServer::TThread : public QThread {
public:
    explicit TThread(TPlannerTestServer* owner) : FOwner(owner) {}
    // run, Sleep and NeverAnswer all poll the interruption flag, so wait() returns once the loop
    // in progress sees it.
    ~TThread() override {
        requestInterruption();
        wait();
    }

    quint16 Listen() {
        start();
        // Blocks until run has tried to listen; FPort is written before the release and stays 0 if
        // listening failed.
        FReady.acquire();
        return FPort;
    }

protected:
    void run() override {
        QTcpServer server;
        // Port 0 lets the system pick a free port.
        if (server.listen(QHostAddress::LocalHost, 0))
            FPort = server.serverPort();
        FReady.release();
        if (!FPort)
            return;
        while (!isInterruptionRequested()) {
            if (!server.waitForNewConnection(20))
                continue;
            std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            if (socket)
                Serve(*socket);
        }
    }

private:
    // Returns false when interrupted, so Serve drops the connection without answering.
    bool Sleep(int ms) {
        QDeadlineTimer until(ms);
        while (!until.hasExpired() && !isInterruptionRequested())
            msleep(5);
        return !isInterruptionRequested();
    }

    void Serve(QTcpSocket& socket) {
        const TWaitLimits limits{2000, -1};
        try {
            TRequest request;
            // Both the framed message and, below, its decompressed form are limited to 1 << 30
            // bytes.
            request.Body = RZMCFraming::ReadMessage(socket, qint64(1) << 30, limits);
            TRZMCXml xml;
            // A body that is not gzip or valid XML is still recorded, with empty action fields,
            // and is answered like an unknown action.
            try {
                request.Xml = Gzip::Decompress(request.Body, qint64(1) << 30);
                xml.LoadFromBytes(request.Xml);
            } catch (const std::exception&) {
            }
            if (const TXMLNode* action = xml.ActionNode()) {
                request.Action = xml.GetItemAsString(action, u"ID");
                request.Password = xml.GetItemAsString(action, u"Password");
                request.TournamentCode = xml.GetItemAsString(action, u"Unicode");
            }
            // Pick runs before Record, so the answer is already chosen when WaitForRequests sees
            // the request; the action is copied first because the request is moved away.
            const TAnswer answer = FOwner->Pick(request);
            const QString action = request.Action;
            FOwner->Record(std::move(request));
            if (answer.DelayMs > 0 && !Sleep(answer.DelayMs))
                return;

            switch (answer.Kind) {
            case TAnswer::TKind::Reply: {
                TRZMCXml reply(answer.Id, QString(), QString());
                // A negative Result leaves out both Action and Result, for replies that lack them.
                if (answer.Result >= 0) {
                    if (answer.Message.isEmpty())
                        reply.AddActionResult(action, answer.Result);
                    else
                        reply.AddActionResult(action, answer.Result, answer.Message);
                }
                if (answer.Fill)
                    answer.Fill(xml, reply);
                RZMCFraming::WriteMessage(socket, Gzip::Compress(reply.SaveToBytes()), limits);
                break;
            }
            case TAnswer::TKind::Raw:
                socket.write(answer.Raw);
                // Drains the write buffer so the raw bytes leave before the disconnect; a 2000 ms
                // stall gives up.
                while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(2000)) {
                }
                break;
            case TAnswer::TKind::CloseWithoutAnswer:
                break;
            case TAnswer::TKind::NeverAnswer:
                // Holds the connection until the client disconnects or the server stops, polling
                // every 20 ms.
                while (!isInterruptionRequested() &&
                       socket.state() == QAbstractSocket::ConnectedState)
                    socket.waitForReadyRead(20);
                break;
            }
        } catch (const std::exception&) {
        }
        // Each connection carries one request; this closes it, waiting up to a second.
        socket.disconnectFromHost();
        if (socket.state() != QAbstractSocket::UnconnectedState)
            socket.waitForDisconnected(1000);
    }

    TPlannerTestServer* const FOwner;
    QSemaphore FReady;
    quint16 FPort = 0;
};

TPlannerTestServer::TPlannerTestServer() : FThread(std::make_unique<TThread>(this)) {
    FPort = FThread->Listen();
    if (!FPort)
        throw std::runtime_error("the planner test server cannot listen on 127.0.0.1");
}

TPlannerTestServer::~TPlannerTestServer() {
    // Stopping the thread first keeps it from calling Pick or Record on members that are being
    // destroyed.
    FThread.reset();
}

void TPlannerTestServer::SetCredentials(const QString& password, const QString& tournamentCode) {
    QMutexLocker lock(&FLock);
    FCheckCredentials = true;
    FPassword = password;
    FTournamentCode = tournamentCode;
}

void TPlannerTestServer::Script(const QString& action, TAnswer answer) {
    QMutexLocker lock(&FLock);
    FScript.insert(action, std::move(answer));
}

void TPlannerTestServer::ScriptOnce(const QString& action, TAnswer answer) {
    QMutexLocker lock(&FLock);
    FOnce[action].push_back(std::move(answer));
}

std::vector<TPlannerTestServer::TRequest> TPlannerTestServer::Requests() const {
    QMutexLocker lock(&FLock);
    return FRequests;
}

bool TPlannerTestServer::WaitForRequests(int count, int timeoutMs) const {
    QDeadlineTimer until(timeoutMs);
    QMutexLocker lock(&FLock);
    // The loop covers spurious wakeups, and the single deadline caps the total wait at timeoutMs.
    while (int(FRequests.size()) < count)
        if (!FRecorded.wait(&FLock, until))
            return false;
    return true;
}

TPlannerTestServer::TAnswer TPlannerTestServer::Pick(const TRequest& request) {
    QMutexLocker lock(&FLock);
    if (FCheckCredentials) {
        // Credentials win over the script: a wrong password gets result 3 even for a scripted
        // LOGIN, and no ScriptOnce entry is used up.
        if (request.Password != FPassword)
            return Result(3);
        if (request.Action == u"SENDUPDATE" && request.TournamentCode != FTournamentCode)
            return Result(4);
    }
    // One-shot answers come first, in the order they were added; once they run out, the persistent
    // script applies, or result 1.
    auto once = FOnce.find(request.Action);
    if (once != FOnce.end() && !once->empty()) {
        TAnswer answer = std::move(once->front());
        once->pop_front();
        return answer;
    }
    return FScript.value(request.Action, Result(1));
}

void TPlannerTestServer::Record(TRequest request) {
    QMutexLocker lock(&FLock);
    FRequests.push_back(std::move(request));
    FRecorded.wakeAll();
}

TPlannerTestServer::TAnswer TPlannerTestServer::Result(int result) {
    TAnswer a;
    a.Result = result;
    return a;
}

TPlannerTestServer::TAnswer TPlannerTestServer::Raw(QByteArray bytes) {
    TAnswer a;
    a.Kind = TAnswer::TKind::Raw;
    a.Raw = std::move(bytes);
    return a;
}

TPlannerTestServer::TAnswer TPlannerTestServer::CloseWithoutAnswer() {
    TAnswer a;
    a.Kind = TAnswer::TKind::CloseWithoutAnswer;
    return a;
}

TPlannerTestServer::TAnswer TPlannerTestServer::NeverAnswer() {
    TAnswer a;
    a.Kind = TAnswer::TKind::NeverAnswer;
    return a;
}
