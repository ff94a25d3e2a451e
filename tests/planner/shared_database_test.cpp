// The planner on PostgreSQL as operators run it: the database address on
// the command line, two planner processes serving one database as one
// planner, and a league moved between SQLite and PostgreSQL.
#include "support/CoreApplication.h"
#include "PlannerTestUtil.h"
#include "SnapshotGenerator.h"
#include "messaging/RZMCBase.h"
#include "planner/PlannerStore.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <memory>
#include <vector>

namespace {

const QString kPlanner = QStringLiteral(ORVANE_PLANNER_PATH);
const QString kPassword = QStringLiteral("pw");

struct TRun {
    int ExitCode = -1;
    QString Out, Err;
};

// One run of the planner; `environment` changes the test's own.
TRun RunPlanner(const QStringList& args,
                const std::function<void(QProcessEnvironment&)>& environment = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (environment)
        environment(env);
    p.setProcessEnvironment(env);
    p.start(kPlanner, args);
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

void WriteFile(const QString& name, const QByteArray& bytes) {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray ReadFile(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QThread::msleep(20);
    return done();
}

TEST(DatabaseAddressTest, APasswordOrNoDatabaseInTheAddressIsRefused) {
    const struct {
        const char* Address;
        const char* Reason;
    } cases[] = {
        {"postgresql://orvane:hunter2@127.0.0.1:1/league", "holds a password"},
        {"postgresql://orvane@127.0.0.1:1/", "names no database"},
        {"postgres://orvane@127.0.0.1:1/a/b", "names no database"},
        {"postgresql://orvane@127.0.0.1:1/league?bad.key=1", "cannot be passed on"},
        {"postgresql://orvane:hunter2@127.0.0.1:notaport/league", "is malformed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Address);
        const TRun r = RunPlanner(
            {QStringLiteral("export"), QStringLiteral("--db"), QString::fromLatin1(c.Address)});
        EXPECT_EQ(r.ExitCode, 1);
        EXPECT_TRUE(r.Err.contains(QString::fromLatin1(c.Reason))) << r.Err.toStdString();
        EXPECT_FALSE(r.Err.contains(u"hunter2")) << "the password is never printed";
    }
}

TEST(DatabaseAddressTest, ThePasswordComesFromTheEnvironmentOrAPasswordFile) {
    SKIP_WITHOUT_STORE(TStoreKind::PostgreSQL);
    TTempDatabase db(TStoreKind::PostgreSQL);
    const QString password = qEnvironmentVariable("PGPASSWORD");
    if (password.isEmpty())
        GTEST_SKIP() << "the test server's password is not in PGPASSWORD";
    const QString file = db.Dir.filePath(QStringLiteral("db-password"));
    const auto withoutPassword = [&db](QProcessEnvironment& env) {
        env.remove(QStringLiteral("PGPASSWORD"));
        env.remove(QStringLiteral("PGPASSFILE"));
        env.insert(QStringLiteral("HOME"), db.Dir.path()); // no ~/.pgpass
    };
    const QStringList exportArgs = {QStringLiteral("export"), QStringLiteral("--db"), db.Address(),
                                    QStringLiteral("-o"),
                                    db.Dir.filePath(QStringLiteral("out.xml"))};

    EXPECT_EQ(RunPlanner(exportArgs).ExitCode, 0) << "PGPASSWORD";
    WriteFile(file, password.toUtf8() + "\nsecond line\n");
    EXPECT_EQ(RunPlanner(exportArgs + QStringList{QStringLiteral("--db-password-file"), file},
                         withoutPassword)
                  .ExitCode,
              0);
    WriteFile(file, "wrong\n");
    const TRun wrong = RunPlanner(
        exportArgs + QStringList{QStringLiteral("--db-password-file"), file}, withoutPassword);
    EXPECT_EQ(wrong.ExitCode, 1);
    EXPECT_TRUE(wrong.Err.contains(u"Cannot open the database")) << wrong.Err.toStdString();
}

// Export from SQLite, import into PostgreSQL, export again: the same bytes;
// and back into SQLite the same again.
TEST(StoreMoveTest, ALeagueMovesWholeFromSQLiteToPostgreSQLAndBack) {
    SKIP_WITHOUT_STORE(TStoreKind::PostgreSQL);
    TTempDatabase from, to(TStoreKind::PostgreSQL), back;
    const auto file = [&from](const char* name) {
        return from.Dir.filePath(QString::fromLatin1(name));
    };
    WriteFile(file("league.xml"), SnapshotBytes(TSnapshotSize::Small));
    const auto run = [](const QStringList& args) {
        const TRun r = RunPlanner(args);
        EXPECT_EQ(r.ExitCode, 0) << args.join(u' ').toStdString() << ": " << r.Err.toStdString();
    };
    const QString db = QStringLiteral("--db"), o = QStringLiteral("-o");
    const QString importing = QStringLiteral("import"), exporting = QStringLiteral("export");
    run({importing, db, from.Address(), file("league.xml")});
    run({exporting, db, from.Address(), o, file("sqlite.xml")});
    run({importing, db, to.Address(), file("sqlite.xml")});
    run({exporting, db, to.Address(), o, file("postgresql.xml")});
    run({importing, db, back.Address(), file("postgresql.xml")});
    run({exporting, db, back.Address(), o, file("back.xml")});

    const QByteArray sqlite = ReadFile(file("sqlite.xml"));
    ASSERT_GT(sqlite.size(), 100000);
    EXPECT_TRUE(ReadFile(file("postgresql.xml")) == sqlite);
    EXPECT_TRUE(ReadFile(file("back.xml")) == sqlite);
    TRZMCXml original, moved;
    original.LoadFromBytes(SnapshotBytes(TSnapshotSize::Small));
    moved.LoadFromBytes(ReadFile(file("postgresql.xml")));
    EXPECT_EQ(Canonical(moved), Canonical(original));
}

// One `orvane-planner serve` on the database, stopped at the end. Its log
// goes to a file: a pipe nobody reads while the desks run would fill up.
class TPlannerProcess {
public:
    TPlannerProcess(const QString& address, quint16 pushPort, const QString& log,
                    const QStringList& more = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORVANE_PLANNER_PASSWORD"), kPassword);
        FProcess.setProcessEnvironment(env);
        FProcess.setStandardOutputFile(log);
        FProcess.setStandardErrorFile(log, QIODevice::Append);
        const QStringList args{
            QStringLiteral("serve"),  QStringLiteral("--db"), address,
            QStringLiteral("--port"), QStringLiteral("0"),    QStringLiteral("--push-port"),
            QString::number(pushPort)};
        FProcess.start(kPlanner, args + more);
        QString out;
        WaitFor(
            [&] {
                out = QString::fromLocal8Bit(ReadFile(log));
                return out.contains(u"listening on") || FProcess.state() == QProcess::NotRunning;
            },
            30000);
        const qsizetype at = out.indexOf(u"listening on 127.0.0.1:");
        if (at >= 0)
            Port = quint16(out.mid(at + 23).section(u'\n', 0, 0).trimmed().toUInt());
        else
            ADD_FAILURE() << "the planner did not start: " << out.toStdString();
        const qsizetype board = out.indexOf(u"board on http://127.0.0.1:");
        if (board >= 0)
            BoardPort = quint16(out.mid(board + 26).section(u'/', 0, 0).toUInt());
    }
    ~TPlannerProcess() {
        if (FProcess.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(FProcess.processId()), SIGTERM);
        if (!FProcess.waitForFinished(20000))
            FProcess.kill();
        FProcess.waitForFinished(5000);
    }
    TPlannerProcess(const TPlannerProcess&) = delete;
    TPlannerProcess& operator=(const TPlannerProcess&) = delete;

    // A desk of its own talking to this planner.
    std::unique_ptr<TRZMCBase> Desk() const {
        auto desk = std::make_unique<TRZMCBase>();
        desk->SetServerName(QStringLiteral("127.0.0.1"));
        desk->SetServerPort(Port);
        return desk;
    }

    // The revision its live board shows; -1 when it does not answer.
    qint64 BoardRevision() const {
        QTcpSocket s;
        s.connectToHost(QStringLiteral("127.0.0.1"), BoardPort);
        if (!s.waitForConnected(3000))
            return -1;
        s.write("GET /api/revision HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        QByteArray reply;
        // The body is one small object.
        while (!reply.contains('}') && s.waitForReadyRead(3000))
            reply += s.readAll();
        const qsizetype at = reply.indexOf("\"revision\":");
        return at < 0 ? -1 : reply.mid(at + 11).split('}').value(0).trimmed().toLongLong();
    }

    quint16 Port = 0;
    quint16 BoardPort = 0;

private:
    QProcess FProcess;
};

// A desk's push port, counting the refresh pushes that reach it.
struct TPushPort {
    TPushPort() {
        Base.SetPassword(kPassword);
        Base.SetLocalPort(0);
        Base.SetOnReceiveData([this](TRZMCBase*, const QString& action, TRZMCXml&, TRZMCXml&) {
            QMutexLocker lock(&Lock);
            if (action == u"SENDTOURNAMENTINFO")
                ++Refreshes;
        });
        Base.SetEnabled(true);
    }
    int Count() {
        QMutexLocker lock(&Lock);
        return Refreshes;
    }
    TRZMCBase Base;
    QMutex Lock;
    int Refreshes = 0;
};

struct TRubber {
    int Winner = 0, Duration = 0, T1 = 0, T2 = 0;
    bool operator==(const TRubber&) const = default;
};

std::unique_ptr<TRZMCXml> RubberUpdate(int rubber, const TRubber& r) {
    auto request = std::make_unique<TRZMCXml>(QStringLiteral("SENDUPDATE"), kPassword,
                                              SnapshotTournamentCode());
    TXMLNode* t = request->AddGroup(request->AddGroup(request->XmlRoot(), QStringLiteral("Update")),
                                    QStringLiteral("Tournament"));
    // Rubbers 1 to 8 belong to team match 9 in the small league.
    TXMLNode* n = request->AddPlayerMatch(t, rubber, 9, 1, 1);
    request->AddSet(n, r.T1, r.T2, -1);
    request->AddIntegerItem(n, QStringLiteral("Winner"), r.Winner);
    request->AddIntegerItem(n, QStringLiteral("Duration"), r.Duration);
    return request;
}

// The rubber as a snapshot shows it; Winner -1 when it is missing.
TRubber RubberIn(const TRZMCXml& snapshot, int rubber) {
    const TXMLNode* n = Child(snapshot, QStringLiteral("PlayerMatches"), rubber);
    const TXMLNode* sets = n ? snapshot.GetGroup(n, u"Sets") : nullptr;
    if (!sets || sets->Nodes().Count() != 1)
        return {-1, 0, 0, 0};
    return {snapshot.GetItemAsInteger(n, u"Winner"), snapshot.GetItemAsInteger(n, u"Duration"),
            snapshot.GetItemAsInteger(sets->Nodes().Items(0), u"T1"),
            snapshot.GetItemAsInteger(sets->Nodes().Items(0), u"T2")};
}

// Two planner processes serving the small league from one PostgreSQL
// database, each pushing to a push port of its own.
class TwoPlannersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureCoreApplication(); }
    void SetUp() override {
        SKIP_WITHOUT_STORE(TStoreKind::PostgreSQL);
        TPlannerStore(db.Address()).Import(*BuildSnapshot(TSnapshotSize::Small));
        // Each with its live board.
        const QStringList board{QStringLiteral("--board-listen"), QStringLiteral("127.0.0.1:0")};
        a = std::make_unique<TPlannerProcess>(db.Address(), quint16(pushA.Base.ListeningPort()),
                                              db.Dir.filePath(QStringLiteral("a.log")), board);
        b = std::make_unique<TPlannerProcess>(db.Address(), quint16(pushB.Base.ListeningPort()),
                                              db.Dir.filePath(QStringLiteral("b.log")), board);
        ASSERT_TRUE(a->Port && b->Port);
    }
    void TearDown() override {
        a.reset();
        b.reset();
    }
    std::unique_ptr<TRZMCXml> Snapshot(const TPlannerProcess& planner) {
        auto reply = std::make_unique<TRZMCXml>();
        EXPECT_TRUE(planner.Desk()->SendXml(
            TRZMCXml(QStringLiteral("SENDTOURNAMENTINFO"), kPassword, SnapshotTournamentCode()),
            *reply));
        return reply;
    }
    bool Send(const TPlannerProcess& planner, const TRZMCXml& request) {
        TRZMCXml reply;
        return planner.Desk()->SendXml(request, reply);
    }

    TTempDatabase db{TStoreKind::PostgreSQL};
    TPushPort pushA, pushB;
    std::unique_ptr<TPlannerProcess> a, b;
};

// The desk logs in to both; an update through one planner is in the other's
// next snapshot, and the other pushes it to its desks (the one that made it
// does not push a desk's own change back to it).
TEST_F(TwoPlannersTest, AnUpdateThroughOneIsInTheOthersSnapshotAndPushedByIt) {
    for (const TPlannerProcess* p : {a.get(), b.get()})
        ASSERT_TRUE(Send(*p, TRZMCXml(QStringLiteral("LOGIN"), kPassword, {})));

    const TRubber first{2, 41, 21, 17};
    ASSERT_TRUE(Send(*a, *RubberUpdate(1, first)));
    EXPECT_EQ(RubberIn(*Snapshot(*b), 1), first);
    EXPECT_TRUE(WaitFor([&] { return pushB.Count() == 1; }, 2000)) << "pushed within 2 s";

    const TRubber second{1, 52, 21, 9};
    ASSERT_TRUE(Send(*b, *RubberUpdate(3, second)));
    EXPECT_EQ(RubberIn(*Snapshot(*a), 3), second);
    EXPECT_TRUE(WaitFor([&] { return pushA.Count() == 1; }, 2000)) << "pushed within 2 s";

    QThread::msleep(1200);
    EXPECT_EQ(pushA.Count(), 1);
    EXPECT_EQ(pushB.Count(), 1);
}

// Every process's live board shows an update made through either within
// 2 s: the board reads the database's revision, not one of its own.
TEST_F(TwoPlannersTest, EveryBoardShowsAnUpdateThroughEitherWithinTwoSeconds) {
    ASSERT_TRUE(a->BoardPort && b->BoardPort);
    TPlannerStore store(db.Address());
    for (const TPlannerProcess* through : {a.get(), b.get()}) {
        const qint64 before = store.Revision();
        ASSERT_EQ(a->BoardRevision(), before);
        ASSERT_EQ(b->BoardRevision(), before);
        ASSERT_TRUE(Send(*through, *RubberUpdate(4, {through == a.get() ? 1 : 2, 30, 21, 5})));
        EXPECT_TRUE(WaitFor(
            [&] { return a->BoardRevision() == before + 1 && b->BoardRevision() == before + 1; },
            2000));
    }
}

// Two desks saving the same rubber over and over, one through each planner:
// every update applies whole, each takes exactly one revision, and what is
// stored, and what both planners show, is the update committed last.
TEST_F(TwoPlannersTest, TwoDesksSavingOneRubberThroughBothApplyInCommitOrder) {
    constexpr int Rounds = 25;
    constexpr int Rubber = 2;
    TPlannerStore store(db.Address());
    const qint64 start = store.Revision();
    // Desk d's update k: winner d + 1, duration 1000 d + k, one set d + 1 to k.
    const auto state = [](int d, int k) { return TRubber{d + 1, 1000 * d + k, d + 1, k}; };
    std::atomic<int> refused{0};
    std::vector<std::unique_ptr<QThread>> desks;
    for (int d = 0; d < 2; ++d)
        desks.emplace_back(QThread::create([&, d] {
            const auto desk = (d == 0 ? a : b)->Desk();
            for (int k = 0; k < Rounds; ++k) {
                TRZMCXml reply;
                if (!desk->SendXml(*RubberUpdate(Rubber, state(d, k)), reply))
                    ++refused;
            }
        }));
    for (auto& t : desks)
        t->start();
    for (auto& t : desks)
        t->wait();
    ASSERT_EQ(refused.load(), 0);

    const qint64 end = store.Revision();
    EXPECT_EQ(end, start + 2 * Rounds) << "one revision per update";
    QSqlQuery q(store.Database());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(DISTINCT revision), MAX(revision) FROM"
                                      " row_changes WHERE table_name = 'player_matches'"
                                      " AND row_id = %1 AND revision > %2")
                           .arg(Rubber)
                           .arg(start)) &&
                q.next());
    EXPECT_EQ(q.value(0).toLongLong(), 2 * Rounds) << "each revision is one of the updates";
    EXPECT_EQ(q.value(1).toLongLong(), end);

    // Whole: all its values from one update. Last: the last update of its
    // desk; had the other desk's last one committed after it, that one
    // would be stored.
    const TRubber stored = RubberIn(*Exported(store), Rubber);
    const int d = stored.Winner - 1;
    ASSERT_TRUE(d == 0 || d == 1) << stored.Winner;
    EXPECT_EQ(stored, state(d, Rounds - 1));
    EXPECT_EQ(RubberIn(*Snapshot(*a), Rubber), stored);
    EXPECT_EQ(RubberIn(*Snapshot(*b), Rubber), stored);
}

} // namespace
