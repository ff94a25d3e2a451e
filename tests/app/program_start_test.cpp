// The desk program before and around its window: the command line, read
// before there is a display; where it finds its resource archive; the
// application set-up that leaves window captions as the desk sets them; the
// login dialog's password box.
#include "app/DeskApp.h"
#include "app/DeskProgram.h"
#include "app/LoginDialog.h"
#include "app/RZCfg.h"
#include "desk/GuiApplication.h"

#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Turns a UTF-8 literal into a QString, so the test never depends on the local 8-bit codec.
QString S(const char* text) {
    return QString::fromUtf8(text);
}

QStringList Line(std::initializer_list<const char*> arguments) {
    // The program path goes first, as in a real argument list. Parse must skip it: otherwise the
    // "a stray argument" case would not be the only one refused as unexpected.
    QStringList line{S("/opt/orvane/orvane-desk")};
    for (const char* a : arguments)
        line << S(a);
    return line;
}

} // namespace

TEST(DeskCommandLine, OptionsHelpAndRefusals) {
    struct Case {
        const char* Name;
        QStringList Arguments;
        TDeskCommandLine::TAction Action;
        int ServerPort, PushPort;
        // Matched as a substring. An empty Text matches any output, so the Run cases check nothing
        // about the printed text.
        const char* Text; // part of what is printed
    };
    using L = TDeskCommandLine;
    // When no port is given, the defaults are 9911 for the server and 9910 for push. A push port
    // of 0 is accepted, but a server port of 0 is refused. In the "short help" case, -h still wins
    // after --push-port 7 has been read.
    const Case cases[] = {
        {"nothing", Line({}), L::Run, 9911, 9910, ""},
        {"both ports", Line({"--server-port", "9000", "--push-port=0"}), L::Run, 9000, 0, ""},
        {"Qt's own options pass", Line({"-platform", "offscreen", "--style=fusion", "-reverse"}),
         L::Run, 9911, 9910, ""},
        {"help", Line({"--help"}), L::ShowHelp, 9911, 9910, "--server-port <port>"},
        {"short help, after others", Line({"--push-port", "7", "-h"}), L::ShowHelp, 9911, 7,
         "Usage: orvane-desk [options]"},
        {"an unknown option", Line({"--bogus"}), L::Refuse, 9911, 9910,
         "orvane-desk: Unknown option 'bogus'."},
        {"a value missing", Line({"--server-port"}), L::Refuse, 9911, 9910,
         "Missing value after '--server-port'."},
        {"a port out of range", Line({"--server-port", "0"}), L::Refuse, 9911, 9910,
         "--server-port wants a port number from 1 to 65535"},
        {"not a number", Line({"--push-port", "x"}), L::Refuse, 9911, 9910,
         "--push-port wants a port number from 0 to 65535"},
        {"a stray argument", Line({"tournament.xml"}), L::Refuse, 9911, 9910,
         "unexpected argument 'tournament.xml'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TDeskCommandLine line = TDeskCommandLine::Parse(c.Arguments);
        EXPECT_EQ(line.Action, c.Action);
        EXPECT_TRUE(line.Text.contains(S(c.Text))) << line.Text.toStdString();
        // Ports are compared only for Run. The 7 in the help case is therefore never checked.
        if (c.Action == L::Run) {
            EXPECT_EQ(line.Options.ServerPort, c.ServerPort);
            EXPECT_EQ(line.Options.PushPort, c.PushPort);
        }
        // Every refusal must point the user at --help, besides naming the fault.
        if (c.Action == L::Refuse) {
            EXPECT_TRUE(line.Text.contains(S("Try 'orvane-desk --help'")));
        }
    }
}

// From outside, on a machine without a display: help and refusals come
// before the GUI would need one.
TEST(DeskCommandLine, TheProgramAnswersWithoutADisplay) {
    // applicationDirPath needs an application object to exist.
    EnsureGuiApplication();
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(S("orvane-desk"));
    ASSERT_TRUE(QFile::exists(program)) << "build orvane-desk first";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With no display variables and no platform chosen, the child has nothing to open a window on.
    // Help and refusals must still come out before that matters.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(S(name));
    // HOME and the XDG folders point into a temporary folder, so the child reads and writes no
    // settings of the person running the tests.
    env.insert(S("HOME"), home.path());
    env.insert(S("XDG_DATA_HOME"), home.filePath(S("data")));
    env.insert(S("XDG_CONFIG_HOME"), home.filePath(S("config")));
    struct Case {
        const char* Name;
        QStringList Arguments;
        int ExitCode;
        const char* Out;
        const char* Err;
    };
    const Case cases[] = {
        {"help", {S("--help")}, 0, "--push-port <port>", ""},
        {"an unknown option", {S("--bogus")}, 2, "", "Unknown option 'bogus'"},
        {"a bad port", {S("--server-port"), S("70000")}, 2, "", "--server-port wants"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QProcess desk;
        desk.setProcessEnvironment(env);
        desk.start(program, c.Arguments);
        // A bound of 10 s, so a child that waits for a display fails the case instead of hanging
        // the suite.
        ASSERT_TRUE(desk.waitForFinished(10000));
        EXPECT_EQ(desk.exitStatus(), QProcess::NormalExit);
        // Exit code 0 for help and 2 for a refusal.
        EXPECT_EQ(desk.exitCode(), c.ExitCode);
        const QString out = QString::fromLocal8Bit(desk.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(desk.readAllStandardError());
        EXPECT_TRUE(out.contains(S(c.Out))) << out.toStdString();
        EXPECT_TRUE(err.contains(S(c.Err))) << err.toStdString();
        // Help goes only to standard output. A refusal's text is looked for on standard error.
        if (c.ExitCode == 0) {
            EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        }
    }
}

// A build runs the desk where RZSYS.DAT lies beside it; an installed one
// finds it in the share folder beside the program's bin folder.
TEST(DeskProgram, TheResourceArchiveIsBesideTheProgramOrInItsShareFolder) {
    struct Case {
        const char* Name;
        bool Beside, Shared;
        const char* Found; // under the root
    };
    // The first existing file wins, with the one beside the program tried first. When neither
    // exists, the path beside the program is still returned, so a message can name it.
    const Case cases[] = {
        {"a build", true, false, "usr/bin/RZSYS.DAT"},
        {"installed", false, true, "usr/share/orvane-desk/RZSYS.DAT"},
        {"both: the one beside wins", true, true, "usr/bin/RZSYS.DAT"},
        {"neither: the missing one beside is named", false, false, "usr/bin/RZSYS.DAT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir root;
        const QDir dir(root.path());
        ASSERT_TRUE(dir.mkpath(S("usr/bin")) && dir.mkpath(S("usr/share/orvane-desk")));
        // The assertion short-circuits, so a file is opened, and thereby created empty, only when
        // the case wants it. Each QFile closes when the loop body ends.
        for (const auto& [wanted, file] :
             {std::pair{c.Beside, "usr/bin/RZSYS.DAT"},
              std::pair{c.Shared, "usr/share/orvane-desk/RZSYS.DAT"}}) {
            QFile f(dir.filePath(S(file)));
            ASSERT_TRUE(!wanted || f.open(QIODevice::WriteOnly));
        }
        // ResourceArchive is given the bin folder, not the program file.
        EXPECT_EQ(TDeskApp::ResourceArchive(dir.filePath(S("usr/bin"))), dir.filePath(S(c.Found)));
    }
}

// Once a display name is set, the platform appends it to every window
// title ("Login - Orvane Network"). The desk sets none: the display name
// then only follows the application's name.
TEST(DeskProgram, NoDisplayNameIsAppendedToTheCaptions) {
    EnsureGuiApplication();
    // Qt reports the application name as the display name until one is set explicitly. Following a
    // renamed application proves that none was set.
    DeskProgram::SetupApplication();
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), S("Orvane Network"));
    QCoreApplication::setApplicationName(S("Probe"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), S("Probe"));
    // A second call restores the name, so SetupApplication can be repeated without harm.
    DeskProgram::SetupApplication();
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), S("Orvane Network"));
}

TEST(DeskProgram, ThePasswordBoxShowsAStarPerCharacter) {
    EnsureGuiApplication();
    QTemporaryDir dir;
    TConfiguration configuration(dir.filePath(S("settings.ini")));
    TfrmLogin dialog(configuration, [](const QString&, const QString&) { return 3; });
    dialog.show();
    QTest::keyClicks(dialog.edtPassword(), S("secret"));
    EXPECT_EQ(dialog.edtPassword()->text(), S("secret"));
    // text() keeps the typed characters, while displayText() masks each one. Six letters give six
    // stars.
    EXPECT_EQ(dialog.edtPassword()->displayText(), S("******"));
    // The title is plain "Login", with no application name appended, which holds only because no
    // display name is set.
    EXPECT_EQ(dialog.windowTitle(), S("Login"));
}
