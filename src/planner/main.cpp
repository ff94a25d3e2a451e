// orvane-planner: the planner server the desk logs in to, and the import and
// export of its tournament.
#include "core/Clock.h"
#include "planner/DemoLeague.h"
#include "planner/PlannerError.h"
#include "planner/PlannerPassword.h"
#include "planner/PlannerPusher.h"
#include "planner/PlannerServer.h"
#include "planner/PlannerService.h"
#include "planner/PlannerStore.h"
#include "planner/SnapshotFile.h"
#include "planner/ValueBounds.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int gSignalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char c = 1;
    // Only async-signal-safe calls here; the main loop does the rest.
    [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[0], &c, 1);
}

void Print(FILE* to, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fputc('\n', to);
    std::fflush(to);
}

int Fail(const QString& text) {
    Print(stderr, QStringLiteral("orvane-planner: ") + text);
    return 1;
}

const char* const kUsage =
    "usage:\n"
    "  orvane-planner serve  --db FILE [--listen ADDR] [--port PORT] [--push-port PORT]\n"
    "                        [--demo [--demo-sport N]] [--password-file FILE]\n"
    "  orvane-planner import --db FILE SNAPSHOT.xml\n"
    "  orvane-planner export --db FILE [-o SNAPSHOT.xml]\n"
    "The password comes from ORVANE_PLANNER_PASSWORD or the first line of --password-file.";

// `port` 0 lets the system choose (printed in the "listening on" line).
quint16 PortOption(const QCommandLineParser& p, const QString& name, quint16 fallback,
                   bool zeroAllowed = false) {
    if (!p.isSet(name))
        return fallback;
    bool ok = false;
    const uint port = p.value(name).toUInt(&ok);
    if (!ok || (port == 0 && !zeroAllowed) || port > 65535)
        throw EPlannerError(QStringLiteral("--%1 takes a port from 1 to 65535").arg(name));
    return quint16(port);
}

int Serve(QCoreApplication& app, const QCommandLineParser& p, const QString& db) {
    const TPlannerPassword password =
        TPlannerPassword::Load(p.value(QStringLiteral("password-file")));
    if (!password.IsSet())
        return Fail(QStringLiteral("no password configured: set ORVANE_PLANNER_PASSWORD or give "
                                   "--password-file; the planner does not serve without one"));
    TPlannerServerOptions options;
    if (p.isSet(QStringLiteral("listen"))) {
        options.Listen = QHostAddress(p.value(QStringLiteral("listen")));
        if (options.Listen.isNull())
            return Fail(QStringLiteral("--listen takes an IP address"));
    }
    options.Port = PortOption(p, QStringLiteral("port"), 9911, true);
    const quint16 pushPort = PortOption(p, QStringLiteral("push-port"), 9910);

    TPlannerStore store(db);
    if (p.isSet(QStringLiteral("demo"))) {
        bool ok = true;
        const int sport = p.isSet(QStringLiteral("demo-sport"))
                              ? p.value(QStringLiteral("demo-sport")).toInt(&ok)
                              : 2;
        if (!ok || !DemoLeague::IsSupportedSport(sport))
            return Fail(QStringLiteral("--demo-sport takes 0 (tennis), 2 (badminton) or 3 "
                                       "(table tennis)"));
        if (DemoLeague::Populate(store, sport, TClock::Today()))
            Print(stdout,
                  QStringLiteral("filled %2 with the demo league (sport %1)").arg(sport).arg(db));
        else
            Print(stdout,
                  QStringLiteral("%1 already holds a tournament; --demo left it alone").arg(db));
    }

    // Stored before values were checked: the planner serves them, but refuses
    // every update that carries them back.
    for (const QString& line : ValueBounds::Check(store.Database()))
        Print(stdout, QStringLiteral("stored value out of range, updates sending it back are "
                                     "refused: ") +
                          line);

    TPlannerPusher pusher(
        {db, password.Text(), pushPort, TPlannerPusher::DefaultPingIntervalMs, 3000});
    TPlannerService service(password, db);
    service.SetOnLogin([&pusher](const QHostAddress& desk) { pusher.Remember(desk); });
    service.SetOnChanged([&pusher](const QHostAddress& by) { pusher.TournamentChanged(by); });
    service.SetOnLog([](const QString& line) { Print(stdout, line); });
    TPlannerServer server(db, service, options);
    const quint16 port = server.Start();
    // The first desk to refresh finds the snapshot built.
    service.PrepareSnapshot(store.Revision());
    pusher.start();

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalPipe) != 0)
        return Fail(QStringLiteral("cannot set up signal handling"));
    QSocketNotifier notifier(gSignalPipe[1], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);

    Print(stdout, QStringLiteral("listening on %1:%2").arg(options.Listen.toString()).arg(port));
    app.exec();
    Print(stdout, QStringLiteral("stopping"));
    server.Stop();
    return 0;
}

int Run(QCoreApplication& app) {
    QCommandLineParser p;
    p.setApplicationDescription(QString::fromLatin1(kUsage));
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("command"), QStringLiteral("serve, import or export"));
    const auto opt = [&p](const char* name, const char* help, const char* value = nullptr) {
        QCommandLineOption o(QString::fromLatin1(name), QString::fromLatin1(help));
        if (value)
            o.setValueName(QString::fromLatin1(value));
        p.addOption(o);
    };
    opt("db", "The planner's database file (created when missing).", "FILE");
    opt("listen", "Address to listen on (default 127.0.0.1).", "ADDR");
    opt("port", "Port to listen on (default 9911).", "PORT");
    opt("push-port", "The desks' push port (default 9910).", "PORT");
    opt("demo", "Fill a new database with the demo league.");
    opt("demo-sport", "Sport of the demo league: 0, 2 (default) or 3.", "N");
    opt("password-file", "Read the password from the first line of FILE.", "FILE");
    p.addOption(QCommandLineOption(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                   QStringLiteral("Write the snapshot to FILE (default: stdout)."),
                                   QStringLiteral("FILE")));
    p.process(app);

    const QStringList args = p.positionalArguments();
    const QString db = p.value(QStringLiteral("db"));
    if (args.isEmpty() || db.isEmpty())
        return Fail(QString::fromLatin1(kUsage));
    const QString command = args.first();
    try {
        if (command == u"serve" && args.size() == 1)
            return Serve(app, p, db);
        if (command == u"import" && args.size() == 2) {
            TPlannerStore store(db);
            SnapshotFile::Import(store, args[1]);
            Print(stdout, QStringLiteral("imported %1 into %2").arg(args[1], db));
            return 0;
        }
        if (command == u"export" && args.size() == 1) {
            TPlannerStore store(db);
            // Exported all the same: the snapshot is how such values get mended.
            for (const QString& line : ValueBounds::Check(store.Database()))
                Print(stderr, QStringLiteral("orvane-planner: warning: stored value out of "
                                             "range, an import of this snapshot refuses it: ") +
                                  line);
            const QByteArray bytes = SnapshotFile::Export(store);
            QFile out;
            const QString target = p.value(QStringLiteral("output"));
            const bool ok = target.isEmpty()
                                ? out.open(stdout, QIODevice::WriteOnly)
                                : (out.setFileName(target), out.open(QIODevice::WriteOnly));
            if (!ok || out.write(bytes) != bytes.size() || !out.flush())
                return Fail(QStringLiteral("cannot write the snapshot: %1").arg(out.errorString()));
            return 0;
        }
    } catch (const EKestroError& e) {
        return Fail(e.Message());
    }
    return Fail(QString::fromLatin1(kUsage));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvane-planner"));
    return Run(app);
}
