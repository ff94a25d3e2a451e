// The player match dialog over the generated leagues, offscreen: opening it
// on a doubles rubber (created, loaded, laid out and painted once, as a
// double-click shows it), and loading the next rubber into an open dialog,
// as previous and next do. The goal for opening is a median under 50 ms on
// the Large league: the court and umpire lists grow with the league, the
// player lists with one team.
#include "SnapshotGenerator.h"
#include "app/DeskApp.h"
#include "app/RZCfg.h"
#include "desk/DeskDialogs.h"
#include "desk/MainWindow.h"
#include "editing/PlayerMatch.h"
#include "model/Court.h"
#include "model/Player.h"
#include "model/SubMatch.h"
#include "model/Tournament.h"
#include "sync/DeskSession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// A started desk (no push server) with one generated league loaded.
class TBenchDesk {
public:
    explicit TBenchDesk(TSnapshotSize size)
        : FConfiguration(FTemp.filePath(QStringLiteral("settings.ini"))) {
        FDesk = std::make_unique<TDeskApp>(
            FConfiguration,
            TDeskOptions{9911, -1, QString(), FTemp.filePath(QStringLiteral("data/"))});
        FDesk->Start();
        Window().resize(1074, 700);
        Window().show();
        const std::unique_ptr<TRZMCXml> snapshot = BuildSnapshot(size);
        Window().BeginTournamentLoad();
        FDesk->Session().LoadTournament(*snapshot);
        Window().EndTournamentLoad();
        QApplication::processEvents();
    }

    TfrmMain& Window() { return FDesk->Window(); }
    TTournament& Tournament() { return FDesk->Session().Tournament(); }

    // Doubles rubbers with both sides' players, as the operator opens them.
    std::vector<TSubMatch*> Rubbers(size_t count) {
        std::vector<TSubMatch*> rubbers;
        for (TSubMatch* r : Tournament().SubMatches()) {
            if (rubbers.size() < count && r->IsDoubles() && r->Team1Player1() &&
                r->Team2Player1() && r->Match())
                rubbers.push_back(r);
        }
        return rubbers;
    }

private:
    QTemporaryDir FTemp;
    TConfiguration FConfiguration;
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

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void Report(benchmark::State& state, const std::vector<double>& ms, TBenchDesk& desk) {
    state.counters["median_ms"] = Median(ms);
    state.counters["courts"] = desk.Tournament().Courts().Count();
    state.counters["officials"] = desk.Tournament().Officials().Count();
}

// From the double-click's call to the dialog on screen: created, the rubber
// loaded, shown, laid out and painted. Closing it is not timed.
void Open(benchmark::State& state, TSnapshotSize size) {
    TBenchDesk& desk = DeskFor(size);
    const std::vector<TSubMatch*> rubbers = desk.Rubbers(16);
    if (rubbers.empty()) {
        state.SkipWithError("no doubles rubber with players");
        return;
    }
    std::vector<double> ms;
    size_t i = 0;
    for (auto _ : state) {
        TSubMatch* r = rubbers[i++ % rubbers.size()];
        QElapsedTimer timer;
        timer.start();
        auto dialog = std::make_unique<TfrmPlayerMatch>(&desk.Window(), &desk.Window());
        dialog->SetMatch(r);
        dialog->show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        dialog->repaint();
        const double elapsed = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(elapsed);
        ms.push_back(elapsed * 1000);
        dialog.reset();
        QApplication::processEvents();
    }
    Report(state, ms, desk);
}

// Previous and next: the next rubber loaded into the open dialog and the
// dialog painted again (the store before it is not timed here).
void LoadNext(benchmark::State& state, TSnapshotSize size) {
    TBenchDesk& desk = DeskFor(size);
    const std::vector<TSubMatch*> rubbers = desk.Rubbers(16);
    if (rubbers.empty()) {
        state.SkipWithError("no doubles rubber with players");
        return;
    }
    TfrmPlayerMatch dialog(&desk.Window(), &desk.Window());
    dialog.SetMatch(rubbers[0]);
    dialog.show();
    QApplication::processEvents();
    std::vector<double> ms;
    size_t i = 1;
    for (auto _ : state) {
        TSubMatch* r = rubbers[i++ % rubbers.size()];
        QElapsedTimer timer;
        timer.start();
        dialog.SetMatch(r);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        dialog.repaint();
        const double elapsed = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(elapsed);
        ms.push_back(elapsed * 1000);
    }
    Report(state, ms, desk);
}

// OK in the dialog: from the press until every save of that store (the
// players, the rubber, its court) is written to the outbox, which happens
// before Apply returns. One store is one outbox transaction, so it costs
// one disk flush whatever it saves.
void OkToOutbox(benchmark::State& state, TSnapshotSize size) {
    TBenchDesk& desk = DeskFor(size);
    const std::vector<TSubMatch*> rubbers = desk.Rubbers(16);
    if (rubbers.empty()) {
        state.SkipWithError("no doubles rubber with players");
        return;
    }
    // The operator answers every question with yes (a level-1 score
    // problem of a generated result, for one).
    TDeskDialogs::SetMessageHandler([](const TMessageRequest& request) {
        return request.Buttons == TMessageButtons::YesNo ? TMessageAnswer::Yes : TMessageAnswer::Ok;
    });
    std::vector<double> ms;
    size_t i = 0;
    for (auto _ : state) {
        TSubMatch* r = rubbers[i++ % rubbers.size()];
        TfrmPlayerMatch dialog(&desk.Window(), &desk.Window());
        dialog.SetMatch(r);
        dialog.show();
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        const bool stored = dialog.Apply();
        const double elapsed = double(timer.nsecsElapsed()) / 1e9;
        if (!stored) {
            state.SkipWithError("the dialog did not store");
            return;
        }
        state.SetIterationTime(elapsed);
        ms.push_back(elapsed * 1000);
    }
    TDeskDialogs::SetMessageHandler({});
    Report(state, ms, desk);
}

// The same three saves (two players, the rubber and its court stand in for
// an action) with and without the action around them: one outbox
// transaction against one per save. Run in turns in one process.
void SavesOfOneAction(benchmark::State& state, bool asOneAction) {
    TBenchDesk& desk = DeskFor(TSnapshotSize::Small);
    const std::vector<TSubMatch*> rubbers = desk.Rubbers(16);
    if (rubbers.empty()) {
        state.SkipWithError("no doubles rubber with players");
        return;
    }
    TTournament& t = desk.Tournament();
    std::vector<double> ms;
    size_t i = 0;
    for (auto _ : state) {
        TSubMatch* r = rubbers[i++ % rubbers.size()];
        TCourt* court = t.Courts().Count() > 0 ? t.Courts().Items(0) : nullptr;
        QElapsedTimer timer;
        timer.start();
        {
            const TSaveAction action(asOneAction ? &t : nullptr);
            r->Team1Player1()->Save();
            r->Team2Player1()->Save();
            r->Save();
            if (court)
                court->Save();
        }
        const double elapsed = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(elapsed);
        ms.push_back(elapsed * 1000);
    }
    state.counters["median_ms"] = Median(ms);
}

void Register() {
    for (TSnapshotSize size : AllSnapshotSizes) {
        const std::string name = SnapshotSizeName(size);
        benchmark::RegisterBenchmark(("OpenPlayerMatchDialog/" + name).c_str(), Open, size)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(30);
        benchmark::RegisterBenchmark(("LoadNextRubber/" + name).c_str(), LoadNext, size)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(100);
        benchmark::RegisterBenchmark(("OkToOutbox/" + name).c_str(), OkToOutbox, size)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(30);
    }
    for (int round = 0; round < 3; ++round) {
        benchmark::RegisterBenchmark("SavesOfOneAction/together", SavesOfOneAction, true)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(30);
        benchmark::RegisterBenchmark("SavesOfOneAction/each_alone", SavesOfOneAction, false)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(30);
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
