#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

// The console line that tells how a capture is going: updated in place on a terminal, and
// written out every tenth of the way otherwise, so a log stays short, or, when asked, at
// least every `every` seconds (for a program that reads the lines as they come).
class CaptureProgress {
public:
    using Clock = std::chrono::steady_clock;

    CaptureProgress(std::int64_t total, bool terminal, std::optional<double> every = std::nullopt,
                    Clock::time_point start = Clock::now());

    // After frame `done` (counted from 1) at show time `showTime`.
    void frameDone(std::int64_t done, double showTime, Clock::time_point now = Clock::now());

    static std::string describe(std::int64_t done, std::int64_t total, double showTime, double elapsedSeconds);

private:
    std::int64_t _total;
    bool _terminal;
    std::optional<double> _every;
    Clock::time_point _start;
    Clock::time_point _lastShown;
    int _nextTenth = 1;
};
