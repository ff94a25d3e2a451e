#pragma once

#include "CollectingReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <regex>
#include <unistd.h>
#include <string>
#include <vector>

// Helpers of the programs that compare sides in rounds (RegisterRounds):
// the --rounds flag, which benchmarks the filter selects (so a program makes
// the inputs of exactly those, all before the first timed run), and the
// thread's CPU clock.

// Reads and removes "--rounds=N" from the arguments; `fallback` when absent.
// Call before benchmark::Initialize, which rejects flags it does not know.
inline int TakeRoundsFlag(int& argc, char** argv, int fallback) {
    int rounds = fallback;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) {
            rounds = std::max(1, std::atoi(argv[i] + 9));
            continue;
        }
        argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return rounds;
}

// Whether --benchmark_filter selects a benchmark named `name`, read as the
// library reads it: empty, "all" and "." select everything, a leading '-'
// negates, otherwise an extended regular expression found anywhere in the
// name. A filter std::regex cannot read selects everything, so no input is
// ever missing. Call after benchmark::Initialize.
inline bool SelectedByFilter(const std::string& name) {
    std::string filter = benchmark::GetBenchmarkFilter();
    if (filter.empty() || filter == "all" || filter == ".")
        return true;
    const bool negated = filter[0] == '-';
    if (negated)
        filter.erase(0, 1);
    try {
        const bool found = std::regex_search(name, std::regex(filter, std::regex::extended));
        return found != negated;
    } catch (const std::regex_error&) {
        return true;
    }
}

// Whether the filter selects any round of any of `sides` as RegisterRounds
// names them.
inline bool AnyRoundSelected(const std::vector<TRoundSide>& sides, int rounds) {
    for (const TRoundSide& side : sides)
        for (int r = 0; r < rounds; ++r)
            if (SelectedByFilter(side.Name + "/round:" + std::to_string(r)))
                return true;
    return false;
}

// Whether the console output is coloured: on a terminal, unless
// --benchmark_color=false is given.
inline bool ColorWanted(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--benchmark_color=false") == 0)
            return false;
    return isatty(STDOUT_FILENO) != 0;
}

// A size field of /proc/self/status ("VmRSS:", "VmHWM:") in KiB, 0 when
// missing.
inline long long ProcStatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0)
            return std::stoll(line.substr(n + 1));
    return 0;
}

// CPU time of the calling thread (user and system, so page faults count).
inline double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// One side against another over the rounds of a run: the ratio of their
// median figures, and the lowest and highest ratio of a single round (round
// r of one side against round r of the other, which ran next to it).
struct TRoundRatio {
    double Ratio = 0;
    double Low = 0;
    double High = 0;
    int Rounds = 0;
};

// `figure` picks the compared number from a round's figures (the time, a
// counter). Rounds = 0 when either side did not run.
template <class Figure>
TRoundRatio CompareRounds(const TCollectingReporter& reporter, const std::string& ours,
                          const std::string& theirs, Figure figure) {
    TRoundRatio r;
    const auto a = reporter.Samples.find(ours);
    const auto b = reporter.Samples.find(theirs);
    if (a == reporter.Samples.end() || b == reporter.Samples.end())
        return r;
    const double medianB = figure(TCollectingReporter::MedianOf(b->second));
    if (medianB <= 0)
        return r;
    r.Ratio = figure(TCollectingReporter::MedianOf(a->second)) / medianB;
    const size_t n = std::min(a->second.size(), b->second.size());
    for (size_t i = 0; i < n; ++i) {
        const double theirsI = figure(b->second[i]);
        if (theirsI <= 0)
            continue;
        const double ratio = figure(a->second[i]) / theirsI;
        r.Low = r.Rounds == 0 ? ratio : std::min(r.Low, ratio);
        r.High = r.Rounds == 0 ? ratio : std::max(r.High, ratio);
        ++r.Rounds;
    }
    return r;
}
