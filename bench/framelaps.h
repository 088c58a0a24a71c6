#pragma once

#include "benchfigures.h"

#include <chrono>
#include <ctime>

// CPU time of every thread of the process, the software driver's included: unlike the
// clock on the wall, it hardly changes when other work on the machine takes turns.
inline double processMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

// The clock's and the process CPU's time from the end of one frame to the end of the next.
class FrameLaps {
public:
    struct Lap {
        double clock;
        double cpu;
    };

    FrameLaps() : _clock(BenchClock::now()), _cpu(processMilliseconds()) {}

    // Milliseconds since the last lap, or since this was made.
    Lap lap()
    {
        const auto clock = BenchClock::now();
        const double cpu = processMilliseconds();
        const Lap lap{std::chrono::duration<double, std::milli>(clock - _clock).count(), cpu - _cpu};
        _clock = clock;
        _cpu = cpu;
        return lap;
    }

private:
    BenchClock::time_point _clock;
    double _cpu;
};
