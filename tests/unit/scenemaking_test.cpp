/*
 * Checks the camera's fly speed chosen for scenes of different shapes and sizes, from an empty box
 * to one 400 units tall.
 */
#include "app/scenemaking.h"

#include "scene/orthocamera.h"

#include <gtest/gtest.h>

namespace {

// The scene is given by its min and max corners, and min above max means empty. A side of 40 gives
// 40 / 4 = 10; a side of 0.5 would give 0.125 and is raised to 1.
struct Case {
    const char* name;
    Box scene;
    float speed;
};

// W crosses the widest side in four seconds, whichever axis it lies on.
const Case cases[] = {
    {"an empty scene keeps the camera's own speed", Box{glm::vec3(1.0f), glm::vec3(-1.0f)},
     OrthoCamera::DefaultFlySpeed},
    {"wide along x", Box{glm::vec3(-20.0f, 0.0f, 0.0f), glm::vec3(20.0f, 2.0f, 2.0f)}, 10.0f},
    {"tall along y", Box{glm::vec3(0.0f, -4.0f, 0.0f), glm::vec3(1.0f, 396.0f, 1.0f)}, 100.0f},
    {"deep along z, away from the origin", Box{glm::vec3(50.0f, 50.0f, 10.0f), glm::vec3(51.0f, 51.0f, 18.0f)}, 2.0f},
    {"a tiny scene is crossed no slower than one unit a second", Box{glm::vec3(0.0f), glm::vec3(0.5f)}, 1.0f},
    {"a single point is a scene, not an empty one", Box{glm::vec3(3.0f), glm::vec3(3.0f)}, 1.0f},
};

TEST(SceneMakingTest, FlySpeedCrossesTheWidestSideInFourSeconds)
{
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(flySpeedFor(c.scene), c.speed) << c.name;
    }
}

} // namespace
