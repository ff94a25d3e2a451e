#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

// The console output as usual, plus the median (or single) figures of every
// benchmark by function name, for a summary printed after the run.
//
// Runs registered through RegisterRounds ("<name>/round:<r>") are gathered
// under "<name>": Figures holds the median of each figure over the rounds
// and Samples every round's own figures.
class TCollectingReporter : public benchmark::ConsoleReporter {
public:
    struct TFigures {
        double Time = 0; // in the benchmark's time unit, per iteration
        std::map<std::string, double> Counters;
        double Counter(const std::string& name) const {
            const auto it = Counters.find(name);
            return it == Counters.end() ? 0 : it->second;
        }
    };
    std::map<std::string, TFigures> Figures;
    std::map<std::string, std::vector<TFigures>> Samples;

    explicit TCollectingReporter(bool color)
        : ConsoleReporter(color ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred)
                continue;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            const bool single = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
            if (!median && !single)
                continue;
            TFigures f;
            f.Time = r.GetAdjustedRealTime();
            for (const auto& [name, counter] : r.counters)
                f.Counters[name] = counter.value;
            std::string name = r.run_name.function_name;
            const auto round = name.rfind("/round:");
            if (round == std::string::npos) {
                Figures[name] = f;
                continue;
            }
            name.resize(round);
            std::vector<TFigures>& samples = Samples[name];
            samples.push_back(std::move(f));
            Figures[name] = MedianOf(samples);
        }
    }

    static double Median(std::vector<double> v) {
        if (v.empty())
            return 0;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }

    static TFigures MedianOf(const std::vector<TFigures>& samples) {
        TFigures m;
        std::vector<double> times;
        std::map<std::string, std::vector<double>> counters;
        for (const TFigures& s : samples) {
            times.push_back(s.Time);
            for (const auto& [name, value] : s.Counters)
                counters[name].push_back(value);
        }
        m.Time = Median(times);
        for (auto& [name, values] : counters)
            m.Counters[name] = Median(values);
        return m;
    }
};

// One implementation (or variant) of a measurement that is compared with
// others run in turns.
struct TRoundSide {
    std::string Name;
    std::function<void(benchmark::State&)> Run;
};

// Registers `rounds` rounds in which every side runs once, each round
// starting one side later than the one before (round r starts with side
// r mod n), so machine noise and cache warmth fall on every side alike.
// Each run is the benchmark "<side name>/round:<r>" with one repetition;
// TCollectingReporter takes the medians over the rounds. `configure` sets
// the unit, manual time and the like on each registered run.
inline void RegisterRounds(int rounds, const std::vector<TRoundSide>& sides,
                           const std::function<void(benchmark::internal::Benchmark*)>& configure) {
    const int n = int(sides.size());
    for (int r = 0; r < rounds; ++r) {
        for (int k = 0; k < n; ++k) {
            const TRoundSide& side = sides[size_t((r + k) % n)];
            benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(
                (side.Name + "/round:" + std::to_string(r)).c_str(), side.Run);
            b->Repetitions(1);
            if (configure)
                configure(b);
        }
    }
}
