/*
 * Blends poses and measures or converts rotations, without keeping any state between calls.
 * interpolateKeyframes mixes position and scale in a straight line, passes the rotation to
 * slerpShorter and derives the angles from the blended result through eulerAngles, so the angles
 * stored in the two inputs are not read. The rotation functions expect unit quaternions.
 */
#include "scene/keyframe.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float epsilon = 1.1920929e-7f;

} // namespace

std::optional<Interpolation> interpolationNamed(std::string_view name)
{
    // Unsaid is left out because its name is empty: listed here, it would match an empty text.
    for (const Interpolation kind : {Interpolation::Linear, Interpolation::Step, Interpolation::Smooth}) {
        if (name == interpolationName(kind)) {
            return kind;
        }
    }
    return std::nullopt;
}

std::string_view interpolationName(Interpolation kind)
{
    switch (kind) {
    case Interpolation::Linear:
        return "linear";
    case Interpolation::Step:
        return "step";
    case Interpolation::Smooth:
        return "smooth";
    case Interpolation::Unsaid:
        break;
    }
    return {};
}

glm::quat slerpShorter(const glm::quat& from, glm::quat to, float f)
{
    float d = glm::dot(from, to);
    // A quaternion and its negation are the same rotation, so flipping one end picks the shorter
    // arc: d = -0.5 (theta 120°) becomes 0.5 (60°).
    if (d < 0.0f) {
        to = -to;
        d = -d;
    }
    if (d > 1.0f - epsilon) {
        // sin(θ) vanishes here; the straight blend is as good and stays finite.
        return from + (to - from) * f;
    }
    const float theta = std::acos(d);
    return (from * std::sin((1.0f - f) * theta) + to * std::sin(f * theta)) / std::sin(theta);
}

float turnAngle(const glm::quat& from, const glm::quat& to)
{
    // From the sine and cosine of the half angle together: acos alone loses small turns.
    const glm::quat between = glm::conjugate(from) * to;
    const float sine = std::sqrt(between.x * between.x + between.y * between.y + between.z * between.z);
    // The absolute value makes q and -q measure alike and keeps the half angle within 0 to π/2.
    return 2.0f * std::atan2(sine, std::abs(between.w));
}

glm::vec3 eulerAngles(const glm::quat& q)
{
    const float roll = std::atan2(2.0f * (q.x * q.y + q.w * q.z), q.w * q.w + q.x * q.x - q.y * q.y - q.z * q.z);
    // Rounding can push the sine slightly past 1, where asin would give NaN.
    const float yaw = std::asin(std::clamp(-2.0f * (q.x * q.z - q.w * q.y), -1.0f, 1.0f));
    const float a = 2.0f * (q.y * q.z + q.w * q.x);
    const float b = q.w * q.w - q.x * q.x - q.y * q.y + q.z * q.z;
    const float pitch
        = (std::abs(a) <= epsilon && std::abs(b) <= epsilon) ? 2.0f * std::atan2(q.x, q.w) : std::atan2(a, b);
    return {pitch, yaw, roll};
}

Keyframe interpolateKeyframes(const Keyframe& from, const Keyframe& to, float f)
{
    Keyframe result;
    result.position = from.position + (to.position - from.position) * f;
    result.scale = from.scale + (to.scale - from.scale) * f;
    result.rotation = slerpShorter(from.rotation, to.rotation, f);
    result.angles = eulerAngles(result.rotation);
    return result;
}
