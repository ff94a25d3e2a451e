/*
 * Turns each request body into a gzip-compressed XML reply, or into no reply when the connection
 * should simply be closed. Handle decompresses and parses the request. Dispatch checks the
 * password and then serves LOGIN, SENDTOURNAMENTINFO or SENDUPDATE. Snapshot replies come from a
 * cache that one TSnapshotThread builds with its own store. Request threads and that thread share
 * FCached, FCachedRevision, FWantedRevision, FBuildError and FStopping under FCacheLock. A request
 * raises FWantedRevision and waits on FCacheChanged until the thread publishes that revision or an
 * error.
 */
#include "planner/PlannerService.h"

#include "messaging/GzipStream.h"
#include "messaging/RZMCXml.h"
#include "planner/PlannerError.h"
#include "planner/PlannerStore.h"
#include "planner/SnapshotSegments.h"

#include <QThread>

namespace {
const QString kReply = QStringLiteral("REPLY");

// 2 is a refusal of the request's content: the desk sets such changes aside
// for good, so a fault of the planner's own never answers with it.
enum TResult { Accepted = 1, Refused = 2, WrongPassword = 3, WrongTournament = 4 };

QString PeerText(const QHostAddress& peer) {
    return peer.toString();
}

// What a client sent, fit for a log line: control characters written out
// and the whole cut short, so a request can neither forge lines nor flood
// them.
constexpr qsizetype MaxQuoted = 64;

// Works in UTF-16 units and keeps a surrogate pair together as one piece. For example, "AB", then
// a newline, then 0x01 comes out as AB\n\x01.
QString Quoted(QStringView text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        QString piece;
        if (c == u'\n')
            piece = QStringLiteral("\\n");
        else if (c == u'\r')
            piece = QStringLiteral("\\r");
        else if (c == u'\t')
            piece = QStringLiteral("\\t");
        else if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            piece =
                QStringLiteral("\\x") + QString::number(c, 16).toUpper().rightJustified(2, u'0');
        else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            piece = text.mid(i++, 2).toString();
        else
            piece = QChar(c);
        // A piece that would pass MaxQuoted is dropped whole, so an escape is never split. With 63
        // characters already out, a 4-character \x01 would make 67, so the result is those 63
        // characters plus an ellipsis.
        if (out.size() + piece.size() > MaxQuoted)
            return out + u'\u2026';
        out += piece;
    }
    return out;
}
} // namespace

// Builds snapshot replies on a thread of its own, so that request threads only wait for a result
// and never build one.
class TPlannerService::TSnapshotThread : public QThread {
public:
    explicit TSnapshotThread(TPlannerService* owner) : FOwner(owner) {}

protected:
    void run() override {
        TPlannerService& s = *FOwner;
        std::unique_ptr<TPlannerStore> store;
        // Outlives each pass of the loop, so that Patch can bring the previous build up to date
        // instead of starting over.
        TSnapshotSegments segments(SnapshotLevel);
        for (;;) {
            {
                QMutexLocker lock(&s.FCacheLock);
                // Sleeps until some request wants a revision newer than the cached one; a failed
                // build lowers the wanted revision, so the thread sleeps again rather than
                // retrying in a loop.
                while (!s.FStopping && s.FWantedRevision <= s.FCachedRevision)
                    s.FCacheChanged.wait(&s.FCacheLock);
                if (s.FStopping)
                    return;
            }
            // The store is opened here, inside the try, so that an unreachable database becomes a
            // published error for the waiting requests and does not end the thread.
            try {
                if (!store)
                    store = std::make_unique<TPlannerStore>(s.FDatabase);
                bool patched = false;
                try {
                    patched = segments.Patch(*store);
                } catch (const std::exception& e) {
                    s.Log(QStringLiteral("Snapshot: %1; building it anew")
                              .arg(QString::fromLocal8Bit(e.what())));
                }
                // A patch that fails or throws falls back to a full rebuild from the store.
                if (!patched)
                    segments.Rebuild(*store);
                // The revision published is the one the segments reached, which may be later than
                // the one wanted when more changes were committed meanwhile.
                Publish(segments.Revision(), segments.Reply(), {});
            } catch (const std::exception& e) {
                // The next build connects again when this connection is lost.
                if (store && !store->IsConnected())
                    store.reset();
                Publish(-1, {}, QString::fromLocal8Bit(e.what()));
            }
        }
    }

private:
    void Publish(qint64 revision, const QByteArray& body, const QString& error) {
        TPlannerService& s = *FOwner;
        QMutexLocker lock(&s.FCacheLock);
        if (error.isEmpty()) {
            s.FCached = body;
            s.FCachedRevision = revision;
            s.FBuildError.clear();
        } else {
            // Waiting requests give up; the next one asks again.
            s.FBuildError = error;
            // Setting the wanted revision back to the cached one lets each waiting SnapshotReply
            // see it fall below its own target and throw with FBuildError.
            s.FWantedRevision = s.FCachedRevision;
        }
        s.FCacheChanged.wakeAll();
    }

    TPlannerService* const FOwner;
};

// The thread starts at once and waits until the first request wants a snapshot.
TPlannerService::TPlannerService(TPlannerPassword password, PlannerSql::TStoreAddress database)
    : FPassword(std::move(password)), FDatabase(std::move(database)) {
    FSnapshotThread = std::make_unique<TSnapshotThread>(this);
    FSnapshotThread->start();
}

// Sets FStopping under the lock before waking the thread, so neither the thread nor any waiting
// request can miss it; waiting requests then throw.
TPlannerService::~TPlannerService() {
    {
        QMutexLocker lock(&FCacheLock);
        FStopping = true;
        FCacheChanged.wakeAll();
    }
    FSnapshotThread->wait();
}

// Only raises the wanted revision: a call with a revision at or below it changes nothing and wakes
// no one.
void TPlannerService::PrepareSnapshot(qint64 revision) {
    QMutexLocker lock(&FCacheLock);
    if (revision > FWantedRevision) {
        FWantedRevision = revision;
        FCacheChanged.wakeAll();
    }
}

void TPlannerService::Log(const QString& line) const {
    if (FOnLog)
        FOnLog(line);
}

// Only a refusal carries its message; every other result goes back as action and code alone.
QByteArray TPlannerService::Reply(const QString& action, int result, const QString& message) const {
    // Replies carry neither the password nor the tournament code.
    TRZMCXml reply(kReply, QString(), QString());
    if (result == Refused)
        reply.AddActionResult(action, result, message);
    else
        reply.AddActionResult(action, result);
    return Gzip::Compress(reply.SaveToBytes());
}

// Catches everything that Handle lets through, so that no exception ever reaches the connection
// thread.
std::optional<QByteArray> TPlannerService::Answer(TPlannerStore& store, QByteArrayView body,
                                                  const QHostAddress& peer) {
    try {
        return Handle(store, body, peer);
    } catch (...) {
        // Not even the log line could be written (memory): still no answer.
        return std::nullopt;
    }
}

std::optional<QByteArray> TPlannerService::Handle(TPlannerStore& store, QByteArrayView body,
                                                  const QHostAddress& peer) {
    QString action;
    try {
        // FMaxInflated caps the decompressed size; going past it ends as an EGzipError below.
        const QByteArray xml = Gzip::Decompress(body, FMaxInflated);
        TRZMCXml request;
        request.LoadFromBytes(xml);
        if (!request.XmlRoot()) {
            Log(QStringLiteral("%1: not a request envelope, closed").arg(PeerText(peer)));
            return std::nullopt;
        }
        // The action ID is taken early so that the failure log lines below can name it.
        if (const TXMLNode* a = request.ActionNode())
            action = request.GetItemAsString(a, u"ID");
        return Dispatch(store, request, peer);
    } catch (const EGzipError& e) {
        Log(QStringLiteral("%1: unreadable request (%2), closed").arg(PeerText(peer), e.Message()));
    } catch (const EParseError& e) {
        // The reader stopped before the end (a document nested past its
        // depth limit): what it kept is not the request that was sent.
        Log(QStringLiteral("%1: request cut short (%2), closed").arg(PeerText(peer), e.Message()));
    } catch (const std::exception& e) {
        // The planner's own fault (the database, memory), not the request's:
        // without an answer the desk keeps its changes and sends them again.
        Log(QStringLiteral("%1: %2 failed inside the planner, closed unanswered: %3")
                .arg(PeerText(peer), action.isEmpty() ? QStringLiteral("request") : Quoted(action),
                     QString::fromLocal8Bit(e.what())));
    } catch (...) {
        Log(QStringLiteral("%1: %2 failed inside the planner, closed unanswered")
                .arg(PeerText(peer),
                     action.isEmpty() ? QStringLiteral("request") : Quoted(action)));
    }
    return std::nullopt;
}

QByteArray TPlannerService::Dispatch(TPlannerStore& store, const TRZMCXml& request,
                                     const QHostAddress& peer) {
    const TXMLNode* action = request.ActionNode();
    if (!action) {
        Log(QStringLiteral("%1: request without an \"Action\" group refused").arg(PeerText(peer)));
        return Reply(QString(), Refused, QStringLiteral("The request has no \"Action\" group"));
    }
    const QString id = request.GetItemAsString(action, u"ID");
    // The password is checked before any action is served; the reply to a wrong password still
    // echoes the action ID it was sent with.
    if (!FPassword.Matches(request.GetItemAsString(action, u"Password"))) {
        Log(QStringLiteral("%1: \"%2\" refused, wrong password").arg(PeerText(peer), Quoted(id)));
        return Reply(id, WrongPassword);
    }
    const QString code = request.GetItemAsString(action, u"Unicode");

    if (id == u"LOGIN") {
        Log(QStringLiteral("%1: LOGIN").arg(PeerText(peer)));
        // A push port outside 1 to 65535 is passed on as 0; for example, 70000 and -1 both become
        // 0.
        const int pushPort = request.GetItemAsInteger(action, u"PushPort");
        if (FOnLogin)
            FOnLogin(peer, pushPort > 0 && pushPort <= 65535 ? quint16(pushPort) : 0);
        return Reply(id, Accepted);
    }
    if (id == u"SENDTOURNAMENTINFO") {
        // No code yet is a desk's first refresh.
        if (!code.isEmpty() && code != store.TournamentCode())
            return Reply(id, WrongTournament);
        return SnapshotReply(store);
    }
    if (id == u"SENDUPDATE") {
        // Unlike SENDTOURNAMENTINFO, an empty code is not let through here; it matches only a
        // store whose code is empty as well.
        if (code != store.TournamentCode())
            return Reply(id, WrongTournament);
        try {
            // Only EPlannerRefusal becomes a Refused answer. Other exceptions go up to Handle, and
            // the desk gets no answer, so it keeps its changes.
            const TUpdateSummary summary = store.ApplyUpdate(request);
            Log(QStringLiteral("%1: SENDUPDATE %2 team matches, %3 rubbers, %4 courts")
                    .arg(PeerText(peer))
                    .arg(summary.Matches)
                    .arg(summary.PlayerMatches)
                    .arg(summary.Courts));
            // A revision of 0 or below triggers neither a snapshot build nor the change callback.
            if (summary.Revision > 0) {
                PrepareSnapshot(summary.Revision);
                if (FOnChanged)
                    FOnChanged(peer, summary.Revision);
            }
            return Reply(id, Accepted);
        } catch (const EPlannerRefusal& e) {
            Log(QStringLiteral("%1: SENDUPDATE refused: %2").arg(PeerText(peer), e.Message()));
            return Reply(id, Refused, e.Message());
        }
    }
    Log(QStringLiteral("%1: unknown action \"%2\" refused").arg(PeerText(peer), Quoted(id)));
    return Reply(id, Refused, QStringLiteral("Unknown action \"%1\"").arg(Quoted(id)));
}

// Returns the cached reply once it is at least as new as the store's revision was on arrival,
// waking the snapshot thread when needed. It throws EPlannerError when stopping or when the build
// fails, and Handle then closes the connection unanswered.
QByteArray TPlannerService::SnapshotReply(TPlannerStore& store) {
    // Any snapshot of this revision or a later one shows every change
    // committed before the request arrived.
    const qint64 wanted = store.Revision();
    QMutexLocker lock(&FCacheLock);
    if (FCachedRevision >= wanted)
        return FCached;
    if (wanted > FWantedRevision) {
        FWantedRevision = wanted;
        FCacheChanged.wakeAll();
    }
    for (;;) {
        // Each wakeup is checked again, because the condition is shared by every waiter and by the
        // snapshot thread.
        FCacheChanged.wait(&FCacheLock);
        if (FCachedRevision >= wanted)
            return FCached;
        if (FStopping)
            throw EPlannerError(QStringLiteral("The planner is stopping"));
        // For example, a request wants 7 while 5 is cached. If the build fails, Publish lowers the
        // wanted revision to 5, which is below 7, so this request gives up.
        if (FWantedRevision < wanted)
            throw EPlannerError(
                QStringLiteral("The snapshot cannot be built: %1").arg(FBuildError));
    }
}
