// The match forms of one full day of the Large generated league, as "Match
// Forms" prints them with the window it opens with (08:00 to 23:59, every
// location): the report generated and its pages exported to a PDF file.
//
//   bench_printing                                   both reports, 5 repetitions
//   bench_printing --benchmark_filter=TeamMatchDetails
//
// The day is the tournament day with the most open team matches. Timed is
// wall time (UseManualTime) of the generation of every page (GenerateAll)
// and of ExportPdf into a temporary file; the counters split it and give
// pages per second. TeamMatchDetails is the report of the league's own
// sport; TableTennisForm prints the same team matches on the table-tennis
// form (the league is switched to sport 3 for that run), a page each.
#include "SnapshotGenerator.h"

#include "core/DateTime.h"
#include "model/Court.h"
#include "model/MatchList.h"
#include "model/Tournament.h"
#include "printing/MatchFormTableTennis.h"
#include "printing/MatchForms.h"
#include "printing/QRExportFilter.h"
#include "printing/QRPrinter.h"
#include "printing/TeamMatchDetails.h"
#include "sync/DeskSession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// The Large league loaded as a refresh loads it, and the day to print.
struct TLeagueDay {
    QTemporaryDir Dir;
    TDeskSessionView View;
    TDeskSession Session{View, Dir.path(), TDeskSessionPorts{1, -1}};
    TMatchList Matches;
    TDateTime Date = 0;
    int Sport = 0;

    TLeagueDay() {
        Session.LoadTournament(*BuildSnapshot(TSnapshotSize::Large));
        TTournament& t = Session.Tournament();
        Sport = t.Sport();
        const TDateTime from = DateTimeUtils::EncodeTime(8, 0, 0, 0);
        const TDateTime to = DateTimeUtils::EncodeTime(23, 59, 0, 0);
        TMatchList list;
        for (TTournamentDay* day : t.TournamentDays()) {
            TfrmMatchForms::CollectMatches(t, day, from, to, nullptr, list);
            if (list.Count() > Matches.Count()) {
                Matches.Clear();
                for (TMatch* m : list)
                    Matches.Add(m);
                Date = day->Date();
            }
        }
    }
};

// Made on first use; freed before the application object goes.
std::unique_ptr<TLeagueDay> LeagueDay;

TLeagueDay& Day() {
    if (!LeagueDay)
        LeagueDay = std::make_unique<TLeagueDay>();
    return *LeagueDay;
}

template <class TReport> void PrintDay(benchmark::State& state, int sport) {
    TLeagueDay& day = Day();
    TTournament& t = day.Session.Tournament();
    t.SetSport(sport < 0 ? day.Sport : sport);
    const QString file = day.Dir.filePath(QStringLiteral("forms.pdf"));
    double generateMs = 0, exportMs = 0;
    int pages = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        TReport report(t);
        report.UseCurrentPrinter();
        report.Init(&day.Matches);
        report.GenerateAll(TQRDestination::Preview);
        const qint64 generated = timer.nsecsElapsed();
        ExportPdf(report.QRPrinter(), file, report.ReportTitle);
        const qint64 total = timer.nsecsElapsed();
        state.SetIterationTime(double(total) / 1e9);
        generateMs += double(generated) / 1e6;
        exportMs += double(total - generated) / 1e6;
        pages = report.QRPrinter().PageCount();
        bytes = QFileInfo(file).size();
    }
    t.SetSport(day.Sport);
    const double n = double(state.iterations());
    state.counters["team_matches"] = day.Matches.Count();
    state.counters["pages"] = pages;
    state.counters["generate_ms"] = generateMs / n;
    state.counters["export_ms"] = exportMs / n;
    state.counters["pdf_MiB"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["pages_per_s"] = pages / ((generateMs + exportMs) / n / 1000.0);
}

void TeamMatchDetails(benchmark::State& state) {
    PrintDay<TqrTeamMatchDetails>(state, -1);
}
void TableTennisForm(benchmark::State& state) {
    PrintDay<TqrMatchFormTableTennis>(state, 3);
}

BENCHMARK(TeamMatchDetails)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK(TableTennisForm)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const TLeagueDay& day = Day();
    std::printf("Large league, %s: %d open team matches from 08:00 to 23:59\n",
                qPrintable(DateTimeUtils::ToQDate(day.Date).toString(Qt::ISODate)),
                int(day.Matches.Count()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    LeagueDay.reset();
    return 0;
}
