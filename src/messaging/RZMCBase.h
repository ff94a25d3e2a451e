#pragma once

#include "messaging/GzipStream.h"
#include "messaging/RZMCFraming.h"
#include "messaging/RZMCReplyScan.h"
#include "messaging/RZMCXml.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QObject;
class QTcpSocket;
class TRZMCBase;
class TRZMCThread;
class TRZMCPushListener;

// Runs on the push connection's own thread, never on the main thread.
using TOnReceiveDataEvent = std::function<void(TRZMCBase* sender, const QString& action,
                                               TRZMCXml& xmlIn, TRZMCXml& xmlOut)>;
// Runs on the main thread.
using TOnProcessUpdateEvent = std::function<void(TRZMCThread* sender, TRZMCXml& xml)>;

// Messages waiting to be handed to the main thread; safe from any thread.
class TRZMCUpdateList {
public:
    void Add(std::unique_ptr<TRZMCXml> xml);
    // The oldest message, or nullptr.
    std::unique_ptr<TRZMCXml> TakeFirst();
    int Count() const;

private:
    mutable QMutex FLock;
    std::deque<std::unique_ptr<TRZMCXml>> FItems;
};

// Drains the update list onto the main thread, one message every 50 ms.
class TRZMCThread : public QThread {
public:
    explicit TRZMCThread(TRZMCBase* owner);
    ~TRZMCThread() override;

    TRZMCBase* RZMCBase() const { return FRZMCBase; }
    // The message being handed over; valid while OnProcessUpdate runs.
    TRZMCXml* UpdateXML() const { return FUpdateXML.get(); }

protected:
    void run() override;

private:
    void ProcessUpdate();

    TRZMCBase* const FRZMCBase;
    std::shared_ptr<TRZMCXml> FUpdateXML;
};

// One consistent copy of where requests go and with which credentials, so a
// request built on one thread is not mixed with a login made on another.
struct TRZMCEndpoint {
    QString ServerName;
    int ServerPort = 0;
    QString Password;
    QString TournamentCode;
};

// Why an exchange failed; None when the reply was "REPLY" with "Result" 1.
enum class TSendFailure {
    None,
    NoConnection, // refused, unreachable, no connection within the time-out
    NoReply,      // connected, but no (complete) reply: closed early or a wait timed out
    TooSlow,      // the reply trickled: the exchange's deadline passed
    Cancelled,    // abandoned by the caller (TExchangeControl::Cancel)
    Malformed,    // bytes that are no gzip member, no envelope, cut at the depth limit, or not "REPLY"
    TooLarge,     // a declared length or inflated size over the limits
    Result,       // a valid "REPLY" whose "Result" is not 1 (see Result/Message)
};

struct TSendOutcome {
    TSendFailure Failure = TSendFailure::None;
    int Result = 0;  // the reply's "Result" when a valid "REPLY" came
    QString Message; // the reply's "Message", when present
    QString Detail;  // what the socket or parser said; never a password or message content
    // One line for a log: "server <name> port <port>: <cause>", the cause
    // being e.g. "connection refused", "no reply within the time-out (3000
    // ms)", "reply too slow, deadline passed after 9000 ms (1234 bytes
    // received)", "cancelled", "malformed reply (<detail>)", "reply too
    // large (<detail>)", "result 2: <message>" ("result 3" without one), or
    // "accepted" for no failure.
    QString Describe(const TRZMCEndpoint& to) const;
};

// Lets a caller on another thread watch and abandon one exchange.
class TExchangeControl {
public:
    // Thread-safe; the exchange gives up within about 100 ms, also while it
    // waits for the exchange lock or to connect.
    void Cancel() { FCancelled.store(true, std::memory_order_relaxed); }
    bool Cancelled() const { return FCancelled.load(std::memory_order_relaxed); }
    // Called on the exchanging thread as reply bytes arrive: bytes of the
    // body received so far and the total announced by the length prefix (-1
    // until the prefix is read). At most every ~50 ms, plus once when the
    // whole body is in. Must not throw.
    std::function<void(qint64 received, qint64 total)> OnProgress;

private:
    std::atomic<bool> FCancelled{false};
};

// Bounds on what a peer can make us hold or wait for.
struct TRZMCLimits {
    static constexpr qint64 DefaultMaxMessageSize = RZMCFraming::DefaultMaxMessageSize;
    static constexpr qint64 DefaultMaxInflatedSize = Gzip::DefaultMaxInflatedSize;
    // Pushes carry an envelope and no data, and up to MaxPushConnections of
    // them are held at once; their bounds are set by that, not by snapshots.
    static constexpr qint64 DefaultMaxPushMessageSize = qint64(1) << 20;
    static constexpr qint64 DefaultMaxPushInflatedSize = qint64(4) << 20;
    static constexpr int DefaultPushTimeout = 10000;
    static constexpr int DefaultMaxPushConnections = 64;
    static constexpr qint64 DefaultMinReplyBytesPerSecond = 32768;
    static constexpr int DefaultReplyGraceTimeouts = 3;
    static constexpr qint64 DefaultMaxExchangeMs = 600000;

    // Replies to our requests (a snapshot is several megabytes).
    qint64 MaxMessageSize = DefaultMaxMessageSize;
    qint64 MaxInflatedSize = DefaultMaxInflatedSize;
    qint64 MaxPushMessageSize = DefaultMaxPushMessageSize;
    qint64 MaxPushInflatedSize = DefaultMaxPushInflatedSize;
    // The whole push request must arrive within this many milliseconds.
    int PushTimeout = DefaultPushTimeout;
    // Connections beyond this many at once are closed unanswered.
    int MaxPushConnections = DefaultMaxPushConnections;

    // A whole client exchange, from the moment SendXml is entered (waiting
    // for the exchange lock counts): once ReplyGraceTimeouts times Timeout
    // have passed, the reply must have brought MinReplyBytesPerSecond for
    // every second beyond that, or the exchange is given up as too slow.
    // Each wait's own Timeout still applies; 0 bytes per second turns the
    // rate off.
    qint64 MinReplyBytesPerSecond = DefaultMinReplyBytesPerSecond;
    int ReplyGraceTimeouts = DefaultReplyGraceTimeouts;
    // And no exchange lasts longer than this, however steadily it goes.
    qint64 MaxExchangeMs = DefaultMaxExchangeMs;
};

// The desk's network component: the client of the planner (one connection
// per request) and the push server the planner reaches us on.
//
// Create, destroy, enable and set LocalPort on one thread (the main thread);
// every other member may be used from any thread.
class TRZMCBase {
public:
    static constexpr int DefaultTimeout = 3000;

    TRZMCBase();
    ~TRZMCBase();
    TRZMCBase(const TRZMCBase&) = delete;
    TRZMCBase& operator=(const TRZMCBase&) = delete;

    // Sends `AData` to ServerName:ServerPort and waits for the reply. True
    // only for a reply "REPLY" with "Result" 1. Any valid "REPLY" is copied
    // into `AReturnData`, whatever its result; otherwise `AReturnData` is not
    // touched. Never throws. One exchange at a time: callers on other threads
    // wait for the connection in use.
    bool SendXml(const TRZMCXml& AData, TRZMCXml& AReturnData);
    // The same to an endpoint taken once by the caller (see Endpoint()):
    // build the envelope from its password and code, send with it, and no
    // setter running meanwhile can change either half.
    bool SendXml(const TRZMCEndpoint& to, const TRZMCXml& AData, TRZMCXml& AReturnData);
    // The same, telling why it failed in `outcome` (may be nullptr) and
    // letting `control` (may be nullptr) watch and cancel it from another
    // thread. The reply must keep the pace set in TRZMCLimits.
    bool SendXml(const TRZMCEndpoint& to, const TRZMCXml& AData, TRZMCXml& AReturnData,
                 TSendOutcome* outcome, TExchangeControl* control = nullptr);
    // The same for a reply too big to be held as a document: `read` gets the
    // inflated reply, reads it as a stream (a TRZMCReplyScan) and returns
    // its envelope, which is checked as above; it may throw EParseError.
    // What `read` keeps is the caller's to drop when this returns false.
    using TReplyReader = std::function<TRZMCReplyHead(QByteArrayView xml)>;
    bool SendXml(const TRZMCEndpoint& to, const TRZMCXml& AData, const TReplyReader& read,
                 TSendOutcome* outcome, TExchangeControl* control = nullptr);

    QString TournamentCode() const;
    void SetTournamentCode(const QString& code);
    QString Password() const;
    void SetPassword(const QString& password);
    QString ServerName() const;
    void SetServerName(const QString& name);
    int ServerPort() const;
    void SetServerPort(int port);
    TRZMCEndpoint Endpoint() const;

    // The port the push server listens on; 0 picks a free one. Changing it
    // while enabled moves the server to the new port.
    int LocalPort() const;
    void SetLocalPort(int port);
    // The port actually listened on, 0 while disabled.
    int ListeningPort() const;
    // Connect time-out and the limit on each wait for reply data.
    int Timeout() const;
    void SetTimeout(int ms);
    bool Enabled() const { return FEnabled; }
    // Starts or stops the push server; throws ETransportError when the port
    // cannot be listened on (the server then stays disabled).
    void SetEnabled(bool enabled);
    TRZMCLimits Limits() const;
    void SetLimits(const TRZMCLimits& limits);

    TRZMCUpdateList& UpdateList() { return FUpdateList; }
    TOnReceiveDataEvent OnReceiveData() const;
    void SetOnReceiveData(TOnReceiveDataEvent handler);
    TOnProcessUpdateEvent OnProcessUpdate() const;
    void SetOnProcessUpdate(TOnProcessUpdateEvent handler);

    // Serves one accepted push connection: reads the request within the push
    // deadline, answers it and closes. Runs on that connection's thread.
    void TCPServerOnExecuteHandler(QTcpSocket& socket);
    // The reply body (a gzip member) due for a push body, or nothing when
    // the push earns no reply. Never throws.
    std::optional<QByteArray> AnswerPush(QByteArrayView body);

    // Lives on the creating thread; the target of calls onto the main thread.
    QObject* MainContext() const { return FMainContext.get(); }

private:
    // One exchange: send, receive, inflate, then `read` the reply's
    // envelope and, for a valid "REPLY", `keep` the reply.
    bool Transact(const TRZMCEndpoint& to, const TRZMCXml& AData, TSendOutcome* outcome,
                  TExchangeControl* control, const TReplyReader& read,
                  const std::function<void(const QByteArray& xml)>& keep);

    struct TPushSettings {
        QString Password;
        QString TournamentCode;
        TOnReceiveDataEvent OnReceiveData;
        qint64 MaxInflatedSize = 0;
    };
    TPushSettings PushSettings() const;
    void StartListening();
    void StopListening();

    mutable QMutex FLock; // guards every field below up to FOnProcessUpdate
    QString FPassword;
    QString FTournamentcode;
    QString FServerName;
    int FServerPort = 9910;
    int FTimeout = DefaultTimeout;
    TRZMCLimits FLimits;
    TOnReceiveDataEvent FOnReceiveData;
    TOnProcessUpdateEvent FOnProcessUpdate;

    QMutex FExchangeLock; // one client exchange at a time
    bool FEnabled = false;
    int FLocalPort = 9911;
    int FListeningPort = 0;
    TRZMCUpdateList FUpdateList;
    std::unique_ptr<QObject> FMainContext;
    std::unique_ptr<TRZMCPushListener> FListener;
    std::unique_ptr<TRZMCThread> RZMCThread;
};
