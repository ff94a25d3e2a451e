#include "planner/board/BoardServer.h"

#include "core/Clock.h"
#include "countrydata/CountryTable.h"
#include "planner/PlannerError.h"
#include "planner/PlannerStore.h"
#include "planner/board/BoardData.h"

#include <QAbstractHttpServer>
#include <QFile>
#include <QHash>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMutex>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

#include <atomic>
#include <ctime>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using TStatus = QHttpServerResponder::StatusCode;

// After an orderly close is asked for, how long the reply in hand may take
// to drain before the connection is cut.
constexpr int CloseGraceMs = 2000;

// On every reply, refusals included.
const std::pair<const char*, const char*> kSecurityHeaders[] = {
    {"Content-Security-Policy", "default-src 'self'"},
    {"X-Content-Type-Options", "nosniff"},
    {"Referrer-Policy", "no-referrer"},
};

const QByteArray kJson = QByteArrayLiteral("application/json; charset=utf-8");
const QByteArray kText = QByteArrayLiteral("text/plain; charset=utf-8");
const QByteArray kNoCache = QByteArrayLiteral("no-cache");

// The page and what it loads, as resources. The views are the page's own
// routes: each of their paths loads the page.
struct TStaticFile {
    const char* Path;
    const char* Resource;
    const char* Type;
};
constexpr TStaticFile kStaticFiles[] = {
    {"/", ":/board/index.html", "text/html; charset=utf-8"},
    {"/courts", ":/board/index.html", "text/html; charset=utf-8"},
    {"/today", ":/board/index.html", "text/html; charset=utf-8"},
    {"/board.css", ":/board/board.css", "text/css; charset=utf-8"},
    {"/board.js", ":/board/board.js", "text/javascript; charset=utf-8"},
};

// What goes back for one request.
struct TResponse {
    TStatus Status = TStatus::Ok;
    QByteArray Type = kText;
    QByteArray Body;
    QByteArray CacheControl = kNoCache;
    QByteArray ETag;
    // "gzip" when the body is compressed; views say that it may be.
    QByteArray Encoding;
    bool Vary = false;
    // Refusals close the connection once they are written.
    bool Close = false;
    bool AllowHeader = false;
};

TResponse Plain(TStatus status, const char* text, bool close = false) {
    TResponse r;
    r.Status = status;
    r.Body = QByteArray(text) + '\n';
    r.Close = close;
    return r;
}

// 1 to 999999999: every ID the planner stores, and nothing that overflows.
int PositiveNumber(QStringView text) {
    if (text.isEmpty() || text.size() > 9)
        return 0;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return 0;
    return text.toInt();
}

bool IsCode(QStringView text) {
    if (text.isEmpty() || text.size() > 8)
        return false;
    for (QChar c : text)
        if (!(c >= u'A' && c <= u'Z') && !(c >= u'a' && c <= u'z') && !(c >= u'0' && c <= u'9'))
            return false;
    return true;
}

// The resource's bytes, read once; empty when there is no such resource.
QByteArray Resource(const QString& path) {
    static QMutex lock;
    static QHash<QString, QByteArray> kept;
    QMutexLocker locker(&lock);
    auto at = kept.find(path);
    if (at == kept.end()) {
        QFile file(path);
        at = kept.insert(path, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return *at;
}

// The flag files carry the planner's country keys; the board's JSON shows
// the codes a scoreboard shows, which differ for a few countries. Either
// finds the flag.
QString FlagResource(const QString& code) {
    const QString upper = code.toUpper();
    std::vector<QString> names;
    for (const TCountryRecord& r : CountryTable())
        if (r.KestroCode == upper || r.Code == upper || r.CodeSport3 == upper)
            names.insert(r.KestroCode == upper ? names.begin() : names.end(), r.KestroCode);
    for (const QString& name : names) {
        const QString path = QStringLiteral(":/board/flags/%1.svg").arg(name);
        if (!Resource(path).isEmpty())
            return path;
    }
    return {};
}

QByteArray Header(const QHttpServerRequest& request, const char* name) {
    for (const auto& [key, value] : request.headers())
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

// Whether the client takes gzip: every browser says so.
bool AcceptsGzip(const QHttpServerRequest& request) {
    for (QByteArray coding : Header(request, "accept-encoding").split(',')) {
        coding = coding.trimmed().toLower();
        if (coding == "gzip" || (coding.startsWith("gzip;") && !coding.endsWith("q=0")))
            return true;
    }
    return false;
}

bool Matches(const QByteArray& ifNoneMatch, const QByteArray& etag) {
    for (QByteArray tag : ifNoneMatch.split(',')) {
        tag = tag.trimmed();
        if (tag.startsWith("W/"))
            tag = tag.mid(2);
        if (tag == etag || tag == "*")
            return true;
    }
    return false;
}

// The limits of one accepted connection; a child of its socket, so it goes
// when the socket goes. The HTTP server owns the socket's requests; this only
// ever closes the socket.
class TConnection : public QObject {
public:
    struct TShared {
        QHash<const QTcpSocket*, TConnection*> Open;
    };

    TConnection(QTcpSocket* socket, std::shared_ptr<TShared> shared, const TBoardOptions& options)
        : QObject(socket), FSocket(socket), FShared(std::move(shared)), FOptions(options) {
        FShared->Open.insert(socket, this);
        FWait.setSingleShot(true);
        FLife.setSingleShot(true);
        QObject::connect(&FWait, &QTimer::timeout, this, [this] { Close(); });
        QObject::connect(&FLife, &QTimer::timeout, this, [this] { Close(); });
        // Connected before the HTTP server connects its own reader, so this
        // sees every chunk before the server parses it.
        QObject::connect(socket, &QIODevice::readyRead, this, [this] { Arrived(); });
        FWait.start(FOptions.RequestWaitMs);
        FLife.start(FOptions.LifetimeMs);
    }
    ~TConnection() override { FShared->Open.remove(FSocket); }

    static TConnection* Of(const TShared& shared, const QTcpSocket* socket) {
        return shared.Open.value(socket);
    }

    // A whole request came and is being answered: the next may be as long,
    // and has its own time to arrive.
    void Answered() {
        FReceived = 0;
        FTail.clear();
        if (!FClosing)
            FWait.start(FOptions.RequestWaitMs);
    }

    // Closes once the reply in hand is out.
    void CloseAfterReply() {
        QTimer::singleShot(0, this, [this] { Close(); });
    }

private:
    void Arrived() {
        // The server reads whatever has come on each signal, within a
        // transaction that keeps it buffered until the request is whole:
        // what is available now is what came since.
        const QByteArray fresh = FSocket->peek(FSocket->bytesAvailable());
        FReceived += fresh.size();
        if (FReceived >= FOptions.MaxRequestBytes)
            return Cut();
        // The board never switches protocols. The server would hand an
        // upgrade to a WebSocket server nobody listens to, logging a line
        // for each: such a request is cut before the server sees it.
        const QByteArray seen = (FTail + fresh).toLower();
        if (seen.contains("\nupgrade:") || seen.contains("\nupgrade :"))
            return Cut();
        FTail = seen.right(16);
    }

    // At once, whatever is in hand.
    void Cut() {
        // Neither this nor the server's reader may see the socket again.
        QObject::disconnect(FSocket, &QIODevice::readyRead, nullptr, nullptr);
        FSocket->abort();
        FSocket->deleteLater();
    }

    // Orderly: the reply in hand drains, then the connection closes; cut
    // when it takes too long.
    void Close() {
        if (FClosing)
            return Cut();
        FClosing = true;
        FLife.stop();
        QObject::disconnect(FSocket, &QIODevice::readyRead, nullptr, nullptr);
        FSocket->disconnectFromHost();
        if (FSocket->state() == QAbstractSocket::UnconnectedState)
            FSocket->deleteLater();
        else
            FWait.start(CloseGraceMs);
    }

    QTcpSocket* const FSocket;
    const std::shared_ptr<TShared> FShared;
    const TBoardOptions& FOptions;
    QTimer FWait;
    QTimer FLife;
    qint64 FReceived = 0;
    // The end of what came before, for a header split across two reads.
    QByteArray FTail;
    bool FClosing = false;
};

// The listening socket handed to the HTTP server: it turns away connections
// above the bound and puts each accepted one under its limits before the
// server sees it.
class TBoundedTcpServer : public QTcpServer {
public:
    TBoundedTcpServer(std::shared_ptr<TConnection::TShared> shared, const TBoardOptions& options)
        : FShared(std::move(shared)), FOptions(options) {}

protected:
    void incomingConnection(qintptr handle) override {
        const int fd = int(handle);
        if (FShared->Open.size() >= FOptions.MaxConnections) {
            // A full board says so and closes; the listening queue stays short.
            static const char kBusy[] = "HTTP/1.1 503 Service Unavailable\r\n"
                                        "Content-Length: 0\r\n"
                                        "Content-Security-Policy: default-src 'self'\r\n"
                                        "X-Content-Type-Options: nosniff\r\n"
                                        "Referrer-Policy: no-referrer\r\n"
                                        "Connection: close\r\n\r\n";
            [[maybe_unused]] const ssize_t sent =
                ::send(fd, kBusy, sizeof kBusy - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            ::close(fd);
            return;
        }
        auto* socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(handle)) {
            delete socket;
            ::close(fd);
            return;
        }
        // The server keeps a request buffered until it is whole: no more
        // than the limit is ever read ahead.
        socket->setReadBufferSize(FOptions.MaxRequestBytes);
        new TConnection(socket, FShared, FOptions);
        addPendingConnection(socket);
    }

private:
    const std::shared_ptr<TConnection::TShared> FShared;
    const TBoardOptions& FOptions;
};

// Routes and answers whole requests. Everything it is asked runs on the
// board's thread.
class TBoardHttp : public QAbstractHttpServer {
public:
    TBoardHttp(TBoardData& data, std::shared_ptr<TConnection::TShared> shared,
               const TBoardOptions& options)
        : FData(data), FShared(std::move(shared)), FOptions(options) {}

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override {
        Send(request, socket, Plain(TStatus::NotFound, "Not Found"));
    }

private:
    TResponse Answer(const QHttpServerRequest& request);
    TResponse Data(const QHttpServerRequest& request, const TBoardQuery& query);
    void Send(const QHttpServerRequest& request, QTcpSocket* socket, const TResponse& response);

    TBoardData& FData;
    const std::shared_ptr<TConnection::TShared> FShared;
    const TBoardOptions& FOptions;
};

bool TBoardHttp::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    TConnection* connection = TConnection::Of(*FShared, socket);
    if (connection)
        connection->Answered();
    // A client that asks again without reading its replies is not served
    // into our memory.
    if (socket->bytesToWrite() > FOptions.MaxUnsentBytes) {
        if (connection)
            connection->CloseAfterReply();
        return true;
    }
    TResponse response;
    try {
        response = Answer(request);
    } catch (const EKestroError&) {
        // The store failed; the board asks again in a second.
        response = Plain(TStatus::ServiceUnavailable, "The planner's data cannot be read just now");
    }
    Send(request, socket, response);
    if (response.Close && connection)
        connection->CloseAfterReply();
    return true;
}

TResponse TBoardHttp::Answer(const QHttpServerRequest& request) {
    using TMethod = QHttpServerRequest::Method;
    if (request.method() != TMethod::Get && request.method() != TMethod::Head) {
        TResponse r = Plain(TStatus::MethodNotAllowed, "Method Not Allowed", true);
        r.AllowHeader = true;
        return r;
    }
    for (const auto& [name, value] : request.headers())
        if (name.compare("transfer-encoding", Qt::CaseInsensitive) == 0 ||
            (name.compare("content-length", Qt::CaseInsensitive) == 0 && value.trimmed() != "0"))
            return Plain(TStatus::BadRequest, "A request to the board has no body", true);
    if (!request.body().isEmpty())
        return Plain(TStatus::BadRequest, "A request to the board has no body", true);

    const QString path = request.url().path();
    for (const TStaticFile& f : kStaticFiles)
        if (path == QLatin1StringView(f.Path)) {
            TResponse r;
            r.Body = Resource(QLatin1StringView(f.Resource));
            if (r.Body.isEmpty())
                return Plain(TStatus::NotFound, "Not Found");
            r.Type = f.Type;
            return r;
        }
    if (path.startsWith(u"/match/") && PositiveNumber(QStringView(path).mid(7)) != 0) {
        TResponse r;
        r.Body = Resource(QStringLiteral(":/board/index.html"));
        r.Type = kStaticFiles[0].Type;
        return r.Body.isEmpty() ? Plain(TStatus::NotFound, "Not Found") : r;
    }
    if (path.startsWith(u"/flags/") && path.endsWith(u".svg")) {
        const QStringView code = QStringView(path).mid(7, path.size() - 11);
        // Checked before any lookup: only a plain code names a file.
        const QString resource = IsCode(code) ? FlagResource(code.toString()) : QString();
        if (resource.isEmpty())
            return Plain(TStatus::NotFound, "Not Found");
        TResponse r;
        r.Body = Resource(resource);
        r.Type = QByteArrayLiteral("image/svg+xml");
        // Flags never change while a planner runs.
        r.CacheControl = QByteArrayLiteral("public, max-age=86400");
        return r;
    }

    const QUrlQuery query = request.query();
    if (path == u"/api/revision") {
        TResponse r;
        r.Type = kJson;
        r.Body = "{\"revision\":" + QByteArray::number(FData.Revision()) + '}';
        return r;
    }
    TBoardQuery q;
    if (path == u"/api/courts") {
        q.View = TBoardQuery::TView::Courts;
        if (query.hasQueryItem(QStringLiteral("location"))) {
            q.Location = PositiveNumber(query.queryItemValue(QStringLiteral("location")));
            if (q.Location == 0)
                return Plain(TStatus::BadRequest, "location takes a location's ID");
        }
        return Data(request, q);
    }
    if (path == u"/api/today") {
        q.View = TBoardQuery::TView::Today;
        if (query.hasQueryItem(QStringLiteral("date"))) {
            const QString date = query.queryItemValue(QStringLiteral("date"));
            q.Date = date.size() == 10 ? QDate::fromString(date, Qt::ISODate) : QDate();
            if (!q.Date.isValid())
                return Plain(TStatus::BadRequest, "date takes a day as YYYY-MM-DD");
        }
        return Data(request, q);
    }
    if (path.startsWith(u"/api/match/")) {
        q.View = TBoardQuery::TView::Match;
        q.Match = PositiveNumber(QStringView(path).mid(11));
        if (q.Match != 0)
            return Data(request, q);
    }
    return Plain(TStatus::NotFound, "Not Found");
}

// A view, or "not modified" when the client holds it already: the ETag is
// the revision the view shows and the view's key.
TResponse TBoardHttp::Data(const QHttpServerRequest& request, const TBoardQuery& query) {
    const QByteArray ifNoneMatch = Header(request, "if-none-match");
    const TDateTime today = TClock::Today();
    auto etagOf = [](qint64 revision, const QString& key) {
        return "\"r" + QByteArray::number(revision) + '-' + key.toLatin1() + '"';
    };
    TResponse r;
    r.Type = kJson;
    r.Vary = true;
    const qint64 revision = FData.Revision();
    r.ETag = etagOf(revision, TBoardData::KeyOf(query, today));
    if (!ifNoneMatch.isEmpty() && Matches(ifNoneMatch, r.ETag)) {
        r.Status = TStatus::NotModified;
        return r;
    }
    const TBoardReply reply = FData.Get(query, today, revision, AcceptsGzip(request));
    r.ETag = etagOf(reply.Revision, reply.Key);
    if (reply.Json.isEmpty())
        return Plain(TStatus::NotFound, "Not Found");
    if (!ifNoneMatch.isEmpty() && Matches(ifNoneMatch, r.ETag)) {
        r.Status = TStatus::NotModified;
        return r;
    }
    if (reply.Gzip.isEmpty()) {
        r.Body = reply.Json;
    } else {
        r.Body = reply.Gzip;
        r.Encoding = QByteArrayLiteral("gzip");
    }
    return r;
}

void TBoardHttp::Send(const QHttpServerRequest& request, QTcpSocket* socket,
                      const TResponse& response) {
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(response.Status);
    for (const auto& [name, value] : kSecurityHeaders)
        responder.writeHeader(name, value);
    responder.writeHeader(QByteArrayLiteral("Cache-Control"), response.CacheControl);
    if (!response.ETag.isEmpty())
        responder.writeHeader(QByteArrayLiteral("ETag"), response.ETag);
    if (response.Vary)
        responder.writeHeader(QByteArrayLiteral("Vary"), QByteArrayLiteral("Accept-Encoding"));
    if (response.AllowHeader)
        responder.writeHeader(QByteArrayLiteral("Allow"), QByteArrayLiteral("GET, HEAD"));
    if (response.Close)
        responder.writeHeader(QByteArrayLiteral("Connection"), QByteArrayLiteral("close"));
    if (response.Status == TStatus::NotModified) {
        responder.writeBody(QByteArray());
        return;
    }
    responder.writeHeader(QByteArrayLiteral("Content-Type"), response.Type);
    if (!response.Encoding.isEmpty())
        responder.writeHeader(QByteArrayLiteral("Content-Encoding"), response.Encoding);
    responder.writeHeader(QByteArrayLiteral("Content-Length"),
                          QByteArray::number(response.Body.size()));
    // HEAD learns the length of what GET would send, without it.
    const bool head = request.method() == QHttpServerRequest::Method::Head;
    responder.writeBody(head ? QByteArray() : response.Body);
}

} // namespace

class TBoardServer::TThread : public QThread {
public:
    TThread(PlannerSql::TStoreAddress database, TBoardOptions options)
        : FDatabase(std::move(database)), FOptions(std::move(options)) {}

    quint16 Listen() {
        start();
        FReady.acquire();
        if (!FError.isEmpty())
            throw EPlannerError(FError);
        return FPort;
    }

    quint16 Port() const { return FPort; }

    qint64 CpuTimeNs() const {
        if (FRunning.load()) {
            timespec t{};
            if (::clock_gettime(FClock, &t) == 0)
                return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
        }
        return FFinalCpuNs.load();
    }

protected:
    void run() override {
        ::pthread_getcpuclockid(::pthread_self(), &FClock);
        FRunning = true;
        try {
            Serve();
        } catch (const EKestroError& e) {
            FError = e.Message();
        }
        if (!FError.isEmpty())
            FReady.release();
        timespec t{};
        if (::clock_gettime(FClock, &t) == 0)
            FFinalCpuNs = qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
        FRunning = false;
    }

private:
    void Serve() {
        TPlannerStore store(FDatabase);
        TBoardData data(store, FOptions.RebuildMs);
        auto shared = std::make_shared<TConnection::TShared>();
        TBoardHttp http(data, shared, FOptions);
        auto* server = new TBoundedTcpServer(shared, FOptions);
        if (!server->listen(FOptions.Listen, FOptions.Port)) {
            FError = QStringLiteral("Cannot listen for the board on %1:%2: %3")
                         .arg(FOptions.Listen.toString())
                         .arg(FOptions.Port)
                         .arg(server->errorString());
            delete server;
            return;
        }
        FPort = server->serverPort();
        // The HTTP server takes the listening socket, and with it every
        // connection, which go when it goes.
        http.bind(server);
        FReady.release();
        exec();
        server->close();
    }

    const PlannerSql::TStoreAddress FDatabase;
    const TBoardOptions FOptions;
    QSemaphore FReady;
    QString FError;
    quint16 FPort = 0;
    clockid_t FClock{};
    std::atomic<bool> FRunning{false};
    std::atomic<qint64> FFinalCpuNs{0};
};

TBoardServer::TBoardServer(PlannerSql::TStoreAddress database, TBoardOptions options)
    : FThread(std::make_unique<TThread>(std::move(database), std::move(options))) {}

TBoardServer::~TBoardServer() {
    Stop();
}

quint16 TBoardServer::Start() {
    return FThread->Listen();
}

void TBoardServer::Stop() {
    FThread->quit();
    FThread->wait();
}

quint16 TBoardServer::Port() const {
    return FThread->Port();
}

qint64 TBoardServer::CpuTimeNs() const {
    return FThread->CpuTimeNs();
}

std::optional<std::pair<QHostAddress, quint16>> TBoardServer::ParseListen(const QString& text) {
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0)
        return std::nullopt;
    QString host = text.left(colon);
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    else if (host.contains(u':'))
        return std::nullopt; // an IPv6 address goes in brackets
    const QHostAddress address(host);
    bool ok = false;
    const uint port = text.mid(colon + 1).toUInt(&ok);
    if (address.isNull() || !ok || port > 65535)
        return std::nullopt;
    return std::pair{address, quint16(port)};
}
