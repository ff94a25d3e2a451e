// Load test of orvane-planner over loopback: the generated league imported
// into a planner database, then N desks (threads with their own TRZMCBase)
// sending updates and refreshes for a fixed time. Checks that no request
// failed and that every acknowledged change is in the final export, and
// prints throughput, latencies and the time to the first byte of the
// snapshot reply.
//
// A side is a database and the planners serving it: the planner inside this
// program (0 processes, the default side) or that many orvane-planner
// processes on one database, the desks spread over them. Several sides are
// loaded in turn, run by run, and their medians printed side by side.
//
//   bench_planner_load [--size Small|Medium|Large] [--seconds 20] [--clients 8]
//                      [--runs 1] [--side PROCESSES:DB]... [--planner PATH]
//
// DB is "sqlite" for a fresh SQLite file, an SQLite path, or a PostgreSQL
// address (password in PGPASSWORD): its tournament is replaced.
#include "SnapshotGenerator.h"
#include "core/Clock.h"
#include "messaging/GzipStream.h"
#include "messaging/RZMCBase.h"
#include "messaging/RZMCFraming.h"
#include "planner/PlannerPassword.h"
#include "planner/PlannerServer.h"
#include "planner/PlannerService.h"
#include "planner/PlannerStore.h"
#include "planner/SnapshotSegments.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <map>
#include <vector>

namespace {

const QString kPassword = QStringLiteral("load-test");

struct TRubberState {
    int Winner = 0, Duration = 0, T1 = 0, T2 = 0;
};

double Percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// A refresh without parsing the reply: frame, send, time the first byte,
// read it all and check the envelope's result.
struct TRawRefresh {
    bool Ok = false;
    double FirstByteMs = 0, TotalMs = 0;
    qint64 Bytes = 0;
};

TRawRefresh Refresh(quint16 port, const QString& code) {
    TRawRefresh r;
    QElapsedTimer t;
    t.start();
    try {
        const TRZMCXml request(QStringLiteral("SENDTOURNAMENTINFO"), kPassword, code);
        QTcpSocket s;
        s.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (!s.waitForConnected(3000))
            return r;
        RZMCFraming::WriteMessage(s, Gzip::Compress(request.SaveToBytes()), {3000, -1});
        if (!s.bytesAvailable() && !s.waitForReadyRead(30000))
            return r;
        r.FirstByteMs = double(t.nsecsElapsed()) / 1e6;
        const QByteArray body = RZMCFraming::ReadMessage(s, qint64(1) << 30, {30000, -1});
        r.Bytes = body.size();
        const QByteArray xml = Gzip::Decompress(body);
        const QByteArray head = xml.left(2000);
        r.Ok = head.contains("<ITEM ID=\"ID\" TYPE=\"String\">REPLY</ITEM>") &&
               head.contains("<ITEM ID=\"Result\" TYPE=\"Integer\">1</ITEM>") &&
               xml.contains("<GROUP ID=\"Tournament\">");
    } catch (const std::exception&) {
    }
    r.TotalMs = double(t.nsecsElapsed()) / 1e6;
    return r;
}

// The team match of a rubber, from the generator's layout.
int TeamMatchOf(int rubber) {
    const int teamMatch = (rubber - 1) / 8;
    const int draw = teamMatch / 56;
    return draw * 64 + 8 + teamMatch % 56 + 1;
}

std::unique_ptr<TRZMCXml> RubberUpdate(const QString& code, int rubber, const TRubberState& s) {
    auto request = std::make_unique<TRZMCXml>(QStringLiteral("SENDUPDATE"), kPassword, code);
    TXMLNode* tn =
        request->AddGroup(request->AddGroup(request->XmlRoot(), QStringLiteral("Update")),
                          QStringLiteral("Tournament"));
    TXMLNode* r = request->AddPlayerMatch(tn, rubber, TeamMatchOf(rubber), 1, 1);
    if (s.T1 > 0)
        request->AddSet(r, s.T1, s.T2, -1);
    request->AddIntegerItem(r, QStringLiteral("Winner"), s.Winner);
    if (s.Duration > 0)
        request->AddIntegerItem(r, QStringLiteral("Duration"), s.Duration);
    return request;
}

// An orvane-planner process serving the side's database, stopped at the end.
// Its log goes to a file: nobody reads a pipe while the desks run.
class TPlannerProcess {
public:
    TPlannerProcess(const QString& planner, const QString& db, const QString& log) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORVANE_PLANNER_PASSWORD"), kPassword);
        FProcess.setProcessEnvironment(env);
        FProcess.setStandardOutputFile(log);
        FProcess.setStandardErrorFile(log, QIODevice::Append);
        FProcess.start(planner, {QStringLiteral("serve"), QStringLiteral("--db"), db,
                                 QStringLiteral("--port"), QStringLiteral("0")});
        QElapsedTimer t;
        t.start();
        while (Port == 0 && t.elapsed() < 120000 && FProcess.state() != QProcess::NotRunning) {
            QFile f(log);
            const QByteArray out = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            const qsizetype at = out.indexOf("listening on 127.0.0.1:");
            if (at >= 0 && out.indexOf('\n', at) > at)
                Port = quint16(out.mid(at + 23, out.indexOf('\n', at) - at - 23).toUInt());
            else
                QThread::msleep(50);
        }
    }
    ~TPlannerProcess() {
        if (FProcess.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(FProcess.processId()), SIGTERM);
        if (!FProcess.waitForFinished(30000))
            FProcess.kill();
        FProcess.waitForFinished(5000);
    }
    quint16 Port = 0;

private:
    QProcess FProcess;
};

// A database and the planners serving it.
struct TSide {
    int Processes = 0;
    QString Db;
    QString Name() const {
        const QString store =
            PlannerSql::TStoreAddress(Db).Engine() == PlannerSql::TEngine::PostgreSQL
                ? QStringLiteral("PostgreSQL")
                : QStringLiteral("SQLite");
        return Processes == 0 ? store + QStringLiteral(", planner in process")
                              : QStringLiteral("%1, %2 planner process%3")
                                    .arg(store)
                                    .arg(Processes)
                                    .arg(Processes == 1 ? QString() : QStringLiteral("es"));
    }
    // While the side runs.
    std::unique_ptr<TPlannerService> Service;
    std::unique_ptr<TPlannerServer> Server;
    std::vector<std::unique_ptr<TPlannerProcess>> Planners;
    std::vector<quint16> Ports;
};

struct TLoad {
    double RequestsPerS = 0, UpdatesPerS = 0;
    double UpdateP50 = 0, UpdateP99 = 0, UpdateMax = 0;
    double RefreshP50 = 0, FirstByteP50 = 0, FirstByteMax = 0;
    int Failed = 0, Lost = 0, Checked = 0;
};

// The league into the side's database, the snapshot thread's own work
// measured in process, then its planners started.
bool Prepare(TSide& side, TSnapshotSize size, const QString& planner, const QString& logs) {
    const TSnapshotShape shape = SnapshotShape(size);
    QElapsedTimer t;
    t.start();
    {
        auto snapshot = BuildSnapshot(size);
        TPlannerStore store(side.Db);
        store.Import(*snapshot);
    }
    std::printf("\n== %s\nleague %s: %d team matches, %d rubbers; generated and imported in %lld "
                "ms\n",
                qPrintable(side.Name()), SnapshotSizeName(size), shape.TeamMatches, shape.Rubbers,
                (long long)t.elapsed());

    // The whole build, and catching up after an update of one rubber
    // (reading its run of rows again, compressing it, joining the reply).
    {
        TPlannerStore store(side.Db);
        TSnapshotSegments pieces(TPlannerService::SnapshotLevel);
        QElapsedTimer w;
        w.start();
        pieces.Rebuild(store);
        const double wholeMs = double(w.nsecsElapsed()) / 1e6;
        std::vector<double> applyMs, patchMs;
        for (int round = 0; round < 20; ++round) {
            const auto request = RubberUpdate(SnapshotTournamentCode(),
                                              1 + round * 4001 % shape.Rubbers, {1 + round % 2});
            w.restart();
            store.ApplyUpdate(*request);
            applyMs.push_back(double(w.nsecsElapsed()) / 1e6);
            w.restart();
            if (!pieces.Patch(store) || pieces.LastPatched() != 1)
                return false;
            patchMs.push_back(double(w.nsecsElapsed()) / 1e6);
        }
        std::printf("snapshot in %d pieces: whole build %.0f ms; one rubber's update applied in "
                    "%.1f ms, the pieces patched after it in %.1f ms (medians; max %.1f / %.1f)\n",
                    pieces.Pieces(), wholeMs, Percentile(applyMs, 0.5), Percentile(patchMs, 0.5),
                    Percentile(applyMs, 1.0), Percentile(patchMs, 1.0));
    }

    if (side.Processes == 0) {
        side.Service = std::make_unique<TPlannerService>(TPlannerPassword(kPassword), side.Db);
        TPlannerServerOptions options;
        options.Port = 0;
        options.Workers = 8;
        side.Server = std::make_unique<TPlannerServer>(side.Db, *side.Service, options);
        side.Ports.push_back(side.Server->Start());
    }
    for (int i = 0; i < side.Processes; ++i) {
        side.Planners.push_back(std::make_unique<TPlannerProcess>(
            planner, side.Db, QStringLiteral("%1/planner-%2.log").arg(logs).arg(i + 1)));
        if (side.Planners.back()->Port == 0) {
            std::printf("planner process %d did not start (see its log)\n", i + 1);
            return false;
        }
        side.Ports.push_back(side.Planners.back()->Port);
    }

    // First byte of the snapshot reply: the first build of the process
    // (the planner normally makes it at start-up), the cached reply, and the
    // reply right after a single update with nothing else going on (the
    // desks that update pushes to refresh at once), a few times over.
    const QString code = SnapshotTournamentCode();
    const TRawRefresh cold = Refresh(side.Ports[0], code);
    const TRawRefresh warm = Refresh(side.Ports[0], code);
    std::vector<double> afterUpdateMs;
    bool ok = cold.Ok && warm.Ok;
    for (int round = 0; round < 5; ++round) {
        // Through another planner when there is one: it reads the change
        // from the shared database.
        TRZMCBase desk;
        desk.SetServerName(QStringLiteral("127.0.0.1"));
        desk.SetServerPort(side.Ports.back());
        TRZMCXml reply;
        ok = desk.SendXml(*RubberUpdate(code, 1, {1 + round % 2}), reply) && ok;
        const TRawRefresh r = Refresh(side.Ports[0], code);
        ok = r.Ok && ok;
        afterUpdateMs.push_back(r.FirstByteMs);
    }
    std::printf("snapshot reply %.1f MB compressed: first byte %.0f ms first build, %.0f ms "
                "cached; whole reply %.0f / %.0f ms\n",
                double(cold.Bytes) / 1e6, cold.FirstByteMs, warm.FirstByteMs, cold.TotalMs,
                warm.TotalMs);
    std::printf("first byte right after a single update%s, %zu rounds: median %.0f ms, max %.0f "
                "ms\n",
                side.Ports.size() > 1 ? " through the other process" : "", afterUpdateMs.size(),
                Percentile(afterUpdateMs, 0.5), Percentile(afterUpdateMs, 1.0));
    std::fflush(stdout);
    return ok;
}

// Desk c talks to planner c mod P. Rubbers are split among the desks so
// each rubber has one writer and its last acknowledged state is known;
// `run` goes into every value, so a change lost in this run cannot pass for
// one of an earlier run.
TLoad Load(TSide& side, TSnapshotSize size, int seconds, int clients, int run) {
    const TSnapshotShape shape = SnapshotShape(size);
    const QString code = SnapshotTournamentCode();
    const size_t n = static_cast<size_t>(clients);
    std::vector<std::map<int, TRubberState>> acked(n);
    std::vector<std::vector<double>> updateMs(n), refreshMs(n), firstByteMs(n);
    std::atomic<int> failed{0};
    const qint64 end = TClock::Instance().MonotonicMs() + qint64(seconds) * 1000;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back(QThread::create([&, c] {
            const quint16 port = side.Ports[size_t(c) % side.Ports.size()];
            TRZMCBase desk;
            desk.SetServerName(QStringLiteral("127.0.0.1"));
            desk.SetServerPort(port);
            for (int i = 0; TClock::Instance().MonotonicMs() < end; ++i) {
                QElapsedTimer rt;
                rt.start();
                if (i % 10 == 9) {
                    const TRawRefresh r = Refresh(port, code);
                    if (!r.Ok)
                        ++failed;
                    refreshMs[size_t(c)].push_back(r.TotalMs);
                    firstByteMs[size_t(c)].push_back(r.FirstByteMs);
                    continue;
                }
                const int rubber =
                    1 + ((i * 7919 + c * 104729) % (shape.Rubbers / clients)) * clients + c;
                if (rubber > shape.Rubbers)
                    continue;
                const TRubberState s{1 + i % 2, run * 10000 + i % 10000, 21, i % 20};
                TRZMCXml reply;
                if (desk.SendXml(*RubberUpdate(code, rubber, s), reply))
                    acked[size_t(c)][rubber] = s;
                else
                    ++failed;
                updateMs[size_t(c)].push_back(double(rt.nsecsElapsed()) / 1e6);
            }
        }));
    for (auto& th : threads)
        th->start();
    for (auto& th : threads)
        th->wait();

    std::vector<double> updates, refreshes, firstBytes;
    for (size_t c = 0; c < n; ++c) {
        updates.insert(updates.end(), updateMs[c].begin(), updateMs[c].end());
        refreshes.insert(refreshes.end(), refreshMs[c].begin(), refreshMs[c].end());
        firstBytes.insert(firstBytes.end(), firstByteMs[c].begin(), firstByteMs[c].end());
    }
    TLoad load;
    load.Failed = failed;
    // Every acknowledged change must be in the database's export.
    {
        TPlannerStore store(side.Db);
        auto doc = store.ExportDocument();
        const TXMLNode* t = doc->GetGroup(doc->GetGroup(doc->XmlRoot(), u"Result"), u"Tournament");
        const TXMLNode* rubbers = doc->GetGroup(t, u"PlayerMatches");
        QHash<int, const TXMLNode*> byId;
        for (int i = 0; i < rubbers->Nodes().Count(); ++i)
            byId.insert(doc->GetItemAsInteger(rubbers->Nodes().Items(i), u"ID"),
                        rubbers->Nodes().Items(i));
        for (const auto& perClient : acked)
            for (const auto& [id, s] : perClient) {
                ++load.Checked;
                const TXMLNode* node = byId.value(id);
                const TXMLNode* sets = node ? doc->GetGroup(node, u"Sets") : nullptr;
                const bool same = sets && sets->Nodes().Count() == 1 &&
                                  doc->GetItemAsInteger(node, u"Winner") == s.Winner &&
                                  doc->GetItemAsInteger(node, u"Duration") == s.Duration &&
                                  doc->GetItemAsInteger(sets->Nodes().Items(0), u"T2") == s.T2;
                load.Lost += !same;
            }
    }
    load.RequestsPerS = double(updates.size() + refreshes.size()) / seconds;
    load.UpdatesPerS = double(updates.size()) / seconds;
    load.UpdateP50 = Percentile(updates, 0.5);
    load.UpdateP99 = Percentile(updates, 0.99);
    load.UpdateMax = Percentile(updates, 1.0);
    load.RefreshP50 = Percentile(refreshes, 0.5);
    load.FirstByteP50 = Percentile(firstBytes, 0.5);
    load.FirstByteMax = Percentile(firstBytes, 1.0);
    std::printf("run %d, %s: %d clients, %d s: %zu updates, %zu refreshes, %.1f requests/s "
                "(%.1f updates/s)\n",
                run, qPrintable(side.Name()), clients, seconds, updates.size(), refreshes.size(),
                load.RequestsPerS, load.UpdatesPerS);
    std::printf("  update latency ms: p50 %.1f  p95 %.1f  p99 %.1f  max %.1f\n", load.UpdateP50,
                Percentile(updates, 0.95), load.UpdateP99, load.UpdateMax);
    std::printf("  refresh latency ms: p50 %.0f  p95 %.0f  max %.0f; first byte p50 %.0f  max "
                "%.0f\n",
                load.RefreshP50, Percentile(refreshes, 0.95), Percentile(refreshes, 1.0),
                load.FirstByteP50, load.FirstByteMax);
    std::printf("  failed requests: %d; acknowledged rubbers checked: %d, lost: %d\n", load.Failed,
                load.Checked, load.Lost);
    std::fflush(stdout);
    return load;
}

double Median(const std::vector<TLoad>& runs, double TLoad::*figure) {
    std::vector<double> v;
    for (const TLoad& l : runs)
        v.push_back(l.*figure);
    return Percentile(v, 0.5);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TSnapshotSize size = TSnapshotSize::Large;
    int seconds = 20, clients = 8, runs = 1;
    QString planner = QCoreApplication::applicationDirPath() + QStringLiteral("/orvane-planner");
    std::vector<TSide> sides;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QByteArray a = argv[i], v = argv[i + 1];
        if (a == "--size")
            size = SnapshotSizeNamed(v.toStdString());
        else if (a == "--seconds")
            seconds = std::clamp(v.toInt(), 1, 120);
        else if (a == "--clients")
            clients = std::clamp(v.toInt(), 1, 32);
        else if (a == "--runs")
            runs = std::clamp(v.toInt(), 1, 9);
        else if (a == "--planner")
            planner = QString::fromLocal8Bit(v);
        else if (a == "--side") {
            const qsizetype colon = v.indexOf(':');
            TSide side;
            side.Processes = std::clamp(v.left(colon).toInt(), 0, 8);
            side.Db = QString::fromLocal8Bit(v.mid(colon + 1));
            sides.push_back(std::move(side));
        }
    }
    if (sides.empty())
        sides.emplace_back();
    QTemporaryDir dir;
    for (size_t s = 0; s < sides.size(); ++s)
        if (sides[s].Db.isEmpty() || sides[s].Db == u"sqlite")
            sides[s].Db = dir.filePath(QStringLiteral("load-%1.db").arg(s + 1));

    bool ok = true;
    for (TSide& side : sides)
        ok = Prepare(side, size, planner, dir.path()) && ok;
    std::printf("\n");

    // Run by run, every side in turn: what else the machine does weighs on
    // all of them alike.
    std::vector<std::vector<TLoad>> loads(sides.size());
    for (int run = 1; run <= runs; ++run)
        for (size_t s = 0; s < sides.size(); ++s) {
            loads[s].push_back(Load(sides[s], size, seconds, clients, run));
            ok = ok && loads[s].back().Failed == 0 && loads[s].back().Lost == 0;
        }

    std::printf("\nmedians of %d run%s, %d clients, %d s each:\n", runs, runs == 1 ? "" : "s",
                clients, seconds);
    for (size_t s = 0; s < sides.size(); ++s) {
        int failed = 0, lost = 0;
        for (const TLoad& l : loads[s])
            failed += l.Failed, lost += l.Lost;
        std::printf("%s: %.1f requests/s (%.1f updates/s); update p50 %.1f p99 %.1f max %.1f ms; "
                    "refresh p50 %.0f ms, first byte p50 %.0f max %.0f ms; failed %d, lost %d "
                    "in all runs\n",
                    qPrintable(sides[s].Name()), Median(loads[s], &TLoad::RequestsPerS),
                    Median(loads[s], &TLoad::UpdatesPerS), Median(loads[s], &TLoad::UpdateP50),
                    Median(loads[s], &TLoad::UpdateP99), Median(loads[s], &TLoad::UpdateMax),
                    Median(loads[s], &TLoad::RefreshP50), Median(loads[s], &TLoad::FirstByteP50),
                    Median(loads[s], &TLoad::FirstByteMax), failed, lost);
    }
    for (TSide& side : sides) {
        side.Planners.clear();
        if (side.Server)
            side.Server->Stop();
    }
    return ok ? 0 : 1;
}
