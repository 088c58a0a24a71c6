/*
 * Drives ArmatureObject through its two jobs, playing scheduled clips and filling the bone matrix
 * list, and checks the results in its fields. Clip tests put tracks into `_animations`, call
 * setClips and then updateAnimation, and read the pose back from `_localTransform`, or from
 * `_worldTransform` for a child. Matrix tests replace the shared `boneNames` list, whose order
 * decides which entry a bone writes, and compare that entry with a product built by hand. The
 * remaining tests cover which object names accept a correction and what state a new object starts
 * in.
 */
#include "scene/armatureobject.h"
#include "scenetesting.h"
#include "support/bonenames.h"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

glm::mat4 translation(float x, float y, float z)
{
    return glm::translate(glm::mat4(1.0f), {x, y, z});
}

// A track whose pose at local time t is the translation by (offset + t, 0, 0) for t in [0, 10].
AnimationTrack slide(float offset)
{
    AnimationTrack track;
    track.times = {0.0f, 10.0f};
    // Unit scale and the identity quaternion (w comes first) leave only the position. The keys lie
    // 10 units apart over 10 s, so x reads as offset plus local time: 102.5 can only be the track
    // with offset 100 at 2.5 s.
    track.keys = {Keyframe{{offset, 0, 0}, {}, 1.0f, glm::quat(1, 0, 0, 0)},
                  Keyframe{{offset + 10.0f, 0, 0}, {}, 1.0f, glm::quat(1, 0, 0, 0)}};
    return track;
}

// Lies on z, where no slide track goes, so a bone that was never posed cannot be mistaken for one
// posed at x = 0.
const glm::mat4 initialPose = translation(0, 0, -7);

// One schedule and one moment to sample it. The three lists run in parallel by clip index but may
// differ in length, which some cases rely on.
struct ClipCase {
    std::string name;
    // GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw
    // bytes of the struct.
    friend void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name; }
    std::vector<float> startTimes;
    std::vector<std::string> clipNames;
    // May be empty, and then no clip loops: with {} a 10 s clip sampled at 25 s stays on its last
    // key.
    std::vector<bool> loops;
    float time;
    // False means the local transform must still be initialPose, and x is then ignored.
    bool posed;
    float x; // expected translation when posed
};

class ClipSchedule : public ::testing::TestWithParam<ClipCase> {};

TEST_P(ClipSchedule, PlaysTheClipStartedLastAtItsLocalTime)
{
    const ClipCase& c = GetParam();
    ArmatureObject bone("Hips", initialPose, nullptr);
    bone._animations["Walk"] = slide(0.0f);
    bone._animations["Run"] = slide(100.0f);
    // Has an entry but no keys, unlike "Dance" in the cases below, which has no entry at all. Both
    // must leave the pose as it was.
    bone._animations["Still"] = AnimationTrack{};
    bone.setClips(c.startTimes, c.clipNames, c.loops);

    bone.updateAnimation(c.time);

    const glm::mat4 expected = c.posed ? translation(c.x, 0, 0) : initialPose;
    EXPECT_TRUE(matricesNear(bone._localTransform, expected, 1e-4f));
}

// The clip with the latest start not after the time is chosen first, and only then is its track
// looked up. At 7.5 Run has been going for 7.5 - 5 = 2.5 s, so x is 102.5. At 6 the chosen clip is
// Dance or Still, and Walk does not step in for it. A looping clip takes its local time modulo the
// track length: 27 - 4 = 23 gives 3, and exactly 20 gives 0, the first key and not the last.
INSTANTIATE_TEST_SUITE_P(
    ArmatureObject, ClipSchedule,
    ::testing::Values(ClipCase{"BeforeTheFirstClip", {0, 5}, {"Walk", "Run"}, {}, -1.0f, false, 0},
                      ClipCase{"FirstClipLocalTime", {0, 5}, {"Walk", "Run"}, {}, 4.9f, true, 4.9f},
                      ClipCase{"SwitchExactlyAtTheStart", {0, 5}, {"Walk", "Run"}, {}, 5.0f, true, 100.0f},
                      ClipCase{"SecondClipLocalTime", {0, 5}, {"Walk", "Run"}, {}, 7.5f, true, 102.5f},
                      ClipCase{"HoldsTheLastKeyUntilTheNextClip", {0, 30}, {"Walk", "Run"}, {}, 25.0f, true, 10.0f},
                      ClipCase{"LateFirstStart", {2, 5}, {"Run", "Walk"}, {}, 3.0f, true, 101.0f},
                      ClipCase{"BeforeALateFirstStart", {2, 5}, {"Run", "Walk"}, {}, 1.9f, false, 0},
                      ClipCase{"ClipWithoutTrackKeepsThePose", {0, 5}, {"Walk", "Dance"}, {}, 6.0f, false, 0},
                      ClipCase{"EmptyTrackKeepsThePose", {0, 5}, {"Walk", "Still"}, {}, 6.0f, false, 0},
                      ClipCase{"NoSchedule", {}, {}, {}, 3.0f, false, 0},
                      // start times beyond the names are never played
                      ClipCase{"FewerNamesThanStartTimes", {0, 5, 8}, {"Walk"}, {}, 9.0f, true, 9.0f},
                      ClipCase{"NoNamesAtAll", {0, 5}, {}, {}, 6.0f, false, 0},
                      ClipCase{"MoreNamesThanStartTimes", {0}, {"Run", "Walk"}, {}, 6.0f, true, 106.0f},
                      // a looping clip starts again each time its 10 s run out, until the next clip
                      ClipCase{"LoopsFromItsStart", {0, 30}, {"Walk", "Run"}, {true, false}, 25.0f, true, 5.0f},
                      ClipCase{"LoopEndsAtTheNextClip", {0, 30}, {"Walk", "Run"}, {true, false}, 31.0f, true, 101.0f},
                      ClipCase{"LoopsExactlyAtItsLength", {0, 30}, {"Walk", "Run"}, {true, false}, 20.0f, true, 0.0f},
                      ClipCase{"LoopCountsFromALateStart", {0, 4}, {"Run", "Walk"}, {false, true}, 27.0f, true, 3.0f},
                      ClipCase{"LastClipLoopsForEver", {0}, {"Walk"}, {true}, 1003.5f, true, 3.5f},
                      ClipCase{"OnlyTheClipMarkedLoops", {0, 30}, {"Walk", "Run"}, {false, true}, 25.0f, true, 10.0f},
                      ClipCase{"EmptyTrackLoopsToNothing", {0}, {"Still"}, {true}, 6.0f, false, 0}),
    [](const auto& testCase) { return testCase.param.name; });

TEST(ArmatureObject, AWholeSubtreeSwitchesClipsTogether)
{
    ArmatureObject root("Armature", glm::mat4(1.0f), nullptr);
    // The parent's child list holds the new object, so this pointer is good only while root lives.
    // The cast relies on the child really being an ArmatureObject.
    auto* child = static_cast<ArmatureObject*>(root.createChild("Spine", glm::mat4(1.0f), &root));
    root._animations["Run"] = slide(100.0f);
    child->_animations["Run"] = slide(0.0f);
    // Neither object has a track for "Walk". At time 3 the clip in force is "Run", 1 s into its
    // track, which gives x = 101 for the root and x = 1 for the child.
    root.traverse([](SceneObject* object) { object->setClips({0.0f, 2.0f}, {"Walk", "Run"}, {}); });
    root.traverse([](SceneObject* object) { object->updateAnimation(3.0f); });

    EXPECT_TRUE(matricesNear(root._localTransform, translation(101, 0, 0), 1e-4f));
    // The child's world transform must already contain the root's new pose: 101 + 1 puts it at x =
    // 102.
    EXPECT_TRUE(matricesNear(child->_worldTransform, translation(101, 0, 0) * translation(1, 0, 0), 1e-4f));
}

// Gives each test a known `boneNames` and transforms to multiply. `_restore` is constructed with
// the fixture, before SetUp overwrites the shared list, and destroyed after the test body, so it
// brackets the change.
class BoneMatrices : public ::testing::Test {
protected:
    void SetUp() override { boneNames = {"Hips", "Body", "Spine"}; }

    // The transforms used here are invertible, so their product is never the zero matrix, and an
    // entry that is still zero was not written.
    std::vector<glm::mat4> zeros() const { return std::vector<glm::mat4>(boneNames.size(), glm::mat4(0.0f)); }

    const glm::mat4 rootLocal = translation(0, 1, 0);
    // Turns about y while the correction turns about x. Such rotations do not commute, so a
    // product taken in the wrong order fails the comparison.
    const glm::mat4 offset
        = glm::inverse(translation(0, 2, 0) * glm::rotate(glm::mat4(1.0f), 0.4f, glm::vec3(0, 1, 0)));
    const glm::mat4 correction = glm::rotate(glm::mat4(1.0f), -glm::half_pi<float>(), glm::vec3(1, 0, 0));

private:
    const RestoreBoneNames _restore;
};

TEST_F(BoneMatrices, BonesWriteWorldTimesOffsetIntoTheirOwnEntry)
{
    ArmatureObject root("Armature", rootLocal, nullptr);
    auto* spine = static_cast<ArmatureObject*>(root.createChild("Spine", translation(0, 0, 3), &root));
    spine->_offsetMatrix = offset;

    std::vector<glm::mat4> matrices = zeros();
    root.writeBoneMatrix(matrices); // not a bone name: nothing written
    spine->writeBoneMatrix(matrices);

    // Entries nobody wrote are compared exactly; only the computed product needs a tolerance.
    EXPECT_EQ(matrices[0], glm::mat4(0.0f));
    EXPECT_EQ(matrices[1], glm::mat4(0.0f));
    EXPECT_TRUE(matricesNear(matrices[2], rootLocal * translation(0, 0, 3) * offset));
}

TEST_F(BoneMatrices, BodyAppliesItsCorrectionAfterTheOffset)
{
    ArmatureObject root("Armature", rootLocal, nullptr);
    auto* body = static_cast<ArmatureObject*>(root.createChild("Body", translation(1, 0, 0), &root));
    body->_offsetMatrix = offset;
    // Asserted, because without a stored correction the comparison below would say nothing about
    // where it is applied.
    ASSERT_TRUE(body->setArmatureCorrection(correction));

    std::vector<glm::mat4> matrices = zeros();
    body->writeBoneMatrix(matrices);
    EXPECT_TRUE(matricesNear(matrices[1], rootLocal * translation(1, 0, 0) * offset * correction));
}

// "Spine1" begins with a listed name, so a lookup by prefix would fill entry 2.
TEST_F(BoneMatrices, NameLookupIsExact)
{
    ArmatureObject root("Armature", glm::mat4(1.0f), nullptr);
    root.createChild("Spine1", glm::mat4(1.0f), &root);
    std::vector<glm::mat4> matrices = zeros();
    root.traverse([&](SceneObject* object) { object->writeBoneMatrix(matrices); });
    EXPECT_EQ(matrices, zeros());
}

// "Spine" has index 2, one past the end of a list of two. The write is skipped, and the list is
// not grown to fit.
TEST_F(BoneMatrices, AListShorterThanTheNamesIsLeftAlone)
{
    ArmatureObject spine("Spine", glm::mat4(1.0f), nullptr);
    std::vector<glm::mat4> matrices(2, glm::mat4(0.0f));
    spine.writeBoneMatrix(matrices);
    EXPECT_EQ(matrices, std::vector<glm::mat4>(2, glm::mat4(0.0f)));
}

struct CorrectionCase {
    std::string name;
    friend void PrintTo(const CorrectionCase& c, std::ostream* os) { *os << c.name; }
    // Expected both as the return value of setArmatureCorrection and as the presence of a value in
    // `_correction`.
    bool kept;
};

class ArmatureCorrection : public ::testing::TestWithParam<CorrectionCase> {};

TEST_P(ArmatureCorrection, OnlyBodyKeepsItAndNoLocalTransformChanges)
{
    const glm::mat4 local = translation(4, 5, 6);
    ArmatureObject object(GetParam().name, local, nullptr);
    // A scale of 2 would show up in the local transform if the correction were multiplied into it,
    // either now or by the later setLocalTransform.
    const glm::mat4 correction = glm::scale(glm::mat4(1.0f), glm::vec3(2.0f));

    EXPECT_EQ(object.setArmatureCorrection(correction), GetParam().kept);
    EXPECT_EQ(object._correction.has_value(), GetParam().kept);
    EXPECT_FALSE(object._armatureCorrection.has_value());
    EXPECT_EQ(object._localTransform, local);

    object.setLocalTransform(translation(1, 1, 1));
    EXPECT_EQ(object._localTransform, translation(1, 1, 1));
}

// A longer name and another letter case are both refused, so the match is on the exact name.
INSTANTIATE_TEST_SUITE_P(ArmatureObject, ArmatureCorrection,
                         ::testing::Values(CorrectionCase{"Body", true}, CorrectionCase{"Body2", false},
                                           CorrectionCase{"body", false}, CorrectionCase{"Hips", false}),
                         [](const auto& testCase) { return testCase.param.name; });

TEST(ArmatureObject, BodyReplacesAnEarlierCorrection)
{
    ArmatureObject body("Body", glm::mat4(1.0f), nullptr);
    EXPECT_TRUE(body.setArmatureCorrection(translation(1, 0, 0)));
    EXPECT_TRUE(body.setArmatureCorrection(translation(2, 0, 0)));
    // Two corrections multiplied together would give x = 3; 2 shows that the later one replaces
    // the first.
    EXPECT_EQ(*body._correction, translation(2, 0, 0));
}

TEST(ArmatureObject, StartsAsANonBoneWithIdentityOffset)
{
    SceneObject root("root", glm::mat4(1.0f), nullptr);
    // The constructor puts the object into the parent's `_children`, which holds it by smart
    // pointer, so the test must not delete it.
    auto* armature = new ArmatureObject("Armature", translation(0, 1, 0), &root);
    EXPECT_EQ(root._children.back().get(), armature);
    EXPECT_EQ(armature->_offsetMatrix, glm::mat4(1.0f));
    EXPECT_FALSE(armature->_isBone);
    EXPECT_FALSE(armature->_correction.has_value());
    EXPECT_TRUE(armature->_animations.empty());
    EXPECT_TRUE(armature->_clipStartTimes.empty());
    EXPECT_TRUE(armature->_clipNames.empty());
}

} // namespace
