#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// What the benchmark programs measure with and how they sum it up.

using BenchClock = std::chrono::steady_clock;

inline double millisecondsSince(BenchClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(BenchClock::now() - start).count();
}

// Resident memory of the process in MiB.
inline double residentMegabytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) {
            std::istringstream in(line.substr(6));
            double kilobytes = 0.0;
            in >> kilobytes;
            return kilobytes / 1024.0;
        }
    }
    return 0.0;
}

// The values of one phase over a run of frames.
struct Samples {
    std::vector<double> values;

    void add(double value) { values.push_back(value); }
    double percentile(double p) const
    {
        if (values.empty()) {
            return 0.0;
        }
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        const auto at = static_cast<std::size_t>(std::ceil(p * static_cast<double>(sorted.size()))) - 1;
        return sorted[std::min(at, sorted.size() - 1)];
    }
    double median() const { return percentile(0.5); }
    double p95() const { return percentile(0.95); }
};
