/*
 * Tests a planner server end to end over TCP. The fixture imports the small generated league into
 * a temporary store, starts a TPlannerService and a TPlannerServer on a free port with short
 * waits, and points a TRZMCBase desk client at that port. ServerTest checks what requests do on
 * every store kind. ConnectionTest checks byte-level handling on SQLite alone. PostgresServerTest
 * makes the database itself fail through triggers and terminated backends. Raw helpers build
 * length-prefixed gzip frames and read back raw bytes, so a test can tell a refused request (an
 * error Result) from one closed unanswered (no bytes at all); the service's log lines are gathered
 * under a mutex for the failure checks.
 */
#include "planner/PlannerServer.h"

#include "support/CoreApplication.h"
#include "PlannerTestUtil.h"
#include "SnapshotGenerator.h"
#include "messaging/GzipStream.h"
#include "messaging/RZMCBase.h"
#include "messaging/RZMCFraming.h"
#include "messaging/SimpleXML.h"
#include "planner/PlannerPassword.h"
#include "planner/PlannerService.h"
#include "planner/PlannerStore.h"
#include "planner/SnapshotFile.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QSemaphore>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// The non-ASCII letter puts the password check through a value outside plain ASCII; its first
// three characters serve as the wrong prefix in ErrorResults.
const QString kPassword = QStringLiteral("s3cret ü");

// A planner on an ephemeral port holding the small generated league, and the
// desk's own transport class as its client.
class ServerFixture : public ::testing::Test {
protected:
    // The kind comes from the subclass: ServerTest passes its test parameter, ConnectionTest
    // SQLite, PostgresServerTest PostgreSQL; db needs it at construction, so SetUp cannot choose
    // it.
    explicit ServerFixture(TStoreKind kind) : db(kind) {}
    static void SetUpTestSuite() { EnsureCoreApplication(); }

    void SetUp() override {
        // The skip comes first, so neither import nor server start is tried on an unavailable
        // store.
        SKIP_WITHOUT_STORE(db.Kind());
        // The import precedes StartServer, so the first request already finds the league; the
        // temporary store object is gone before the server opens its own connections.
        TPlannerStore(db.Address()).Import(*BuildSnapshot(TSnapshotSize::Small));
        StartServer();
        // Only the name is set here; StartServer sets the port on every start, since a restarted
        // server listens on a new one.
        desk.SetServerName(QStringLiteral("127.0.0.1"));
    }

    // Short waits: the tests of bad input need not sit out the desk's.
    static TPlannerServerOptions QuickOptions() {
        TPlannerServerOptions o;
        // Port 0 lets the system pick a free port, which Start returns.
        o.Port = 0;
        o.Workers = 2;
        // Requests that are closed unanswered end within these short limits;
        // TricklingClientsDoNotHoldOffADesk raises them to 3000 and 15000 ms.
        o.WaitMs = 300;
        o.RequestDeadlineMs = 600;
        return o;
    }
    void StartServer(const TPlannerServerOptions& o = QuickOptions()) {
        // A new service on each start; its log hook is called from server threads, hence logLock.
        service = std::make_unique<TPlannerService>(TPlannerPassword(kPassword), db.Address());
        service->SetOnLog([this](const QString& line) {
            QMutexLocker lock(&logLock);
            log << line;
        });
        // The server keeps a reference to *service, which is why StopServer drops the server
        // before the service.
        server = std::make_unique<TPlannerServer>(db.Address(), *service, o);
        desk.SetServerPort(server->Start());
    }
    void StopServer() {
        // Reversing these two resets would leave a running server holding a destroyed service.
        server.reset();
        service.reset();
    }

    // Sends one request; returns SendXml's verdict and leaves the reply in `reply`.
    bool Send(const QString& action, const QString& password, const QString& code, TRZMCXml& reply,
              const std::function<void(TRZMCXml&)>& fill = {}) {
        // fill adds its groups after the envelope of action, password and code is built.
        TRZMCXml request(action, password, code);
        if (fill)
            fill(request);
        // SendXml yields false for error replies as well, yet still fills reply, so ErrorResults
        // can read the Result of a refusal.
        return desk.SendXml(request, reply);
    }
    int Result(const TRZMCXml& reply) {
        // The tests below expect 1 for success, 2 for a bad request, 3 for a wrong password and 4
        // for a wrong tournament code.
        return reply.GetItemAsInteger(reply.ActionNode(), u"Result");
    }
    // The log lines so far that hold `text`.
    QStringList Logged(const QString& text) {
        QMutexLocker lock(&logLock);
        return log.filter(text);
    }

    std::string AllLogged() {
        QMutexLocker lock(&logLock);
        return log.join(u'\n').toStdString();
    }

    // Members are destroyed in reverse order, so desk, server and service go before db and the
    // temporary database outlives every connection to it.
    QMutex logLock;
    QStringList log;
    TTempDatabase db;
    std::unique_ptr<TPlannerService> service;
    std::unique_ptr<TPlannerServer> server;
    TRZMCBase desk;
};

// What a desk's requests do, on each store.
class ServerTest : public ServerFixture, public ::testing::WithParamInterface<TStoreKind> {
protected:
    // GetParam works here because the parameter is set before the fixture is built, which lets the
    // store kind reach db's constructor.
    ServerTest() : ServerFixture(GetParam()) {}
};
// Each ServerTest runs once per kind in kStores, named by StoreName.
INSTANTIATE_TEST_SUITE_P(Stores, ServerTest, ::testing::ValuesIn(kStores), StoreName);

// How connections and their bytes are handled, which the store has no part in.
class ConnectionTest : public ServerFixture {
protected:
    ConnectionTest() : ServerFixture(TStoreKind::SQLite) {}
};

// Adds Update/Tournament with one PlayerMatch for the rubber, a 21-19 set, its winner and court,
// and a Court entry whose SubMatchID points back at the rubber, so both sides of the court
// assignment change in one request.
void RubberUpdate(TRZMCXml& request, int rubber, int winner, int court) {
    TXMLNode* t = request.AddGroup(request.AddGroup(request.XmlRoot(), QStringLiteral("Update")),
                                   QStringLiteral("Tournament"));
    TXMLNode* r = request.AddPlayerMatch(t, rubber, 9, 1, 1);
    request.AddSet(r, 21, 19, -1);
    request.AddIntegerItem(r, QStringLiteral("Winner"), winner);
    request.AddIntegerItem(r, QStringLiteral("CourtID"), court);
    TXMLNode* c = request.AddCourt(t, court, QString());
    request.AddIntegerItem(c, QStringLiteral("SubMatchID"), rubber);
}

TEST_P(ServerTest, LoginSnapshotUpdateRefreshAndRestart) {
    TRZMCXml login;
    ASSERT_TRUE(Send(QStringLiteral("LOGIN"), kPassword, QString(), login));
    EXPECT_EQ(Result(login), 1);
    // Replies carry neither password nor tournament code.
    EXPECT_FALSE(login.NodeExists(login.ActionNode(), u"Password"));
    EXPECT_FALSE(login.NodeExists(login.ActionNode(), u"Unicode"));

    // The first refresh has no code yet; the snapshot brings it.
    TRZMCXml first;
    ASSERT_TRUE(Send(QStringLiteral("SENDTOURNAMENTINFO"), kPassword, QString(), first));
    EXPECT_EQ(first.GetItemAsString(first.ActionNode(), u"Action"), u"SENDTOURNAMENTINFO");
    ASSERT_NE(TournamentOf(first), nullptr);
    // Comparing canonical forms checks that the served snapshot matches a freshly built small
    // league, whatever order or formatting the server chose.
    EXPECT_EQ(Canonical(first), Canonical(*BuildSnapshot(TSnapshotSize::Small)));

    TRZMCXml updated;
    ASSERT_TRUE(Send(QStringLiteral("SENDUPDATE"), kPassword, SnapshotTournamentCode(), updated,
                     [](TRZMCXml& r) { RubberUpdate(r, 1, 2, 5); }));

    auto check = [this](const char* when) {
        SCOPED_TRACE(when);
        TRZMCXml refresh;
        ASSERT_TRUE(Send(QStringLiteral("SENDTOURNAMENTINFO"), kPassword, SnapshotTournamentCode(),
                         refresh));
        // Entry 1 of PlayerMatches is the rubber that RubberUpdate(r, 1, 2, 5) changed to winner 2
        // on court 5.
        const TXMLNode* rubber = Child(refresh, QStringLiteral("PlayerMatches"), 1);
        EXPECT_EQ(refresh.GetItemAsInteger(rubber, u"Winner"), 2);
        EXPECT_EQ(refresh.GetItemAsInteger(rubber, u"CourtID"), 5);
        EXPECT_EQ(
            refresh.GetItemAsInteger(Child(refresh, QStringLiteral("Courts"), 5), u"SubMatchID"),
            1);
    };
    check("refresh");
    // Restarting on the same database shows the update lives in the store, not in the server's
    // memory.
    StopServer();
    StartServer();
    check("after a restart on the same database");
}

TEST_P(ServerTest, ErrorResults) {
    const QString code = SnapshotTournamentCode();
    struct TCase {
        const char* Name;
        QString Action, Password, Code;
        int Result;
        const char* Message;
    };
    // Each case must be refused: an error Result, the Action echoed, no tournament snapshot, and a
    // Message only where one is given; an empty Password or Code field stands for sending none.
    const TCase cases[] = {
        {"login with a wrong password",
         QStringLiteral("LOGIN"),
         QStringLiteral("guess"),
         {},
         3,
         nullptr},
        {"login with the password's prefix",
         QStringLiteral("LOGIN"),
         kPassword.left(3),
         {},
         3,
         nullptr},
        {"snapshot with a wrong password",
         QStringLiteral("SENDTOURNAMENTINFO"),
         {},
         code,
         3,
         nullptr},
        {"snapshot of another tournament", QStringLiteral("SENDTOURNAMENTINFO"), kPassword,
         QStringLiteral("OTHER"), 4, nullptr},
        {"update for another tournament", QStringLiteral("SENDUPDATE"), kPassword,
         QStringLiteral("OTHER"), 4, nullptr},
        {"update without tournament code", QStringLiteral("SENDUPDATE"), kPassword, {}, 4, nullptr},
        {"unknown action", QStringLiteral("DELETEALL"), kPassword, code, 2, "Unknown action"},
        {"update without an Update group", QStringLiteral("SENDUPDATE"), kPassword, code, 2,
         "\"Update\""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRZMCXml reply;
        EXPECT_FALSE(Send(c.Action, c.Password, c.Code, reply));
        EXPECT_EQ(Result(reply), c.Result);
        EXPECT_EQ(reply.GetItemAsString(reply.ActionNode(), u"Action"), c.Action);
        EXPECT_EQ(TournamentOf(reply), nullptr) << "no snapshot with an error";
        if (c.Message)
            EXPECT_TRUE(reply.GetItemAsString(reply.ActionNode(), u"Message")
                            .contains(QString::fromUtf8(c.Message)));
        else
            EXPECT_FALSE(reply.NodeExists(reply.ActionNode(), u"Message"));
    }
}

// The update holds a valid change to rubber 2 and a reference to rubber 999999; Result 2 with an
// unchanged snapshot shows the whole update is refused, not applied in part.
TEST_P(ServerTest, UpdateNamingAnUnknownRubberChangesNothing) {
    TRZMCXml before;
    ASSERT_TRUE(Send(QStringLiteral("SENDTOURNAMENTINFO"), kPassword, QString(), before));
    TRZMCXml reply;
    EXPECT_FALSE(Send(
        QStringLiteral("SENDUPDATE"), kPassword, SnapshotTournamentCode(), reply, [](TRZMCXml& r) {
            RubberUpdate(r, 2, 1, 6); // valid on its own
            TXMLNode* t = r.GetGroup(r.GetGroup(r.XmlRoot(), u"Update"), u"Tournament");
            r.AddPlayerMatch(t, 999999, 9, 1, 1);
        }));
    EXPECT_EQ(Result(reply), 2);
    EXPECT_TRUE(
        reply.GetItemAsString(reply.ActionNode(), u"Message").contains(u"PlayerMatch 999999"));
    TRZMCXml after;
    ASSERT_TRUE(Send(QStringLiteral("SENDTOURNAMENTINFO"), kPassword, QString(), after));
    EXPECT_EQ(Canonical(after), Canonical(before));
}

// What a client that is not a desk gets back: the raw reply bytes, empty
// when the connection was closed unanswered.
QByteArray RawExchange(quint16 port, const QByteArray& bytes) {
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), port);
    // A text that is not empty marks a failed connection, so it cannot pass for a request closed
    // unanswered.
    if (!s.waitForConnected(3000))
        return "no connection";
    s.write(bytes);
    s.waitForBytesWritten(3000);
    QByteArray got;
    // Reads until the server closes or 3 s go by without data; the last readAll picks up bytes
    // that arrived together with the close.
    while (s.state() == QAbstractSocket::ConnectedState && s.waitForReadyRead(3000))
        got += s.readAll();
    return got + s.readAll();
}

QByteArray Framed(const QByteArray& body) {
    // The same framing the desk uses: a length prefix of the body's size, then the body.
    return RZMCFraming::LengthPrefix(quint32(body.size())) + body;
}
// The "Result" of raw reply bytes; -1 for none.
int RawResult(const QByteArray& reply) {
    // A reply no longer than the prefix has no body, and counts as no answer.
    if (reply.size() <= RZMCFraming::PrefixSize)
        return -1;
    TRZMCXml x;
    x.LoadFromBytes(Gzip::Decompress(QByteArrayView(reply).sliced(RZMCFraming::PrefixSize)));
    return x.GetItemAsInteger(x.ActionNode(), u"Result", -1);
}

// Every malformed input must be either answered with Result 2 or closed with no bytes; the closing
// login shows the server still serves a desk afterwards.
TEST_F(ConnectionTest, BadInputIsAnsweredOrClosedAndTheServerCarriesOn) {
    const auto framed = [](const QByteArray& body) { return Framed(body); };
    auto gz = [](const char* xml) { return Gzip::Compress(QByteArray(xml)); };
    struct TCase {
        const char* Name;
        QByteArray Bytes;
        bool Answered;
    };
    const TCase cases[] = {
        {"body that is no gzip member", framed("not gzip at all"), false},
        {"length beyond any request", RZMCFraming::LengthPrefix(0x7FFFFFF0u) + "xx", false},
        {"body shorter than its length", RZMCFraming::LengthPrefix(1000) + "short", false},
        {"half a length prefix", QByteArray("\x00\x00", 2), false},
        {"truncated gzip member", framed(Gzip::Compress(QByteArray(5000, 'a')).left(30)), false},
        {"document that is no envelope", framed(gz("<?xml version=\"1.0\"?><HELLO/>")), false},
        {"gzip bomb", framed(Gzip::Compress(QByteArray(80 << 20, '<'))), false},
        {"envelope without Action",
         framed(gz("<KESTROXML VERSION=\"1.0\"><GROUP ID=\"Header\"/></KESTROXML>")), true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QByteArray reply = RawExchange(desk.ServerPort(), c.Bytes);
        if (!c.Answered) {
            EXPECT_TRUE(reply.isEmpty());
            continue;
        }
        ASSERT_GT(reply.size(), 4);
        TRZMCXml x;
        x.LoadFromBytes(Gzip::Decompress(QByteArrayView(reply).sliced(4)));
        EXPECT_EQ(x.GetItemAsInteger(x.ActionNode(), u"Result"), 2);
    }
    TRZMCXml login;
    EXPECT_TRUE(Send(QStringLiteral("LOGIN"), kPassword, QString(), login));
}

// The stream form of a valid "SENDUPDATE" of rubber 1.
QByteArray RubberUpdateXml() {
    // Left unframed and uncompressed so callers can edit the text before framing it.
    TRZMCXml request(QStringLiteral("SENDUPDATE"), kPassword, SnapshotTournamentCode());
    RubberUpdate(request, 1, 2, 5);
    return request.SaveToBytes();
}

// A failing ASSERT here returns only from Exec, not from the calling test, as with any gtest fatal
// assertion in a helper.
void Exec(TPlannerStore& store, const QString& sql) {
    QSqlQuery q(store.Database());
    ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
}

// A desk must not drop changes the planner failed to store for reasons of
// its own: such a request gets no answer at all, so the desk sends it again.
TEST_P(ServerTest, AWriteThatFailsInsideThePlannerIsClosedUnansweredAndLaterAccepted) {
    // side is a connection of the test's own, used to plant faults and export the store outside
    // the server.
    TPlannerStore side(db.Address());
    const QByteArray before = SnapshotFile::Export(side);
    // Every write to a rubber fails in the database itself, as on a full disk.
    const bool sqlite = GetParam() == TStoreKind::SQLite;
    if (sqlite) {
        // SQLite can abort from the trigger body; PostgreSQL needs a plpgsql function first and a
        // trigger that calls it.
        Exec(side, QStringLiteral("CREATE TRIGGER injected_fault BEFORE UPDATE ON player_matches"
                                  " BEGIN SELECT RAISE(ABORT, 'injected disk fault'); END"));
    } else {
        Exec(side, QStringLiteral("CREATE FUNCTION injected_fault() RETURNS trigger"
                                  " LANGUAGE plpgsql AS $$ BEGIN"
                                  " RAISE EXCEPTION 'injected disk fault'; END $$"));
        Exec(side, QStringLiteral("CREATE TRIGGER injected_fault BEFORE UPDATE ON player_matches"
                                  " FOR EACH ROW EXECUTE FUNCTION injected_fault()"));
    }
    const QByteArray request = Framed(Gzip::Compress(RubberUpdateXml()));
    // No bytes back means closed unanswered, so a desk would send the update again.
    EXPECT_EQ(RawExchange(desk.ServerPort(), request), QByteArray());
    const QStringList failed = Logged(QStringLiteral("injected disk fault"));
    // Exactly one log line names the database's error, and it names the action too.
    ASSERT_EQ(failed.size(), 1) << AllLogged();
    EXPECT_TRUE(failed[0].contains(u"SENDUPDATE")) << failed[0].toStdString();
    // The failed write left the store byte for byte as before.
    EXPECT_EQ(SnapshotFile::Export(side), before);

    // PostgreSQL's DROP TRIGGER needs the table name; SQLite's takes none.
    Exec(side, sqlite ? QStringLiteral("DROP TRIGGER injected_fault")
                      : QStringLiteral("DROP TRIGGER injected_fault ON player_matches"));
    // The very same bytes, sent again once the fault is gone, are accepted as a desk's repeat
    // would be.
    EXPECT_EQ(RawResult(RawExchange(desk.ServerPort(), request)), 1);
    EXPECT_NE(SnapshotFile::Export(side), before);
}

// Two transactions of different connections that cannot both go on
// (PostgreSQL's serialization failure and deadlock) are the planner's own
// affair: tried again a bounded number of times, then closed unanswered so
// the desk sends the update again; never refused for its content.
class PostgresServerTest : public ServerFixture {
protected:
    PostgresServerTest() : ServerFixture(TStoreKind::PostgreSQL) {}
};

// The trigger fails the first `failures` attempts with the given SQLSTATE, 40001 for a
// serialization failure and 40P01 for a deadlock.
TEST_F(PostgresServerTest, ConflictsAreRetriedThenClosedUnansweredNeverRefused) {
    TPlannerStore side(db.Address());
    // The first `failures` writes to a rubber fail with `code`; the sequence
    // counts the attempts whatever their transactions did.
    Exec(side, QStringLiteral("CREATE SEQUENCE injected_attempts"));
    // One row read by the trigger on every attempt, so the test can change count and code between
    // requests.
    Exec(side, QStringLiteral("CREATE TABLE injected (failures INTEGER, code TEXT)"));
    Exec(side, QStringLiteral("CREATE FUNCTION injected_conflict() RETURNS trigger"
                              " LANGUAGE plpgsql AS $$ BEGIN"
                              " IF nextval('injected_attempts') <= (SELECT failures FROM injected)"
                              " THEN RAISE EXCEPTION 'injected conflict' USING ERRCODE ="
                              " (SELECT code FROM injected); END IF; RETURN NEW; END $$"));
    Exec(side, QStringLiteral("CREATE TRIGGER injected_conflict BEFORE UPDATE ON player_matches"
                              " FOR EACH ROW EXECUTE FUNCTION injected_conflict()"));
    const QByteArray request = Framed(Gzip::Compress(RubberUpdateXml()));
    // A sequence's nextval is not undone by a rollback, so last_value counts every attempt, failed
    // ones included.
    auto attempts = [&side] {
        QSqlQuery q(side.Database());
        return q.exec(QStringLiteral("SELECT last_value FROM injected_attempts")) && q.next()
                   ? q.value(0).toInt()
                   : -1;
    };

    const qint64 revision = side.Revision();
    // Two failures, then success: three attempts and exactly one new revision.
    Exec(side, QStringLiteral("INSERT INTO injected VALUES (2, '40001')"));
    EXPECT_EQ(RawResult(RawExchange(desk.ServerPort(), request)), 1) << AllLogged();
    EXPECT_EQ(attempts(), 3);
    EXPECT_EQ(side.Revision(), revision + 1) << "the failed attempts left no revision behind";

    const QByteArray before = SnapshotFile::Export(side);
    Exec(side, QStringLiteral("UPDATE injected SET failures = 1000, code = '40P01'"));
    // Setting the value to 1 with is_called false makes the next nextval return 1, restarting the
    // count; 1000 failures exceed any attempt limit.
    Exec(side, QStringLiteral("SELECT setval('injected_attempts', 1, false)"));
    // After MaxAttempts tries the request is closed unanswered and logged once as failed inside
    // the planner, with revision and store unchanged.
    EXPECT_EQ(RawExchange(desk.ServerPort(), request), QByteArray());
    EXPECT_EQ(attempts(), PlannerSql::MaxAttempts);
    const QStringList failed = Logged(QStringLiteral("injected conflict"));
    ASSERT_EQ(failed.size(), 1) << AllLogged();
    EXPECT_TRUE(failed[0].contains(u"failed inside the planner")) << failed[0].toStdString();
    EXPECT_EQ(side.Revision(), revision + 1);
    EXPECT_EQ(SnapshotFile::Export(side), before);
}

// A database server that restarted cut every connection of the planner:
// the requests that meet a lost connection go unanswered (the desk sends
// them again), and each thread connects anew for the next one.
TEST_F(PostgresServerTest, ConnectionsCutByTheDatabaseAreMadeAgain) {
    TPlannerStore side(db.Address());
    TRZMCXml login;
    // A snapshot first, so the snapshot thread also holds a connection that can be cut.
    ASSERT_TRUE(Send(QStringLiteral("SENDTOURNAMENTINFO"), kPassword, QString(), login));
    // Terminates every other backend of this database, the server's included, while sparing side's
    // own through pg_backend_pid.
    Exec(side, QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                              " WHERE datname = current_database() AND pid <> pg_backend_pid()"));

    // Each connection thread finds its connection lost at most once.
    const QByteArray request = Framed(Gzip::Compress(RubberUpdateXml()));
    int result = -1;
    // Up to Workers + 1 tries, 3 with the quick options: each worker may meet its dead connection
    // once before connecting anew.
    for (int attempt = 0; attempt <= QuickOptions().Workers && result != 1; ++attempt)
        result = RawResult(RawExchange(desk.ServerPort(), request));
    EXPECT_EQ(result, 1) << AllLogged();
    // So does the snapshot thread.
    bool refreshed = false;
    TRZMCXml refresh;
    for (int attempt = 0; attempt < 2 && !refreshed; ++attempt)
        refreshed = Send(QStringLiteral("SENDTOURNAMENTINFO"), kPassword, SnapshotTournamentCode(),
                         refresh);
    ASSERT_TRUE(refreshed) << AllLogged();
    // Winner 2 shows the update that finally went through was stored.
    EXPECT_EQ(
        refresh.GetItemAsInteger(Child(refresh, QStringLiteral("PlayerMatches"), 1), u"Winner"), 2);
}

TEST_F(ConnectionTest, ARequestCutAtTheDepthLimitIsClosedUnansweredAndChangesNothing) {
    TPlannerStore side(db.Address());
    const QByteArray before = SnapshotFile::Export(side);
    // A valid change first; the reader cuts the document after it.
    QByteArray xml = RubberUpdateXml();
    // Inserting before the root's closing tag puts the deep nesting inside the envelope, after the
    // valid Update group.
    const qsizetype end = xml.lastIndexOf("</KESTROXML>");
    ASSERT_GT(end, 0);
    // Five levels past MaxDepth, so the reader must stop while the valid change before it is
    // already parsed; nothing of it may be stored.
    const int depth = TSimpleXML::MaxDepth + 5;
    xml.insert(end, QByteArray("<GROUP ID=\"x\">").repeated(depth) +
                        QByteArray("</GROUP>").repeated(depth));
    EXPECT_EQ(RawExchange(desk.ServerPort(), Framed(Gzip::Compress(xml))), QByteArray());
    EXPECT_EQ(Logged(QStringLiteral("nests deeper")).size(), 1) << AllLogged();
    EXPECT_EQ(SnapshotFile::Export(side), before);
    TRZMCXml login;
    EXPECT_TRUE(Send(QStringLiteral("LOGIN"), kPassword, QString(), login));
}

TEST_F(ConnectionTest, HostileActionNamesAreLoggedCutAndEscaped) {
    // The action name holds CR LF, text shaped like a log line, an escape sequence, a tab, DEL,
    // NEL and 300 letters.
    const QString hostile = QStringLiteral("EVIL\r\n127.0.0.1: LOGIN\x1b[2J\t") + QChar(0x7F) +
                            QChar(0x85) + QString(300, u'A');
    // Sent with the right and a wrong password, so both the unknown-action and the wrong-password
    // log paths are checked.
    for (const QString& password : {kPassword, QStringLiteral("guess")}) {
        TRZMCXml reply;
        EXPECT_FALSE(Send(hostile, password, SnapshotTournamentCode(), reply));
    }
    const QStringList lines = Logged(QStringLiteral("EVIL"));
    ASSERT_EQ(lines.size(), 2) << "unknown action and wrong password: " << AllLogged();
    for (const QString& line : lines) {
        SCOPED_TRACE(line.toStdString());
        // No C0 (below 0x20) or C1 (0x7F to 0x9F) control character may survive into a log line.
        for (QChar c : line)
            EXPECT_FALSE(c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F))
                << "control character " << int(c.unicode());
        // Controls appear as backslash escapes, hex in upper case, so the text stays readable on
        // one line.
        EXPECT_TRUE(line.contains(u"EVIL\\r\\n127.0.0.1: LOGIN\\x1B[2J\\t\\x7F\\x85AAA"));
        EXPECT_TRUE(line.contains(u'\u2026')) << "the cut is marked";
        EXPECT_LT(line.size(), 140);
    }
}

// Connections that each send one byte of a request every two seconds, from
// a thread of their own, until they are asked to stop.
class TTricklers : public QThread {
public:
    TTricklers(quint16 port, int count) : FPort(port), FCount(count) {}
    // Returns once every connection is up and has sent its first byte.
    void Begin() {
        // Blocks on the semaphore that run releases after the first round of bytes.
        start();
        FReady.acquire();
    }

protected:
    void run() override {
        // The sockets are made inside run, so they belong to this thread, which also writes to and
        // destroys them.
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        for (int i = 0; i < FCount; ++i) {
            sockets.push_back(std::make_unique<QTcpSocket>());
            sockets.back()->connectToHost(QStringLiteral("127.0.0.1"), FPort);
            sockets.back()->waitForConnected(3000);
        }
        // The frame claims a 1000-byte body and only single bytes are ever sent, so no request
        // completes during the test.
        const QByteArray message = Framed(QByteArray(1000, 'x'));
        QElapsedTimer clock;
        clock.start();
        for (int sent = 0; !isInterruptionRequested(); QThread::msleep(20)) {
            // Byte n is due at n * 2000 ms, so the first goes out at once; the 20 ms sleep keeps
            // the loop checking for interruption.
            if (clock.elapsed() < qint64(sent) * 2000)
                continue;
            for (auto& s : sockets) {
                s->write(message.mid(sent, 1));
                s->waitForBytesWritten(100);
            }
            // Released once, after every socket has sent byte 0.
            if (sent++ == 0)
                FReady.release();
        }
    }

private:
    const quint16 FPort;
    const int FCount;
    QSemaphore FReady;
};

// More trickling connections than workers are kept open; each desk request must still be answered
// within 3 s.
TEST_F(ConnectionTest, TricklingClientsDoNotHoldOffADesk) {
    StopServer();
    TPlannerServerOptions o = QuickOptions();
    // Waits longer than the two-second trickle interval, so the tricklers are not dropped before
    // the desk's requests go out.
    o.WaitMs = 3000;
    o.RequestDeadlineMs = 15000;
    StartServer(o);
    // Workers + 3 is 5 connections with the quick options.
    TTricklers tricklers(desk.ServerPort(), o.Workers + 3);
    tricklers.Begin();
    // Time for the planner to take every one of them in.
    QThread::msleep(300);

    const QString code = SnapshotTournamentCode();
    const struct {
        QString Action, Code;
        std::function<void(TRZMCXml&)> Fill;
    } requests[] = {
        {QStringLiteral("LOGIN"), {}, {}},
        {QStringLiteral("SENDTOURNAMENTINFO"), {}, {}},
        {QStringLiteral("SENDUPDATE"), code, [](TRZMCXml& r) { RubberUpdate(r, 1, 2, 5); }},
    };
    for (const auto& r : requests) {
        SCOPED_TRACE(r.Action.toStdString());
        QElapsedTimer took;
        took.start();
        TRZMCXml reply;
        EXPECT_TRUE(Send(r.Action, kPassword, r.Code, reply, r.Fill));
        EXPECT_EQ(Result(reply), 1);
        EXPECT_LT(took.elapsed(), 3000) << "within the desk's wait, generously";
    }
    // Stopping and joining the thread before teardown lets its sockets close on the thread that
    // owns them.
    tricklers.requestInterruption();
    tricklers.wait();
}

} // namespace
