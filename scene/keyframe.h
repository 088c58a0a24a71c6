#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

// One pose of a bone, an object or the camera: eleven packed floats, the rotation
// stored x, y, z, w.
struct Keyframe {
    glm::vec3 position{0.0f};
    glm::vec3 angles{0.0f}; // pitch, yaw, roll about x, y, z
    float scale = 1.0f;
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};

    bool operator==(const Keyframe&) const = default;
};

static_assert(sizeof(glm::quat) == 16 && sizeof(Keyframe) == 44, "Keyframe is eleven packed floats");
static_assert(std::is_trivially_copyable_v<Keyframe>);

// How a key moves on to the next one. A key that does not say moves as keys always have:
// linear, or eased in and out at every key on a track sampled eased (the camera's).
enum class Interpolation : std::uint8_t {
    Unsaid,
    Linear,
    // Holds the key until the next one, then jumps.
    Step,
    // Eases in and out, passing every key inside a run of smooth keys without a jolt.
    Smooth,
};

// "linear", "step" or "smooth"; nothing for any other text.
std::optional<Interpolation> interpolationNamed(std::string_view name);
// The name a script gives the kind; empty for Unsaid.
std::string_view interpolationName(Interpolation kind);

// (pitch, yaw, roll) of a unit quaternion; a rotation whose pitch is undefined
// by the matrix terms (gimbal lock) takes it from x and w alone.
glm::vec3 eulerAngles(const glm::quat& q);

// Linear blend of position and scale, spherical blend of the rotation along the
// shorter arc; the angles are those of the blended rotation.
Keyframe interpolateKeyframes(const Keyframe& from, const Keyframe& to, float f);

// The blend of the two rotations at f along the shorter arc, at an even pace in f.
glm::quat slerpShorter(const glm::quat& from, glm::quat to, float f);

// The angle (radians, 0 to π) turned through on the shorter arc from one rotation to the other.
float turnAngle(const glm::quat& from, const glm::quat& to);
