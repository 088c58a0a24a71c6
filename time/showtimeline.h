#pragma once

#include <optional>
#include <string>

// The fixed moments of the show, in seconds on the show's clock.
namespace timeline {

inline constexpr float MaximumFrameTime = 0.033333335f;

// The frame time the clock may advance by: at most a thirtieth of a second, so a
// stall does not make the show jump. A non-number passes through.
float limitedFrameTime(float dt);

// The first track's volume while it fades out over (fadeStart, fadeEnd); nothing outside.
std::optional<float> fadeVolume(float t, float fadeStart, float fadeEnd);

// Sets the twist (radians about the local vertical) and flag phase of a mesh node at time t
// from its name; a node the show does not move this way keeps the values it had.
void animateSpecialObject(const std::string& name, float t, float& twist, float& flagPhase);
// Whether animateSpecialObject moves a node of that name at some time.
bool isSpecialObject(const std::string& name);

} // namespace timeline
