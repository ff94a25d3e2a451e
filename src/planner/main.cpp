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
#include "planner/board/BoardServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The signal handler writes to end 0 of this socket pair and the main loop's notifier watches end
// 1. Both stay -1 until Serve creates the pair, and the handlers are installed only after that.
int gSignalPipe[2] = {-1, -1};

// Writing one byte makes end 1 readable. The notifier then quits the application's event loop,
// which makes Serve shut down.
void OnSignal(int) {
    const char c = 1;
    // Only async-signal-safe calls here; the main loop does the rest.
    [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[0], &c, 1);
}

// Flushes after every line so output shows up at once even when stdout is a pipe or a file.
void Print(FILE* to, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fputc('\n', to);
    std::fflush(to);
}

// Returns the exit status so callers can write `return Fail(...)`.
int Fail(const QString& text) {
    Print(stderr, QStringLiteral("orvane-planner: ") + text);
    return 1;
}

// Used both as the help description and as the message for any wrong command line.
const char* const kUsage =
    "usage:\n"
    "  orvane-planner serve  --db DB [--listen ADDR] [--port PORT] [--push-port PORT]\n"
    "                        [--demo [--demo-sport N]] [--password-file FILE]\n"
    "                        [--board-listen ADDR:PORT]\n"
    "  orvane-planner import --db DB SNAPSHOT.xml\n"
    "  orvane-planner export --db DB [-o SNAPSHOT.xml]\n"
    "DB is an SQLite file, or postgresql://user@host:port/dbname for a PostgreSQL database\n"
    "that several planner processes may serve at once; its password comes from PGPASSWORD,\n"
    "the client's password file (PGPASSFILE, ~/.pgpass) or the first line of\n"
    "--db-password-file, never from the address.\n"
    "The password comes from ORVANE_PLANNER_PASSWORD or the first line of --password-file.";

// `port` 0 lets the system choose (printed in the "listening on" line).
quint16 PortOption(const QCommandLineParser& p, const QString& name, quint16 fallback,
                   bool zeroAllowed = false) {
    // An unset option returns the fallback without parsing. "70000", "abc" and, unless zeroAllowed
    // is set, "0" all throw. For example, "--port 0" passes and "--push-port 0" is refused.
    if (!p.isSet(name))
        return fallback;
    bool ok = false;
    const uint port = p.value(name).toUInt(&ok);
    if (!ok || (port == 0 && !zeroAllowed) || port > 65535)
        throw EPlannerError(QStringLiteral("--%1 takes a port from 1 to 65535").arg(name));
    return quint16(port);
}

// Checks every option before opening the store. It then wires the service, pusher and server
// together, starts them, and runs the event loop until SIGINT or SIGTERM.
int Serve(QCoreApplication& app, const QCommandLineParser& p,
          const PlannerSql::TStoreAddress& address) {
    const QString db = address.Display();
    const TPlannerPassword password =
        TPlannerPassword::Load(p.value(QStringLiteral("password-file")));
    // A password file whose first line is empty gets its own message. Without this check, the
    // generic one would point at the environment variable instead.
    if (!password.IsSet() && p.isSet(QStringLiteral("password-file")))
        return Fail(QStringLiteral("the first line of the password file %1 is empty; the planner "
                                   "does not serve without a password")
                        .arg(p.value(QStringLiteral("password-file"))));
    if (!password.IsSet())
        return Fail(QStringLiteral("no password configured: set ORVANE_PLANNER_PASSWORD or give "
                                   "--password-file; the planner does not serve without one"));
    TPlannerServerOptions options;
    if (p.isSet(QStringLiteral("listen"))) {
        // A string that is not an IP address gives a null QHostAddress.
        options.Listen = QHostAddress(p.value(QStringLiteral("listen")));
        if (options.Listen.isNull())
            return Fail(QStringLiteral("--listen takes an IP address"));
    }
    // The desk port may be 0 and the actual port is then printed, but the push port may not.
    options.Port = PortOption(p, QStringLiteral("port"), 9911, true);
    const quint16 pushPort = PortOption(p, QStringLiteral("push-port"), 9910);
    // The board is off unless asked for.
    std::optional<TBoardOptions> boardOptions;
    if (p.isSet(QStringLiteral("board-listen"))) {
        const auto listen = TBoardServer::ParseListen(p.value(QStringLiteral("board-listen")));
        if (!listen)
            return Fail(QStringLiteral("--board-listen takes ADDR:PORT, e.g. 127.0.0.1:8080"));
        // All board limits keep their TBoardOptions defaults. Only the address and port come from
        // the command line.
        boardOptions.emplace();
        boardOptions->Listen = listen->first;
        boardOptions->Port = listen->second;
    }

    // Opened only after every option has been checked, so a wrong option fails before the database
    // is touched or filled.
    TPlannerStore store(address);
    if (p.isSet(QStringLiteral("demo"))) {
        bool ok = true;
        // Sport 2 is the default. A value that is not a number sets ok to false and is refused, as
        // is an unsupported number.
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

    // The service outlives the pusher, which tells it of changes made
    // elsewhere; the server, stopped first, uses both.
    TPlannerService service(password, address);
    // The pusher gets the store address, the password text and the push port used for desks whose
    // login names none.
    TPlannerPusher pusher({address, password.Text(), pushPort,
                           TPlannerPusher::DefaultPingIntervalMs, 3000,
                           TPlannerPusher::DefaultWatchIntervalMs});
    // The desks that the push makes refresh find the snapshot built.
    pusher.SetOnChangedElsewhere(
        [&service](qint64 revision) { service.PrepareSnapshot(revision); });
    // A login records the desk's address and push port with the pusher. Each change then goes to
    // the pusher, along with the desk that made it and the new revision.
    service.SetOnLogin(
        [&pusher](const QHostAddress& desk, quint16 pushPort) { pusher.Remember(desk, pushPort); });
    service.SetOnChanged([&pusher](const QHostAddress& by, qint64 revision) {
        pusher.TournamentChanged(by, revision);
    });
    service.SetOnLog([](const QString& line) { Print(stdout, line); });
    // Declared after the service and pusher so it is destroyed before them. It keeps using both
    // until it stops.
    TPlannerServer server(address, service, options);
    const quint16 port = server.Start();
    // The first desk to refresh finds the snapshot built.
    service.PrepareSnapshot(store.Revision());
    pusher.start();
    // Stays null unless --board-listen was given. It is reset before the server stops.
    std::unique_ptr<TBoardServer> board;
    if (boardOptions) {
        board = std::make_unique<TBoardServer>(address, *boardOptions);
        const quint16 boardPort = board->Start();
        const QHostAddress& at = boardOptions->Listen;
        Print(stdout, QStringLiteral("board on http://%1:%2/")
                          .arg(at.protocol() == QAbstractSocket::IPv6Protocol
                                   ? QStringLiteral("[%1]").arg(at.toString())
                                   : at.toString())
                          .arg(boardPort));
    }

    // If this fails, Serve returns and the board, server and pusher are torn down by their
    // destructors.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalPipe) != 0)
        return Fail(QStringLiteral("cannot set up signal handling"));
    QSocketNotifier notifier(gSignalPipe[1], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART makes system calls interrupted by the signal resume instead of failing with
    // EINTR.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);

    // Prints the port Start returned, which is the real one when 0 was asked for.
    Print(stdout, QStringLiteral("listening on %1:%2").arg(options.Listen.toString()).arg(port));
    app.exec();
    Print(stdout, QStringLiteral("stopping"));
    // Stops the board and its thread before the desk server.
    board.reset();
    server.Stop();
    return 0;
}

// Needs a command and --db. Anything else prints the usage and returns 1.
int Run(QCoreApplication& app) {
    QCommandLineParser p;
    p.setApplicationDescription(QString::fromLatin1(kUsage));
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("command"), QStringLiteral("serve, import or export"));
    // An option takes a value only when it is given a value name. Without one, as with "demo", it
    // is a flag.
    const auto opt = [&p](const char* name, const char* help, const char* value = nullptr) {
        QCommandLineOption o(QString::fromLatin1(name), QString::fromLatin1(help));
        if (value)
            o.setValueName(QString::fromLatin1(value));
        p.addOption(o);
    };
    opt("db",
        "The planner's database: an SQLite file (created when missing) or "
        "postgresql://user@host:port/dbname.",
        "DB");
    opt("db-password-file", "Read the PostgreSQL password from the first line of FILE.", "FILE");
    opt("listen", "Address to listen on (default 127.0.0.1).", "ADDR");
    opt("port", "Port to listen on (default 9911).", "PORT");
    opt("push-port", "The push port of desks whose login names none (default 9910).", "PORT");
    opt("demo", "Fill a new database with the demo league.");
    opt("demo-sport", "Sport of the demo league: 0, 2 (default) or 3.", "N");
    opt("password-file", "Read the password from the first line of FILE.", "FILE");
    opt("board-listen", "Serve the live board, read-only, on ADDR:PORT (off unless given).",
        "ADDR:PORT");
    // Registered directly because it has two names, -o and --output.
    p.addOption(QCommandLineOption(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                   QStringLiteral("Write the snapshot to FILE (default: stdout)."),
                                   QStringLiteral("FILE")));
    p.process(app);

    const QStringList args = p.positionalArguments();
    const QString db = p.value(QStringLiteral("db"));
    const PlannerSql::TStoreAddress address(db, p.value(QStringLiteral("db-password-file")));
    if (args.isEmpty() || db.isEmpty())
        return Fail(QString::fromLatin1(kUsage));
    const QString command = args.first();
    try {
        // Each command takes a fixed number of positional arguments: serve and export take none
        // after the command, and import takes the snapshot path. Any other count falls through to
        // the usage.
        if (command == u"serve" && args.size() == 1)
            return Serve(app, p, address);
        if (command == u"import" && args.size() == 2) {
            TPlannerStore store(address);
            SnapshotFile::Import(store, args[1]);
            Print(stdout, QStringLiteral("imported %1 into %2").arg(args[1], db));
            return 0;
        }
        if (command == u"export" && args.size() == 1) {
            TPlannerStore store(address);
            // Exported all the same: the snapshot is how such values get mended.
            for (const QString& line : ValueBounds::Check(store.Database()))
                Print(stderr, QStringLiteral("orvane-planner: warning: stored value out of "
                                             "range, an import of this snapshot refuses it: ") +
                                  line);
            const QByteArray bytes = SnapshotFile::Export(store);
            QFile out;
            const QString target = p.value(QStringLiteral("output"));
            // With no -o the snapshot goes to stdout. Otherwise the comma operator sets the file
            // name and then opens the file.
            const bool ok = target.isEmpty()
                                ? out.open(stdout, QIODevice::WriteOnly)
                                : (out.setFileName(target), out.open(QIODevice::WriteOnly));
            // A short write or a failed flush counts as failure, just like a failed open.
            if (!ok || out.write(bytes) != bytes.size() || !out.flush())
                return Fail(QStringLiteral("cannot write the snapshot: %1").arg(out.errorString()));
            return 0;
        }
    } catch (const EKestroError& e) {
        // Store and snapshot errors end the command with their message and exit status 1.
        return Fail(e.Message());
    }
    return Fail(QString::fromLatin1(kUsage));
}

} // namespace

int main(int argc, char** argv) {
    // Created first because Run's parser and Serve's event loop both need it.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvane-planner"));
    return Run(app);
}
