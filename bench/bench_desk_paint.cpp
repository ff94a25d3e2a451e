// The desk's main window over the generated leagues, offscreen: the first
// complete paint after a snapshot load (layout, lists, strip), and the
// repaint after one team match changes list. Both should not grow with the
// league: the lists read only the rows they show, and the strip draws only
// the tiles it shows.
#include "SnapshotGenerator.h"
#include "app/DeskApp.h"
#include "app/RZCfg.h"
#include "desk/MainWindow.h"
#include "desk/MatchLists.h"
#include "model/Tournament.h"
#include "sync/DeskSession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

// A started desk (no push server) with one generated league loaded.
class TBenchDesk {
public:
    explicit TBenchDesk(TSnapshotSize size)
        : FConfiguration(FTemp.filePath(QStringLiteral("settings.ini"))),
          FSnapshot(BuildSnapshot(size)) {
        FDesk = std::make_unique<TDeskApp>(
            FConfiguration,
            TDeskOptions{9911, -1, QString(), FTemp.filePath(QStringLiteral("data/"))});
        FDesk->Start();
        Window().resize(1074, 700);
        Window().show();
        Load();
        QApplication::processEvents();
    }

    TfrmMain& Window() { return FDesk->Window(); }
    TTournament& Tournament() { return FDesk->Session().Tournament(); }

    // A refresh's load, without the network.
    void Load() {
        Window().BeginTournamentLoad();
        FDesk->Session().LoadTournament(*FSnapshot);
        Window().EndTournamentLoad();
    }

private:
    QTemporaryDir FTemp;
    TConfiguration FConfiguration;
    std::unique_ptr<TRZMCXml> FSnapshot;
    std::unique_ptr<TDeskApp> FDesk;
};

// One desk at a time: a large league holds a lot of memory. It goes before
// the QApplication does.
std::unique_ptr<TBenchDesk> Desk;
TSnapshotSize DeskSize = TSnapshotSize::Small;

TBenchDesk& DeskFor(TSnapshotSize size) {
    if (!Desk || DeskSize != size) {
        Desk.reset();
        Desk = std::make_unique<TBenchDesk>(size);
        DeskSize = size;
    }
    return *Desk;
}

// From the end of a load to the window painted completely: pending layout,
// then every widget painted once.
void FirstPaint(benchmark::State& state, TSnapshotSize size) {
    TBenchDesk& desk = DeskFor(size);
    for (auto _ : state) {
        desk.Load();
        QElapsedTimer timer;
        timer.start();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        desk.Window().repaint();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        QApplication::processEvents();
    }
    state.counters["matches"] = desk.Tournament().Matches().Count();
    state.counters["courts"] = desk.Tournament().Courts().Count();
}

// A result moves one scheduled match to the finished list (and back on the
// next iteration); timed is the repaint that follows.
void OneChangeRepaint(benchmark::State& state, TSnapshotSize size) {
    TBenchDesk& desk = DeskFor(size);
    TTournament& t = desk.Tournament();
    desk.Window().MatchLists()->SetTab(0);
    QApplication::processEvents();
    TMatch* match = t.FilteredScheduledMatches()[0];
    for (auto _ : state) {
        match->SetWinner(match->Winner() == 0 ? 1 : 0);
        t.ClassifyMatch(match);
        QElapsedTimer timer;
        timer.start();
        QApplication::processEvents();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    if (match->Winner() != 0) {
        match->SetWinner(0);
        t.ClassifyMatch(match);
    }
}

void Register() {
    for (TSnapshotSize size : AllSnapshotSizes) {
        const std::string name = SnapshotSizeName(size);
        benchmark::RegisterBenchmark(("FirstPaint/" + name).c_str(), FirstPaint, size)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(size == TSnapshotSize::Large ? 5 : 20);
        benchmark::RegisterBenchmark(("OneChangeRepaint/" + name).c_str(), OneChangeRepaint, size)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(200);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setFont(TfrmMain::DeskFont());
    Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Desk.reset();
    return 0;
}
