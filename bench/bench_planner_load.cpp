// Load test of orvane-planner over loopback: the generated league imported
// into a planner database, then N desks (threads with their own TRZMCBase)
// sending updates and refreshes for a fixed time. Checks that no request
// failed and that every acknowledged change is in the final export, and
// prints throughput, latencies and the time to the first byte of the
// snapshot reply.
//
//   bench_planner_load [--size Small|Medium|Large] [--seconds 20] [--clients 8]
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
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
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

// A "SENDUPDATE" of one rubber's winner.
std::unique_ptr<TRZMCXml> RubberUpdate(const QString& code, int rubber, int winner) {
    auto request = std::make_unique<TRZMCXml>(QStringLiteral("SENDUPDATE"), kPassword, code);
    TXMLNode* tn =
        request->AddGroup(request->AddGroup(request->XmlRoot(), QStringLiteral("Update")),
                          QStringLiteral("Tournament"));
    request->AddIntegerItem(request->AddPlayerMatch(tn, rubber, TeamMatchOf(rubber), 1, 1),
                            QStringLiteral("Winner"), winner);
    return request;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TSnapshotSize size = TSnapshotSize::Large;
    int seconds = 20, clients = 8;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QByteArray a = argv[i], v = argv[i + 1];
        if (a == "--size")
            size = v == "Small"    ? TSnapshotSize::Small
                   : v == "Medium" ? TSnapshotSize::Medium
                                   : TSnapshotSize::Large;
        else if (a == "--seconds")
            seconds = std::clamp(v.toInt(), 1, 120);
        else if (a == "--clients")
            clients = std::clamp(v.toInt(), 1, 32);
    }
    const TSnapshotShape shape = SnapshotShape(size);
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("load.db"));
    QElapsedTimer t;

    t.start();
    {
        auto snapshot = BuildSnapshot(size);
        TPlannerStore store(db);
        store.Import(*snapshot);
    }
    std::printf("league %s: %d team matches, %d rubbers; generated and imported in %lld ms\n",
                SnapshotSizeName(size), shape.TeamMatches, shape.Rubbers, (long long)t.elapsed());

    // The snapshot thread's own work, without sockets or other load: the
    // whole build, and catching up after an update of one rubber (reading
    // its run of rows again, compressing it, joining the reply).
    {
        TPlannerStore store(db);
        TSnapshotSegments pieces(TPlannerService::SnapshotLevel);
        QElapsedTimer w;
        w.start();
        pieces.Rebuild(store);
        const double wholeMs = double(w.nsecsElapsed()) / 1e6;
        std::vector<double> applyMs, patchMs;
        for (int round = 0; round < 20; ++round) {
            const auto request = RubberUpdate(SnapshotTournamentCode(),
                                              1 + round * 4001 % shape.Rubbers, 1 + round % 2);
            w.restart();
            store.ApplyUpdate(*request);
            applyMs.push_back(double(w.nsecsElapsed()) / 1e6);
            w.restart();
            if (!pieces.Patch(store) || pieces.LastPatched() != 1)
                return 1;
            patchMs.push_back(double(w.nsecsElapsed()) / 1e6);
        }
        std::printf("snapshot in %d pieces: whole build %.0f ms; one rubber's update applied in "
                    "%.1f ms, the pieces patched after it in %.1f ms (medians; max %.1f / %.1f)\n",
                    pieces.Pieces(), wholeMs, Percentile(applyMs, 0.5), Percentile(patchMs, 0.5),
                    Percentile(applyMs, 1.0), Percentile(patchMs, 1.0));
    }

    TPlannerService service{TPlannerPassword(kPassword), db};
    TPlannerServerOptions options;
    options.Port = 0;
    options.Workers = 8;
    TPlannerServer server(db, service, options);
    const quint16 port = server.Start();
    const QString code = SnapshotTournamentCode();

    // First byte of the snapshot reply: the first build of the process
    // (the planner normally makes it at start-up), the cached reply, and the
    // reply right after a single update with nothing else going on (the
    // desks that update pushes to refresh at once), a few times over.
    const TRawRefresh cold = Refresh(port, code);
    const TRawRefresh warm = Refresh(port, code);
    std::vector<double> afterUpdateMs;
    bool afterUpdateOk = true;
    for (int round = 0; round < 5; ++round) {
        TRZMCBase desk;
        desk.SetServerName(QStringLiteral("127.0.0.1"));
        desk.SetServerPort(port);
        TRZMCXml reply;
        afterUpdateOk = desk.SendXml(*RubberUpdate(code, 1, 1 + round % 2), reply) && afterUpdateOk;
        const TRawRefresh r = Refresh(port, code);
        afterUpdateOk = r.Ok && afterUpdateOk;
        afterUpdateMs.push_back(r.FirstByteMs);
    }
    std::printf("snapshot reply %.1f MB compressed: first byte %.0f ms first build, %.0f ms "
                "cached; whole reply %.0f / %.0f ms\n",
                double(cold.Bytes) / 1e6, cold.FirstByteMs, warm.FirstByteMs, cold.TotalMs,
                warm.TotalMs);
    std::printf("first byte right after a single update, %zu rounds: median %.0f ms, max %.0f ms\n",
                afterUpdateMs.size(), Percentile(afterUpdateMs, 0.5),
                Percentile(afterUpdateMs, 1.0));

    // Rubbers are split among the desks so each rubber has one writer and
    // its last acknowledged state is known.
    const size_t n = static_cast<size_t>(clients);
    std::vector<std::map<int, TRubberState>> acked(n);
    std::vector<std::vector<double>> updateMs(n), refreshMs(n), firstByteMs(n);
    std::atomic<int> failed{0};
    const qint64 end = TClock::Instance().MonotonicMs() + qint64(seconds) * 1000;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back(QThread::create([&, c] {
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
                const TRubberState s{1 + i % 2, i % 1000, 21, i % 20};
                TRZMCXml request(QStringLiteral("SENDUPDATE"), kPassword, code);
                TXMLNode* tn =
                    request.AddGroup(request.AddGroup(request.XmlRoot(), QStringLiteral("Update")),
                                     QStringLiteral("Tournament"));
                TXMLNode* r = request.AddPlayerMatch(tn, rubber, TeamMatchOf(rubber), 1, 1);
                request.AddSet(r, s.T1, s.T2, -1);
                request.AddIntegerItem(r, QStringLiteral("Winner"), s.Winner);
                request.AddIntegerItem(r, QStringLiteral("Duration"), s.Duration);
                TRZMCXml reply;
                if (desk.SendXml(request, reply))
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
    server.Stop();

    std::vector<double> updates, refreshes, firstBytes;
    for (int c = 0; c < clients; ++c) {
        updates.insert(updates.end(), updateMs[size_t(c)].begin(), updateMs[size_t(c)].end());
        refreshes.insert(refreshes.end(), refreshMs[size_t(c)].begin(), refreshMs[size_t(c)].end());
        firstBytes.insert(firstBytes.end(), firstByteMs[size_t(c)].begin(),
                          firstByteMs[size_t(c)].end());
    }

    // Every acknowledged change must be in the final export.
    int lost = 0, checked = 0;
    {
        TPlannerStore store(db);
        auto doc = store.ExportDocument();
        const TXMLNode* t = doc->GetGroup(doc->GetGroup(doc->XmlRoot(), u"Result"), u"Tournament");
        const TXMLNode* rubbers = doc->GetGroup(t, u"PlayerMatches");
        QHash<int, const TXMLNode*> byId;
        for (int i = 0; i < rubbers->Nodes().Count(); ++i)
            byId.insert(doc->GetItemAsInteger(rubbers->Nodes().Items(i), u"ID"),
                        rubbers->Nodes().Items(i));
        for (const auto& perClient : acked)
            for (const auto& [id, s] : perClient) {
                ++checked;
                const TXMLNode* n = byId.value(id);
                const TXMLNode* sets = n ? doc->GetGroup(n, u"Sets") : nullptr;
                const bool same = sets && sets->Nodes().Count() == 1 &&
                                  doc->GetItemAsInteger(n, u"Winner") == s.Winner &&
                                  doc->GetItemAsInteger(n, u"Duration") == s.Duration &&
                                  doc->GetItemAsInteger(sets->Nodes().Items(0), u"T2") == s.T2;
                lost += !same;
            }
    }

    const double total = double(updates.size() + refreshes.size());
    std::printf("%d clients, %d s: %zu updates, %zu refreshes, %.1f requests/s (%.1f updates/s)\n",
                clients, seconds, updates.size(), refreshes.size(), total / seconds,
                double(updates.size()) / seconds);
    std::printf("update latency ms: p50 %.1f  p95 %.1f  p99 %.1f  max %.1f\n",
                Percentile(updates, 0.5), Percentile(updates, 0.95), Percentile(updates, 0.99),
                Percentile(updates, 1.0));
    std::printf("refresh latency ms: p50 %.0f  p95 %.0f  max %.0f; first byte p50 %.0f  max %.0f\n",
                Percentile(refreshes, 0.5), Percentile(refreshes, 0.95), Percentile(refreshes, 1.0),
                Percentile(firstBytes, 0.5), Percentile(firstBytes, 1.0));
    std::printf("failed requests: %d; acknowledged rubbers checked: %d, lost: %d\n", failed.load(),
                checked, lost);
    return failed == 0 && lost == 0 && cold.Ok && warm.Ok && afterUpdateOk ? 0 : 1;
}
