#pragma once

#include "draw/camerapath.h"
#include "draw/scenepose.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <optional>
#include <vector>

// One of the handles drawn at a selected object's origin.
struct Handle {
    enum class Kind { Arrow, Square, Ring };
    Kind kind = Kind::Arrow;
    // The world axis (0 x, 1 y, 2 z) an arrow points along, a square stands across (the xy
    // square across z, yz across x, zx across y) or a ring turns about.
    int axis = 0;

    bool operator==(const Handle&) const = default;
};

// The handles at a world point as one view shows them: an arrow along each world axis, a
// square in each plane of two axes and a ring about each axis, sized in the window's pixels so
// that they keep their size on the picture at any zoom. Where the pointer takes one, and what a
// drag of it does, are worked out on the picture: the pointer and the window in pixels, y down.
class HandleLayout {
public:
    // An arrow's length on the picture when it lies across the view.
    static constexpr float ArrowPixels = 90.0f;
    // A square spans this part of the arrows' length along each of its two axes.
    static constexpr float SquareFrom = 0.25f;
    static constexpr float SquareTo = 0.5f;
    // A ring's radius, beyond the arrows' tips so that they do not cross where they are taken.
    static constexpr float RingPixels = 120.0f;
    // How near (pixels) the pointer must come to an arrow or a ring to take it.
    static constexpr float Reach = 6.0f;

    HandleLayout(const glm::mat4& viewProjection, const glm::vec2& window, const glm::vec3& origin);

    // The handle the pointer takes: an arrow within Reach first (the nearest), then a square
    // the pointer is in, then a ring within Reach (the nearest). An arrow seen end on, or a
    // square seen edge on, cannot be taken: its drag would have no direction.
    std::optional<Handle> hit(const glm::vec2& pointer) const;
    // What a drag of `handle` from `from` to `to` does to its object: an arrow moves it along
    // its axis as far as the drag goes along the arrow on the picture; a square moves it in its
    // plane with the point under the pointer; a ring turns it about its axis as far as the
    // pointer went round the ring's middle.
    PoseChange drag(const Handle& handle, const glm::vec2& from, const glm::vec2& to) const;

    // The lines (pairs of vertices) and triangles (threes) that draw the handles: x red, y
    // green, z blue (a square in the colour of the axis it stands across), `lit` in yellow.
    std::vector<PathVertex> lines(std::optional<Handle> lit) const;
    std::vector<PathVertex> triangles(std::optional<Handle> lit) const;

    const glm::vec3& origin() const { return _origin; }
    // An arrow's length in world units.
    float arrowLength() const { return _arrow; }
    // Where a world point is drawn in the window.
    glm::vec2 onScreen(const glm::vec3& world) const;

private:
    // Segments a ring is drawn and taken as.
    static constexpr int RingPieces = 64;

    std::array<glm::vec3, 4> squareCorners(int axis) const;
    std::array<glm::vec3, RingPieces> ringPoints(int axis) const;
    // Where the ray under `pointer` meets the plane through the origin across `axis`; none
    // when the plane is seen nearly edge on.
    std::optional<glm::vec3> onPlane(int axis, const glm::vec2& pointer) const;

    glm::mat4 _viewProjection;
    glm::vec2 _window;
    glm::vec3 _origin;
    float _arrow = 0.0f;
    float _ring = 0.0f;
};
