// SIGTERM from outside, as a service manager or the demo script sends it:
// the desk program ends with code 0 and runs its shutdown, also while a
// modal box is open before the main event loop ever started.
#include "desk/GuiApplication.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace {

QString S(const char* text) {
    return QString::fromUtf8(text);
}

// The desk program sits beside the test programs in the build's bin folder.
QString DeskProgram() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(S("orvane-desk"));
}

// The run's activity log, once the desk has created it.
QString ActivityLog(const QString& dataHome) {
    const QDir logs(QDir(dataHome).filePath(S("Kestro/Orvane Network/Log")));
    const QStringList files = logs.entryList({S("*.log")}, QDir::Files);
    return files.isEmpty() ? QString() : logs.filePath(files.first());
}

QString ReadAll(const QString& file) {
    if (file.isEmpty())
        return QString();
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

} // namespace

TEST(DeskProgram, SigtermEndsItWithCodeZeroAndTheStopLine) {
    EnsureGuiApplication();
    ASSERT_TRUE(QFile::exists(DeskProgram())) << "build orvane-desk first";
    // A push port in use makes the start-up warning box come up at once.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::Any, 0));
    struct Case {
        const char* name;
        QString pushPort;
    } const cases[] = {
        {"start-up box open", QString::number(taken.serverPort())},
        {"main window", S("0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(S("QT_QPA_PLATFORM"), S("offscreen"));
        env.insert(S("HOME"), home.path());
        env.insert(S("XDG_DATA_HOME"), home.filePath(S("data")));
        env.insert(S("XDG_CONFIG_HOME"), home.filePath(S("config")));
        env.insert(S("XDG_RUNTIME_DIR"), home.path());
        QProcess desk;
        desk.setProcessEnvironment(env);
        desk.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        desk.start(DeskProgram(), {S("--push-port"), c.pushPort, S("--server-port"), S("1")});
        ASSERT_TRUE(desk.waitForStarted(5000));
        const QString dataHome = home.filePath(S("data"));
        // Started, then a moment for the window (and the box) to come up.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return ReadAll(ActivityLog(dataHome)).contains(S("Orvane Network Started")); },
            10000));
        QTest::qWait(500);
        ASSERT_EQ(desk.state(), QProcess::Running);

        ::kill(pid_t(desk.processId()), SIGTERM);
        // Within a second when all is well; the bound only catches a desk
        // that does not end at all.
        const bool ended = desk.waitForFinished(10000);
        if (!ended) {
            desk.kill();
            desk.waitForFinished(2000);
        }
        ASSERT_TRUE(ended);
        EXPECT_EQ(desk.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(desk.exitCode(), 0);
        const QStringList lines =
            ReadAll(ActivityLog(dataHome)).split(S("\r\n"), Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines.last().endsWith(S(": Orvane Network Stopped")))
            << lines.last().toStdString();
    }
}
