#pragma once

#include "scene/animationtrack.h"
#include "scene/orthocamera.h"

#include <glm/vec3.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

// One end of a line of the camera's path as the line program reads it: attribute 0 the
// position, attribute 1 the colour as four bytes, red first.
struct PathVertex {
    glm::vec3 position{0.0f};
    std::uint32_t colour = 0;
};

static_assert(sizeof(PathVertex) == 16);
static_assert(offsetof(PathVertex, position) == 0);
static_assert(offsetof(PathVertex, colour) == 12);
static_assert(std::is_trivially_copyable_v<PathVertex>);

// Red, green, blue and alpha packed as the line program reads them.
constexpr std::uint32_t pathColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return red | (std::uint32_t{green} << 8) | (std::uint32_t{blue} << 16) | (0xffu << 24);
}

// As the overlay shows the camera's keys; a selected key in white, crossed; the path between.
inline constexpr std::uint32_t FrameColour = pathColour(255, 210, 40);
inline constexpr std::uint32_t SelectedFrameColour = pathColour(255, 255, 255);
inline constexpr std::uint32_t PathColour = pathColour(60, 220, 255);

// Each move of the path is drawn as this many straight pieces.
inline constexpr int PiecesPerMove = 24;

// The rectangle an orthographic camera of base bounds `bounds` (OrthoCamera's) frames at
// `key`'s pose, in the plane through its position across its view: lower left, lower right,
// upper right, upper left as the camera sees them.
std::array<glm::vec3, 4> framedRectangle(const Keyframe& key, const ViewBounds& bounds);

// The lines (pairs of vertices) that show a camera track in the scene: each key's framed
// rectangle, those whose indices are in `selected` crossed and in their own colour, and the
// path the camera takes from key to key as the show samples the track (a step's jump is no
// path: it has no line).
std::vector<PathVertex> cameraPathLines(const AnimationTrack& track, const ViewBounds& bounds,
                                        std::span<const std::size_t> selected);
// The lines of the keys `selected` alone (those within the track): each rectangle in the
// selected colour, crossed. Drawn over cameraPathLines with nothing selected, they show what
// it shows with them selected, so a new selection costs its own keys, not the track's.
std::vector<PathVertex> selectedKeyLines(const AnimationTrack& track, const ViewBounds& bounds,
                                         std::span<const std::size_t> selected);
