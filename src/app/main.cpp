#include "app/DeskApp.h"
#include "app/DeskProgram.h"
#include "app/RZCfg.h"
#include "desk/MainWindow.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// SIGINT and SIGTERM (Ctrl+C, the demo script stopping) end the desk as
// closing its window would: the handler only writes a byte; the event loop
// that runs then (the main one, a message box's, or the wait for a login or
// refresh) reads it and asks the desk to quit.
int SignalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(SignalPipe[1], &byte, 1);
}

void QuitOnSignals(QApplication& app, TDeskApp& desk) {
    if (::pipe(SignalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier, &desk] {
        char byte;
        [[maybe_unused]] const ssize_t n = ::read(SignalPipe[0], &byte, 1);
        notifier->setEnabled(false);
        desk.RequestQuit();
    });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

} // namespace

int main(int argc, char* argv[]) {
    // The command line is read before the application object exists: that
    // one needs a display, and "--help" or a wrong option must not.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const TDeskCommandLine line = TDeskCommandLine::Parse(arguments);
    if (line.Action == TDeskCommandLine::ShowHelp) {
        std::fputs(line.Text.toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (line.Action == TDeskCommandLine::Refuse) {
        std::fputs(line.Text.toLocal8Bit().constData(), stderr);
        return TDeskCommandLine::UsageError;
    }

    QApplication app(argc, argv);
    DeskProgram::SetupApplication();
    const TDeskOptions options = line.Options;

    TConfiguration configuration;
    TDeskApp desk(configuration, options);
    // Ends every event loop at once, nested ones (a modal box, a dialog)
    // included; a loop started after it returns at once too, until the
    // main one would run, which is then not started at all.
    desk.OnQuit = [] { QCoreApplication::exit(0); };
    QuitOnSignals(app, desk);
    desk.Start();
    desk.Window().show();
    desk.ShowStartupProblems();
    int result = 0;
    if (!desk.QuitRequested())
        result = app.exec();
    if (desk.Window().isVisible())
        desk.Window().close();
    desk.Shutdown();
    return result;
}
