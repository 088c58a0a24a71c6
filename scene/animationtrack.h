#pragma once

#include "scene/keyframe.h"

#include <glm/mat4x4.hpp>

#include <cstddef>
#include <optional>
#include <vector>

// Keyframes at ascending times, key i at times[i]. An empty track samples to nothing.
struct AnimationTrack {
    std::vector<float> times;
    std::vector<Keyframe> keys;
    // How key i moves on to key i + 1; empty when no key says, else one for each key.
    std::vector<Interpolation> moves;

    Interpolation move(std::size_t key) const { return moves.empty() ? Interpolation::Unsaid : moves[key]; }

    // The pose at time t (seconds): the end keys hold beyond either end, a key whose time is
    // hit exactly comes back unchanged, anything else goes from the earlier of its two
    // neighbours to the later as the earlier one's move says. Keys that do not say are
    // blended linearly, or eased in and out when `eased` is set. Allocates nothing.
    //
    // A run of smooth keys starts and ends at rest. Inside it, position and scale follow a
    // cubic through the keys whose velocity at each key is shared by the moves on either
    // side, and the rotation turns along the shorter arc at a pace whose angular speed is
    // shared likewise: speed never jumps. At a key where a coordinate (or the turning) comes
    // to rest or turns back, its velocity is zero, and no velocity exceeds three times the
    // mean rate of either move beside it, so no coordinate overshoots the keys' values.
    std::optional<Keyframe> sample(float t, bool eased) const;

    // translate(position) × rotation of the sample without easing; scale and angles do not enter.
    std::optional<glm::mat4> sampleMatrix(float t) const;

private:
    Keyframe smoothMove(std::size_t from, std::size_t to, float f) const;
};
