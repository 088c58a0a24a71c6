#include "time/musictimeline.h"

#include "time/showtimeline.h"

#include <algorithm>
#include <cmath>

namespace {

// Show times carry a float clock's rounding: a show that has reached its end to within
// this much has ended.
constexpr double EndTolerance = 0.001;

bool usable(std::optional<double> length)
{
    return length && std::isfinite(*length) && *length > 0.0;
}

} // namespace

MusicTimeline::MusicTimeline(std::optional<double> firstLength, std::optional<double> secondLength, double lastKeyTime)
    : _firstLength(usable(firstLength) ? firstLength : std::nullopt),
      _secondLength(usable(secondLength) ? secondLength : std::nullopt)
{
    const double finale = timeline::FinaleStart;
    if (_secondLength) {
        _end = finale + *_secondLength;
    } else {
        _end = std::isfinite(lastKeyTime) && lastKeyTime > finale ? lastKeyTime : finale + SilentFinale;
    }
}

MusicState MusicTimeline::at(double time) const
{
    MusicState state;
    const double t = std::max(time, 0.0);
    if (t >= _end - EndTolerance) {
        state.ended = true;
        if (_secondLength) {
            state.track = MusicTrack::Second;
            state.position = *_secondLength;
        }
        return state;
    }
    if (t > timeline::FinaleStart) {
        if (_secondLength) {
            state.track = MusicTrack::Second;
            state.position = t - timeline::FinaleStart;
        }
        return state;
    }
    if (!_firstLength) {
        return state;
    }
    state.track = MusicTrack::First;
    state.position = std::fmod(t, *_firstLength);
    if (const auto fade = timeline::fadeVolume(static_cast<float>(t))) {
        state.volume = *fade;
    } else if (t >= timeline::FadeEnd) {
        // Faded out: left playing unheard until the finale takes over.
        state.volume = 0.0f;
    }
    return state;
}
