#pragma once

#include <cstdint>

// Show times of a run of fixed steps: step k is at origin + k / rate. Two runs that take
// their times from the same grid (a capture from 95 s and one from 100 s, both on the
// grid through 0) compute the very same float times, so what they simulate agrees bit
// for bit.
struct StepGrid {
    double origin = 0.0;
    double rate = 30.0; // steps a second

    float time(std::int64_t k) const { return static_cast<float>(origin + static_cast<double>(k) / rate); }
    float step() const { return static_cast<float>(1.0 / rate); }

    // The grid through show time 0 when `time` lies on it (within a millionth of a step),
    // so that runs started at different whole steps share their times; otherwise the grid
    // that starts at `time`.
    static StepGrid through(double time, double rate);
    // The step at `time`, rounded to the nearest.
    std::int64_t stepAt(double time) const;
};
