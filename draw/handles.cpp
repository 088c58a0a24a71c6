/*
 * Lays out, picks, drags and draws the move and turn handles at one world point. The constructor
 * turns pixel sizes into world lengths at the origin's depth, and the corner and ring points built
 * from these serve both picking and drawing, so what is seen is what can be taken. Picking
 * projects the handles to the window and measures there. Dragging goes the other way for squares
 * and rings, casting the pointer's ray onto a plane through the origin. A layout holds one view
 * and one origin, so a change of either needs a new layout.
 */
#include "draw/handles.h"

#include "draw/scenepick.h"
#include "log/check.h"

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>
#include <glm/vec4.hpp>

#include <cmath>
#include <numbers>

namespace {

// A plane, or a ring's, seen at less than this cosine from edge on is not dragged on: a
// step of the pointer would throw the object far along it.
constexpr float EdgeOn = 0.15f;
// An arrow shorter on the picture than this part of its length points nearly at the viewer.
constexpr float EndOn = 0.2f;
// Where an arrow's head starts, as a part of its length, and its radius there.
constexpr float HeadFrom = 0.8f;
// On an arrow 90 pixels long the head starts at 72 pixels and is 6.3 pixels in radius.
constexpr float HeadRadius = 0.07f;
constexpr int HeadSides = 8;

// Red goes in the lowest byte and alpha in the highest: packed(235, 60, 60, 255) is 0xff3c3ceb.
constexpr std::uint32_t packed(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha)
{
    return red | (std::uint32_t{green} << 8) | (std::uint32_t{blue} << 16) | (std::uint32_t{alpha} << 24);
}

constexpr std::array<std::uint32_t, 3> AxisColours{packed(235, 60, 60, 255), packed(80, 205, 80, 255),
                                                   packed(70, 120, 245, 255)};
constexpr std::uint32_t LitColour = packed(255, 225, 50, 255);
// A square's face lets the scene through it.
constexpr std::uint8_t SquareAlpha = 90;

glm::vec3 unit(int axis)
{
    glm::vec3 e(0.0f);
    e[axis] = 1.0f;
    return e;
}

// The two axes after `axis`, in turn: a square across it spans them, a ring about it lies in them.
std::pair<glm::vec3, glm::vec3> across(int axis)
{
    return {unit((axis + 1) % 3), unit((axis + 2) % 3)};
}

// Clamping t keeps the nearest point between the ends. A segment of no length takes t as 0, which
// gives the distance to a instead of a division by zero.
float distanceToSegment(const glm::vec2& p, const glm::vec2& a, const glm::vec2& b)
{
    const glm::vec2 ab = b - a;
    const float length2 = glm::dot(ab, ab);
    const float t = length2 > 0.0f ? glm::clamp(glm::dot(p - a, ab) / length2, 0.0f, 1.0f) : 0.0f;
    return glm::distance(p, a + t * ab);
}

// With y down, the result is positive when b lies clockwise from a as the viewer sees it: (1, 0)
// and (0, 1) give 1.
float cross(const glm::vec2& a, const glm::vec2& b)
{
    return a.x * b.y - a.y * b.x;
}

// An empty `lit` equals no handle, so the axis colour is used. Alpha is replaced in the lit colour
// too, so a lit square still lets the scene through.
std::uint32_t colourOf(const Handle& handle, const std::optional<Handle>& lit, std::uint8_t alpha = 255)
{
    const std::uint32_t colour = lit == handle ? LitColour : AxisColours[static_cast<std::size_t>(handle.axis)];
    return (colour & 0x00ffffffu) | (std::uint32_t{alpha} << 24);
}

} // namespace

HandleLayout::HandleLayout(const glm::mat4& viewProjection, const glm::vec2& window, const glm::vec3& origin)
    : _viewProjection(viewProjection), _window(window), _origin(origin)
{
    QM_CHECK(window.x > 0.0f && window.y > 0.0f, "HandleLayout: the window must have a size");
    // A pixel's width in the world at the origin's depth.
    const glm::vec4 clip = viewProjection * glm::vec4(origin, 1.0f);
    // Device x runs from -1 to 1 over the window, so one pixel is 2 / width: 0.0025 in a window
    // 800 wide. Stepping that far at the same device depth and going back to the world gives the
    // pixel's world width.
    const glm::vec3 device = glm::vec3(clip) / clip.w;
    const glm::vec4 aside
        = glm::inverse(viewProjection) * glm::vec4(device + glm::vec3(2.0f / window.x, 0.0f, 0.0f), 1.0f);
    const float pixel = glm::distance(glm::vec3(aside) / aside.w, origin);
    _arrow = ArrowPixels * pixel;
    _ring = RingPixels * pixel;
}

// Turns device y over, as the window's y runs down: in an 800 by 600 window, device (0, 0) lands
// at (400, 300) and (-1, 1) at (0, 0).
glm::vec2 HandleLayout::onScreen(const glm::vec3& world) const
{
    const glm::vec4 clip = _viewProjection * glm::vec4(world, 1.0f);
    const glm::vec2 device = glm::vec2(clip) / clip.w;
    return {(device.x + 1.0f) * 0.5f * _window.x, (1.0f - device.y) * 0.5f * _window.y};
}

// The corners go round the square in order. The edge tests in hit, the outline in lines and the
// split in triangles all depend on that.
std::array<glm::vec3, 4> HandleLayout::squareCorners(int axis) const
{
    const auto [u, v] = across(axis);
    const float near = SquareFrom * _arrow;
    const float far = SquareTo * _arrow;
    return {_origin + near * u + near * v, _origin + far * u + near * v, _origin + far * u + far * v,
            _origin + near * u + far * v};
}

// Points stand 5.625 degrees apart and the first is not repeated at the end, so callers join the
// last to the first themselves.
std::array<glm::vec3, HandleLayout::RingPieces> HandleLayout::ringPoints(int axis) const
{
    const auto [u, v] = across(axis);
    std::array<glm::vec3, RingPieces> points;
    for (int i = 0; i < RingPieces; ++i) {
        const float angle = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / RingPieces;
        points[static_cast<std::size_t>(i)] = _origin + _ring * (std::cos(angle) * u + std::sin(angle) * v);
    }
    return points;
}

std::optional<glm::vec3> HandleLayout::onPlane(int axis, const glm::vec2& pointer) const
{
    const glm::vec2 device(2.0f * pointer.x / _window.x - 1.0f, 1.0f - 2.0f * pointer.y / _window.y);
    const Ray ray = rayThrough(_viewProjection, device);
    // The ray's part along the axis, which is the cosine EdgeOn is compared with as long as the
    // direction has unit length. The limit of 0.15 refuses planes within about 8.6 degrees of edge
    // on, and also keeps the division below away from zero.
    const float facing = ray.direction[axis];
    if (std::abs(facing) < EdgeOn) {
        return std::nullopt;
    }
    return ray.origin + ray.direction * ((_origin[axis] - ray.origin[axis]) / facing);
}

std::optional<Handle> HandleLayout::hit(const glm::vec2& pointer) const
{
    const glm::vec2 middle = onScreen(_origin);
    std::optional<Handle> nearest;
    float nearestDistance = Reach;
    for (int axis = 0; axis < 3; ++axis) {
        const glm::vec2 tip = onScreen(_origin + _arrow * unit(axis));
        // That is 18 pixels: a tip nearer the middle than this leaves too short a line to drag
        // along.
        if (glm::distance(tip, middle) < EndOn * ArrowPixels) {
            continue;
        }
        const float distance = distanceToSegment(pointer, middle, tip);
        // Starting from Reach makes it the limit as well as the first distance to beat. A tie goes
        // to the later axis, which is also drawn later.
        if (distance <= nearestDistance) {
            nearest = Handle{Handle::Kind::Arrow, axis};
            nearestDistance = distance;
        }
    }
    if (nearest) {
        return nearest;
    }
    for (int axis = 0; axis < 3; ++axis) {
        if (!onPlane(axis, pointer)) {
            continue;
        }
        const std::array<glm::vec3, 4> corners = squareCorners(axis);
        // A pointer inside a convex outline is on the same side of all four edges. Which side
        // depends on whether the square is seen from its front or back, so both are counted; a
        // pointer exactly on an edge counts for both. Where squares overlap on the picture, the
        // lowest axis wins.
        int above = 0;
        int below = 0;
        for (std::size_t i = 0; i < corners.size(); ++i) {
            const glm::vec2 a = onScreen(corners[i]);
            const glm::vec2 b = onScreen(corners[(i + 1) % corners.size()]);
            const float side = cross(b - a, pointer - a);
            above += side >= 0.0f ? 1 : 0;
            below += side <= 0.0f ? 1 : 0;
        }
        if (above == 4 || below == 4) {
            return Handle{Handle::Kind::Square, axis};
        }
    }
    nearestDistance = Reach;
    for (int axis = 0; axis < 3; ++axis) {
        const std::array<glm::vec3, RingPieces> points = ringPoints(axis);
        for (std::size_t i = 0; i < points.size(); ++i) {
            // Rings seen edge on are not skipped here as squares are, because drag has another way
            // to turn them.
            const float distance
                = distanceToSegment(pointer, onScreen(points[i]), onScreen(points[(i + 1) % points.size()]));
            if (distance <= nearestDistance) {
                nearest = Handle{Handle::Kind::Ring, axis};
                nearestDistance = distance;
            }
        }
    }
    return nearest;
}

// The change is the whole one from `from` to `to`, not a step since the last pointer move. When
// the drag gives no direction, the change stays as PoseChange starts out.
PoseChange HandleLayout::drag(const Handle& handle, const glm::vec2& from, const glm::vec2& to) const
{
    PoseChange change;
    const glm::vec3 axis = unit(handle.axis);
    switch (handle.kind) {
    case Handle::Kind::Arrow: {
        const glm::vec2 along = onScreen(_origin + _arrow * axis) - onScreen(_origin);
        const float length2 = glm::dot(along, along);
        if (length2 > 0.0f) {
            // Projects the drag on the arrow's picture and scales by world length over pixel
            // length. An arrow 2 units long shown as 90 pixels, dragged 45 pixels along, moves 2 *
            // 45 * 90 / 8100 = 1 unit. The more the arrow is foreshortened, the further a pixel
            // moves the object.
            change.by = axis * (_arrow * glm::dot(to - from, along) / length2);
        }
        break;
    }
    case Handle::Kind::Square: {
        const std::optional<glm::vec3> start = onPlane(handle.axis, from);
        const std::optional<glm::vec3> end = onPlane(handle.axis, to);
        if (start && end) {
            change.by = *end - *start;
            // Both points lie in the plane, so anything left along its axis is rounding; clearing
            // it keeps the object from drifting out of the plane.
            change.by[handle.axis] = 0.0f;
        }
        break;
    }
    case Handle::Kind::Ring: {
        const std::optional<glm::vec3> start = onPlane(handle.axis, from);
        const std::optional<glm::vec3> end = onPlane(handle.axis, to);
        float angle = 0.0f;
        if (start && end) {
            const glm::vec3 u = *start - _origin;
            const glm::vec3 v = *end - _origin;
            // The signed angle from u to v about the axis, between minus and plus half a turn. The
            // lengths cancel, so the pointer need not stay on the ring: about z, (1, 0, 0) to (0,
            // 2, 0) gives atan2(2, 0), a quarter turn. A drag of more than half a turn comes out
            // as the shorter way round.
            angle = std::atan2(glm::dot(glm::cross(u, v), axis), glm::dot(u, v));
        } else {
            // Seen edge on, the ring is a line: the turn follows the pointer round the
            // middle on the picture, the way the axis faces deciding which way that is.
            const glm::vec2 middle = onScreen(_origin);
            const glm::vec2 a = from - middle;
            const glm::vec2 b = to - middle;
            const glm::vec2 device = glm::vec2(2.0f * middle.x / _window.x - 1.0f, 1.0f - 2.0f * middle.y / _window.y);
            // The ray runs away from the viewer, so the sign is turned to make an axis that points
            // at the viewer positive.
            const float towardsViewer = -glm::dot(rayThrough(_viewProjection, device).direction, axis);
            // With y down, a turn that the viewer sees anticlockwise goes the negative way.
            angle = -std::atan2(cross(a, b), glm::dot(a, b)) * (towardsViewer >= 0.0f ? 1.0f : -1.0f);
        }
        // An angle that is not finite would put the same into the object's rotation, so the turn
        // is left out.
        if (std::isfinite(angle)) {
            change.turn = glm::angleAxis(angle, axis);
        }
        break;
    }
    }
    return change;
}

std::vector<PathVertex> HandleLayout::lines(std::optional<Handle> lit) const
{
    // Rings first, arrows last: drawn over the rings seen edge on that run along them, as the
    // arrows are taken first.
    std::vector<PathVertex> lines;
    for (int axis = 0; axis < 3; ++axis) {
        const std::uint32_t ring = colourOf({Handle::Kind::Ring, axis}, lit);
        const std::array<glm::vec3, RingPieces> points = ringPoints(axis);
        for (std::size_t i = 0; i < points.size(); ++i) {
            lines.push_back({points[i], ring});
            lines.push_back({points[(i + 1) % points.size()], ring});
        }
    }
    for (int axis = 0; axis < 3; ++axis) {
        const std::uint32_t square = colourOf({Handle::Kind::Square, axis}, lit);
        const std::array<glm::vec3, 4> corners = squareCorners(axis);
        for (std::size_t i = 0; i < corners.size(); ++i) {
            lines.push_back({corners[i], square});
            lines.push_back({corners[(i + 1) % corners.size()], square});
        }
    }
    for (int axis = 0; axis < 3; ++axis) {
        const std::uint32_t arrow = colourOf({Handle::Kind::Arrow, axis}, lit);
        lines.push_back({_origin, arrow});
        // The shaft stops at the base of the head, which triangles draws from there to the tip.
        lines.push_back({_origin + HeadFrom * _arrow * unit(axis), arrow});
    }
    return lines;
}

std::vector<PathVertex> HandleLayout::triangles(std::optional<Handle> lit) const
{
    std::vector<PathVertex> triangles;
    for (int axis = 0; axis < 3; ++axis) {
        const std::uint32_t square = colourOf({Handle::Kind::Square, axis}, lit, SquareAlpha);
        const std::array<glm::vec3, 4> corners = squareCorners(axis);
        // Two triangles that share the diagonal from corner 0 to corner 2.
        for (const std::size_t corner : {0u, 1u, 2u, 0u, 2u, 3u}) {
            triangles.push_back({corners[corner], square});
        }
    }
    for (int axis = 0; axis < 3; ++axis) {
        const std::uint32_t arrow = colourOf({Handle::Kind::Arrow, axis}, lit);
        // Named apart rather than bound: the rim's lambda captures them.
        const std::pair<glm::vec3, glm::vec3> sides = across(axis);
        const glm::vec3 u = sides.first;
        const glm::vec3 v = sides.second;
        const glm::vec3 tip = _origin + _arrow * unit(axis);
        const glm::vec3 base = _origin + HeadFrom * _arrow * unit(axis);
        // A point on the head's base circle; k = HeadSides comes back round to k = 0, which closes
        // the cone. The base itself has no triangles.
        const auto rim = [&](int k) {
            const float angle = 2.0f * std::numbers::pi_v<float> * static_cast<float>(k) / HeadSides;
            return base + HeadRadius * _arrow * (std::cos(angle) * u + std::sin(angle) * v);
        };
        for (int side = 0; side < HeadSides; ++side) {
            triangles.push_back({tip, arrow});
            triangles.push_back({rim(side), arrow});
            triangles.push_back({rim(side + 1), arrow});
        }
    }
    return triangles;
}
