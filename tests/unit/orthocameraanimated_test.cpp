/*
 * Feeds keyframes to an OrthoCameraAnimated and checks the direction, angles, projection and view
 * it derives from them. The direction is the key's rotation applied to plus z, and pitch and yaw
 * are then recovered from that direction. The angles matter because a later update rebuilds the
 * direction from them, so both routes have to agree in every quadrant.
 */
#include "scene/orthocameraanimated.h"
#include "scenetesting.h"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

OrthoCameraAnimated demoCamera()
{
    return OrthoCameraAnimated({-30.0f, 10.0f, 5.5f}, {-0.8f, 0.8f, -0.45f, 0.45f}, 0.1f, 100.0f, 60.0f);
}

// The default view size differs from the camera's own 60, so a key that was ignored would show.
Keyframe pose(const glm::quat& rotation, float viewSize = 40.0f)
{
    Keyframe key;
    key.position = {1.0f, 2.0f, 3.0f};
    key.angles = {9.0f, 9.0f, 9.0f}; // never read
    key.scale = viewSize;
    key.rotation = rotation;
    return key;
}

struct PoseCase {
    std::string name;
    glm::quat rotation;
    glm::vec3 direction;
    float pitch;
    float yaw;
    friend void PrintTo(const PoseCase& c, std::ostream* os) { *os << c.name; }
};

class ApplyKeyframe : public ::testing::TestWithParam<PoseCase> {};

// Pitch is the angle above the horizon and yaw is the arc tangent of -x and z, so facing plus x
// gives minus a quarter turn.
TEST_P(ApplyKeyframe, TurnsPlusZIntoTheViewDirection)
{
    OrthoCameraAnimated camera = demoCamera();
    camera.applyKeyframe(pose(GetParam().rotation), true);
    EXPECT_TRUE(vectorsNear(camera._direction, GetParam().direction));
    EXPECT_NEAR(camera._pitch, GetParam().pitch, 1e-5f);
    EXPECT_NEAR(camera._yaw, GetParam().yaw, 1e-5f);
    // Rounding can leave a rotated unit vector slightly longer than 1, and the arc sine of such a
    // height is not a number. The straight up and straight down cases come closest to this.
    EXPECT_FALSE(std::isnan(camera._pitch));
}

const float halfPi = glm::half_pi<float>();

// The shortest turn from one direction to the other. Both are normalised because glm::rotation
// expects unit vectors.
glm::quat turning(const glm::vec3& from, const glm::vec3& to)
{
    return glm::rotation(glm::normalize(from), glm::normalize(to));
}

INSTANTIATE_TEST_SUITE_P(
    OrthoCameraAnimated, ApplyKeyframe,
    ::testing::Values(PoseCase{"Identity", glm::quat(1, 0, 0, 0), {0, 0, 1}, 0.0f, 0.0f},
                      PoseCase{"FacingPlusX", glm::angleAxis(halfPi, glm::vec3(0, 1, 0)), {1, 0, 0}, 0.0f, -halfPi},
                      PoseCase{"StraightUp", glm::angleAxis(-halfPi, glm::vec3(1, 0, 0)), {0, 1, 0}, halfPi, 0.0f},
                      PoseCase{"StraightDown", glm::angleAxis(halfPi, glm::vec3(1, 0, 0)), {0, -1, 0}, -halfPi, 0.0f},
                      PoseCase{"TiltedUp",
                               glm::angleAxis(-0.5f, glm::vec3(1, 0, 0)),
                               {0, std::sin(0.5f), std::cos(0.5f)},
                               0.5f,
                               0.0f},
                      // headings with negative x: a plain arc tangent of x/z would mirror these
                      PoseCase{"FacingMinusX", glm::angleAxis(-halfPi, glm::vec3(0, 1, 0)), {-1, 0, 0}, 0.0f, halfPi},
                      PoseCase{"NearlyFacingMinusZ",
                               glm::angleAxis(-3.1405927f, glm::vec3(0, 1, 0)),
                               {-1e-3f, 0, -1},
                               0.0f,
                               3.1405927f}),
    [](const auto& testCase) { return testCase.param.name; });

TEST(OrthoCameraAnimated, AFreeUpdateAfterAKeyLooksTheSameWay)
{
    // Covers all four sign pairs of x and z, and one steep direction.
    const glm::vec3 directions[] = {{1, 0.2f, 1}, {-1, 0.2f, 1}, {-1, -0.4f, -1}, {1, 0.1f, -3}, {-0.3f, 0.9f, 0.1f}};
    for (const glm::vec3& target : directions) {
        SCOPED_TRACE(testing::PrintToString(std::vector<float>{target.x, target.y, target.z}));
        OrthoCameraAnimated camera = demoCamera();
        camera.applyKeyframe(pose(turning({0, 0, 1}, target)), true);
        const glm::vec3 keyed = camera._direction;
        EXPECT_TRUE(vectorsNear(keyed, glm::normalize(target)));
        // No buttons, no keys, a cursor at the origin and no time: the update can only rebuild the
        // direction from pitch and yaw.
        camera.update(PointerState{}, 0.0f);
        EXPECT_TRUE(vectorsNear(camera._direction, keyed));
    }
}

TEST(OrthoCameraAnimated, TakesPositionAndViewSizeAndRefreshesOnRequest)
{
    OrthoCameraAnimated camera = demoCamera();
    const glm::quat facingX = glm::angleAxis(halfPi, glm::vec3(0, 1, 0));
    // Without a refresh the projection still follows the key, with left at -0.8 - 20 = -20.8, but
    // the view matrix is left as it was.
    camera.applyKeyframe(pose(facingX, 40.0f), false);
    EXPECT_EQ(camera._position, glm::vec3(1, 2, 3));
    EXPECT_FLOAT_EQ(camera._viewSize, 40.0f);
    EXPECT_NEAR(camera._projectionParams.left, -20.8f, 1e-4f);
    EXPECT_NEAR(camera._projectionParams.top, 0.45f + 20.0f * 0.5625f, 1e-4f);
    EXPECT_EQ(camera._view, glm::mat4(1.0f));

    camera.applyKeyframe(pose(facingX, 40.0f), true);
    // The target is the key's position plus one unit along x, the way the rotation faces.
    EXPECT_TRUE(matricesNear(camera._view, glm::lookAtRH(glm::vec3(1, 2, 3), glm::vec3(2, 2, 3), glm::vec3(0, 1, 0))));
}

} // namespace
