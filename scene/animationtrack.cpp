#include "scene/animationtrack.h"

#include "log/check.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace {

// The rate a smooth run passes a key at, from the mean rates of the moves before and after
// it (lasting `before` and `after` seconds): the slope there of the parabola through the
// three keys, zero where the rates differ in sign or one is zero, and held to three times
// the smaller rate, which keeps each move's cubic from overshooting its keys.
float passingRate(float rateBefore, float rateAfter, float before, float after)
{
    if (!(rateBefore * rateAfter > 0.0f) || !(before > 0.0f) || !(after > 0.0f)) {
        return 0.0f;
    }
    const float rate = (rateBefore * after + rateAfter * before) / (before + after);
    const float limit = 3.0f * std::min(std::abs(rateBefore), std::abs(rateAfter));
    return std::copysign(std::min(std::abs(rate), limit), rate);
}

// Cubic Hermite on [0, 1] from v0 to v1 with slopes m0 and m1 (per unit of f).
float hermite(float v0, float v1, float m0, float m1, float f)
{
    const float f2 = f * f;
    const float f3 = f2 * f;
    return (2.0f * f3 - 3.0f * f2 + 1.0f) * v0 + (f3 - 2.0f * f2 + f) * m0 + (3.0f * f2 - 2.0f * f3) * v1
           + (f3 - f2) * m1;
}

} // namespace

std::optional<Keyframe> AnimationTrack::sample(float t, bool eased) const
{
    QM_CHECK(times.size() == keys.size(), "AnimationTrack: times and keys must have the same length");
    QM_CHECK(moves.empty() || moves.size() == keys.size(), "AnimationTrack: one move for each key, or none");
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
    const auto p = static_cast<std::size_t>(std::distance(times.begin(), previous));
    const auto n = static_cast<std::size_t>(std::distance(times.begin(), next));
    if (*previous == t) {
        return keys[p];
    }
    float f = (t - *previous) / (*next - *previous);
    switch (move(p)) {
    case Interpolation::Step:
        return keys[p];
    case Interpolation::Smooth:
        return smoothMove(p, n, f);
    case Interpolation::Unsaid:
        if (eased) {
            f = 0.5f - std::cos(f * 3.1415927f) * 0.5f;
        }
        break;
    case Interpolation::Linear:
        break;
    }
    return interpolateKeyframes(keys[p], keys[n], f);
}

Keyframe AnimationTrack::smoothMove(std::size_t from, std::size_t to, float f) const
{
    const float duration = times[to] - times[from];
    if (!(duration > 0.0f)) {
        // Only times out of order get here; they have no rates to match.
        return interpolateKeyframes(keys[from], keys[to], f);
    }
    // The run goes on through a key when the move on the other side of it is smooth too.
    const bool runBefore = from > 0 && move(from - 1) == Interpolation::Smooth;
    const bool runAfter = to + 1 < keys.size() && move(to) == Interpolation::Smooth;
    const float before = runBefore ? times[from] - times[from - 1] : 0.0f;
    const float after = runAfter ? times[to + 1] - times[to] : 0.0f;
    const Keyframe& a = keys[from];
    const Keyframe& b = keys[to];
    const Keyframe& beforeA = runBefore ? keys[from - 1] : a;
    const Keyframe& afterB = runAfter ? keys[to + 1] : b;

    // Rates are per second; the cubic on [0, 1] takes them per unit of f.
    const auto slopes = [&](float v0, float v1, float vBefore, float vAfter) {
        const float rate = (v1 - v0) / duration;
        const float m0 = runBefore ? passingRate((v0 - vBefore) / before, rate, before, duration) : 0.0f;
        const float m1 = runAfter ? passingRate(rate, (vAfter - v1) / after, duration, after) : 0.0f;
        return std::pair{m0 * duration, m1 * duration};
    };
    const auto follow = [&](float v0, float v1, float vBefore, float vAfter) {
        const auto [m0, m1] = slopes(v0, v1, vBefore, vAfter);
        return hermite(v0, v1, m0, m1, f);
    };

    Keyframe result;
    for (int i = 0; i < 3; ++i) {
        result.position[i] = follow(a.position[i], b.position[i], beforeA.position[i], afterB.position[i]);
    }
    result.scale = follow(a.scale, b.scale, beforeA.scale, afterB.scale);
    // The rotation turns along the arc from a to b; only its pace is shaped, as the angle
    // turned so far, which grows from 0 to the arc's angle.
    const float turn = turnAngle(a.rotation, b.rotation);
    const float turnBefore = runBefore ? turnAngle(beforeA.rotation, a.rotation) : 0.0f;
    const float turnAfter = runAfter ? turnAngle(b.rotation, afterB.rotation) : 0.0f;
    const float turned = follow(0.0f, turn, -turnBefore, turn + turnAfter);
    result.rotation = slerpShorter(a.rotation, b.rotation, turn > 0.0f ? turned / turn : f);
    result.angles = eulerAngles(result.rotation);
    return result;
}

std::optional<glm::mat4> AnimationTrack::sampleMatrix(float t) const
{
    const std::optional<Keyframe> key = sample(t, false);
    if (!key) {
        return std::nullopt;
    }
    return glm::translate(glm::mat4(1.0f), key->position) * glm::mat4_cast(key->rotation);
}
