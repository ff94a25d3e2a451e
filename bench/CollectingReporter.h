#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// The console output as usual, plus the median (or single) figures of every
// benchmark by function name, for a summary printed after the run.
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
            Figures[r.run_name.function_name] = f;
        }
    }
};
