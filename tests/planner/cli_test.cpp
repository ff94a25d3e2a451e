// orvane-planner as an operator runs it: a separate process, its exit codes
// and what it prints.
#include "PlannerTestUtil.h"
#include "SnapshotGenerator.h"
#include "messaging/RZMCBase.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <csignal>

namespace {

const QString kPlanner = QStringLiteral(ORVANE_PLANNER_PATH);

struct TRun {
    int ExitCode = -1;
    QString Out, Err;
};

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

TEST(CliTest, ServeRefusesToStartWithoutAPassword) {
    TTempDatabase db;
    const TRun r = RunPlanner({QStringLiteral("serve"), QStringLiteral("--db"), db.File(),
                               QStringLiteral("--port"), QStringLiteral("0")});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(r.Err.contains(u"no password configured")) << r.Err.toStdString();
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
    ASSERT_EQ(
        RunPlanner({QStringLiteral("import"), QStringLiteral("--db"), db.File(), in}).ExitCode, 0);
    ASSERT_EQ(RunPlanner({QStringLiteral("export"), QStringLiteral("--db"), db.File(),
                          QStringLiteral("-o"), out})
                  .ExitCode,
              0);
    TRZMCXml original, exported;
    original.LoadFromBytes(snapshot);
    ASSERT_TRUE(exported.LoadFromFile(out));
    EXPECT_EQ(Canonical(exported), Canonical(original));

    {
        QFile f(in);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(snapshot.left(snapshot.size() - 200)); // truncated
    }
    const TRun bad = RunPlanner({QStringLiteral("import"), QStringLiteral("--db"), db.File(), in});
    EXPECT_EQ(bad.ExitCode, 1);
    EXPECT_TRUE(bad.Err.contains(u"not well-formed")) << bad.Err.toStdString();
    const QString again = db.Dir.filePath(QStringLiteral("again.xml"));
    ASSERT_EQ(RunPlanner({QStringLiteral("export"), QStringLiteral("--db"), db.File(),
                          QStringLiteral("-o"), again})
                  .ExitCode,
              0);
    QFile a(out), b(again);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
}

TEST(CliTest, ServeListensSeedsTheDemoAndStopsCleanlyOnSigterm) {
    TTempDatabase db;
    const QString passwordFile = db.Dir.filePath(QStringLiteral("pw"));
    {
        QFile f(passwordFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("from-file\r\nsecond line\n");
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVANE_PLANNER_PASSWORD"), QStringLiteral("from-env"));
    p.setProcessEnvironment(env);
    p.start(kPlanner, {QStringLiteral("serve"), QStringLiteral("--db"), db.File(),
                       QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--demo"),
                       QStringLiteral("--password-file"), passwordFile});
    QString out;
    while (!out.contains(u"listening on") && p.waitForReadyRead(20000))
        out += QString::fromLocal8Bit(p.readAllStandardOutput());
    const qsizetype at = out.indexOf(u"listening on 127.0.0.1:");
    ASSERT_GE(at, 0) << out.toStdString();
    const int port = out.mid(at + 23).section(u'\n', 0, 0).trimmed().toInt();
    EXPECT_TRUE(out.contains(u"with the demo league"));
    EXPECT_FALSE(out.contains(u"from-file"));

    // The file's first line is the password, and it beats the environment.
    TRZMCBase desk;
    desk.SetServerName(QStringLiteral("127.0.0.1"));
    desk.SetServerPort(port);
    TRZMCXml ok, refused;
    EXPECT_TRUE(
        desk.SendXml(TRZMCXml(QStringLiteral("LOGIN"), QStringLiteral("from-file"), {}), ok));
    EXPECT_FALSE(
        desk.SendXml(TRZMCXml(QStringLiteral("LOGIN"), QStringLiteral("from-env"), {}), refused));

    ::kill(pid_t(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    out += QString::fromLocal8Bit(p.readAllStandardOutput());
    EXPECT_FALSE(out.contains(u"from-file")) << "the password is never printed";
}

} // namespace
