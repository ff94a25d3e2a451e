#pragma once

#include <cstddef>
#include <cstdint>

// splitmix64: the same sequence with every compiler and standard library,
// which the standard distributions do not promise. Generated leagues stay
// identical across machines and runs.
class TBenchRandom {
public:
    explicit TBenchRandom(std::uint64_t start) : FState(start) {}
    std::uint64_t Next() {
        std::uint64_t z = (FState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int Below(int n) { return int(Next() % std::uint64_t(n)); }
    int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
    bool Percent(int p) { return Below(100) < p; }
    template <class T, std::size_t N> const T& Pick(const T (&items)[N]) {
        return items[Below(int(N))];
    }

private:
    std::uint64_t FState;
};
