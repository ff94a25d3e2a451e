#pragma once

#include "planner/PlannerPassword.h"
#include "planner/PlannerSql.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHostAddress>
#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include <functional>
#include <memory>
#include <optional>

class TPlannerStore;
class TRZMCXml;

// What the planner answers to a request, apart from sockets: a request body
// (the gzip member of one message) in, a reply body out. Shared by every
// connection thread; each brings its own store connection.
//
// Snapshot replies are built on one thread of the service's own and kept
// compressed, in pieces (TSnapshotSegments): after an update only the pieces
// holding the changed rows are read and compressed again, so the reply a
// desk asks for right after a change is ready in milliseconds rather than
// the seconds a whole build of a large league takes. The whole build runs at
// start-up and whenever the pieces cannot be trusted to follow the store.
class TPlannerService {
public:
    // Requests are small; only a desk's backlog of changes makes one larger
    // (16 MB is some 25,000 rubbers). Every connection thread may hold one
    // request's tree at a time, so this bounds the server's memory too.
    static constexpr qint64 DefaultMaxInflatedRequest = qint64(16) << 20;
    // Snapshots are compressed once and sent many times; the fastest level
    // keeps the whole build at start-up short.
    static constexpr int SnapshotLevel = 1;

    // `pushPort`: the port the desk's "LOGIN" named in its optional item
    // "PushPort", 0 when it named none (or none that is a port).
    using TDeskEvent = std::function<void(const QHostAddress& desk, quint16 pushPort)>;
    using TChangeEvent = std::function<void(const QHostAddress& desk, qint64 revision)>;
    using TLogEvent = std::function<void(const QString& line)>;

    // `database` is opened by the snapshot thread.
    TPlannerService(TPlannerPassword password, PlannerSql::TStoreAddress database);
    // Stops the snapshot thread.
    ~TPlannerService();
    TPlannerService(const TPlannerService&) = delete;
    TPlannerService& operator=(const TPlannerService&) = delete;

    // Hooks; set them before serving starts.
    void SetOnLogin(TDeskEvent handler) { FOnLogin = std::move(handler); }
    // An update from `desk` changed the tournament; `revision` is the one it
    // committed.
    void SetOnChanged(TChangeEvent handler) { FOnChanged = std::move(handler); }
    void SetOnLog(TLogEvent handler) { FOnLog = std::move(handler); }
    void SetMaxInflatedRequest(qint64 bytes) { FMaxInflated = bytes; }

    const TPlannerPassword& Password() const { return FPassword; }

    // The reply to one request from `peer`, or nothing when the connection is
    // to be closed unanswered: a body that is no gzip member, a document that
    // is no envelope or was cut short, and every failure of the planner's own
    // (the database, memory, a conflict with another connection that
    // persisted through PlannerSql::MaxAttempts), which the desk then sends
    // again. Result 2 is only for requests refused for what they say. Never
    // throws.
    std::optional<QByteArray> Answer(TPlannerStore& store, QByteArrayView body,
                                     const QHostAddress& peer);

    // The compressed "REPLY" holding the whole snapshot, as of a revision at
    // least as new as the store's at the call: the database's, which every
    // process serving it shares, so a change made through any of them is in. Throws EPlannerError
    // when the snapshot cannot be built.
    QByteArray SnapshotReply(TPlannerStore& store);
    // Starts building the snapshot of `revision` (or newer) without waiting:
    // at start-up and after every change, so a refresh finds it ready.
    void PrepareSnapshot(qint64 revision);

private:
    QByteArray Reply(const QString& action, int result, const QString& message = {}) const;
    // Answer without its last guard: what can go wrong is logged here.
    std::optional<QByteArray> Handle(TPlannerStore& store, QByteArrayView body,
                                     const QHostAddress& peer);
    QByteArray Dispatch(TPlannerStore& store, const TRZMCXml& request, const QHostAddress& peer);
    void Log(const QString& line) const;

    const TPlannerPassword FPassword;
    qint64 FMaxInflated = DefaultMaxInflatedRequest;
    TDeskEvent FOnLogin;
    TChangeEvent FOnChanged;
    TLogEvent FOnLog;

    class TSnapshotThread;
    friend class TSnapshotThread;

    const PlannerSql::TStoreAddress FDatabase;
    QMutex FCacheLock; // guards everything below
    QWaitCondition FCacheChanged;
    qint64 FWantedRevision = -1;
    qint64 FCachedRevision = -1;
    QByteArray FCached;
    QString FBuildError;
    bool FStopping = false;
    std::unique_ptr<TSnapshotThread> FSnapshotThread;
};
