#include "draw/handles.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>

namespace {

const glm::vec2 Window(200.0f, 200.0f);

// Looking down -z at the square from -10 to 10 in x and y: ten pixels a unit, the origin in the
// middle of the window, x to the right, y up the picture, z at the viewer.
const glm::mat4 FromTheFront = glm::ortho(-10.0f, 10.0f, -10.0f, 10.0f, 0.1f, 100.0f)
                               * glm::lookAt(glm::vec3(0, 0, 10), glm::vec3(0.0f), glm::vec3(0, 1, 0));
// From above a corner, every handle seen at a slant.
const glm::mat4 FromACorner = glm::ortho(-10.0f, 10.0f, -10.0f, 10.0f, -100.0f, 100.0f)
                              * glm::lookAt(glm::vec3(10, 8, 6), glm::vec3(0.0f), glm::vec3(0, 1, 0));
// The same square of the world seen from the front at a quarter of the zoom: 2.5 pixels a unit.
const glm::mat4 ZoomedOut = glm::ortho(-40.0f, 40.0f, -40.0f, 40.0f, 0.1f, 100.0f)
                            * glm::lookAt(glm::vec3(0, 0, 10), glm::vec3(0.0f), glm::vec3(0, 1, 0));

constexpr Handle arrow(int axis)
{
    return {Handle::Kind::Arrow, axis};
}
constexpr Handle square(int axis)
{
    return {Handle::Kind::Square, axis};
}
constexpr Handle ring(int axis)
{
    return {Handle::Kind::Ring, axis};
}

struct HitCase {
    const char* name;
    glm::vec2 pointer;
    std::optional<Handle> expected;
};

TEST(HandleLayout, ThePointerTakesTheHandleDrawnUnderIt)
{
    const HandleLayout handles(FromTheFront, Window, glm::vec3(0.0f));
    // The arrows are 90 pixels long, the xy square spans 22.5 to 45 pixels along x and y, the
    // rings have a radius of 120 pixels; the yz and zx squares and the z arrow are seen end on.
    const std::array cases{
        HitCase{"along the x arrow", {150, 104}, arrow(0)},
        HitCase{"on the x arrow's head", {188, 100}, arrow(0)},
        HitCase{"up the y arrow, over the x ring seen edge on", {101, 50}, arrow(1)},
        HitCase{"just past the x arrow's reach", {150, 107}, std::nullopt},
        HitCase{"in the xy square", {130, 70}, square(2)},
        HitCase{"below the xy square, in no square seen edge on", {130, 130}, std::nullopt},
        HitCase{"on the z ring, facing the viewer", {100 + 84.85f, 100 - 84.85f}, ring(2)},
        HitCase{"on the x ring, past the y arrow", {100, 215}, ring(0)},
        HitCase{"on the y ring, left of the middle", {30, 102}, ring(1)},
        HitCase{"between the rings", {160, 160}, std::nullopt},
    };
    for (const HitCase& c : cases) {
        EXPECT_EQ(handles.hit(c.pointer), c.expected) << c.name;
    }
}

// Seen at a slant, every handle can be taken where it is drawn.
TEST(HandleLayout, AtASlantEachHandleIsTakenWhereItIsDrawn)
{
    const glm::vec3 origin(2, 1, -3);
    const HandleLayout handles(FromACorner, Window, origin);
    const float l = handles.arrowLength();
    const float r = l * HandleLayout::RingPixels / HandleLayout::ArrowPixels;
    const float mid = l * (HandleLayout::SquareFrom + HandleLayout::SquareTo) / 2.0f;
    struct Case {
        glm::vec3 at;
        Handle expected;
    };
    const std::array cases{
        Case{{0.7f * l, 0, 0}, arrow(0)},         Case{{0, 0.7f * l, 0}, arrow(1)},
        Case{{0, 0, 0.7f * l}, arrow(2)},         Case{{0, mid, mid}, square(0)},
        Case{{mid, 0, mid}, square(1)},           Case{{mid, mid, 0}, square(2)},
        Case{{0, -r * 0.6f, -r * 0.8f}, ring(0)}, Case{{r * 0.8f, 0, -r * 0.6f}, ring(1)},
        Case{{-r * 0.6f, r * 0.8f, 0}, ring(2)},
    };
    for (const Case& c : cases) {
        const glm::vec2 pointer = handles.onScreen(origin + c.at);
        EXPECT_EQ(handles.hit(pointer), c.expected)
            << "at " << c.at.x << ", " << c.at.y << ", " << c.at.z << " (" << pointer.x << ", " << pointer.y << ")";
    }
}

// The handles keep their size on the picture whatever the zoom and wherever they stand.
TEST(HandleLayout, TheHandlesKeepTheirSizeOnThePicture)
{
    for (const glm::mat4& view : {FromTheFront, ZoomedOut}) {
        for (const glm::vec3 origin : {glm::vec3(0.0f), glm::vec3(-4, 3, -20)}) {
            const HandleLayout handles(view, Window, origin);
            const float drawn = glm::distance(handles.onScreen(origin),
                                              handles.onScreen(origin + glm::vec3(handles.arrowLength(), 0, 0)));
            EXPECT_NEAR(drawn, HandleLayout::ArrowPixels, 1e-3f);
        }
    }
    EXPECT_NEAR(HandleLayout(ZoomedOut, Window, glm::vec3(0.0f)).arrowLength(),
                4.0f * HandleLayout(FromTheFront, Window, glm::vec3(0.0f)).arrowLength(), 1e-3f);
}

struct DragCase {
    const char* name;
    glm::mat4 view;
    Handle handle;
    glm::vec2 from;
    glm::vec2 to;
    glm::vec3 by;
    // Where the turn takes a point one unit along x, and one along y.
    glm::vec3 xTo;
    glm::vec3 yTo;
};

TEST(HandleLayout, ADragMovesOrTurnsTheObjectWithThePointer)
{
    const glm::vec3 x(1, 0, 0);
    const glm::vec3 y(0, 1, 0);
    const glm::vec3 z(0, 0, 1);
    const glm::vec3 still(0.0f);
    const std::array cases{
        DragCase{"the x arrow: only the drag along it counts",
                 FromTheFront,
                 arrow(0),
                 {150, 100},
                 {170, 130},
                 {2, 0, 0},
                 x,
                 y},
        DragCase{"the x arrow, back", FromTheFront, arrow(0), {150, 100}, {120, 90}, {-3, 0, 0}, x, y},
        DragCase{"the y arrow: up the picture is up", FromTheFront, arrow(1), {100, 50}, {130, 30}, {0, 2, 0}, x, y},
        DragCase{"the x arrow zoomed out: four times as far",
                 ZoomedOut,
                 arrow(0),
                 {150, 100},
                 {170, 100},
                 {8, 0, 0},
                 x,
                 y},
        DragCase{"the xy square: with the pointer", FromTheFront, square(2), {130, 70}, {150, 90}, {2, -2, 0}, x, y},
        DragCase{"the z ring: a quarter turn anticlockwise",
                 FromTheFront,
                 ring(2),
                 {220, 100},
                 {100, -20},
                 still,
                 y,
                 -x},
        DragCase{"the z ring: a quarter turn clockwise", FromTheFront, ring(2), {100, -20}, {220, 100}, still, -y, x},
        DragCase{"the x ring seen edge on: a quarter round the middle is a quarter turn",
                 FromTheFront,
                 ring(0),
                 {100, 210},
                 {210, 100},
                 still,
                 x,
                 z},
    };
    for (const DragCase& c : cases) {
        const PoseChange change = HandleLayout(c.view, Window, glm::vec3(0.0f)).drag(c.handle, c.from, c.to);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(change.by[i], c.by[i], 1e-4f) << c.name << ", coordinate " << i;
            EXPECT_NEAR((change.turn * x)[i], c.xTo[i], 1e-4f) << c.name << ", x turned, coordinate " << i;
            EXPECT_NEAR((change.turn * y)[i], c.yTo[i], 1e-4f) << c.name << ", y turned, coordinate " << i;
        }
    }
}

// A square drag seen at a slant keeps the point under the pointer under it: the plane's
// point under the pointer where the drag began, moved by the drag, is under the pointer
// where it ends; and a ring's turn takes the point of the ring under the first to the second.
TEST(HandleLayout, AtASlantTheObjectStaysUnderThePointer)
{
    const glm::vec3 origin(2, 1, -3);
    const HandleLayout handles(FromACorner, Window, origin);
    const float l = handles.arrowLength();
    const float r = l * HandleLayout::RingPixels / HandleLayout::ArrowPixels;
    const glm::vec3 inSquare = origin + glm::vec3(0.3f * l, 0.0f, 0.4f * l);
    const glm::vec2 from = handles.onScreen(inSquare);
    const glm::vec2 to = from + glm::vec2(-25.0f, 14.0f);
    const PoseChange moved = handles.drag(square(1), from, to);
    EXPECT_EQ(moved.by.y, 0.0f) << "the zx square moves in its plane";
    const glm::vec2 landed = handles.onScreen(inSquare + moved.by);
    EXPECT_NEAR(landed.x, to.x, 1e-2f);
    EXPECT_NEAR(landed.y, to.y, 1e-2f);

    const glm::vec3 onRing(r * 0.8f, 0, -r * 0.6f);
    const glm::vec3 further(-r * 0.6f, 0, -r * 0.8f);
    const PoseChange turned
        = handles.drag(ring(1), handles.onScreen(origin + onRing), handles.onScreen(origin + further));
    const glm::vec3 reached = turned.turn * onRing;
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(reached[i], further[i], 1e-3f * r) << "coordinate " << i;
    }
}

} // namespace
