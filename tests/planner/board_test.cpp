// The live board over real HTTP: what it answers and refuses, what its views
// hold for the demo league, that league text and private values cannot get
// out as anything but a scoreboard's text, its connection limits, and that
// its viewers never hold up a desk.
#include "planner/board/BoardServer.h"

#include "support/CoreApplication.h"
#include "support/FixedClock.h"
#include "PlannerTestUtil.h"
#include "messaging/GzipStream.h"
#include "messaging/RZMCBase.h"
#include "planner/DemoLeague.h"
#include "planner/PlannerPassword.h"
#include "planner/PlannerServer.h"
#include "planner/PlannerService.h"
#include "planner/PlannerStore.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSemaphore>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {

// The fixed day the demo league and the fixture's clock are built around.
const QDate kToday(2026, 12, 13);

struct THttpReply {
    // 0: the connection closed without a reply.
    int Status = 0;
    QHash<QByteArray, QByteArray> Headers; // names in lower case
    QByteArray Body;
    // Looks up by lower-case name; an absent header gives an empty array, which the tests use to
    // check that a header is not sent.
    QByteArray Header(const char* name) const { return Headers.value(QByteArray(name)); }
};

// Bytes already buffered count as ready, since waitForReadyRead would otherwise wait for data that
// has already arrived.
bool WaitForData(QTcpSocket& s, int ms = 5000) {
    return s.bytesAvailable() > 0 || s.waitForReadyRead(ms);
}

// One reply from `s`; replies to HEAD and 304 have no body.
THttpReply ReadReply(QTcpSocket& s, bool head = false) {
    // Reads until the blank line that ends the headers; if the socket goes quiet first, the reply
    // keeps Status 0.
    THttpReply r;
    QByteArray data;
    qsizetype end = -1;
    while ((end = data.indexOf("\r\n\r\n")) < 0) {
        if (!WaitForData(s))
            return r;
        data += s.readAll();
    }
    const QList<QByteArray> lines = data.left(end).split('\n');
    const QList<QByteArray> status = lines.first().trimmed().split(' ');
    // The code is the second word of the status line; a line with fewer words gives -1, which
    // tells a garbled reply apart from a closed connection (0).
    r.Status = status.size() > 1 ? status[1].toInt() : -1;
    // Split at the first colon only, so values containing colons stay whole; lines without a colon
    // are ignored.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            r.Headers.insert(lines[i].left(colon).trimmed().toLower(),
                             lines[i].mid(colon + 1).trimmed());
    }
    // Bytes read past the headers already belong to the body.
    r.Body = data.mid(end + 4);
    // The body is read up to Content-Length; without that header the length is 0, and only bytes
    // that came with the headers are kept. Chunked bodies are not decoded.
    const qint64 length = head || r.Status == 304 ? 0 : r.Header("content-length").toLongLong();
    while (r.Body.size() < length && WaitForData(s))
        r.Body += s.readAll();
    return r;
}

// extra must be complete header lines, each ending in CRLF; the caller appends any body after the
// blank line this adds.
QByteArray Request(const char* method, const QByteArray& path, const QByteArray& extra = {}) {
    return QByteArray(method) + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}

// Sends `request` as it stands on a connection of its own and reads the reply.
THttpReply Exchange(quint16 port, const QByteArray& request, bool head = false) {
    // A failed connect returns a default reply with Status 0.
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(5000))
        return {};
    s.write(request);
    s.waitForBytesWritten(5000);
    return ReadReply(s, head);
}

// True once the server has closed `s` (having sent nothing more).
bool ClosedByServer(QTcpSocket& s, int ms) {
    // Polls in 50 ms steps until the deadline; any data arriving means the server answered, which
    // returns false at once.
    QElapsedTimer t;
    t.start();
    while (s.state() != QAbstractSocket::UnconnectedState && t.elapsed() < ms)
        if (s.waitForReadyRead(50) && !s.readAll().isEmpty())
            return false;
    // A socket still connected at the deadline counts as not closed.
    return s.state() == QAbstractSocket::UnconnectedState;
}

// A body that is not a JSON object gives an empty object, so later lookups yield undefined values
// instead of crashing.
QJsonObject JsonOf(const THttpReply& r) {
    return QJsonDocument::fromJson(r.Body).object();
}

// The demo league on a clock standing at noon on its second match day, and a
// board over it.
class BoardFixture {
protected:
    // kind decides between an SQLite file and a server database; for an unavailable server
    // db.Address() stays empty, and the parameterised SetUp skips before using it.
    explicit BoardFixture(TStoreKind kind) : db(kind) {}

    void OpenLeague() {
        // The store must exist before StartBoard, and Sql and Scalar use its database connection.
        store = std::make_unique<TPlannerStore>(db.Address());
        DemoLeague::Populate(*store, 2, DateTimeUtils::FromQDate(kToday));
    }
    quint16 StartBoard(TBoardOptions options = {}) {
        // The new board is built before the old one is destroyed by the assignment, so a test can
        // restart with other options; Get and Json use the returned port.
        board = std::make_unique<TBoardServer>(db.Address(), options);
        return port = board->Start();
    }
    THttpReply Get(const QByteArray& path, const QByteArray& extra = {}) {
        return Exchange(port, Request("GET", path, extra));
    }
    QJsonObject Json(const QByteArray& path) {
        // A wrong status is recorded as a non-fatal failure and the parsed body is still returned,
        // so the test carries on with whatever came back.
        const THttpReply r = Get(path);
        EXPECT_EQ(r.Status, 200) << path.constData();
        return JsonOf(r);
    }
    // Changes the store behind the update path's back, as a test may, and
    // moves the revision on, and the clock past the board's rebuild
    // interval, so the board's next answer shows it.
    void Sql(const QString& statement, const QVariantList& values = {}) {
        QSqlQuery q(store->Database());
        // These ASSERTs return from this helper only; the calling test continues past a failure
        // here.
        ASSERT_TRUE(q.prepare(statement));
        for (const QVariant& v : values)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << statement.toStdString();
        // Without the revision bump the board's ETag would not change, and it could keep answering
        // 304.
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE meta SET revision = revision + 1")));
        clock.Advance(1000);
    }
    int Scalar(const QString& sql) {
        QSqlQuery q(store->Database());
        // -1 on a failed query or no rows, so a check such as GT 0 fails instead of passing by
        // accident.
        return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
    }

    TFixedClock clock{QDateTime(kToday, QTime(12, 0))};
    TTempDatabase db;
    std::unique_ptr<TPlannerStore> store;
    std::unique_ptr<TBoardServer> board;
    quint16 port = 0;
};

// SQLite only; each test starts with the league loaded and a board with default options running.
class BoardTest : public BoardFixture, public ::testing::Test {
protected:
    BoardTest() : BoardFixture(TStoreKind::SQLite) {}
    static void SetUpTestSuite() { EnsureCoreApplication(); }
    void SetUp() override {
        OpenLeague();
        StartBoard();
    }
};

// The views' content, on each store.
class BoardDataTest : public BoardFixture, public ::testing::TestWithParam<TStoreKind> {
protected:
    // GetParam already works in the fixture constructor, so the database kind is chosen before
    // SetUp runs.
    BoardDataTest() : BoardFixture(GetParam()) {}
    static void SetUpTestSuite() { EnsureCoreApplication(); }
    void SetUp() override {
        // Skips before OpenLeague, so no store is opened on an empty address.
        SKIP_WITHOUT_STORE(GetParam());
        OpenLeague();
        StartBoard();
    }
};

// Every reply checked here, refusals, 304 and 503 included, must carry these three headers.
void ExpectSecurityHeaders(const THttpReply& r, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(r.Header("content-security-policy"), "default-src 'self'");
    EXPECT_EQ(r.Header("x-content-type-options"), "nosniff");
    EXPECT_EQ(r.Header("referrer-policy"), "no-referrer");
}

TEST_F(BoardTest, AnswersGetAndHeadOnlyAndNeverTakesABody) {
    struct TCase {
        const char* Name;
        QByteArray Request;
        int Status;
    };
    // Every method other than GET and HEAD gets 405 with an Allow header; a GET that carries a
    // body, by length or chunked, gets 400.
    const TCase cases[] = {
        {"POST", Request("POST", "/api/courts", "Content-Length: 2\r\n") + "{}", 405},
        {"PUT", Request("PUT", "/api/match/1", "Content-Length: 0\r\n"), 405},
        {"DELETE", Request("DELETE", "/api/courts"), 405},
        {"OPTIONS", Request("OPTIONS", "/"), 405},
        {"PATCH", Request("PATCH", "/", "Content-Length: 1\r\n") + "x", 405},
        {"GET with a body", Request("GET", "/api/courts", "Content-Length: 5\r\n") + "hello", 400},
        {"GET with a chunked body",
         Request("GET", "/api/courts", "Transfer-Encoding: chunked\r\n") + "3\r\nabc\r\n0\r\n\r\n",
         400},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(s.waitForConnected(5000));
        s.write(c.Request);
        // Read on this same socket so ClosedByServer can then confirm that this connection was
        // closed.
        const THttpReply r = ReadReply(s);
        EXPECT_EQ(r.Status, c.Status);
        if (c.Status == 405) {
            EXPECT_EQ(r.Header("allow"), "GET, HEAD");
        }
        EXPECT_EQ(r.Header("connection"), "close");
        ExpectSecurityHeaders(r, c.Name);
        EXPECT_TRUE(ClosedByServer(s, 5000)) << "a refused request closes its connection";
    }
}

TEST_F(BoardTest, ServesPageFlagsAndViewsWithTheirHeaders) {
    struct TCase {
        QByteArray Path;
        int Status;
        QByteArray Type;
        QByteArray CacheControl;
    };
    const QByteArray json = "application/json; charset=utf-8";
    const QByteArray html = "text/html; charset=utf-8";
    const TCase cases[] = {
        {"/", 200, html, "no-cache"},
        {"/courts", 200, html, "no-cache"},
        {"/today", 200, html, "no-cache"},
        {"/match/13", 200, html, "no-cache"},
        {"/match/x", 404, {}, {}},
        {"/board.css", 200, "text/css; charset=utf-8", "no-cache"},
        {"/board.js", 200, "text/javascript; charset=utf-8", "no-cache"},
        {"/flags/FRA.svg", 200, "image/svg+xml", "public, max-age=86400"},
        // The shown code and the planner's key both find Romania's flag.
        {"/flags/ROU.svg", 200, "image/svg+xml", "public, max-age=86400"},
        {"/flags/rom.svg", 200, "image/svg+xml", "public, max-age=86400"},
        {"/flags/XYZ.svg", 404, {}, {}},
        {"/flags/..%2Fboard.svg", 404, {}, {}},
        {"/flags/F.R.svg", 404, {}, {}},
        {"/api/revision", 200, json, "no-cache"},
        {"/api/courts", 200, json, "no-cache"},
        {"/api/courts?location=2", 200, json, "no-cache"},
        {"/api/courts?location=x", 400, {}, {}},
        {"/api/today?date=2026-12-06", 200, json, "no-cache"},
        {"/api/today?date=2026-13-06", 400, {}, {}},
        {"/api/match/999999", 404, {}, {}},
        {"/api/match/-1", 404, {}, {}},
        {"/api/nothing", 404, {}, {}},
        {"/etc/passwd", 404, {}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Path.constData());
        const THttpReply r = Get(c.Path);
        EXPECT_EQ(r.Status, c.Status);
        ExpectSecurityHeaders(r, c.Path.constData());
        // Only 200 replies are checked for type, caching and length; flags are cached for a day,
        // while pages and views are revalidated each time.
        if (c.Status != 200)
            continue;
        EXPECT_EQ(r.Header("content-type"), c.Type);
        EXPECT_EQ(r.Header("cache-control"), c.CacheControl);
        // Content-Length must equal the body actually read, which catches a short or overlong
        // body.
        EXPECT_EQ(r.Header("content-length").toLongLong(), r.Body.size());
        EXPECT_FALSE(r.Body.isEmpty());
    }
    EXPECT_TRUE(Get("/flags/FRA.svg").Body.contains("<svg"));
    // The revision view reports the same number the store holds.
    EXPECT_EQ(JsonOf(Get("/api/revision"))[u"revision"].toInteger(), store->Revision());
}

TEST_F(BoardTest, ViewsCarryTheRevisionAsETagAndAnswerNotModified) {
    const THttpReply first = Get("/api/courts");
    const QByteArray etag = first.Header("etag");
    // The tag is r, the revision and the view name, with the location appended for a filtered
    // view: revision 12 on location 1 gives "r12-courts-1", in quotes.
    EXPECT_EQ(etag, "\"r" + QByteArray::number(store->Revision()) + "-courts\"");
    EXPECT_EQ(Get("/api/courts?location=1").Header("etag"),
              "\"r" + QByteArray::number(store->Revision()) + "-courts-1\"");

    const THttpReply same = Get("/api/courts", "If-None-Match: " + etag + "\r\n");
    // A matching If-None-Match gives 304 with no body, yet the same tag and security headers.
    EXPECT_EQ(same.Status, 304);
    EXPECT_TRUE(same.Body.isEmpty());
    EXPECT_EQ(same.Header("etag"), etag);
    ExpectSecurityHeaders(same, "304");
    // Another view's tag does not match.
    EXPECT_EQ(Get("/api/courts?location=1", "If-None-Match: " + etag + "\r\n").Status, 200);

    // A browser takes it compressed.
    const THttpReply zipped = Get("/api/courts", "Accept-Encoding: gzip, deflate, br\r\n");
    EXPECT_EQ(zipped.Header("content-encoding"), "gzip");
    EXPECT_EQ(zipped.Header("vary"), "Accept-Encoding");
    EXPECT_EQ(zipped.Header("etag"), etag);
    // The compressed body inflates to exactly the plain body, and the tag is the same for both
    // encodings.
    EXPECT_EQ(Gzip::Decompress(zipped.Body), first.Body);
    EXPECT_TRUE(first.Header("content-encoding").isEmpty());

    // HEAD: GET's headers, no body.
    const THttpReply head = Exchange(port, Request("HEAD", "/api/courts"), true);
    EXPECT_EQ(head.Status, 200);
    EXPECT_EQ(head.Header("content-length").toLongLong(), first.Body.size());
    EXPECT_EQ(head.Header("etag"), etag);
    EXPECT_TRUE(head.Body.isEmpty());
}

// A rubber's result saved through the update path: a poll sent with the tag
// the board holds gets the new revision and the new score once the rebuild
// interval has passed.
TEST_F(BoardTest, AnUpdateReachesTheNextPoll) {
    const THttpReply before = Get("/api/courts?location=1");
    const QByteArray etag = before.Header("etag");
    const QJsonObject court1 = JsonOf(before)[u"courts"].toArray()[0].toObject();
    const QJsonObject match = court1[u"match"].toObject();
    const QJsonObject rubber = match[u"rubber"].toObject();
    // The rubber starts with a single set at 9-7, so the final check shows the two new sets
    // replacing it.
    ASSERT_EQ(rubber[u"sets"].toArray(), QJsonArray({QJsonArray({9, 7})}));
    EXPECT_EQ(Get("/api/courts?location=1", "If-None-Match: " + etag + "\r\n").Status, 304);

    TRZMCXml update(QStringLiteral("SENDUPDATE"), QStringLiteral("pw"), store->TournamentCode());
    TXMLNode* t = update.AddGroup(update.AddGroup(update.XmlRoot(), QStringLiteral("Update")),
                                  QStringLiteral("Tournament"));
    const int id = rubber[u"id"].toInt();
    QSqlQuery q(store->Database());
    // The update repeats the rubber's stored fields from player_matches, so only its sets change.
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT match_type_id, match_type_no, team1_player1_id,"
                                      " team2_player1_id, match_order, court_id, start_time"
                                      " FROM player_matches WHERE id = %1")
                           .arg(id)));
    ASSERT_TRUE(q.next());
    TXMLNode* r =
        update.AddPlayerMatch(t, id, match[u"id"].toInt(), q.value(0).toInt(), q.value(1).toInt());
    update.AddIntegerItem(r, QStringLiteral("Team1Player1ID"), q.value(2).toInt());
    update.AddIntegerItem(r, QStringLiteral("Team2Player1ID"), q.value(3).toInt());
    update.AddIntegerItem(r, QStringLiteral("MatchOrder"), q.value(4).toInt());
    update.AddIntegerItem(r, QStringLiteral("CourtID"), q.value(5).toInt());
    update.AddDateTimeItem(r, QStringLiteral("StartTime"), q.value(6).toDouble());
    update.AddSet(r, 21, 17, -1);
    update.AddSet(r, 11, 8, -1);
    // Releases the query's result before the store writes to the same database.
    q.finish();
    const qint64 revision = store->Revision();
    store->ApplyUpdate(update);
    // Within the rebuild interval the board still shows the view it built;
    // the poll after it has the result.
    EXPECT_EQ(Get("/api/courts?location=1", "If-None-Match: " + etag + "\r\n").Status, 304);
    // Advancing by exactly the default rebuild interval is enough for the next poll to rebuild.
    clock.Advance(TBoardOptions().RebuildMs);

    const THttpReply after = Get("/api/courts?location=1", "If-None-Match: " + etag + "\r\n");
    ASSERT_EQ(after.Status, 200);
    EXPECT_NE(after.Header("etag"), etag);
    const QJsonObject now = JsonOf(after);
    EXPECT_GT(now[u"revision"].toInteger(), revision);
    EXPECT_EQ(now[u"courts"][0][u"match"][u"rubber"][u"sets"].toArray(),
              QJsonArray({QJsonArray({21, 17}), QJsonArray({11, 8})}));
}

TEST_P(BoardDataTest, CourtsShowTheRubberOnCourtAndFreeCourts) {
    const QJsonObject all = Json("/api/courts");
    EXPECT_EQ(all[u"tournament"].toString(),
              QStringLiteral("Regional Badminton League – Demo Season"));
    EXPECT_EQ(all[u"locations"].toArray().size(), 2);
    const QJsonArray courts = all[u"courts"].toArray();
    // Two venues with 8 courts in all, 4 of them at the second, and exactly one rubber on court.
    ASSERT_EQ(courts.size(), 8);
    int busy = 0;
    for (const QJsonValue& c : courts)
        busy += !c[u"match"].isNull();
    EXPECT_EQ(busy, 1);

    // Court 1 of the first venue holds the fourth rubber, the first men's
    // singles, of the first division's tie between Göteborg and Lyon.
    const QJsonObject court = courts[0].toObject();
    EXPECT_EQ(court[u"name"].toString(), u"Court 1");
    EXPECT_EQ(court[u"location"][u"name"].toString(), u"Riverside Sports Hall");
    const QJsonObject match = court[u"match"].toObject();
    EXPECT_EQ(match[u"draw"].toString(), u"Division 1");
    EXPECT_EQ(match[u"team1"].toObject(),
              QJsonObject({{QStringLiteral("name"), QStringLiteral("BC Göteborg")},
                           {QStringLiteral("country"), QStringLiteral("SWE")}}));
    EXPECT_EQ(match[u"team2"].toObject(),
              QJsonObject({{QStringLiteral("name"), QStringLiteral("BC Lyon")},
                           {QStringLiteral("country"), QStringLiteral("FRA")}}));
    // score holds the rubbers each side has won; three are decided so far in this tie.
    EXPECT_EQ(match[u"score"][0].toInt() + match[u"score"][1].toInt(), 3) << "three rubbers won";
    const QJsonObject rubber = match[u"rubber"].toObject();
    EXPECT_EQ(rubber[u"type"].toString(), u"MS1");
    EXPECT_EQ(rubber[u"order"].toInt(), 4);
    EXPECT_EQ(rubber[u"sets"].toArray(), QJsonArray({QJsonArray({9, 7})}));
    EXPECT_EQ(rubber[u"startTime"].toString(), u"2026-12-13T11:00:00");
    ASSERT_EQ(rubber[u"team1"].toArray().size(), 1);
    ASSERT_EQ(rubber[u"team2"].toArray().size(), 1);
    EXPECT_TRUE(rubber[u"team1"][0][u"name"].toString().contains(u", ")) << "last name first";

    const QJsonArray second = Json("/api/courts?location=2")[u"courts"].toArray();
    ASSERT_EQ(second.size(), 4);
    for (const QJsonValue& c : second) {
        EXPECT_EQ(c[u"location"][u"name"].toString(), u"Søndergade Arena");
        EXPECT_TRUE(c[u"match"].isNull());
    }
}

TEST_P(BoardDataTest, TodayListsTheDaysMatchesByTimeWithTheirState) {
    const QJsonObject today = Json("/api/today");
    EXPECT_EQ(today[u"date"].toString(), u"2026-12-13");
    EXPECT_EQ(today[u"days"].toArray(),
              QJsonArray({QStringLiteral("2026-12-06"), QStringLiteral("2026-12-13"),
                          QStringLiteral("2026-12-20")}));
    const QJsonArray matches = today[u"matches"].toArray();
    ASSERT_EQ(matches.size(), 12); // two rounds of three ties in each division
    QString last;
    int onCourt = 0;
    for (const QJsonValue& m : matches) {
        // Times are ISO strings, so string order is time order; last starts empty, so the first
        // match passes.
        EXPECT_GE(m[u"time"].toString(), last);
        last = m[u"time"].toString();
        if (m[u"state"].toString() == u"oncourt") {
            ++onCourt;
            EXPECT_EQ(m[u"court"].toString(), u"Court 1");
            // A rubber still on court has no winner yet, shown as 0.
            EXPECT_EQ(m[u"winner"].toInt(), 0);
        } else {
            EXPECT_EQ(m[u"state"].toString(), u"scheduled");
        }
    }
    EXPECT_EQ(onCourt, 1);
    EXPECT_EQ(matches[0][u"time"].toString(), u"2026-12-13T10:00:00");

    // The first match day is played out: every tie has its winner.
    const QJsonArray played = Json("/api/today?date=2026-12-06")[u"matches"].toArray();
    ASSERT_EQ(played.size(), 12);
    for (const QJsonValue& m : played) {
        EXPECT_EQ(m[u"state"].toString(), u"finished");
        EXPECT_NE(m[u"winner"].toInt(), 0);
        EXPECT_GT(m[u"score"][0].toInt() + m[u"score"][1].toInt(), 0);
    }
    // A day without matches is shown as asked.
    EXPECT_TRUE(Json("/api/today?date=2026-12-14")[u"matches"].toArray().isEmpty());
    // Without a date, a day off shows the nearest match day.
    clock.SetNow(QDateTime(QDate(2026, 12, 18), QTime(9, 0)));
    EXPECT_EQ(Json("/api/today")[u"date"].toString(), u"2026-12-20");
}

TEST_P(BoardDataTest, MatchShowsEveryRubberInOrder) {
    const int id = Json("/api/courts")[u"courts"][0][u"match"][u"id"].toInt();
    const QJsonObject match = Json("/api/match/" + QByteArray::number(id))[u"match"].toObject();
    EXPECT_EQ(match[u"id"].toInt(), id);
    EXPECT_EQ(match[u"state"].toString(), u"oncourt");
    const QJsonArray rubbers = match[u"rubbers"].toArray();
    ASSERT_EQ(rubbers.size(), 8);
    // Indexes 1 and 2 count each side's wins and must equal the two score entries; 0 counts
    // undecided rubbers.
    int won[4] = {0, 0, 0, 0};
    for (int i = 0; i < rubbers.size(); ++i) {
        const QJsonObject r = rubbers[i].toObject();
        EXPECT_EQ(r[u"order"].toInt(), i + 1);
        const int winner = r[u"winner"].toInt();
        ASSERT_TRUE(winner >= 0 && winner <= 3);
        ++won[winner];
        // Decided rubbers have their sets; the rest have none, but one.
        if (winner != 0) {
            EXPECT_GE(r[u"sets"].toArray().size(), 2);
        } else if (i != 3) {
            EXPECT_TRUE(r[u"sets"].toArray().isEmpty());
        }
    }
    EXPECT_EQ(won[1], match[u"score"][0].toInt());
    EXPECT_EQ(won[2], match[u"score"][1].toInt());
    EXPECT_EQ(rubbers[0][u"type"].toString(), u"MD1");
    EXPECT_EQ(rubbers[0][u"team1"].toArray().size(), 2) << "a doubles pair";
    EXPECT_EQ(rubbers[3][u"court"].toString(), u"Court 1");
}

// A reversed tie shows its second team as the home team, everywhere, with
// scores, sets and winners turned to match.
TEST_P(BoardDataTest, ReversedHomeAndAwayTurnsEverySide) {
    const QJsonObject before = Json("/api/courts")[u"courts"][0][u"match"].toObject();
    const int id = before[u"id"].toInt();
    const QJsonObject detailBefore = Json("/api/match/" + QByteArray::number(id));
    // Sql also moves the revision and the clock on, so the next Json call sees the reversal.
    Sql(QStringLiteral("UPDATE matches SET reverse_home_away = 1 WHERE id = ?"), {id});

    const QJsonObject after = Json("/api/courts")[u"courts"][0][u"match"].toObject();
    EXPECT_EQ(after[u"team1"], before[u"team2"]);
    EXPECT_EQ(after[u"team2"], before[u"team1"]);
    EXPECT_EQ(after[u"score"], QJsonArray({before[u"score"][1], before[u"score"][0]}));
    // The single set 9-7 reads 7-9 from the other side.
    EXPECT_EQ(after[u"rubber"][u"sets"].toArray(), QJsonArray({QJsonArray({7, 9})}));
    EXPECT_EQ(after[u"rubber"][u"team1"], before[u"rubber"][u"team2"]);

    const QJsonArray was = detailBefore[u"match"][u"rubbers"].toArray();
    const QJsonArray now =
        Json("/api/match/" + QByteArray::number(id))[u"match"][u"rubbers"].toArray();
    ASSERT_EQ(now.size(), was.size());
    for (int i = 0; i < now.size(); ++i) {
        const int w = was[i][u"winner"].toInt();
        // 3 - w swaps winner 1 and 2; an undecided 0 stays 0.
        EXPECT_EQ(now[i][u"winner"].toInt(), w == 0 ? 0 : 3 - w);
        EXPECT_EQ(now[i][u"team1"], was[i][u"team2"]);
    }
}

// Runs BoardDataTest once per store, named by StoreName; the PostgreSQL runs skip without a test
// server.
INSTANTIATE_TEST_SUITE_P(Stores, BoardDataTest, ::testing::ValuesIn(kStores), StoreName);

// Whatever a league's text holds comes back as that text, JSON-escaped, in
// every view: never as markup, never cut, never a broken document.
TEST_F(BoardTest, HostileLeagueTextComesBackAsExactText) {
    // Mixes markup, quotes, a backslash, control characters, non-Latin scripts, an emoji, a line
    // separator U+2028 and an entity.
    const QString hostile = QStringLiteral("<script>alert(1)</script> \"quoted\" back\\slash "
                                           "tab\t nl\n bell\x07 esc\x1b ÅØ 日本 🎾 \u2028 &amp; </");
    const int id = Json("/api/courts")[u"courts"][0][u"match"][u"id"].toInt();
    Sql(QStringLiteral("UPDATE teams SET name = ? WHERE name = 'BC Göteborg'"), {hostile});
    // Renames, through court_rubbers, the last name of the first home player in the rubber on
    // court.
    Sql(QStringLiteral("UPDATE players SET last_name = ? WHERE id IN"
                       " (SELECT team1_player1_id FROM player_matches WHERE id ="
                       " (SELECT player_match_id FROM court_rubbers))"),
        {hostile});

    const QByteArray paths[] = {"/api/courts", "/api/today",
                                "/api/match/" + QByteArray::number(id)};
    for (const QByteArray& path : paths) {
        SCOPED_TRACE(path.constData());
        const THttpReply r = Get(path);
        ASSERT_EQ(r.Status, 200);
        QJsonParseError error;
        QJsonDocument::fromJson(r.Body, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError);
        // The stored text contains '<', so its absence from every body shows the angle brackets
        // came escaped.
        EXPECT_FALSE(r.Body.contains('<')) << "no markup character gets out unescaped";
        EXPECT_FALSE(r.Body.contains('\n'));
        // U+2028 is allowed raw in JSON strings but breaks script source, so it must come escaped
        // too.
        EXPECT_FALSE(r.Body.contains("\xE2\x80\xA8")) << "nor a line separator";
    }
    const QJsonObject match = Json("/api/courts")[u"courts"][0][u"match"].toObject();
    EXPECT_EQ(match[u"team1"][u"name"].toString(), hostile);
    // Player names are last name first, so the hostile last name leads, followed by a comma and a
    // space.
    EXPECT_TRUE(match[u"rubber"][u"team1"][0][u"name"].toString().startsWith(hostile +
                                                                             QStringLiteral(", ")));
    EXPECT_EQ(Json("/api/match/" + QByteArray::number(id))[u"match"][u"team1"][u"name"].toString(),
              hostile);
    bool listed = false;
    for (const QJsonValue& m : Json("/api/today")[u"matches"].toArray())
        if (m[u"id"].toInt() == id)
            listed = m[u"team1"][u"name"].toString() == hostile;
    EXPECT_TRUE(listed);
}

// Notes, fees, payments, officials, member IDs and the tournament code are
// in the store, marked; no reply of the board carries any of them.
TEST_F(BoardTest, NoPrivateValueLeavesTheBoard) {
    const QString code = store->TournamentCode();
    ASSERT_FALSE(code.isEmpty());
    Sql(QStringLiteral("UPDATE matches SET note = 'NOTE-SECRET-4711'"));
    Sql(QStringLiteral("UPDATE officials SET name = 'OFFICIAL-SECRET', first_name = 'UMPIRE'"));
    Sql(QStringLiteral("UPDATE players SET member_id = 'MEMBER-SECRET'"));
    Sql(QStringLiteral("UPDATE teams SET member_id = 'TEAMID-SECRET'"));
    Sql(QStringLiteral("UPDATE payments SET code = 'PAY-SECRET', amount = 987654321"));
    Sql(QStringLiteral("UPDATE events SET fee = 987654321"));
    Sql(QStringLiteral("UPDATE settings SET value = 'https://SECRET.example' WHERE id = 1008"));
    // Officials sit on the rubber on court and on the in-play tie.
    ASSERT_GT(Scalar(QStringLiteral("SELECT COUNT(*) FROM player_matches"
                                    " WHERE official1_id IS NOT NULL")),
              0);

    std::vector<QByteArray> paths = {"/api/revision", "/api/courts", "/api/courts?location=1",
                                     "/api/today"};
    // Every listed match day and every match's detail view is fetched, so no view escapes the
    // check.
    for (const QJsonValue& day : Json("/api/today")[u"days"].toArray())
        paths.push_back("/api/today?date=" + day.toString().toLatin1());
    QSqlQuery q(store->Database());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT id FROM matches")));
    while (q.next())
        paths.push_back("/api/match/" + q.value(0).toByteArray());
    q.finish();

    // The planted amount is matched by its leading digits.
    const QByteArray secrets[] = {"SECRET", "UMPIRE", "98765", code.toUtf8(), "Nordøst", "FEE-"};
    int shown = 0;
    for (const QByteArray& path : paths) {
        const THttpReply r = Get(path);
        shown += r.Status == 200;
        for (const QByteArray& secret : secrets)
            EXPECT_FALSE(r.Body.contains(secret))
                << path.constData() << " shows " << secret.constData();
    }
    // More than 30 answered views rules out a pass where replies failed and so carried nothing.
    EXPECT_GT(shown, 30) << "the views were there to look at";
}

TEST_F(BoardTest, TurnsAwayConnectionsAboveTheBound) {
    TBoardOptions o;
    o.MaxConnections = 3;
    StartBoard(o);
    std::vector<std::unique_ptr<QTcpSocket>> open;
    for (int i = 0; i < 3; ++i) {
        open.push_back(std::make_unique<QTcpSocket>());
        open.back()->connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(open.back()->waitForConnected(5000));
        // Answered, so the board holds it open.
        open.back()->write(Request("GET", "/api/revision"));
        ASSERT_EQ(ReadReply(*open.back()).Status, 200);
    }
    QTcpSocket fourth;
    fourth.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(fourth.waitForConnected(5000));
    // The fourth connection gets 503 without having sent a request.
    const THttpReply refused = ReadReply(fourth);
    EXPECT_EQ(refused.Status, 503);
    ExpectSecurityHeaders(refused, "503");
    EXPECT_TRUE(ClosedByServer(fourth, 5000));

    // A place comes free once a connection goes.
    open.front()->disconnectFromHost();
    open.erase(open.begin());
    int status = 0;
    for (int attempt = 0; attempt < 50 && status != 200; ++attempt) {
        status = Get("/api/revision").Status;
        if (status != 200)
            QThread::msleep(20);
    }
    EXPECT_EQ(status, 200);
}

TEST_F(BoardTest, CutsOversizeRequestsAndClosesIdleAndOldConnections) {
    // Cut at once, long before the wait for a request ends.
    QTcpSocket oversize;
    oversize.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(oversize.waitForConnected(5000));
    // A single header as long as the whole allowed size pushes the request past MaxRequestBytes
    // before its headers end.
    oversize.write("GET / HTTP/1.1\r\nX-Fill: " + QByteArray(TBoardOptions().MaxRequestBytes, 'a'));
    EXPECT_TRUE(ClosedByServer(oversize, 2000)) << "cut unanswered";
    // The board never switches protocols.
    QTcpSocket upgrade;
    upgrade.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(upgrade.waitForConnected(5000));
    // A websocket upgrade request is closed without any reply.
    upgrade.write(Request("GET", "/api/courts",
                          "Connection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: "
                          "13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"));
    EXPECT_TRUE(ClosedByServer(upgrade, 2000)) << "cut unanswered";

    TBoardOptions o;
    // The restarted board allows 300 ms for a request to arrive and 1500 ms for a connection's
    // whole life.
    o.RequestWaitMs = 300;
    o.LifetimeMs = 1500;
    StartBoard(o);

    QTcpSocket silent;
    silent.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(silent.waitForConnected(5000));
    // A connection that sends nothing is closed once the request wait runs out.
    EXPECT_TRUE(ClosedByServer(silent, 5000));

    // Trickling a request slower than it may take.
    QTcpSocket trickle;
    trickle.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(trickle.waitForConnected(5000));
    const QByteArray request = Request("GET", "/api/revision");
    bool closed = false;
    // One byte per round, with up to 100 ms of checking in between; the 300 ms request wait runs
    // out long before the request is complete.
    for (qsizetype i = 0; i < request.size() && !closed; ++i) {
        trickle.write(request.mid(i, 1));
        trickle.waitForBytesWritten(1000);
        closed = ClosedByServer(trickle, 100);
    }
    EXPECT_TRUE(closed);

    // A browser polling on one connection is served until the lifetime ends.
    QTcpSocket poller;
    poller.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(poller.waitForConnected(5000));
    int answered = 0;
    QElapsedTimer t;
    t.start();
    // Polling every 100 ms, the connection serves several requests and is then closed near its
    // 1500 ms lifetime, well under 4 s.
    while (t.elapsed() < 5000 && poller.state() == QAbstractSocket::ConnectedState) {
        poller.write(Request("GET", "/api/revision"));
        if (ReadReply(poller).Status == 200)
            ++answered;
        QThread::msleep(100);
    }
    EXPECT_GE(answered, 5);
    EXPECT_EQ(poller.state(), QAbstractSocket::UnconnectedState);
    EXPECT_LT(t.elapsed(), 4000);
}

// Three hundred viewers trickling their requests a byte a second hold the
// board's connections; a desk's login and refresh on the desk port go
// through all the same, as fast as without them.
TEST_F(BoardTest, AFloodOfSlowViewersDoesNotDelayTheDesks) {
    const QString password = QStringLiteral("pw");
    // A desk server runs on the same database beside the board; Port 0 takes any free port.
    TPlannerService service(TPlannerPassword(password), db.Address());
    TPlannerServerOptions options;
    options.Port = 0;
    TPlannerServer server(db.Address(), service, options);
    TRZMCBase desk;
    desk.SetServerName(QStringLiteral("127.0.0.1"));
    desk.SetServerPort(server.Start());
    // One round is a login plus a full tournament snapshot, timed together.
    auto deskRound = [&] {
        QElapsedTimer t;
        t.start();
        TRZMCXml login, snapshot;
        EXPECT_TRUE(desk.SendXml(TRZMCXml(QStringLiteral("LOGIN"), password, QString()), login));
        EXPECT_TRUE(desk.SendXml(
            TRZMCXml(QStringLiteral("SENDTOURNAMENTINFO"), password, QString()), snapshot));
        return t.elapsed();
    };
    deskRound(); // the first snapshot build is the planner's own start-up work
    const qint64 alone = deskRound();

    constexpr int kViewers = 300;
    QSemaphore connected;
    std::atomic<bool> stop{false};
    std::atomic<int> open{0};
    // The viewers are created and written inside the flood thread, because Qt sockets belong to
    // the thread that made them; the test thread only waits on the semaphore.
    std::unique_ptr<QThread> flood(QThread::create([&] {
        std::vector<std::unique_ptr<QTcpSocket>> viewers;
        for (int i = 0; i < kViewers; ++i) {
            viewers.push_back(std::make_unique<QTcpSocket>());
            viewers.back()->connectToHost(QHostAddress::LocalHost, port);
            // A bool adds as 0 or 1, counting successful connects.
            open += viewers.back()->waitForConnected(5000);
        }
        connected.release();
        const QByteArray request = Request("GET", "/api/courts");
        // Each pass sends one more byte to every viewer, then waits about a second in 100 ms steps
        // so that stop is noticed quickly.
        for (qsizetype at = 0; !stop && at < request.size(); ++at) {
            for (auto& v : viewers) {
                v->write(request.mid(at, 1));
                v->flush();
            }
            for (int wait = 0; wait < 10 && !stop; ++wait)
                QThread::msleep(100);
        }
    }));
    flood->start();
    // Blocks until every connect was attempted; the 1.5 s sleep then lets the flood get under way
    // before the desk is timed.
    connected.acquire();
    ASSERT_EQ(open.load(), kViewers);
    QThread::msleep(1500);
    const qint64 flooded = deskRound();
    // The flood thread is stopped and joined, ending its sockets, before the desk server stops.
    stop = true;
    flood->wait();
    server.Stop();

    // Not a ratio of two timings: the desk must simply not wait for the
    // flood, which would take it seconds.
    EXPECT_LT(flooded, 2000) << "alone " << alone << " ms, during the flood " << flooded << " ms";
}

TEST(BoardListenTest, ParsesAddressAndPort) {
    struct TCase {
        const char* Text;
        bool Ok;
        const char* Address;
        quint16 Port;
    };
    // IPv6 needs brackets; a bare ::1:8080 is rejected, as are host names, a missing or
    // non-numeric port, and ports above 65535.
    const TCase cases[] = {
        {"127.0.0.1:8080", true, "127.0.0.1", 8080},
        {"0.0.0.0:0", true, "0.0.0.0", 0},
        {"[::1]:8080", true, "::1", 8080},
        {"::1:8080", false, "", 0},
        {"localhost:8080", false, "", 0},
        {"127.0.0.1", false, "", 0},
        {"127.0.0.1:", false, "", 0},
        {"127.0.0.1:65536", false, "", 0},
        {"127.0.0.1:80x", false, "", 0},
        {":8080", false, "", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        const auto parsed = TBoardServer::ParseListen(QString::fromLatin1(c.Text));
        ASSERT_EQ(parsed.has_value(), c.Ok);
        if (c.Ok) {
            EXPECT_EQ(parsed->first, QHostAddress(QString::fromLatin1(c.Address)));
            EXPECT_EQ(parsed->second, c.Port);
        }
    }
}

// The planner program with --board-listen: says where the board is, and
// serves it there; a malformed address stops it before it serves anything.
TEST(BoardCliTest, ServeStartsTheBoardWhereAsked) {
    EnsureCoreApplication();
    TTempDatabase db;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVANE_PLANNER_PASSWORD"), QStringLiteral("pw"));
    p.setProcessEnvironment(env);
    // Port 0 lets the desk pick a free port, and --demo loads the demo league so today's view has
    // matches.
    p.start(QStringLiteral(ORVANE_PLANNER_PATH),
            {QStringLiteral("serve"), QStringLiteral("--db"), db.Address(),
             QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--push-port"),
             QStringLiteral("1"), QStringLiteral("--demo"), QStringLiteral("--board-listen"),
             QStringLiteral("127.0.0.1:0")});
    QByteArray out;
    // Reads standard output until the listening line appears or 30 s pass without output; the
    // board line is expected before it.
    while (!out.contains("listening on") && p.waitForReadyRead(30000))
        out += p.readAllStandardOutput();
    const qsizetype at = out.indexOf("board on http://127.0.0.1:");
    ASSERT_GE(at, 0) << out.constData();
    const quint16 boardPort = quint16(out.mid(at + 26).split('/').first().toUInt());
    const THttpReply r = Exchange(boardPort, Request("GET", "/api/today"));
    EXPECT_EQ(r.Status, 200);
    EXPECT_FALSE(JsonOf(r)[u"matches"].toArray().isEmpty());
    p.terminate();
    EXPECT_TRUE(p.waitForFinished(30000));

    QProcess bad;
    bad.setProcessEnvironment(env);
    // An address with no port stops the program before it serves; it must exit non-zero with the
    // usage text on standard error.
    bad.start(QStringLiteral(ORVANE_PLANNER_PATH),
              {QStringLiteral("serve"), QStringLiteral("--db"), db.Address(),
               QStringLiteral("--board-listen"), QStringLiteral("8080")});
    ASSERT_TRUE(bad.waitForFinished(30000));
    EXPECT_NE(bad.exitCode(), 0);
    EXPECT_TRUE(bad.readAllStandardError().contains("--board-listen takes ADDR:PORT"));
}

} // namespace
