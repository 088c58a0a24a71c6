#pragma once

#include <optional>

// The fixed moments of the show, in seconds on the show's clock.
namespace timeline {

inline constexpr float MaximumFrameTime = 0.033333335f;

// The frame time the clock may advance by: at most a thirtieth of a second, so a
// stall does not make the show jump. A non-number passes through.
float limitedFrameTime(float dt);

// The first track's volume while it fades out over (fadeStart, fadeEnd); nothing outside.
std::optional<float> fadeVolume(float t, float fadeStart, float fadeEnd);

} // namespace timeline
