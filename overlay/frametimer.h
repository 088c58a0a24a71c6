#pragma once

#include "overlay/frametimes.h"

#include <chrono>
#include <optional>

// Times each frame's update and render and the whole frame, start to start, for the
// overlay's graphs.
class FrameTimer {
public:
    using Clock = std::chrono::steady_clock;

    // At the start of a frame's update; the frame before it is then complete.
    void updateStarted(Clock::time_point now = Clock::now());
    void updateDone(Clock::time_point now = Clock::now());
    void renderStarted(Clock::time_point now = Clock::now()) { _renderStarted = now; }
    void renderDone(Clock::time_point now = Clock::now());

    const FrameTimes& times() const { return _times; }

private:
    FrameTimes _times;
    FrameTimes::Frame _frame;
    std::optional<Clock::time_point> _frameStarted;
    Clock::time_point _renderStarted;
};
