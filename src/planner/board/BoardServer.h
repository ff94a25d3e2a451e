#pragma once

#include "planner/PlannerSql.h"

#include <QHostAddress>
#include <QString>

#include <memory>
#include <optional>

struct TBoardOptions {
    QHostAddress Listen = QHostAddress(QHostAddress::LocalHost);
    // 0 lets the system pick a free port (tests).
    quint16 Port = 0;
    // Connections open at once; one more is answered 503 and closed.
    int MaxConnections = 512;
    // A request must have arrived whole this long after the connection
    // opened or after the previous reply; else the connection is closed.
    // Idle browsers and clients that trickle their request alike.
    int RequestWaitMs = 10000;
    // No connection stays open longer; a browser simply opens the next.
    int LifetimeMs = 120000;
    // A request this long (head and body) is cut off unanswered: every
    // request the board takes is a short GET.
    qint64 MaxRequestBytes = 16 * 1024;
    // Reply bytes a client may leave unread when it asks again.
    qint64 MaxUnsentBytes = qint64(1) << 20;
    // A view is built again at most this often while results keep coming
    // (see TBoardData): a board polling each second still shows a result
    // within two.
    int RebuildMs = 500;
};

// The live board: a read-only HTTP service of its own, on its own address,
// so the board can be opened to a venue's network without exposing the
// planner's desk port. It serves the board's page, its flags and the JSON of
// its views (TBoardData), answers GET and HEAD only, and never reads a body.
//
// It runs on one thread of its own with its own event loop and its own read
// connection to the store: viewers never hold a desk's connection thread or
// its database connection, and the desks' writes never wait for a viewer.
// The HTTP protocol is Qt's HTTP server module; the limits above are built
// around it, on the listening socket it is handed.
class TBoardServer {
public:
    TBoardServer(PlannerSql::TStoreAddress database, TBoardOptions options);
    // Stops first.
    ~TBoardServer();
    TBoardServer(const TBoardServer&) = delete;
    TBoardServer& operator=(const TBoardServer&) = delete;

    // Opens the board's store and starts listening; returns the port
    // listened on. Throws EPlannerError.
    quint16 Start();
    // Closes every connection and ends the thread.
    void Stop();

    quint16 Port() const;
    // CPU time the board's thread has taken so far, in nanoseconds.
    qint64 CpuTimeNs() const;

    // "ADDR:PORT" as --board-listen takes it ("[::1]:8080" for IPv6); nothing
    // when it is not one.
    static std::optional<std::pair<QHostAddress, quint16>> ParseListen(const QString& text);

private:
    class TThread;
    std::unique_ptr<TThread> FThread;
};
