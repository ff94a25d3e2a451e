// The live board over the generated league.
//
// (a) The board's data built cold, from the store and never from the
//     board's cache: the Courts view (every court) and the Today view of the
//     match day in play, the median of --runs builds each. Goal: 5 ms.
// (b) Eight desks sending rubber updates to the planner over loopback for
//     --seconds, alone and while --viewers boards poll /api/courts once a
//     second with If-None-Match as a browser does; the two runs interleaved,
//     --rounds times. Per run: the desks' update latency (p50, p99) and
//     failed requests; with viewers also the polls and their answers and the
//     CPU time of the board's thread. Goal: the desks' p99 with viewers
//     within 1.2 times (or 2 ms) of the p99 alone, medians over the rounds,
//     and no failed desk request.
//
//   bench_board [--size Small|Medium|Large] [--runs 9] [--seconds 20]
//               [--desks 8] [--viewers 200] [--rounds 3] [--part a]
#include "SnapshotGenerator.h"
#include "core/DateTime.h"
#include "messaging/RZMCBase.h"
#include "planner/PlannerPassword.h"
#include "planner/PlannerServer.h"
#include "planner/PlannerService.h"
#include "planner/PlannerSql.h"
#include "planner/PlannerStore.h"
#include "planner/board/BoardData.h"
#include "planner/board/BoardServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const QString kPassword = QStringLiteral("board-bench");

double Percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

double Median(const std::vector<double>& v) {
    return Percentile(v, 0.5);
}

// The team match of a rubber, from the generator's layout.
int TeamMatchOf(int rubber) {
    const int teamMatch = (rubber - 1) / 8;
    const int draw = teamMatch / 56;
    return draw * 64 + 8 + teamMatch % 56 + 1;
}

struct TDeskRun {
    std::vector<double> UpdateMs;
    int Failed = 0;
};

// `desks` threads, each with a desk's transport of its own, sending one
// rubber's result after the other; each rubber has one writer.
TDeskRun RunDesks(quint16 port, const QString& code, int desks, int seconds, int rubbers) {
    std::vector<std::vector<double>> ms(size_t(desks), std::vector<double>{});
    std::atomic<int> failed{0};
    QElapsedTimer clock;
    clock.start();
    const qint64 end = qint64(seconds) * 1000;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int c = 0; c < desks; ++c)
        threads.emplace_back(QThread::create([&, c] {
            TRZMCBase desk;
            desk.SetServerName(QStringLiteral("127.0.0.1"));
            desk.SetServerPort(port);
            for (int i = 0; clock.elapsed() < end; ++i) {
                const int rubber = 1 + ((i * 7919 + c * 104729) % (rubbers / desks)) * desks + c;
                TRZMCXml request(QStringLiteral("SENDUPDATE"), kPassword, code);
                TXMLNode* t =
                    request.AddGroup(request.AddGroup(request.XmlRoot(), QStringLiteral("Update")),
                                     QStringLiteral("Tournament"));
                TXMLNode* r = request.AddPlayerMatch(t, rubber, TeamMatchOf(rubber), 1, 1);
                request.AddSet(r, 6, i % 5, -1);
                request.AddIntegerItem(r, QStringLiteral("Winner"), 1 + i % 2);
                request.AddIntegerItem(r, QStringLiteral("Duration"), 30 + i % 100);
                QElapsedTimer t0;
                t0.start();
                TRZMCXml reply;
                if (!desk.SendXml(request, reply))
                    ++failed;
                ms[size_t(c)].push_back(double(t0.nsecsElapsed()) / 1e6);
            }
        }));
    for (auto& t : threads)
        t->start();
    for (auto& t : threads)
        t->wait();
    TDeskRun run;
    for (const auto& m : ms)
        run.UpdateMs.insert(run.UpdateMs.end(), m.begin(), m.end());
    run.Failed = failed;
    return run;
}

struct TViewerStats {
    int Polls = 0, Full = 0, NotModified = 0, Failed = 0;
    qint64 Bytes = 0;
    std::vector<double> PollMs;
};

// One browser tab: a keep-alive connection, a poll each second, the ETag
// of the last full answer sent back with the next poll.
class TViewer {
public:
    ~TViewer() {
        // The socket's own destructor would report its close to the
        // handlers below, after the members they use are gone.
        FSocket.disconnect();
        FSocket.abort();
    }
    TViewer(quint16 port, int offsetMs, TViewerStats& stats) : FPort(port), FStats(stats) {
        QObject::connect(&FSocket, &QIODevice::readyRead, &FSocket, [this] { Read(); });
        QObject::connect(&FSocket, &QAbstractSocket::disconnected, &FSocket, [this] {
            if (FWaiting)
                ++FStats.Failed;
            FWaiting = false;
            FBuffer.clear();
        });
        QObject::connect(&FTick, &QTimer::timeout, &FSocket, [this] { Poll(); });
        QTimer::singleShot(offsetMs, &FSocket, [this] {
            Poll();
            FTick.start(1000);
        });
    }

private:
    void Poll() {
        if (FWaiting)
            return; // the last poll is still out: a browser would wait too
        if (FSocket.state() == QAbstractSocket::UnconnectedState)
            FSocket.connectToHost(QHostAddress::LocalHost, FPort);
        QByteArray request = "GET /api/courts HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                             "Accept-Encoding: gzip, deflate\r\n";
        if (!FETag.isEmpty())
            request += "If-None-Match: " + FETag + "\r\n";
        FSocket.write(request + "\r\n");
        FWaiting = true;
        FSent.start();
        ++FStats.Polls;
    }

    void Read() {
        FBuffer += FSocket.readAll();
        const qsizetype end = FBuffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = FBuffer.left(end);
        const int status = head.mid(9, 3).toInt();
        qint64 length = 0;
        for (const QByteArray& line : head.split('\n')) {
            const QByteArray l = line.trimmed();
            if (l.toLower().startsWith("content-length:"))
                length = l.mid(15).trimmed().toLongLong();
            else if (l.toLower().startsWith("etag:"))
                FETag = l.mid(5).trimmed();
        }
        if (FBuffer.size() < end + 4 + length)
            return;
        FBuffer.remove(0, end + 4 + length);
        FWaiting = false;
        FStats.PollMs.push_back(double(FSent.nsecsElapsed()) / 1e6);
        FStats.Bytes += length;
        if (status == 200)
            ++FStats.Full;
        else if (status == 304)
            ++FStats.NotModified;
        else
            ++FStats.Failed;
    }

    const quint16 FPort;
    TViewerStats& FStats;
    QTcpSocket FSocket;
    QTimer FTick;
    QByteArray FBuffer, FETag;
    QElapsedTimer FSent;
    bool FWaiting = false;
};

// The viewers on a thread of their own with its event loop, for `seconds`.
std::unique_ptr<QThread> StartViewers(quint16 port, int viewers, int seconds, TViewerStats& stats) {
    std::unique_ptr<QThread> t(QThread::create([=, &stats] {
        QEventLoop loop;
        std::vector<std::unique_ptr<TViewer>> tabs;
        for (int i = 0; i < viewers; ++i)
            tabs.push_back(std::make_unique<TViewer>(port, i * 1000 / viewers, stats));
        QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
    }));
    t->start();
    return t;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TSnapshotSize size = TSnapshotSize::Large;
    int runs = 9, seconds = 20, desks = 8, viewers = 200, rounds = 3;
    bool dataOnly = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QByteArray a = argv[i], v = argv[i + 1];
        if (a == "--size")
            size = SnapshotSizeNamed(v.toStdString());
        else if (a == "--runs")
            runs = std::clamp(v.toInt(), 5, 1000);
        else if (a == "--seconds")
            seconds = std::clamp(v.toInt(), 1, 300);
        else if (a == "--desks")
            desks = std::clamp(v.toInt(), 1, 32);
        else if (a == "--viewers")
            viewers = std::clamp(v.toInt(), 1, 500);
        else if (a == "--rounds")
            rounds = std::clamp(v.toInt(), 1, 20);
        else if (a == "--part")
            dataOnly = v == "a";
    }
    const TSnapshotShape shape = SnapshotShape(size);
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("board.db"));
    {
        TPlannerStore store(db);
        store.Import(*BuildSnapshot(size));
    }

    // (a) Cold builds.
    {
        TPlannerStore store(db);
        TBoardData data(store);
        const QDate day = DateTimeUtils::ToQDate(
            PlannerSql::Scalar(store.Database(),
                               QStringLiteral("SELECT MAX(planned_time) FROM matches"))
                .toDouble());
        const TDateTime today = DateTimeUtils::FromQDate(day);
        TBoardQuery courts;
        TBoardQuery todays;
        todays.View = TBoardQuery::TView::Today;
        todays.Date = day;
        // The first build also reads the league's names, as after a start
        // or an import; the one after it has the database's pages in memory,
        // as on a planner that serves.
        QElapsedTimer first;
        first.start();
        const TBoardReply c = data.Build(courts, today);
        const double firstMs = double(first.nsecsElapsed()) / 1e6;
        const TBoardReply t = data.Build(todays, today);
        std::vector<double> courtsMs, todayMs;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer w;
            w.start();
            data.Build(courts, today);
            courtsMs.push_back(double(w.nsecsElapsed()) / 1e6);
            w.restart();
            data.Build(todays, today);
            todayMs.push_back(double(w.nsecsElapsed()) / 1e6);
        }
        const QJsonObject cj = QJsonDocument::fromJson(c.Json).object();
        const QJsonObject tj = QJsonDocument::fromJson(t.Json).object();
        int busy = 0;
        for (const QJsonValue& court : cj[u"courts"].toArray())
            busy += !court[u"match"].isNull();
        std::printf("league %s: %d team matches, %d rubbers, %d courts\n", SnapshotSizeName(size),
                    shape.TeamMatches, shape.Rubbers, shape.Courts);
        std::printf("first build after the start, the league's names read too: %.1f ms\n", firstMs);
        std::printf("board data, cold builds, median of %d (min / max):\n", runs);
        std::printf("  Courts: %lld courts, %d with a rubber on, %.0f KB: %.2f ms (%.2f / %.2f)\n",
                    (long long)cj[u"courts"].toArray().size(), busy, double(c.Json.size()) / 1024,
                    Median(courtsMs), Percentile(courtsMs, 0), Percentile(courtsMs, 1));
        std::printf("  Today %s: %lld team matches, %.0f KB: %.2f ms (%.2f / %.2f)\n",
                    qPrintable(day.toString(Qt::ISODate)),
                    (long long)tj[u"matches"].toArray().size(), double(t.Json.size()) / 1024,
                    Median(todayMs), Percentile(todayMs, 0), Percentile(todayMs, 1));
        std::fflush(stdout);
    }

    if (dataOnly)
        return 0;

    // (b) Desks with and without viewers, interleaved.
    TPlannerService service{TPlannerPassword(kPassword), db};
    TPlannerServerOptions options;
    options.Port = 0;
    options.Workers = 8;
    TPlannerServer server(db, service, options);
    const quint16 port = server.Start();
    TBoardServer board(db, TBoardOptions{});
    const quint16 boardPort = board.Start();
    const QString code = SnapshotTournamentCode();

    std::vector<double> aloneP99, viewedP99, cpuShare;
    int failedAlone = 0, failedViewed = 0, failedPolls = 0;
    for (int round = 1; round <= rounds; ++round) {
        const TDeskRun alone = RunDesks(port, code, desks, seconds, shape.Rubbers);
        TViewerStats stats;
        const qint64 cpuBefore = board.CpuTimeNs();
        std::unique_ptr<QThread> tabs = StartViewers(boardPort, viewers, seconds + 1, stats);
        QThread::msleep(1000); // every viewer has polled once
        const TDeskRun viewed = RunDesks(port, code, desks, seconds, shape.Rubbers);
        tabs->wait();
        const double cpuMs = double(board.CpuTimeNs() - cpuBefore) / 1e6;

        aloneP99.push_back(Percentile(alone.UpdateMs, 0.99));
        viewedP99.push_back(Percentile(viewed.UpdateMs, 0.99));
        cpuShare.push_back(cpuMs / (10.0 * (seconds + 1)));
        failedAlone += alone.Failed;
        failedViewed += viewed.Failed;
        failedPolls += stats.Failed;
        std::printf("round %d, %d desks, %d s each:\n", round, desks, seconds);
        std::printf("  alone:        %zu updates, p50 %.2f ms, p99 %.2f ms, failed %d\n",
                    alone.UpdateMs.size(), Percentile(alone.UpdateMs, 0.5), aloneP99.back(),
                    alone.Failed);
        std::printf("  with viewers: %zu updates, p50 %.2f ms, p99 %.2f ms, failed %d\n",
                    viewed.UpdateMs.size(), Percentile(viewed.UpdateMs, 0.5), viewedP99.back(),
                    viewed.Failed);
        std::printf("  %d viewers: %d polls, %d full (%.1f MB), %d not modified, %d failed; "
                    "poll p50 %.1f ms, p99 %.1f ms; board thread CPU %.0f ms (%.1f%% of a "
                    "core)\n",
                    viewers, stats.Polls, stats.Full, double(stats.Bytes) / 1e6, stats.NotModified,
                    stats.Failed, Percentile(stats.PollMs, 0.5), Percentile(stats.PollMs, 0.99),
                    cpuMs, cpuShare.back());
        std::fflush(stdout);
    }
    board.Stop();
    server.Stop();

    const double a = Median(aloneP99), v = Median(viewedP99);
    const bool within = v <= std::max(1.2 * a, a + 2.0);
    std::printf("median of %d rounds: desk update p99 alone %.2f ms, with %d viewers %.2f ms "
                "(%.2fx, %+.2f ms; goal 1.2x or +2 ms: %s); failed desk requests %d / %d; "
                "failed polls %d; board thread %.1f%% of a core\n",
                rounds, a, viewers, v, a > 0 ? v / a : 0, v - a, within ? "met" : "missed",
                failedAlone, failedViewed, failedPolls, Median(cpuShare));
    return failedAlone == 0 && failedViewed == 0 ? 0 : 1;
}
