/*
 * Drives an OrthoCamera with made-up mouse, key and cursor input and reads its fields to see what
 * came of it. Button events only switch turning and panning on or off; the motion itself is worked
 * out in update, from the difference between the cursor and its last position. Scrolling changes
 * the view size and rebuilds the projection at once. The last group sends the same input through a
 * Window, to check which handlers are added, kept and removed.
 */
#include "engine/window.h"
#include "scene/orthocamera.h"
#include "scenetesting.h"

#include <GLFW/glfw3.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The bounds give an aspect of 0.45 / 0.8 = 0.5625, and the view size of 60 adds 30 to each side
// and 30 * 0.5625 = 16.875 to top and bottom.
OrthoCamera demoCamera()
{
    return OrthoCamera({-30.0f, 10.0f, 5.5f}, {-0.8f, 0.8f, -0.45f, 0.45f}, 0.1f, 100.0f, 60.0f);
}

void expectBounds(const ProjectionParams& p, float left, float right, float bottom, float top)
{
    EXPECT_NEAR(p.left, left, 1e-4f);
    EXPECT_NEAR(p.right, right, 1e-4f);
    EXPECT_NEAR(p.bottom, bottom, 1e-4f);
    EXPECT_NEAR(p.top, top, 1e-4f);
}

TEST(OrthoCamera, StartsWithTheViewSizeAppliedToItsBounds)
{
    const OrthoCamera camera = demoCamera();
    EXPECT_FLOAT_EQ(camera._aspect, 0.5625f);
    EXPECT_FLOAT_EQ(camera._viewSize, 60.0f);
    EXPECT_FLOAT_EQ(camera._yaw, 1.5725416f);
    EXPECT_EQ(camera._pitch, 0.0f);
    EXPECT_EQ(camera._sensitivity, 0.005f);
    EXPECT_EQ(camera._position, glm::vec3(-30.0f, 10.0f, 5.5f));
    // The view stays the identity until an update computes it; the constructor prepares only the
    // projection.
    EXPECT_EQ(camera._view, glm::mat4(1.0f));
    expectBounds(camera._projectionParams, -30.8f, 30.8f, -17.325f, 17.325f);
    EXPECT_FLOAT_EQ(camera._projectionParams.orthoNear, 0.1f);
    EXPECT_FLOAT_EQ(camera._projectionParams.orthoFar, 100.0f);
    EXPECT_FALSE(camera._projectionParams.perspective);
    EXPECT_EQ(camera._projection, camera._projectionParams.toMatrix());
}

TEST(OrthoCamera, AspectComesFromTheMagnitudesOfTheBounds)
{
    // The magnitudes give (3 + 0) / (0 + 2) = 1.5; adding the signed bounds would give -1.5 here
    // and 0 / 0 for centred bounds.
    const OrthoCamera offCentre({}, {0.0f, 2.0f, -3.0f, 0.0f}, 0.1f, 10.0f, 0.0f);
    EXPECT_FLOAT_EQ(offCentre._aspect, 1.5f);
}

// Only the animated camera follows the script's keys.
TEST(OrthoCamera, IgnoresKeyframes)
{
    OrthoCamera camera = demoCamera();
    Keyframe key;
    key.position = {1.0f, 2.0f, 3.0f};
    key.scale = 40.0f;
    key.rotation = glm::angleAxis(1.0f, glm::vec3(0, 1, 0));
    // Even with a refresh requested, position, view size and view must stay as they were.
    camera.applyKeyframe(key, true);
    EXPECT_EQ(camera._position, glm::vec3(-30.0f, 10.0f, 5.5f));
    EXPECT_FLOAT_EQ(camera._viewSize, 60.0f);
    EXPECT_EQ(camera._view, glm::mat4(1.0f));
}

struct ZoomCase {
    std::string name;
    float scroll;
    float left, right, bottom, top;
    friend void PrintTo(const ZoomCase& c, std::ostream* os) { *os << c.name; }
};

class Zoom : public ::testing::TestWithParam<ZoomCase> {};

TEST_P(Zoom, ScrollChangesTheViewSizeAndTheBounds)
{
    OrthoCamera camera = demoCamera();
    camera.handleMouse(MouseInput{MouseAction::Scroll, MouseButton::None, GetParam().scroll});
    EXPECT_FLOAT_EQ(camera._viewSize, 60.0f + GetParam().scroll);
    expectBounds(camera._projectionParams, GetParam().left, GetParam().right, GetParam().bottom, GetParam().top);
    EXPECT_EQ(camera._projection, camera._projectionParams.toMatrix());
}

INSTANTIATE_TEST_SUITE_P(OrthoCamera, Zoom,
                         ::testing::Values(ZoomCase{"OutByOne", 1.0f, -31.3f, 31.3f, -17.60625f, 17.60625f},
                                           ZoomCase{"InByTwo", -2.0f, -29.8f, 29.8f, -16.7625f, 16.7625f},
                                           // sizes are not clamped: past −1.6 the bounds cross over
                                           ZoomCase{"PastZero", -62.0f, 0.2f, -0.2f, 0.1125f, -0.1125f}),
                         [](const auto& testCase) { return testCase.param.name; });

// The demo camera with its cursor at the origin, as after a first update.
class Steering : public ::testing::Test {
protected:
    void press(MouseButton button) { camera.handleMouse(MouseInput{MouseAction::Pressed, button}); }
    void release(MouseButton button) { camera.handleMouse(MouseInput{MouseAction::Released, button}); }
    // Takes the cursor's absolute place, not a distance: what the camera turns or pans by is the
    // step from the previous call.
    void moveTo(double x, double y, bool keyW = false, bool keyS = false, float dt = 0.1f)
    {
        camera.update(PointerState{x, y, keyW, keyS}, dt);
    }

    // The expected view direction, worked out apart from the camera: yaw 0 looks along plus z, and
    // a yaw of a quarter turn looks along minus x.
    static glm::vec3 directionOf(float yaw, float pitch)
    {
        return {-std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
    }

    // Must stay declared before the two members below, which copy their starting values from it;
    // members are initialised in order of declaration.
    OrthoCamera camera = demoCamera();
    const float startYaw = camera._yaw;
    const glm::vec3 start = camera._position;
};

TEST_F(Steering, LeftButtonTurnsByTheCursorMotion)
{
    press(MouseButton::Left);
    // Ten pixels at a sensitivity of 0.005 turn by 0.05. Moving right lowers the yaw, and a
    // growing y raises the pitch.
    moveTo(10, 0);
    EXPECT_FLOAT_EQ(camera._yaw, startYaw - 0.05f);
    EXPECT_EQ(camera._pitch, 0.0f);
    moveTo(10, 10);
    EXPECT_FLOAT_EQ(camera._pitch, 0.05f);
    EXPECT_TRUE(vectorsNear(camera._direction, directionOf(startYaw - 0.05f, 0.05f)));
    EXPECT_TRUE(matricesNear(camera._view, glm::lookAtRH(start, start + camera._direction, glm::vec3(0, 1, 0))));

    release(MouseButton::Left);
    moveTo(50, 50);
    EXPECT_FLOAT_EQ(camera._yaw, startYaw - 0.05f);
    EXPECT_FLOAT_EQ(camera._pitch, 0.05f);
}

// A left press that something else took (a handle in the view) turns nothing until the button
// comes up, whether the camera heard the press before or after it was taken; the next press
// turns again.
TEST_F(Steering, ALeftPressTakenElsewhereTurnsNothingWhicheverHeardItFirst)
{
    for (const bool cameraFirst : {true, false}) {
        SCOPED_TRACE(cameraFirst ? "the camera heard the press first" : "the press was taken first");
        // Read again in each round, because the camera is shared and the first round leaves it
        // turned by 0.05.
        const float yaw = camera._yaw;
        if (cameraFirst) {
            press(MouseButton::Left);
            camera.holdTurning();
        } else {
            camera.holdTurning();
            press(MouseButton::Left);
        }
        moveTo(30, 20);
        EXPECT_FLOAT_EQ(camera._yaw, yaw);
        release(MouseButton::Left);
        press(MouseButton::Left);
        // Turns by the 10 pixels since the last call only. The cursor was followed while turning
        // was held, or this would be a jump of more than that.
        moveTo(40, 20);
        EXPECT_FLOAT_EQ(camera._yaw, yaw - 0.05f) << "the next press turns";
        release(MouseButton::Left);
    }
}

TEST_F(Steering, CursorIsTruncatedToWholePixels)
{
    press(MouseButton::Left);
    // Truncation goes towards zero: -3.7 becomes -3 and a pitch of -0.015, where rounding down
    // would give -4 and -0.02.
    moveTo(10.9, -3.7);
    EXPECT_EQ(camera._lastCursorX, 10);
    EXPECT_EQ(camera._lastCursorY, -3);
    EXPECT_FLOAT_EQ(camera._yaw, startYaw - 0.05f);
    EXPECT_FLOAT_EQ(camera._pitch, -0.015f);
}

TEST_F(Steering, PitchPastAQuarterTurnWrapsInTheSameUpdate)
{
    camera._pitch = 1.55f;
    press(MouseButton::Left);
    // 1.55 + 0.05 passes a quarter turn, about 1.5708, so half a turn is taken off and the pitch
    // becomes about -1.5416. The direction must already use the wrapped value.
    moveTo(0, 10); // 1.6
    EXPECT_NEAR(camera._pitch, 1.6f - 3.1415927f, 1e-6f);
    EXPECT_TRUE(vectorsNear(camera._direction, directionOf(startYaw, 1.6f - 3.1415927f)));

    camera._pitch = -3.0f; // no lower limit
    moveTo(0, 0);
    EXPECT_FLOAT_EQ(camera._pitch, -3.05f);
}

struct MoveCase {
    std::string name;
    PointerState keys;
    float dt;
    float along; // multiples of the direction
    friend void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }
};

// Adds the parameter through WithParamInterface because Steering already derives from Test, and
// TestWithParam would bring in a second Test base.
class Keys : public Steering, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(Keys, WAndSFlyAlongTheViewDirectionForTheFramesTime)
{
    camera.setFlySpeed(5.0f);
    camera._sensitivity = 2.0f * OrthoCamera::StartSensitivity; // the speed doubles with it: 10 units a second
    camera.update(GetParam().keys, GetParam().dt);
    EXPECT_TRUE(vectorsNear(camera._position, start + camera._direction * GetParam().along));
}

// At 10 units a second, 0.1 s covers 1 unit. The last two flags are Shift and Ctrl, which multiply
// that by 4 and by a quarter. W wins when both keys are down, and a frame of 3 s is cut to 0.1 s,
// so a stall cannot throw the camera far away.
INSTANTIATE_TEST_SUITE_P(
    OrthoCamera, Keys,
    ::testing::Values(MoveCase{"Neither", {0, 0, false, false}, 0.1f, 0.0f},
                      MoveCase{"W", {0, 0, true, false}, 0.1f, 1.0f}, MoveCase{"S", {0, 0, false, true}, 0.1f, -1.0f},
                      MoveCase{"BothMoveForward", {0, 0, true, true}, 0.1f, 1.0f},
                      MoveCase{"HalfTheTimeHalfTheWay", {0, 0, true, false}, 0.05f, 0.5f},
                      MoveCase{"ShiftFliesFourTimesAsFar", {0, 0, true, false, true, false}, 0.1f, 4.0f},
                      MoveCase{"CtrlAQuarter", {0, 0, false, true, false, true}, 0.1f, -0.25f},
                      MoveCase{"AStallFliesNoFurtherThanATenthOfASecond", {0, 0, true, false}, 3.0f, 1.0f}),
    [](const auto& testCase) { return testCase.param.name; });

TEST_F(Steering, RightButtonPansSidewaysAndUp)
{
    camera._pitch = 0.3f;
    press(MouseButton::Right);
    moveTo(10, -20);
    const glm::vec3 d = directionOf(startYaw, 0.3f);
    // Level and square to the view direction. It is not normalised: its length is the cosine of
    // the pitch, about 0.955 here, and the sideways pan shrinks with it.
    const glm::vec3 side(d.z, 0, -d.x);
    const glm::vec3 up = glm::cross(d, side);
    // Ten pixels across give 0.05 along side, and -20 pixels give -0.1 along up.
    EXPECT_TRUE(vectorsNear(camera._position, start + side * 0.05f + up * -0.1f));
    EXPECT_FLOAT_EQ(camera._yaw, startYaw); // panning does not turn

    release(MouseButton::Right);
    const glm::vec3 panned = camera._position;
    moveTo(40, 40);
    EXPECT_EQ(camera._position, panned);
}

TEST_F(Steering, OnlyLeftAndRightButtonsSteer)
{
    press(MouseButton::Middle);
    camera.handleMouse(MouseInput{MouseAction::Scroll, MouseButton::None, 0.0f});
    EXPECT_FALSE(camera._rotating);
    EXPECT_FALSE(camera._panning);
    // The two buttons are tracked apart, so turning and panning can be on together.
    press(MouseButton::Left);
    press(MouseButton::Right);
    EXPECT_TRUE(camera._rotating);
    EXPECT_TRUE(camera._panning);
}

TEST_F(Steering, SensitivityKeysActOnRelease)
{
    // Only releases count. One release of the right bracket takes 0.005 to 0.01, as the
    // registration tests show; here there are two, and the release of slash undoes one of them.
    // Press, repeat and W change nothing.
    camera.handleKey(KeyInput{KeyAction::Released, GLFW_KEY_RIGHT_BRACKET});
    camera.handleKey(KeyInput{KeyAction::Pressed, GLFW_KEY_RIGHT_BRACKET});
    camera.handleKey(KeyInput{KeyAction::Repeated, GLFW_KEY_RIGHT_BRACKET});
    camera.handleKey(KeyInput{KeyAction::Released, GLFW_KEY_RIGHT_BRACKET});
    camera.handleKey(KeyInput{KeyAction::Released, GLFW_KEY_SLASH});
    camera.handleKey(KeyInput{KeyAction::Released, GLFW_KEY_W});
    EXPECT_FLOAT_EQ(camera._sensitivity, 0.01f);
}

class Registration : public ::testing::Test {
protected:
    void scroll(float amount) { window.dispatchScroll(amount); }
    void releaseBracket() { window.dispatchKey(GLFW_KEY_RIGHT_BRACKET, GLFW_RELEASE); }

    Window window{WindowParams{320, 200, false, "Test", 1}};
    OrthoCamera camera = demoCamera();
};

TEST_F(Registration, HandlersReachTheCamera)
{
    camera.registerInput(window);
    // Must hold before the id is read, since indexing an empty vector is undefined. A single
    // handler serves both buttons and scrolling.
    ASSERT_EQ(camera._mouseHandlerIds.size(), 1u);
    EXPECT_TRUE(window.hasMouseHandler(camera._mouseHandlerIds[0]));

    window.dispatchMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS);
    EXPECT_TRUE(camera._rotating);
    scroll(2.0f);
    EXPECT_FLOAT_EQ(camera._viewSize, 62.0f);
    releaseBracket();
    EXPECT_FLOAT_EQ(camera._sensitivity, 0.01f);
}

TEST_F(Registration, ASecondRegistrationAddsNothing)
{
    camera.registerInput(window);
    camera.registerInput(window);
    EXPECT_EQ(camera._mouseHandlerIds.size(), 1u);
    // With a doubled handler this scroll would count twice and give 62 instead of 61.
    scroll(1.0f);
    releaseBracket();
    EXPECT_FLOAT_EQ(camera._viewSize, 61.0f);
    EXPECT_FLOAT_EQ(camera._sensitivity, 0.01f);
}

TEST_F(Registration, UnregisterRemovesTheMouseHandlerOnly)
{
    camera.registerInput(window);
    // Copied first, because unregistering empties the list of ids.
    const unsigned id = camera._mouseHandlerIds[0];
    camera.unregisterInput(window);
    EXPECT_TRUE(camera._mouseHandlerIds.empty());
    EXPECT_FALSE(window.hasMouseHandler(id));
    scroll(1.0f);
    EXPECT_FLOAT_EQ(camera._viewSize, 60.0f);
    // The key handler outlives unregistering, so the sensitivity still changes while the view size
    // no longer does.
    releaseBracket();
    EXPECT_FLOAT_EQ(camera._sensitivity, 0.01f);

    camera.unregisterInput(window); // nothing left to remove
    EXPECT_TRUE(camera._mouseHandlerIds.empty());
}

TEST_F(Registration, RegisteringAgainKeepsOneKeyHandler)
{
    camera.registerInput(window);
    camera.unregisterInput(window);
    camera.registerInput(window);
    scroll(1.0f);
    // The key handler kept from the first registration must not be joined by another, or one
    // release would take two steps.
    releaseBracket();
    EXPECT_FLOAT_EQ(camera._viewSize, 61.0f);
    EXPECT_FLOAT_EQ(camera._sensitivity, 0.01f);
}

TEST_F(Registration, AMouseHandlerRemovedElsewhereIsForgotten)
{
    camera.registerInput(window);
    window.removeMouseHandler(camera._mouseHandlerIds[0]);
    // The window no longer knows this id, but the camera must drop it all the same, so that
    // registering again adds a fresh handler.
    camera.unregisterInput(window);
    EXPECT_TRUE(camera._mouseHandlerIds.empty());
    camera.registerInput(window);
    EXPECT_EQ(camera._mouseHandlerIds.size(), 1u);
}

} // namespace
