#include "scene/animationtrack.h"

#include "log/check.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <iterator>

std::optional<Keyframe> AnimationTrack::sample(float t, bool eased) const
{
    QM_CHECK(times.size() == keys.size(), "AnimationTrack: times and keys must have the same length");
    if (keys.empty()) {
        return std::nullopt;
    }
    if (t < times.front()) {
        return keys.front();
    }
    if (t > times.back()) {
        return keys.back();
    }
    // With t inside [front, back] both searches stay inside the lists, even for
    // times that are not ascending.
    const auto previous = std::prev(std::upper_bound(times.begin(), times.end(), t));
    const auto next = std::lower_bound(times.begin(), times.end(), t);
    const auto p = std::distance(times.begin(), previous);
    const auto n = std::distance(times.begin(), next);
    if (*previous == t) {
        return keys[p];
    }
    float f = (t - *previous) / (*next - *previous);
    if (eased) {
        f = 0.5f - std::cos(f * 3.1415927f) * 0.5f;
    }
    return interpolateKeyframes(keys[p], keys[n], f);
}

std::optional<glm::mat4> AnimationTrack::sampleMatrix(float t) const
{
    const std::optional<Keyframe> key = sample(t, false);
    if (!key) {
        return std::nullopt;
    }
    return glm::translate(glm::mat4(1.0f), key->position) * glm::mat4_cast(key->rotation);
}
