#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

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

// (pitch, yaw, roll) of a unit quaternion; a rotation whose pitch is undefined
// by the matrix terms (gimbal lock) takes it from x and w alone.
glm::vec3 eulerAngles(const glm::quat& q);

// Linear blend of position and scale, spherical blend of the rotation along the
// shorter arc; the angles are those of the blended rotation.
Keyframe interpolateKeyframes(const Keyframe& from, const Keyframe& to, float f);
