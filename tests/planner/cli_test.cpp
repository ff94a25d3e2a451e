// orvane-planner as an operator runs it: a separate process, its exit codes
// and what it prints.
#include "PlannerTestUtil.h"
#include "SnapshotGenerator.h"
#include "messaging/RZMCBase.h"
#include "messaging/SimpleXML.h"
#include "planner/PlannerStore.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Path of the planner binary, fixed at build time through the ORVANE_PLANNER_PATH macro; every
// test starts it as a child process.
const QString kPlanner = QStringLiteral(ORVANE_PLANNER_PATH);

// Exit code plus the captured stdout and stderr of one planner run, decoded from the local 8-bit
// encoding.
struct TRun {
    int ExitCode = -1;
    QString Out, Err;
};

// Runs the planner to completion, waiting up to 60 seconds, then reads both streams in full. Any
// ORVANE_PLANNER_PASSWORD inherited from the test's own environment is removed first, so the
// caller's shell cannot change the results; it is put back only when a nonempty password is
// passed.
TRun RunPlanner(const QStringList& args, const QString& password = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("ORVANE_PLANNER_PASSWORD"));
    if (!password.isEmpty())
        env.insert(QStringLiteral("ORVANE_PLANNER_PASSWORD"), password);
    p.setProcessEnvironment(env);
    p.start(kPlanner, args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

// A password file without a password (as a service finds one not yet set)
// is named, and wins over the environment.
TEST(CliTest, ServeRefusesToStartWithoutAPassword) {
    TTempDatabase db;
    const QString emptyFile = db.Dir.filePath(QStringLiteral("pw"));
    {
        QFile f(emptyFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The first line is empty and a nonempty second line follows, so a pass here would mean
        // the planner read past the first line or fell back to the environment.
        f.write("\nsecond line\n");
    }
    struct Case {
        const char* Name;
        QStringList Extra;
        QString Environment;
        QString Err;
    };
    // The first case gives neither a file nor an environment password. The second sets the
    // environment to from-env yet expects the file's empty first line to be reported, showing the
    // file is consulted over the environment.
    const Case cases[] = {
        {"none at all", {}, {}, QStringLiteral("no password configured")},
        {"an empty first line",
         {QStringLiteral("--password-file"), emptyFile},
         QStringLiteral("from-env"),
         QStringLiteral("the first line of the password file %1 is empty").arg(emptyFile)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TRun r =
            RunPlanner(QStringList{QStringLiteral("serve"), QStringLiteral("--db"), db.Address(),
                                   QStringLiteral("--port"), QStringLiteral("0")} +
                           c.Extra,
                       c.Environment);
        // Exit code 1 is the refusal; stderr must name the reason, and in the second case the file
        // path too.
        EXPECT_EQ(r.ExitCode, 1);
        EXPECT_TRUE(r.Err.contains(c.Err)) << r.Err.toStdString();
    }
}

TEST(CliTest, ImportAndExportRoundTripAndAMalformedImportChangesNothing) {
    TTempDatabase db;
    const QString in = db.Dir.filePath(QStringLiteral("in.xml"));
    const QString out = db.Dir.filePath(QStringLiteral("out.xml"));
    const QByteArray snapshot = SnapshotBytes(TSnapshotSize::Small);
    {
        QFile f(in);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(snapshot);
    }
    // Import, then export, each through a separate process; the export must match the input once
    // both pass through Canonical.
    ASSERT_EQ(
        RunPlanner({QStringLiteral("import"), QStringLiteral("--db"), db.Address(), in}).ExitCode,
        0);
    ASSERT_EQ(RunPlanner({QStringLiteral("export"), QStringLiteral("--db"), db.Address(),
                          QStringLiteral("-o"), out})
                  .ExitCode,
              0);
    TRZMCXml original, exported;
    original.LoadFromBytes(snapshot);
    ASSERT_TRUE(exported.LoadFromFile(out));
    EXPECT_EQ(Canonical(exported), Canonical(original));

    // A file the reader would keep only part of is refused with its reason.
    QByteArray cut = snapshot;
    // Nesting five levels past TSimpleXML::MaxDepth, inserted just before the closing KESTROXML
    // tag, keeps the rest of the file intact, so only the depth limit can explain the refusal.
    const int depth = TSimpleXML::MaxDepth + 5;
    cut.insert(cut.lastIndexOf("</KESTROXML>"), QByteArray("<GROUP ID=\"x\">").repeated(depth) +
                                                    QByteArray("</GROUP>").repeated(depth));
    const struct {
        const char* Name;
        QByteArray Bytes;
        const char* Reason;
    } malformed[] = {
        {"truncated", snapshot.left(snapshot.size() - 200), "not well-formed"},
        {"nested past the reader's depth limit", cut, "nests deeper than"},
    };
    // Each bad file overwrites in.xml. The import must fail with exit code 1 and give its reason.
    // A fresh export must then be byte-identical to the earlier out.xml, which shows the failed
    // import left the store untouched.
    for (const auto& m : malformed) {
        SCOPED_TRACE(m.Name);
        {
            QFile f(in);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(m.Bytes);
        }
        const TRun bad =
            RunPlanner({QStringLiteral("import"), QStringLiteral("--db"), db.Address(), in});
        EXPECT_EQ(bad.ExitCode, 1);
        EXPECT_TRUE(bad.Err.contains(QString::fromLatin1(m.Reason))) << bad.Err.toStdString();
        const QString again = db.Dir.filePath(QStringLiteral("again.xml"));
        ASSERT_EQ(RunPlanner({QStringLiteral("export"), QStringLiteral("--db"), db.Address(),
                              QStringLiteral("-o"), again})
                      .ExitCode,
                  0);
        QFile a(out), b(again);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        EXPECT_EQ(a.readAll(), b.readAll()) << "nothing was written";
    }
}

// Values stored before the planner checked them: updates carrying them back
// would be refused, so serve and export point them out.
TEST(CliTest, ServeAndExportReportStoredValuesOutOfRange) {
    TTempDatabase db;
    {
        // Writes straight through TPlannerStore and SQL, past the planner's checks. It plants a
        // status of 10000, one above 9999, and a duration of -1, one below 0. The store goes out
        // of scope at the end of the block, before any child process opens the database.
        TPlannerStore store(db.Address());
        store.Import(*BuildSnapshot(TSnapshotSize::Small));
        QSqlQuery q(store.Database());
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE matches SET status = 10000 WHERE id = 9")));
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE player_matches SET duration = -1 WHERE id = 2")));
    }
    const char* const expected[] = {
        "table matches, row 9, column status: 10000 is out of range (0 to 9999)",
        "table player_matches, row 2, column duration: -1 is out of range (0 to 100000)",
    };

    // The export keeps exit code 0 and reports each out-of-range value on stderr.
    const TRun exported =
        RunPlanner({QStringLiteral("export"), QStringLiteral("--db"), db.Address(),
                    QStringLiteral("-o"), db.Dir.filePath(QStringLiteral("x"))});
    EXPECT_EQ(exported.ExitCode, 0) << "the export still runs: it is how such values get fixed";
    for (const char* line : expected)
        EXPECT_TRUE(exported.Err.contains(QString::fromLatin1(line))) << exported.Err.toStdString();

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVANE_PLANNER_PASSWORD"), QStringLiteral("pw"));
    p.setProcessEnvironment(env);
    p.start(kPlanner, {QStringLiteral("serve"), QStringLiteral("--db"), db.Address(),
                       QStringLiteral("--port"), QStringLiteral("0")});
    QString out;
    // Reads stdout until the listening line arrives or 20 seconds pass with no new data. The
    // reports must come no later than the chunk holding that line, because nothing after it is
    // read.
    while (!out.contains(u"listening on") && p.waitForReadyRead(20000))
        out += QString::fromLocal8Bit(p.readAllStandardOutput());
    EXPECT_TRUE(out.contains(u"listening on")) << "it still serves: " << out.toStdString();
    for (const char* line : expected)
        EXPECT_TRUE(out.contains(QString::fromLatin1(line))) << out.toStdString();
    ::kill(pid_t(p.processId()), SIGTERM);
    // The server is stopped with SIGTERM; the wait confirms it exits within 20 seconds.
    EXPECT_TRUE(p.waitForFinished(20000));
}

TEST(CliTest, ServeListensSeedsTheDemoAndStopsCleanlyOnSigterm) {
    TTempDatabase db;
    const QString passwordFile = db.Dir.filePath(QStringLiteral("pw"));
    {
        QFile f(passwordFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // CRLF ends the first line, so the password must be from-file without the carriage return,
        // and the second line must be ignored.
        f.write("from-file\r\nsecond line\n");
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The environment holds a different password, so the login checks below can tell which source
    // won.
    env.insert(QStringLiteral("ORVANE_PLANNER_PASSWORD"), QStringLiteral("from-env"));
    p.setProcessEnvironment(env);
    p.start(kPlanner, {QStringLiteral("serve"), QStringLiteral("--db"), db.Address(),
                       QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--demo"),
                       QStringLiteral("--password-file"), passwordFile});
    QString out;
    while (!out.contains(u"listening on") && p.waitForReadyRead(20000))
        out += QString::fromLocal8Bit(p.readAllStandardOutput());
    const qsizetype at = out.indexOf(u"listening on 127.0.0.1:");
    ASSERT_GE(at, 0) << out.toStdString();
    const int port = out.mid(at + 23).section(u'\n', 0, 0).trimmed().toInt();
    EXPECT_TRUE(out.contains(u"with the demo league"));
    // The password from the file must not be echoed at startup.
    EXPECT_FALSE(out.contains(u"from-file"));

    // The file's first line is the password, and it beats the environment.
    TRZMCBase desk;
    desk.SetServerName(QStringLiteral("127.0.0.1"));
    desk.SetServerPort(port);
    // Each SendXml carries a LOGIN with one candidate password; its boolean result is read as
    // accepted or refused.
    TRZMCXml ok, refused;
    EXPECT_TRUE(
        desk.SendXml(TRZMCXml(QStringLiteral("LOGIN"), QStringLiteral("from-file"), {}), ok));
    EXPECT_FALSE(
        desk.SendXml(TRZMCXml(QStringLiteral("LOGIN"), QStringLiteral("from-env"), {}), refused));

    ::kill(pid_t(p.processId()), SIGTERM);
    // A clean shutdown on SIGTERM means a normal exit with code 0, rather than death by the
    // signal.
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    // Output printed during shutdown is appended, so the password check covers the whole run.
    out += QString::fromLocal8Bit(p.readAllStandardOutput());
    EXPECT_FALSE(out.contains(u"from-file")) << "the password is never printed";
}

} // namespace
