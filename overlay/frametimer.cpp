/*
 * Each updateStarted closes the frame before it and stores its start-to-start time beside the
 * update and render times measured since then.
 */
#include "overlay/frametimer.h"

namespace {

float milliseconds(FrameTimer::Clock::duration duration)
{
    return std::chrono::duration<float, std::milli>(duration).count();
}

} // namespace

void FrameTimer::updateStarted(Clock::time_point now)
{
    // The first call has no earlier start to measure from, so it stores nothing.
    if (_frameStarted) {
        _frame.whole = milliseconds(now - *_frameStarted);
        _times.add(_frame);
    }
    _frameStarted = now;
}

void FrameTimer::updateDone(Clock::time_point now)
{
    if (_frameStarted) {
        _frame.update = milliseconds(now - *_frameStarted);
    }
}

void FrameTimer::renderDone(Clock::time_point now)
{
    _frame.render = milliseconds(now - _renderStarted);
}
