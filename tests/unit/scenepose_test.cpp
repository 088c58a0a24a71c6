#include "draw/scenepose.h"
#include "draw/scenerecords.h"
#include "scene/armatureobject.h"
#include "scene/colormaterial.h"
#include "scene/sceneobject.h"
#include "support/bonenames.h"

#include <glm/gtc/quaternion.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

GeometryData triangle()
{
    GeometryData data;
    data.positions.assign(3, glm::vec3(0.0f));
    data.normals.assign(3, glm::vec3(0, 1, 0));
    data.uvs.assign(3, glm::vec2(0.0f));
    data.indices = {0, 1, 2};
    return data;
}

SceneObject* meshNode(SceneObject* node)
{
    node->setMesh(triangle(), std::make_shared<ColorMaterial>(nullptr, glm::vec3(1.0f), 1.0f, glm::vec4(1)));
    return node;
}

// From (0, 0, 0) at 0 s to (8, 0, 0) at 4 s.
AnimationTrack slide()
{
    AnimationTrack track;
    track.times = {0.0f, 4.0f};
    track.keys
        = {Keyframe{{0, 0, 0}, {}, 1.0f, glm::quat(1, 0, 0, 0)}, Keyframe{{8, 0, 0}, {}, 1.0f, glm::quat(1, 0, 0, 0)}};
    return track;
}

bool sameRecord(const ObjectRecord& a, const ObjectRecord& b)
{
    return std::memcmp(&a, &b, sizeof(ObjectRecord)) == 0;
}

// Record k of the tree in traversal order:
enum Record : std::size_t { Rider, Still, Flag, Dancer, Records };

class ScenePoseTest : public ::testing::Test {
protected:
    ScenePoseTest()
    {
        auto* mover = new SceneObject("Mover", glm::mat4(1.0f), &root);
        mover->setAnimation(slide());
        meshNode(new SceneObject("Rider", glm::mat4(1.0f), mover));
        still = meshNode(new SceneObject("Still", glm::mat4(1.0f), &root));
        meshNode(new SceneObject("Flag", glm::mat4(1.0f), &root));
        dancer = static_cast<ArmatureObject*>(meshNode(new ArmatureObject("Dancer", glm::mat4(1.0f), &root)));
        dancer->_animations["Spin"] = slide();
    }

    // What posing every object, as a fresh pose does, gives at `time`.
    std::vector<ObjectRecord> wholePose(float time)
    {
        root.traverse([time](SceneObject* object) { object->updateAnimation(time); });
        std::vector<ObjectRecord> records;
        std::vector<glm::mat4> matrices;
        collectFrameRecords(root, time, records, matrices);
        return records;
    }

    const RestoreBoneNames restoreBoneNames;
    SceneObject root{"root", glm::mat4(1.0f), nullptr};
    SceneObject* still = nullptr;
    ArmatureObject* dancer = nullptr;
    ScenePose pose{root};
    std::vector<ObjectRecord> objects;
    std::vector<glm::mat4> bones;
};

TEST_F(ScenePoseTest, RewritesOnlyTheRecordsOfWhatMovesAndTheyMatchAWholePose)
{
    EXPECT_TRUE(pose.pose(0.0f, objects, bones)) << "the first pose is a whole one";
    ASSERT_EQ(objects.size(), Records);
    EXPECT_THAT(pose.changed(), ::testing::ElementsAre(Rider, Flag));

    // A mark no pose writes: a record that keeps it was not written.
    for (ObjectRecord& record : objects) {
        record.reserved0 = 7;
    }
    for (const float time : {1.0f, 2.5f, 4.0f}) {
        EXPECT_FALSE(pose.pose(time, objects, bones)) << time;
        const std::vector<ObjectRecord> whole = wholePose(time);
        EXPECT_EQ(objects[Rider].reserved0, 0u) << "the animated object's record is written at " << time;
        EXPECT_EQ(objects[Flag].reserved0, 0u) << "the waving flag's too";
        EXPECT_EQ(objects[Still].reserved0, 7u) << "the still object's record is left alone";
        EXPECT_EQ(objects[Dancer].reserved0, 7u) << "and so is that of a skeleton node without clips";
        for (std::size_t k = 0; k < Records; ++k) {
            ObjectRecord posed = objects[k];
            posed.reserved0 = 0;
            EXPECT_TRUE(sameRecord(posed, whole[k])) << "record " << k << " at " << time;
        }
        for (ObjectRecord& record : objects) {
            record.reserved0 = 7;
        }
    }
    EXPECT_FLOAT_EQ(objects[Rider].modelMatrix[3].x, 8.0f);
}

// A script loaded again gives tracks and clips to other objects: what moves is found again,
// and every frame after still matches a whole pose.
TEST_F(ScenePoseTest, AfterTheTracksChangeWhatMovesIsFoundAgain)
{
    pose.pose(0.0f, objects, bones);
    still->setAnimation(slide());
    dancer->setClips({0.0f}, {"Spin"}, {});
    pose.tracksChanged();
    EXPECT_TRUE(pose.pose(1.0f, objects, bones)) << "the first pose after a change is a whole one";
    EXPECT_THAT(pose.changed(), ::testing::ElementsAre(Rider, Still, Flag, Dancer));
    EXPECT_FALSE(pose.pose(2.0f, objects, bones));
    EXPECT_FLOAT_EQ(objects[Still].modelMatrix[3].x, 4.0f) << "the newly animated object moves";
    EXPECT_FLOAT_EQ(objects[Dancer].modelMatrix[3].x, 4.0f) << "and so does the skeleton node given clips";

    // Its clips taken away, the skeleton node stays where it was last posed, as a whole pose
    // leaves it, and its record is no longer written.
    dancer->setClips({}, {}, {});
    pose.tracksChanged();
    pose.pose(2.0f, objects, bones);
    EXPECT_THAT(pose.changed(), ::testing::ElementsAre(Rider, Still, Flag));
    for (const float time : {3.0f, 0.5f}) {
        pose.pose(time, objects, bones);
        const std::vector<ObjectRecord> whole = wholePose(time);
        for (std::size_t k = 0; k < Records; ++k) {
            EXPECT_TRUE(sameRecord(objects[k], whole[k])) << "record " << k << " at " << time;
        }
    }
    EXPECT_FLOAT_EQ(objects[Dancer].modelMatrix[3].x, 4.0f);
}

// A drag's preview: the object overridden is changed on top of where the script poses it, in
// every frame, never on top of the last change; another object overridden, or the override
// gone, leaves the poses the script alone gives.
TEST_F(ScenePoseTest, AnOverrideChangesItsObjectOnTopOfTheScriptUntilItGoes)
{
    pose.pose(0.0f, objects, bones);
    const PoseChange lifted{{0, 2, 0}, glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0))};
    pose.setOverride(*still, lifted);
    for (const float time : {1.0f, 2.0f}) {
        pose.pose(time, objects, bones);
        EXPECT_FLOAT_EQ(objects[Still].modelMatrix[3].y, 2.0f) << "a still object, lifted once at " << time;
        EXPECT_NEAR(objects[Still].modelMatrix[0].z, -1.0f, 1e-6f) << "and turned a quarter about y";
    }

    SceneObject* mover = SceneObject::findByName(&root, "Mover");
    pose.setOverride(*mover, PoseChange{{0, 0, 3}});
    for (const float time : {2.0f, 3.0f}) {
        pose.pose(time, objects, bones);
        EXPECT_FLOAT_EQ(objects[Rider].modelMatrix[3].x, 2.0f * time) << "the track still plays at " << time;
        EXPECT_FLOAT_EQ(objects[Rider].modelMatrix[3].z, 3.0f) << "with the change on top, below the mover too";
        const std::vector<ObjectRecord> whole = wholePose(time);
        EXPECT_TRUE(sameRecord(objects[Still], whole[Still])) << "the object overridden before is back";
    }

    pose.clearOverride();
    for (const float time : {3.5f, 1.0f}) {
        pose.pose(time, objects, bones);
        const std::vector<ObjectRecord> whole = wholePose(time);
        for (std::size_t k = 0; k < Records; ++k) {
            EXPECT_TRUE(sameRecord(objects[k], whole[k])) << "record " << k << " at " << time;
        }
    }
}

} // namespace
