/*
 * Answers, for a moment of show time, which track is heard, how far into its file and how loud.
 * The constructor drops unusable lengths and settles the end once, from the plan or from
 * naturalEnd(); at() then only reads those values, so equal times give equal answers. It tests the
 * end first, then the finale, then the looping first track with its fade.
 */
#include "time/musictimeline.h"

#include "time/showtimeline.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Show times carry a float clock's rounding: a show that has reached its end to within
// this much has ended.
constexpr double EndTolerance = 0.001;

bool usable(std::optional<double> length)
{
    return length && std::isfinite(*length) && *length > 0.0;
}

} // namespace

// _plan is declared before the lengths, so it is filled by the time they are checked against its
// file names; the moved-from parameter must not be read here.
MusicTimeline::MusicTimeline(std::optional<double> firstLength, std::optional<double> secondLength, double lastKeyTime,
                             MusicPlan plan)
    : _plan(std::move(plan)),
      _firstLength(usable(firstLength) && !_plan.firstFile.empty() ? firstLength : std::nullopt),
      _secondLength(usable(secondLength) && !_plan.secondFile.empty() ? secondLength : std::nullopt)
{
    _end = usable(_plan.end) ? *_plan.end : naturalEnd(lastKeyTime);
}

double MusicTimeline::naturalEnd(double lastKeyTime) const
{
    const double finale = _plan.finaleStart;
    const bool scriptNamesATime = std::isfinite(lastKeyTime) && lastKeyTime > 0.0;
    if (_secondLength) {
        return finale + *_secondLength;
    }
    // A finale is named but has no length: with finaleStart at 200, a last key at 250 ends the
    // show at 250, and one at 100 ends it at 210.
    if (!_plan.secondFile.empty()) {
        return scriptNamesATime && lastKeyTime > finale ? lastKeyTime : finale + SilentFinale;
    }
    if (_firstLength) {
        return *_firstLength;
    }
    return scriptNamesATime ? lastKeyTime : SilentShow;
}

MusicState MusicTimeline::at(double time) const
{
    MusicState state;
    const double t = std::max(time, 0.0);
    if (t >= _end - EndTolerance) {
        state.ended = true;
        if (_secondLength && _end > _plan.finaleStart) {
            state.track = MusicTrack::Second;
            state.position = std::min(*_secondLength, _end - _plan.finaleStart);
        }
        return state;
    }
    if (t > _plan.finaleStart) {
        if (_secondLength) {
            state.track = MusicTrack::Second;
            state.position = t - _plan.finaleStart;
        }
        return state;
    }
    if (!_firstLength) {
        return state;
    }
    state.track = MusicTrack::First;
    // A 100-second track at show time 130 is in its second loop, at position 30.
    state.position = std::fmod(t, *_firstLength);
    if (const auto fade = timeline::fadeVolume(static_cast<float>(t), _plan.fadeStart, _plan.fadeEnd)) {
        state.volume = *fade;
    } else if (t >= _plan.fadeEnd) {
        // Faded out: left playing unheard until the finale takes over.
        state.volume = 0.0f;
    }
    return state;
}
