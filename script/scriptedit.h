#pragma once

#include <glm/vec3.hpp>

#include <optional>
#include <string>
#include <string_view>

// Edits the animation script as text, so that everything the author wrote (indentation, order
// of members, number formatting, line ends) stays exactly as it was.

// A keyframe as X prints it, on one line: [ticks, [ x, y, z ], [ pitch, yaw, 0 ], size].
std::string keyframeText(double ticks, const glm::vec3& position, float pitchDegrees, float yawDegrees, float size);

struct ScriptEdit {
    // The whole new script, or none with the reason in `error`.
    std::optional<std::string> text;
    std::string error;
};

// Puts `keyframe` (a keyframe's text whose time is `ticks`) into the "ObjectAnimation" array
// of the top-level member named `member`, at its place in time order; a keyframe at exactly
// the same time is replaced. The new element is laid out like its neighbours.
ScriptEdit insertKeyframe(std::string_view script, std::string_view member, double ticks, std::string_view keyframe);
