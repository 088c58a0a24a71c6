#include "time/showclock.h"

#include "time/showtimeline.h"

#include <algorithm>
#include <cmath>

namespace {

// What a frame may hand the particles while following the music: after a stall the show
// catches up at once, but the particles are not asked to simulate the whole gap in one go.
constexpr float MaximumFollowedStep = 0.25f;

} // namespace

void ShowClock::restart()
{
    _time = _timeOffset;
    _paused = false;
}

std::optional<float> ShowClock::advance(float dt, std::optional<double> heardTime)
{
    _stepped = _paused;
    if (_paused && !_stepOnce) {
        return std::nullopt;
    }
    _stepOnce = false;
    const float frameTime = timeline::limitedFrameTime(dt);
    // A single step goes by the frame: the paused music does not move.
    if (followsMusic() && heardTime && std::isfinite(*heardTime) && !_stepped) {
        const auto heard = static_cast<float>(*heardTime);
        const float moved = heard - _time;
        _time = heard;
        return std::clamp(moved, 0.0f, MaximumFollowedStep);
    }
    _time = frameTime * _speed + _time;
    return frameTime;
}
