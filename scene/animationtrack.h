#pragma once

#include "scene/keyframe.h"

#include <glm/mat4x4.hpp>

#include <optional>
#include <vector>

// Keyframes at ascending times, key i at times[i]. An empty track samples to nothing.
struct AnimationTrack {
    std::vector<float> times;
    std::vector<Keyframe> keys;

    // The pose at time t (seconds): the end keys hold beyond either end, a key whose
    // time is hit exactly comes back unchanged, anything else is a blend of its two
    // neighbours, eased in and out when `eased` is set. Allocates nothing.
    std::optional<Keyframe> sample(float t, bool eased) const;

    // translate(position) × rotation of the uneased sample; scale and angles do not enter.
    std::optional<glm::mat4> sampleMatrix(float t) const;
};
