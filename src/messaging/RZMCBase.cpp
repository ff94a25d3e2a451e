/*
 * Runs the RZMC client component: a locked queue of update documents, a background thread that
 * drains it, a push listener, and mutex-guarded settings that are read as snapshots. The update
 * thread takes one queued document per pass and runs the OnProcessUpdate handler on the thread of
 * the main context object, waiting in short slices for it to finish. Each push connection goes
 * through TCPServerOnExecuteHandler. It reads one framed message, and AnswerPush unzips it, loads
 * it as a TRZMCXml and checks the password (and, for SENDUPDATE, the tournament code). AnswerPush
 * then calls OnReceiveData and builds a gzipped reply carrying a numeric action result. The
 * destructor stops the listener, then the thread, then the main context.
 */
#include "messaging/RZMCBase.h"

#include "core/Clock.h"
#include "messaging/RZMCPushServer.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutexLocker>
#include <QObject>
#include <QSemaphore>
#include <QTcpSocket>

// --- update list -----------------------------------------------------------

void TRZMCUpdateList::Add(std::unique_ptr<TRZMCXml> xml) {
    // Add can run on any thread while the update thread calls TakeFirst, so both sides hold the
    // same lock.
    QMutexLocker lock(&FLock);
    FItems.push_back(std::move(xml));
}

std::unique_ptr<TRZMCXml> TRZMCUpdateList::TakeFirst() {
    QMutexLocker lock(&FLock);
    // An empty queue gives nullptr, which the update thread treats as nothing to do on this pass.
    if (FItems.empty())
        return nullptr;
    std::unique_ptr<TRZMCXml> first = std::move(FItems.front());
    FItems.pop_front();
    return first;
}

int TRZMCUpdateList::Count() const {
    QMutexLocker lock(&FLock);
    return int(FItems.size());
}

// --- update thread ---------------------------------------------------------

TRZMCThread::TRZMCThread(TRZMCBase* owner) : FRZMCBase(owner) {}

// Interruption ends both the run loop and the sliced wait in ProcessUpdate. wait() then blocks
// until run returns.
TRZMCThread::~TRZMCThread() {
    requestInterruption();
    quit();
    wait();
}

void TRZMCThread::run() {
    while (!isInterruptionRequested() && !QCoreApplication::closingDown()) {
        try {
            // Only one document is taken per pass, and each pass ends with a 50 ms sleep. A full
            // queue therefore drains at no more than about 20 updates per second.
            std::unique_ptr<TRZMCXml> next = FRZMCBase->UpdateList().TakeFirst();
            if (next) {
                FUpdateXML = std::move(next);
                ProcessUpdate();
            }
        } catch (const EKestroError&) {
        }
        // Only the thread's own share is released here. A handler call still queued keeps the
        // document alive through its own copy.
        FUpdateXML.reset();
        msleep(50);
    }
}

void TRZMCThread::ProcessUpdate() {
    // The handler is copied under the lock, so a SetOnProcessUpdate made meanwhile does not affect
    // this call.
    const TOnProcessUpdateEvent handler = FRZMCBase->OnProcessUpdate();
    if (!handler)
        return;
    // The main thread may be busy or already tearing us down, so we wait for
    // the call in slices and give up when asked to stop. The call then is
    // dropped with the context object, before this thread object goes.
    auto done = std::make_shared<QSemaphore>();
    const std::shared_ptr<TRZMCXml> xml = FUpdateXML;
    QMetaObject::invokeMethod(
        FRZMCBase->MainContext(),
        [this, handler, xml, done] {
            try {
                // Handler exceptions are swallowed so that release always runs. Otherwise this
                // thread would keep polling until it was interrupted.
                handler(this, *xml);
            } catch (const std::exception&) {
            }
            done->release();
        },
        Qt::QueuedConnection);
    // Waits in 20 ms slices so that an interruption request is noticed within one slice.
    while (!done->tryAcquire(1, 20))
        if (isInterruptionRequested())
            return;
}

// --- component -------------------------------------------------------------

TRZMCBase::TRZMCBase() : FMainContext(std::make_unique<QObject>()) {
    // The thread starts at once and begins polling the update list, which may still be empty.
    RZMCThread = std::make_unique<TRZMCThread>(this);
    RZMCThread->start();
}

TRZMCBase::~TRZMCBase() {
    // The listener goes first so no new connection calls into this object. Resetting the thread
    // interrupts and joins it, and only then is the main context destroyed.
    StopListening();
    RZMCThread.reset();
    FMainContext.reset();
}

QString TRZMCBase::TournamentCode() const {
    QMutexLocker lock(&FLock);
    return FTournamentcode;
}

void TRZMCBase::SetTournamentCode(const QString& code) {
    QMutexLocker lock(&FLock);
    FTournamentcode = code;
}

QString TRZMCBase::Password() const {
    QMutexLocker lock(&FLock);
    return FPassword;
}

void TRZMCBase::SetPassword(const QString& password) {
    QMutexLocker lock(&FLock);
    FPassword = password;
}

QString TRZMCBase::ServerName() const {
    QMutexLocker lock(&FLock);
    return FServerName;
}

void TRZMCBase::SetServerName(const QString& name) {
    QMutexLocker lock(&FLock);
    FServerName = name;
}

int TRZMCBase::ServerPort() const {
    QMutexLocker lock(&FLock);
    return FServerPort;
}

void TRZMCBase::SetServerPort(int port) {
    QMutexLocker lock(&FLock);
    FServerPort = port;
}

TRZMCEndpoint TRZMCBase::Endpoint() const {
    QMutexLocker lock(&FLock);
    // All four values come from one lock, so they form a consistent set even while a setter runs
    // on another thread.
    return {FServerName, FServerPort, FPassword, FTournamentcode};
}

int TRZMCBase::Timeout() const {
    QMutexLocker lock(&FLock);
    return FTimeout;
}

void TRZMCBase::SetTimeout(int ms) {
    QMutexLocker lock(&FLock);
    FTimeout = ms;
}

TRZMCLimits TRZMCBase::Limits() const {
    QMutexLocker lock(&FLock);
    return FLimits;
}

void TRZMCBase::SetLimits(const TRZMCLimits& limits) {
    QMutexLocker lock(&FLock);
    FLimits = limits;
}

TOnReceiveDataEvent TRZMCBase::OnReceiveData() const {
    QMutexLocker lock(&FLock);
    return FOnReceiveData;
}

void TRZMCBase::SetOnReceiveData(TOnReceiveDataEvent handler) {
    QMutexLocker lock(&FLock);
    FOnReceiveData = std::move(handler);
}

TOnProcessUpdateEvent TRZMCBase::OnProcessUpdate() const {
    QMutexLocker lock(&FLock);
    return FOnProcessUpdate;
}

void TRZMCBase::SetOnProcessUpdate(TOnProcessUpdateEvent handler) {
    QMutexLocker lock(&FLock);
    FOnProcessUpdate = std::move(handler);
}

TRZMCBase::TPushSettings TRZMCBase::PushSettings() const {
    QMutexLocker lock(&FLock);
    // A push is checked against a password, code, handler and size limit all taken at the same
    // moment.
    return {FPassword, FTournamentcode, FOnReceiveData, FLimits.MaxPushInflatedSize};
}

// --- push server -----------------------------------------------------------

int TRZMCBase::LocalPort() const {
    return FLocalPort;
}

void TRZMCBase::SetLocalPort(int port) {
    FLocalPort = port;
    // Changing the port while enabled restarts the listener on the new port. When disabled, the
    // port is simply stored for the next start.
    if (FEnabled) {
        StopListening();
        StartListening();
    }
}

int TRZMCBase::ListeningPort() const {
    return FListener ? FListeningPort : 0;
}

void TRZMCBase::SetEnabled(bool enabled) {
    // Setting the current state again is a no-op, so an active listener is not restarted.
    if (enabled == FEnabled)
        return;
    if (enabled)
        StartListening();
    else
        StopListening();
}

void TRZMCBase::StartListening() {
    auto listener = std::make_unique<TRZMCPushListener>(this, FLocalPort);
    // If Listen throws, the new listener is freed, and FListener and FEnabled keep their previous
    // values.
    FListeningPort = listener->Listen();
    FListener = std::move(listener);
    FEnabled = true;
}

void TRZMCBase::StopListening() {
    FListener.reset();
    FListeningPort = 0;
    FEnabled = false;
}

void TRZMCBase::TCPServerOnExecuteHandler(QTcpSocket& socket) {
    // Both settings are snapshotted once, so a change made during the connection does not take
    // effect halfway through.
    const TRZMCLimits limits = Limits();
    const int timeout = Timeout();
    try {
        const TWaitLimits reading{limits.PushTimeout,
                                  TClock::Instance().MonotonicMs() + limits.PushTimeout};
        const QByteArray request =
            RZMCFraming::ReadMessage(socket, limits.MaxPushMessageSize, reading);
        // std::nullopt means the connection closes without any reply being written.
        if (const std::optional<QByteArray> reply = AnswerPush(request))
            RZMCFraming::WriteMessage(socket, *reply, TWaitLimits{timeout, -1});
    } catch (const std::exception&) {
        // A push we cannot read or answer ends here without a reply.
    }
    // The socket first gets a graceful close, waiting up to the client timeout. abort then drops
    // whatever is still pending.
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(timeout);
    socket.abort();
}

std::optional<QByteArray> TRZMCBase::AnswerPush(QByteArrayView body) {
    try {
        const TPushSettings settings = PushSettings();
        // The inflated size is capped by the configured limit, and only the first gzip member is
        // read.
        const QByteArray xml = Gzip::Decompress(body, settings.MaxInflatedSize);
        TRZMCXml request;
        try {
            request.LoadFromBytes(xml);
        } catch (const std::exception&) {
            // An unreadable document (one nested beyond the reader's depth
            // limit) is answered with an empty message.
            return Gzip::Compress(QByteArrayView());
        }
        // A document without a root gets no answer at all, unlike an unreadable one.
        if (!request.XmlRoot())
            return std::nullopt;

        // The reply carries neither our password nor our tournament code: a
        // peer that failed the check must not learn them from the answer.
        TRZMCXml reply(QStringLiteral("REPLY"), QString(), QString());
        try {
            // A request with no action node still gets a reply, but that reply has no action
            // result.
            if (const TXMLNode* action = request.ActionNode()) {
                const QString id = request.GetItemAsString(action, u"ID");
                // The password is checked for every action. The tournament code, taken from the
                // "Unicode" item, is checked only for SENDUPDATE.
                if (request.GetItemAsString(action, u"Password") != settings.Password) {
                    reply.AddActionResult(id, 3);
                } else if (id == u"SENDUPDATE" &&
                           request.GetItemAsString(action, u"Unicode") !=
                               settings.TournamentCode) {
                    reply.AddActionResult(id, 4);
                } else {
                    // Without a handler the action still counts as successful (result 1).
                    int result = 1;
                    QString message;
                    try {
                        if (settings.OnReceiveData)
                            settings.OnReceiveData(this, id, request, reply);
                    } catch (const EKestroError& e) {
                        result = 2;
                        message = e.Message();
                    } catch (const std::exception& e) {
                        result = 2;
                        message = QString::fromLocal8Bit(e.what());
                    }
                    if (result == 1)
                        reply.AddActionResult(id, 1);
                    else
                        reply.AddActionResult(id, 2, message);
                }
            }
        } catch (const std::exception&) {
            // A handler that broke the reply still gets it sent as it stands.
        }
        // Compression sits inside the outer try, so a failure here gives nullopt and no reply.
        return Gzip::Compress(reply.SaveToBytes());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
