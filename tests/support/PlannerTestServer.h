#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class TRZMCXml;

// A planner for tests, in-process and on real sockets: it listens on
// 127.0.0.1 on a port the system picks, serves one connection at a time,
// answers "LOGIN", "SENDTOURNAMENTINFO", "SENDUPDATE" (or anything else) from
// a script, and records every request it received.
class TPlannerTestServer {
public:
    // How one request is answered.
    struct TAnswer {
        enum class TKind {
            Reply,              // a reply envelope, framed and compressed
            Raw,                // `Raw` written to the socket as it stands
            CloseWithoutAnswer, // the connection is closed at once
            NeverAnswer,        // the connection is held until the client goes
        };
        TKind Kind = TKind::Reply;
        // The reply's own "ID"; a planner answers "REPLY".
        QString Id = QStringLiteral("REPLY");
        // "Action" echoes the request and "Result" is this; below 0 neither is written.
        int Result = 1;
        // Sent as "Message" when not empty.
        QString Message;
        // Adds the action's data to the reply (a snapshot, an echo).
        std::function<void(const TRZMCXml& request, TRZMCXml& reply)> Fill;
        QByteArray Raw;
        // Waited before answering.
        int DelayMs = 0;
    };

    struct TRequest {
        QString Action;
        // Empty when the item was missing.
        QString Password;
        QString TournamentCode;
        // The gzip member as received and its content.
        QByteArray Body;
        QByteArray Xml;
    };

    TPlannerTestServer();
    ~TPlannerTestServer();
    TPlannerTestServer(const TPlannerTestServer&) = delete;
    TPlannerTestServer& operator=(const TPlannerTestServer&) = delete;

    quint16 Port() const { return FPort; }

    // Checked before the script, as the planner does: another password gets
    // result 3, a "SENDUPDATE" with another tournament code result 4.
    void SetCredentials(const QString& password, const QString& tournamentCode);
    // The answer to every later request with this action. Actions without
    // one get result 1.
    void Script(const QString& action, TAnswer answer);
    // The answer to the next request with this action only.
    void ScriptOnce(const QString& action, TAnswer answer);

    std::vector<TRequest> Requests() const;
    // Waits until at least `count` requests were recorded.
    bool WaitForRequests(int count, int timeoutMs) const;

    static TAnswer Result(int result);
    static TAnswer Raw(QByteArray bytes);
    static TAnswer CloseWithoutAnswer();
    static TAnswer NeverAnswer();

private:
    class TThread;
    friend class TThread;

    // The answer due for a request, credentials first.
    TAnswer Pick(const TRequest& request);
    void Record(TRequest request);

    mutable QMutex FLock;
    mutable QWaitCondition FRecorded;
    bool FCheckCredentials = false;
    QString FPassword;
    QString FTournamentCode;
    QHash<QString, TAnswer> FScript;
    QHash<QString, std::deque<TAnswer>> FOnce;
    std::vector<TRequest> FRequests;
    quint16 FPort = 0;
    std::unique_ptr<TThread> FThread;
};
