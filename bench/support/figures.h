#pragma once

// The figures the benchmarks report of their own timings: milliseconds of a steady-clock
// duration, and a percentile of a set of samples.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

using BenchClock = std::chrono::steady_clock;

inline double BenchMs(BenchClock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The sample below which a share p (0 to 1) of the samples lie; 1 gives the largest, no
// samples give 0.
inline double BenchPercentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(p * values.size()));
    return values[at];
}
