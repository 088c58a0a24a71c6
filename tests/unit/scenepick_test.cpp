#include "draw/scenepick.h"
#include "scene/armatureobject.h"
#include "scene/sceneobject.h"
#include "scenetesting.h"
#include "support/bonenames.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

glm::mat4 at(float x, float y, float z)
{
    return glm::translate(glm::mat4(1.0f), {x, y, z});
}

// A box of half-size `half` about its node's origin, shifted by `offset`.
GeometryData box(glm::vec3 half, glm::vec3 offset = glm::vec3(0.0f))
{
    GeometryData data;
    for (int i = 0; i < 8; ++i) {
        data.positions.push_back(offset
                                 + glm::vec3((i & 1) != 0 ? half.x : -half.x, (i & 2) != 0 ? half.y : -half.y,
                                             (i & 4) != 0 ? half.z : -half.z));
    }
    data.indices
        = {0, 1, 3, 0, 3, 2, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4, 2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 3, 7, 1, 7, 5};
    data.boundsMin = offset - half;
    data.boundsMax = offset + half;
    return data;
}

// One triangle across the bottom-left half of the square [-1, 1]² at y = 0, whose bounds are
// the whole square: a ray through the other half meets the bounds and no triangle.
GeometryData halfSquare()
{
    GeometryData data;
    data.positions = {{-1, 0, -1}, {1, 0, -1}, {-1, 0, 1}};
    data.indices = {0, 1, 2};
    data.boundsMin = {-1, 0, -1};
    data.boundsMax = {1, 0, 1};
    return data;
}

// A ground 200 units wide, a pebble a few hundredths across on it, a crate with a shed behind
// it (seen from the side), a ramp that fills half its bounds, and a sleeve skinned to a bone
// that carries it from (-30, 1, -30), where it was modelled, to (30, 1, 30).
class ScenePickTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        boneNames = {"Bone"};
        (new SceneObject("Ground", at(0, -0.5f, 0), &root))->setMesh(box({100, 0.5f, 100}), nullptr);
        (new SceneObject("Pebble", at(10, 0.02f, 10), &root))->setMesh(box({0.02f, 0.02f, 0.02f}), nullptr);
        auto* crate = new SceneObject("Crate", at(0, 1, 0), &root);
        crate->setMesh(box({1, 1, 1}), nullptr);
        (new SceneObject("Shed", at(-6, 3, 0), crate))->setMesh(box({2, 4, 4}), nullptr);
        (new SceneObject("Ramp", at(-20, 2, 0), &root))->setMesh(halfSquare(), nullptr);
        auto* armature = new ArmatureObject("Armature", glm::mat4(1.0f), &root);
        auto* bone = armature->createChild("Bone", glm::mat4(1.0f), armature);
        auto* sleeve = new SceneObject("Sleeve", glm::mat4(1.0f), &root);
        sleeve->setMesh(box({1, 1, 1}, {-30, 1, -30}), nullptr);
        sleeve->boneWeights.assign(8, BoneWeights{{1, 0, 0, 0, 0, 0, 0}});
        sleeve->skinned = true;
        bone->setLocalTransform(at(60, 0, 60));
    }

    RestoreBoneNames restore;
    SceneObject root{"root", glm::mat4(1.0f), nullptr};
};

const glm::vec3 down(0, -1, 0);

struct PickCase {
    const char* name;
    Ray ray;
    const char* expected; // empty: nothing is under the pointer
    float distance;
};

TEST_F(ScenePickTest, TheObjectUnderThePointerIsTheNearestTriangleMet)
{
    const std::array cases{
        PickCase{"large object", {{50, 100, 50}, down}, "Ground", 100},
        PickCase{"small object", {{10.01f, 100, 9.99f}, down}, "Pebble", 99.96f},
        PickCase{"just beside the small object", {{10.05f, 100, 10}, down}, "Ground", 100},
        PickCase{"an object in front of the ground", {{0.5f, 100, 0.5f}, down}, "Crate", 98},
        PickCase{"an object in front of another", {{50, 1, 0}, {-1, 0, 0}}, "Crate", 49},
        PickCase{"the object behind, past the one in front", {{50, 5, 0}, {-1, 0, 0}}, "Shed", 54},
        PickCase{"from behind the ground, looking up", {{0.5f, -50, 0.5f}, {0, 1, 0}}, "Ground", 49},
        PickCase{"the triangle, not its bounds", {{-19.5f, 100, 0.5f}, down}, "Ground", 100},
        PickCase{"the triangle itself", {{-20.5f, 100, -0.5f}, down}, "Ramp", 98},
        PickCase{"a skinned object where its bone puts it", {{30.5f, 100, 29.5f}, down}, "Sleeve", 98},
        PickCase{"not where it was modelled", {{-30.5f, 100, -29.5f}, down}, "Ground", 100},
        PickCase{"past the edge of everything", {{150, 100, 0}, down}, "", 0},
        PickCase{"everything behind the ray", {{50, -100, 50}, down}, "", 0},
    };
    for (const PickCase& c : cases) {
        const std::optional<ScenePick> pick = pickScene(root, c.ray, 0.0f);
        if (std::string(c.expected).empty()) {
            EXPECT_FALSE(pick) << c.name << ": " << pick->node->_name;
            continue;
        }
        ASSERT_TRUE(pick) << c.name;
        EXPECT_EQ(pick->node->_name, c.expected) << c.name;
        EXPECT_NEAR(pick->distance, c.distance, 1e-3f) << c.name;
    }
}

TEST_F(ScenePickTest, ASkinnedObjectFollowsItsBoneFromPoseToPose)
{
    const Ray ray{{-29.5f, 100, -30.5f}, down};
    SceneObject* bone = SceneObject::findByName(&root, "Bone");
    bone->setLocalTransform(glm::mat4(1.0f));
    ASSERT_TRUE(pickScene(root, ray, 0.0f));
    EXPECT_EQ(pickScene(root, ray, 0.0f)->node->_name, "Sleeve");
    bone->setLocalTransform(at(0, -5, 0));
    EXPECT_EQ(pickScene(root, ray, 0.0f)->node->_name, "Ground") << "the sleeve went under the ground";
}

// The box of an object and all below it, as drawn: a skinned mesh where its bone has it.
TEST_F(ScenePickTest, TheBoundsOfAnObjectHoldWhatIsDrawnOfItAndBelowIt)
{
    struct Case {
        const char* name;
        glm::vec3 min;
        glm::vec3 max;
    };
    const std::array cases{
        Case{"Crate", {-8, 0, -4}, {1, 8, 4}},
        Case{"Shed", {-8, 0, -4}, {-4, 8, 4}},
        Case{"Sleeve", {29, 0, 29}, {31, 2, 31}},
    };
    for (const Case& c : cases) {
        const Box box = posedBounds(*SceneObject::findByName(&root, c.name), 0.0f);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(box.min[i], c.min[i], 1e-4f) << c.name << ", coordinate " << i;
            EXPECT_NEAR(box.max[i], c.max[i], 1e-4f) << c.name << ", coordinate " << i;
        }
    }
    EXPECT_TRUE(posedBounds(*SceneObject::findByName(&root, "Armature"), 0.0f).empty()) << "no mesh, no box";
}

// The ray under the middle of the picture leaves the camera along its view, and one under a
// corner of an orthographic picture runs beside it.
TEST(ScenePick, TheRayUnderAPointLeavesTheCameraThroughThatPoint)
{
    const glm::mat4 view = glm::lookAt(glm::vec3(0, 10, 10), glm::vec3(0, 0, 0), glm::vec3(0, 1, 0));
    const Ray middle = rayThrough(glm::perspective(0.8f, 1.5f, 0.1f, 100.0f) * view, {0, 0});
    EXPECT_TRUE(vectorsNear(middle.direction, glm::normalize(glm::vec3(0, -1, -1)), 1e-5f));
    EXPECT_NEAR(glm::length(middle.origin - glm::vec3(0, 10, 10)), 0.1f, 1e-4f);

    const Ray corner = rayThrough(glm::ortho(-8.0f, 8.0f, -4.5f, 4.5f, 0.1f, 100.0f) * view, {1, 1});
    EXPECT_TRUE(vectorsNear(corner.direction, glm::normalize(glm::vec3(0, -1, -1)), 1e-4f));
    const glm::vec3 up = glm::normalize(glm::vec3(0, 1, -1));
    EXPECT_NEAR(glm::dot(corner.origin - glm::vec3(0, 10, 10), up), 4.5f, 1e-3f);
    EXPECT_NEAR(glm::dot(corner.origin - glm::vec3(0, 10, 10), glm::vec3(1, 0, 0)), 8.0f, 1e-3f);
}

} // namespace
