// A background update of a generated league at a started desk (window
// 1074 x 700, offscreen): how long the window is blocked, against the load
// into the model that it cannot do without.
//
//   bench_follow                      Large, 11 rounds
//   bench_follow --size Medium --rounds 5
//
// Each round: FetchInBackground against the planner test server on
// loopback, which answers with the whole snapshot, framed and compressed as
// the planner sends it; the rounds take turns between the league as
// generated and the league with one more rubber decided, so every update
// changes something. While the fetch runs the main thread keeps a 5 ms timer
// and notes the longest gap between its ticks (gap_ms). Then the update is
// loaded as the idle window loads it (ApplyWaitingUpdate), timed on the main
// thread (block_ms, wall); the session reports the load into the model
// within it (load_ms: clearing the old tournament, building the new one, the
// window's lists and strip told around it) and what finding another desk's
// changes cost (compare_ms). Off the main thread it reports the exchange
// with inflating and parsing (fetch_ms), the copy of the tournament built
// from the reply (copy_ms) and the comparison of that copy with the copy of
// the update before (diff_ms). The first round compares with the desk's
// own tournament (there is no copy yet) and is a warm-up; the others are
// counted, and their medians printed.

#include "SnapshotGenerator.h"

#include "app/DeskApp.h"
#include "app/OperatorIdle.h"
#include "app/RZCfg.h"
#include "desk/MainWindow.h"
#include "messaging/GzipStream.h"
#include "messaging/RZMCFraming.h"
#include "messaging/RZMCXml.h"
#include "support/PlannerTestServer.h"
#include "sync/DeskSession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const QString Password = QStringLiteral("bench");

double Median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The snapshot with one more rubber decided, so an update changes something.
void DecideOneRubber(TRZMCXml& x) {
    TXMLNode* result = x.GetGroup(x.XmlRoot(), u"Result");
    TXMLNode* t = result ? x.GetGroup(result, u"Tournament") : nullptr;
    TXMLNode* rubbers = t ? x.GetGroup(t, u"PlayerMatches") : nullptr;
    if (!rubbers)
        return;
    for (TXMLNode* r : rubbers->Nodes()) {
        if (x.GetItemAsInteger(r, u"Winner") != 0)
            continue;
        if (TXMLNode* w = x.GetItem(r, u"Winner"))
            w->SetText(QStringLiteral("1"));
        else
            x.AddIntegerItem(r, QStringLiteral("Winner"), 1);
        return;
    }
}

QByteArray Framed(const TRZMCXml& x) {
    const QByteArray body = Gzip::Compress(x.SaveToBytes());
    return RZMCFraming::LengthPrefix(quint32(body.size())) + body;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TSnapshotSize size = TSnapshotSize::Large;
    int rounds = 11;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--size") == 0) {
            const std::string s = argv[++i];
            size = SnapshotSizeNamed(s);
        } else if (std::strcmp(argv[i], "--rounds") == 0) {
            rounds = std::max(2, std::atoi(argv[++i]));
        }
    }
    const char* sizeName = size == TSnapshotSize::Small    ? "Small"
                           : size == TSnapshotSize::Medium ? "Medium"
                                                           : "Large";

    std::printf("building the %s snapshot...\n", sizeName);
    std::fflush(stdout);
    std::unique_ptr<TRZMCXml> snapshot = BuildSnapshot(size);
    const QByteArray plain = Framed(*snapshot);
    DecideOneRubber(*snapshot);
    const QByteArray decided = Framed(*snapshot);
    snapshot.reset();

    TPlannerTestServer planner;
    planner.SetCredentials(Password, QString());
    planner.Script(QStringLiteral("SENDTOURNAMENTINFO"), TPlannerTestServer::Raw(plain));

    QTemporaryDir dir;
    TConfiguration configuration(dir.filePath(QStringLiteral("settings.ini")));
    configuration.SetRZServer(QStringLiteral("127.0.0.1"));
    auto desk = std::make_unique<TDeskApp>(
        configuration,
        TDeskOptions{planner.Port(), -1, QString(), dir.filePath(QStringLiteral("data/"))});
    desk->Start();
    desk->Window().resize(1074, 700);
    desk->Window().show();
    TDeskSession& session = desk->Session();
    // A large reply needs longer than the desk's default between packets
    // on a machine this busy.
    session.SetTimeout(30000);
    desk->OperatorIdle().SetQuietMs(0);
    if (session.Login(QStringLiteral("127.0.0.1"), Password) != 1 || !desk->RefreshTournament()) {
        std::fprintf(stderr, "the first refresh failed\n");
        return 1;
    }
    QApplication::processEvents();

    std::vector<double> block, load, compare, fetch, copy, diff, gap;
    for (int round = 0; round < rounds; ++round) {
        planner.Script(QStringLiteral("SENDTOURNAMENTINFO"),
                       TPlannerTestServer::Raw(round % 2 ? plain : decided));
        QElapsedTimer tick;
        qint64 longest = 0;
        QTimer timer;
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout,
                         [&] { longest = std::max(longest, tick.restart()); });
        session.FetchInBackground();
        tick.start();
        timer.start();
        while (!session.UpdateWaiting()) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            if (!session.FetchRunning() && !session.UpdateWaiting()) {
                std::fprintf(stderr, "the background fetch failed\n");
                return 1;
            }
        }
        timer.stop();
        QElapsedTimer clock;
        clock.start();
        const bool applied = desk->ApplyWaitingUpdate();
        const double blockMs = double(clock.nsecsElapsed()) / 1e6;
        if (!applied) {
            std::fprintf(stderr, "the update was not applied\n");
            return 1;
        }
        const TDeskSession::TFetchTimes times = session.LastFetchTimes();
        const TDeskSession::TApplyTimes parts = session.LastApplyTimes();
        // Paint, and let the pool free what the update left, before the next.
        QApplication::processEvents();
        QThread::msleep(500);
        QApplication::processEvents();

        std::printf("round %d: block %.1f ms (load %.1f, compare %.1f), fetch %lld ms, copy %lld "
                    "ms, diff %lld ms, longest main-thread gap while fetching %lld ms%s\n",
                    round + 1, blockMs, parts.LoadMs, parts.CompareMs, times.ExchangeMs,
                    times.CopyMs, times.DiffMs, longest, round == 0 ? " (warm-up)" : "");
        std::fflush(stdout);
        if (round == 0)
            continue;
        block.push_back(blockMs);
        load.push_back(parts.LoadMs);
        compare.push_back(parts.CompareMs);
        fetch.push_back(double(times.ExchangeMs));
        copy.push_back(double(times.CopyMs));
        diff.push_back(double(times.DiffMs));
        gap.push_back(double(longest));
    }
    std::printf("\n%s, medians of %zu rounds (ms):\n", sizeName, block.size());
    std::printf("  main thread: blocked %.1f, of which the load into the model %.1f and the "
                "comparison %.2f (blocked / load %.3f)\n",
                Median(block), Median(load), Median(compare), Median(block) / Median(load));
    std::printf("  off the main thread: fetch with inflate and parse %.0f, tournament copy %.0f, "
                "diff %.0f\n",
                Median(fetch), Median(copy), Median(diff));
    std::printf("  longest main-thread gap while fetching: %.0f\n", Median(gap));
    desk.reset();
    return 0;
}
