/*
 * Stateless helpers that cap a frame's step and fade linearly, giving 0.5 midway between fadeStart
 * and fadeEnd.
 */
#include "time/showtimeline.h"

namespace timeline {

float limitedFrameTime(float dt)
{
    return dt > MaximumFrameTime ? MaximumFrameTime : dt;
}

std::optional<float> fadeVolume(float t, float fadeStart, float fadeEnd)
{
    if (t > fadeStart && t < fadeEnd) {
        return 1.0f - (t - fadeStart) / (fadeEnd - fadeStart);
    }
    return std::nullopt;
}

} // namespace timeline
