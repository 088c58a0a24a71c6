/*
 * Builds the line vertices that show an animated camera's keys and its way between them.
 * framedRectangle turns a key's pose and scale into four corners in the scene, which both line
 * builders join into sides and diagonals; cameraPathLines then adds the sampled path. Nothing is
 * kept between calls, and each pair of vertices is a line of its own.
 */
#include "draw/camerapath.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

std::array<glm::vec3, 4> framedRectangle(const Keyframe& key, const ViewBounds& bounds)
{
    // As OrthoCameraAnimated turns the key into a view, and lookAt into its axes.
    const glm::vec3 forward = glm::normalize(key.rotation * glm::vec3(0.0f, 0.0f, 1.0f));
    // Looking straight up or down makes this cross product vanish, and normalising it would give
    // NaN; the X axis then stands in as right.
    const glm::vec3 across = glm::cross(forward, glm::vec3(0.0f, 1.0f, 0.0f));
    const glm::vec3 right = glm::length(across) > 1e-6f ? glm::normalize(across) : glm::vec3(1.0f, 0.0f, 0.0f);
    const glm::vec3 up = glm::cross(right, forward);
    // As OrthoCamera::setViewSize widens its base bounds by the key's scale.
    const float half = key.scale * 0.5f;
    // Height over width, so that the height grows in proportion to the width: bounds of ±8 by ±4.5
    // with scale 2 give half 1 and aspect 0.5625, hence ±9 by ±5.0625.
    const float aspect
        = (std::abs(bounds.bottom) + std::abs(bounds.top)) / (std::abs(bounds.left) + std::abs(bounds.right));
    const float left = bounds.left - half;
    const float rightEdge = bounds.right + half;
    const float bottom = bounds.bottom - half * aspect;
    const float top = bounds.top + half * aspect;
    const auto corner = [&](float x, float y) { return key.position + right * x + up * y; };
    return {corner(left, bottom), corner(rightEdge, bottom), corner(rightEdge, top), corner(left, top)};
}

std::vector<PathVertex> cameraPathLines(const AnimationTrack& track, const ViewBounds& bounds,
                                        std::span<const std::size_t> selected)
{
    std::vector<PathVertex> lines;
    const auto line = [&lines](const glm::vec3& from, const glm::vec3& to, std::uint32_t colour) {
        lines.push_back({from, colour});
        lines.push_back({to, colour});
    };
    for (std::size_t key = 0; key < track.keys.size(); ++key) {
        // An index in `selected` beyond the track matches no key and so has no effect.
        const bool chosen = std::find(selected.begin(), selected.end(), key) != selected.end();
        const std::uint32_t colour = chosen ? SelectedFrameColour : FrameColour;
        const std::array<glm::vec3, 4> corners = framedRectangle(track.keys[key], bounds);
        for (std::size_t side = 0; side < 4; ++side) {
            line(corners[side], corners[(side + 1) % 4], colour);
        }
        if (chosen) {
            line(corners[0], corners[2], colour);
            line(corners[1], corners[3], colour);
        }
    }
    // Compared as key + 1 because size() - 1 would wrap round on an empty track. `times` must hold
    // an entry for each key.
    for (std::size_t key = 0; key + 1 < track.keys.size(); ++key) {
        const float from = track.times[key];
        const float to = track.times[key + 1];
        // Two keys at the same time leave no span to sample; the negated test also skips a NaN
        // time.
        if (track.move(key) == Interpolation::Step || !(to > from)) {
            continue;
        }
        glm::vec3 last = track.keys[key].position;
        for (int piece = 1; piece <= PiecesPerMove; ++piece) {
            // The last piece ends on the key itself, as sampling exactly at its time gives it.
            const float time
                = piece == PiecesPerMove ? to : from + (to - from) * static_cast<float>(piece) / PiecesPerMove;
            // Eased, as the show samples the camera's track.
            const glm::vec3 next = track.sample(time, true)->position;
            line(last, next, PathColour);
            last = next;
        }
    }
    return lines;
}

std::vector<PathVertex> selectedKeyLines(const AnimationTrack& track, const ViewBounds& bounds,
                                         std::span<const std::size_t> selected)
{
    std::vector<PathVertex> lines;
    for (const std::size_t key : selected) {
        if (key >= track.keys.size()) {
            continue;
        }
        const std::array<glm::vec3, 4> corners = framedRectangle(track.keys[key], bounds);
        // The four sides, then the two diagonals: 12 vertices a key, in the order of `selected`,
        // with an index given twice drawn twice.
        for (const auto& [from, to] :
             {std::pair{0, 1}, std::pair{1, 2}, std::pair{2, 3}, std::pair{3, 0}, std::pair{0, 2}, std::pair{1, 3}}) {
            lines.push_back({corners[static_cast<std::size_t>(from)], SelectedFrameColour});
            lines.push_back({corners[static_cast<std::size_t>(to)], SelectedFrameColour});
        }
    }
    return lines;
}
