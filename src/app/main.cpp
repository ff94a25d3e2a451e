#include "app/DeskApp.h"
#include "app/RZCfg.h"
#include "desk/MainWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// A port option: a number within [min, 65535]; false after printing why not.
bool PortOption(const QCommandLineParser& parser, const QString& name, int min, int& port) {
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    if (!ok || value < min || value > 65535) {
        std::fprintf(stderr, "orvane-desk: --%s wants a port number from %d to 65535\n",
                     qPrintable(name), min);
        return false;
    }
    port = value;
    return true;
}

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
    QApplication app(argc, argv);
    QApplication::setApplicationName(TfrmMain::Title());
    QApplication::setApplicationDisplayName(TfrmMain::Title());
    QApplication::setFont(TfrmMain::DeskFont());

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The match-control desk."));
    parser.addHelpOption();
    const QString serverPort = QStringLiteral("server-port");
    const QString pushPort = QStringLiteral("push-port");
    parser.addOption(
        {serverPort, QStringLiteral("The planner's port (default 9911)."), QStringLiteral("port")});
    parser.addOption({pushPort,
                      QStringLiteral("The port the desk listens on for the planner "
                                     "(default 9910; 0 picks a free one)."),
                      QStringLiteral("port")});
    parser.process(app);

    TDeskOptions options;
    if (!PortOption(parser, serverPort, 1, options.ServerPort) ||
        !PortOption(parser, pushPort, 0, options.PushPort))
        return 2;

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
