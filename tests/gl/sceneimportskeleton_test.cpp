/*
 * Imports skinned and animated models and checks how their bones, vertex weights and clips land in
 * the scene. The bones of all files in a scene go into one shared list, boneNames, with 7 slots; a
 * bone's place in it is also the place of its weight in a vertex record. Much here therefore
 * concerns who gets a slot, in which order, and what happens when too few are left. The animation
 * tests follow channels to the tracks on their bones. Problems do not end an import: they leave a
 * log line, and the affected bone, channel or skin is left out.
 */
#include "sceneimporttesting.h"

#include "modelimport/skeletonadaptation.h"
#include "scene/modelanswer.h"

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>

namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using SceneImportSkeletonTest = SceneImportTest;

// Used for the expected inverse bind matrices: a joint at (0, 1, 1) without rotation has
// translation(0, -1, -1) as its inverse.
glm::mat4 translation(float x, float y, float z)
{
    return glm::translate(glm::mat4(1.0f), {x, y, z});
}

// Fills the record from slot 0 and leaves the remaining slots as BoneWeights sets them up. The
// list must not be longer than the weights array, as the copy does not check.
BoneWeights weightsOf(std::initializer_list<float> leading)
{
    BoneWeights record;
    std::copy(leading.begin(), leading.end(), record.weights.begin());
    return record;
}

// Counts whole-line matches only, so a message that merely contains the text does not count.
long countOf(const std::vector<std::string>& lines, const std::string& line)
{
    return std::count(lines.begin(), lines.end(), line);
}

TEST_F(SceneImportSkeletonTest, TwoFilesSharingABoneNameShareItsIndex)
{
    const Import scene = importFolder("skin/pair"); // SkinA (Hip, Spine), then SkinB (Spine, Head)
    ASSERT_THAT(scene.lines, IsEmpty());
    SceneObject* fileA = scene.root->_children[0].get();
    SceneObject* fileB = scene.root->_children[1].get();

    // Slots are given in order of first appearance. Spine in the second file finds its name
    // already there, so Head gets 2, not 3.
    EXPECT_THAT(boneNames, ElementsAre("Hip", "Spine", "Head"));
    for (auto [file, bone, index] :
         {std::tuple{fileA, "Hip", 0}, {fileA, "Spine", 1}, {fileB, "Spine", 1}, {fileB, "Head", 2}}) {
        const ArmatureObject* object = armatureNamed(file, bone);
        ASSERT_NE(object, nullptr) << bone;
        EXPECT_TRUE(object->_isBone) << bone;
        EXPECT_EQ(object->_boneIndex, index) << bone;
    }
    // Offset matrices are the files' inverse bind matrices, unchanged.
    expectMatrixNear(armatureNamed(fileA, "Hip")->_offsetMatrix, translation(0, -1, -1));
    // Spine has one index but a different offset in each file, (0, -2, -1) here and (0, -1, -1)
    // below. The offset therefore has to live on each file's own armature object, not with the
    // shared name.
    expectMatrixNear(armatureNamed(fileA, "Spine")->_offsetMatrix, translation(0, -2, -1));
    expectMatrixNear(armatureNamed(fileB, "Spine")->_offsetMatrix, translation(0, -1, -1));
    expectMatrixNear(armatureNamed(fileB, "Head")->_offsetMatrix, translation(0, -2, -1));

    const SceneObject* skinA = named(fileA, "MeshA");
    const SceneObject* skinB = named(fileB, "MeshB");
    EXPECT_TRUE(skinA->skinned);
    EXPECT_TRUE(skinB->skinned);
    // Weights are addressed by scene-wide index. MeshB has no Hip, so its slot 0 stays 0 and a
    // vertex split evenly between Spine and Head reads {0, 0.5, 0.5}. The fractions are exact in
    // binary, which allows comparing without a tolerance.
    EXPECT_THAT(skinA->boneWeights, ElementsAre(weightsOf({1.0f}), weightsOf({0.5f, 0.5f}), weightsOf({0.25f, 0.75f})));
    EXPECT_THAT(skinB->boneWeights, ElementsAre(weightsOf({0.0f, 0.0f, 1.0f}), weightsOf({0.0f, 0.5f, 0.5f}),
                                                weightsOf({0.0f, 0.125f, 0.875f})));
}

TEST_F(SceneImportSkeletonTest, BonesWithoutAnArmatureAreSkippedAndTheMeshStaysRigid)
{
    const Import scene = importFile("skin/noarmature.gltf");
    const SceneObject* mesh = named(scene.root.get(), "Loose");
    ASSERT_NE(mesh, nullptr);

    EXPECT_THAT(scene.lines, ElementsAre(AllOf(HasSubstr("Bone Lonely"), HasSubstr(dataPath("skin/noarmature.gltf")),
                                               HasSubstr("no Armature"))));
    // The mesh itself survives and only its skinning is dropped, so no weights and no slot may
    // remain behind.
    EXPECT_TRUE(mesh->_hasMesh);
    EXPECT_FALSE(mesh->skinned);
    EXPECT_THAT(mesh->boneWeights, IsEmpty());
    EXPECT_THAT(boneNames, IsEmpty());
}

TEST_F(SceneImportSkeletonTest, BoneOutsideTheArmatureIsSkippedAndTheOthersStay)
{
    const Import scene = importFile("skin/stray.gltf"); // bones Stray (outside), Kept (inside)
    const SceneObject* mesh = named(scene.root.get(), "Partial");
    ASSERT_NE(mesh, nullptr);

    EXPECT_THAT(scene.lines, ElementsAre(AllOf(HasSubstr("Bone Stray"), HasSubstr(dataPath("skin/stray.gltf")),
                                               HasSubstr("matches nothing below the Armature"))));
    // The skipped bone uses up no slot, so Kept gets index 0.
    EXPECT_THAT(boneNames, ElementsAre("Kept"));
    EXPECT_FALSE(named(scene.root.get(), "Stray")->skinned);
    EXPECT_TRUE(armatureNamed(scene.root.get(), "Kept")->_isBone);
    EXPECT_TRUE(mesh->skinned);
    // The remaining weight stays at 0.5 and is not scaled back up to 1 after Stray is dropped.
    EXPECT_THAT(mesh->boneWeights, ::testing::Each(weightsOf({0.5f})));
}

TEST_F(SceneImportSkeletonTest, FileWhoseBonesDoNotAllFitStaysInItsBindPose)
{
    // Takes 6 of the 7 slots in advance, leaving one for a file that needs two.
    boneNames = {"F0", "F1", "F2", "F3", "F4", "F5"};
    const Import scene = importFile("skin/pair/SkinA.gltf");

    EXPECT_THAT(scene.lines, ElementsAre(AllOf(HasSubstr("The skin of " + dataPath("skin/pair/SkinA.gltf")),
                                               HasSubstr("needs 2 bone slots, but the scene has 1 of its 7 left"),
                                               HasSubstr("bind pose"))));
    // All or nothing: Hip alone would have fitted, but half a skin is not accepted, so the list
    // keeps its 6 names and neither bone is marked.
    EXPECT_EQ(boneNames.size(), 6u);
    EXPECT_FALSE(armatureNamed(scene.root.get(), "Hip")->_isBone);
    EXPECT_FALSE(armatureNamed(scene.root.get(), "Spine")->_isBone);
    EXPECT_FALSE(named(scene.root.get(), "MeshA")->skinned);
}

TEST_F(SceneImportSkeletonTest, BoneIsTheNodeOfItsWholeName)
{
    const Import scene = importFile("skin/likenamed.gltf"); // HipMesh comes before the bone Hip
    ASSERT_THAT(scene.lines, IsEmpty());

    // A search by prefix or by part of the name would stop at HipMesh, which comes first, and mark
    // the mesh node as the bone.
    EXPECT_TRUE(armatureNamed(scene.root.get(), "Hip")->_isBone);
    EXPECT_FALSE(armatureNamed(scene.root.get(), "HipMesh")->_isBone);
    EXPECT_TRUE(named(scene.root.get(), "HipMesh")->skinned);
}

// The show's own skinned file (Zebra, four bones) keeps its slots when a model brought in
// sorts before it: the brought model takes what is left, or stays in its bind pose.
TEST_F(SceneImportSkeletonTest, ShowsOwnFilesTakeTheirBoneSlotsBeforeModelsBroughtIn)
{
    struct Case {
        std::string source; // a skin without an Armature, brought in as Aardvark
        // The expected shared list after loading, in slot order; the brought model's bone carries
        // its model's name in front.
        std::vector<std::string> boneNames;
        bool broughtMoves;
    };
    // Zebra uses 4 of 7 slots and leaves 3. The single bone of the first source fits and becomes
    // the fifth name; the four bones of the second do not, so none is added.
    const std::vector<Case> cases{
        {"skin/noarmature.gltf", {"Z1", "Z2", "Z3", "Z4", "Aardvark:Lonely"}, true},
        {"skin/fourbones.gltf", {"Z1", "Z2", "Z3", "Z4"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        // The list outlives a loaded scene, so without this the second round would start with the
        // five names of the first.
        boneNames.clear();
        const std::filesystem::path folder = stage() / "slots";
        // Starts from an empty folder, as loadScene reads whatever lies in it.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(dataPath("skin/slots/Zebra.gltf"), folder / "Zebra.gltf");
        Assimp::Importer reader;
        const aiScene* read = reader.ReadFile(dataPath(c.source), 0);
        ASSERT_NE(read, nullptr);
        aiScene* model = reader.GetOrphanedScene();
        // Has to run before the export: it gives a skin without an Armature a form the importer
        // accepts, with bone names prefixed, so Lonely becomes Aardvark:Lonely.
        adaptSkeleton(*model, "Aardvark", BoneWeights::MaximumBones);
        modelanswer::markBroughtIn(*model);
        Assimp::Exporter writer;
        ASSERT_EQ(writer.Export(model, "assbin", (folder / "Aardvark.assbin").string()), AI_SUCCESS);
        delete model;

        // Must exist before the load, or the lines logged during it would be missed.
        const LogCapture log;
        const std::unique_ptr<SceneObject> root = loadScene(folder.string());

        // The children keep their alphabetical order even though the bones of Zebra come first in
        // the list; slot order and scene order are separate things.
        EXPECT_THAT(childNames(*root), ElementsAre("Aardvark", "Zebra"));
        EXPECT_THAT(boneNames, ElementsAreArray(c.boneNames));
        EXPECT_TRUE(named(root.get(), "ZebraSkin")->skinned);
        // The two sources name their mesh differently.
        const std::string broughtSkin = c.broughtMoves ? "Loose" : "Quad";
        EXPECT_EQ(named(root.get(), broughtSkin)->skinned, c.broughtMoves);
        if (c.broughtMoves) {
            EXPECT_THAT(log.lines(), IsEmpty());
        } else {
            EXPECT_THAT(log.lines(), ElementsAre(AllOf(HasSubstr("Aardvark.assbin"), HasSubstr("4 bone slots"),
                                                       HasSubstr("the scene has 3 of its 7 left"))));
        }
    }
}

TEST_F(SceneImportSkeletonTest, ChannelsBecomeTracksInSecondsOnTheirBones)
{
    const Import scene = importFile("animation/clips.gltf");
    SceneObject* root = scene.root.get();

    const ArmatureObject* elbow = armatureNamed(root, "Elbow");
    ASSERT_NE(elbow, nullptr);
    ASSERT_EQ(elbow->_animations.size(), 2u);
    const AnimationTrack& wave = elbow->_animations.at("Wave");
    EXPECT_THAT(wave.times, ElementsAre(0.0f, 0.5f, 1.25f));
    ASSERT_EQ(wave.keys.size(), 3u);
    EXPECT_EQ(wave.keys[1].position, glm::vec3(1, 2, 3));
    // A quarter turn about y is the quaternion (0, sin 45°, 0, cos 45°), and both the sine and the
    // cosine are the square root of 0.5, about 0.707.
    const float half = std::sqrt(0.5f);
    EXPECT_NEAR(wave.keys[1].rotation.x, 0.0f, 1e-6f);
    EXPECT_NEAR(wave.keys[1].rotation.y, half, 1e-6f);
    EXPECT_NEAR(wave.keys[1].rotation.z, 0.0f, 1e-6f);
    EXPECT_NEAR(wave.keys[1].rotation.w, half, 1e-6f);
    EXPECT_EQ(wave.keys[1].angles, eulerAngles(wave.keys[1].rotation));
    // The angle is allowed more error, 1e-3 against 1e-6, because near a quarter turn a tiny
    // rounding error in the quaternion grows when it is turned into an angle.
    EXPECT_NEAR(wave.keys[1].angles.y, glm::half_pi<float>(), 1e-3f);
    EXPECT_EQ(wave.keys[1].scale, 1.0f);
    // Each clip has its own track on the bone, found by the animation's name, with its own number
    // of keys.
    const AnimationTrack& idle = elbow->_animations.at("Idle");
    EXPECT_THAT(idle.times, ElementsAre(0.0f, 2.0f));
    EXPECT_EQ(idle.keys[0].position, glm::vec3(7, 7, 7));

    // Leg: rotation key 1 at 0.75 s against position key 1 at 1 s; the position time wins.
    const AnimationTrack& leg = armatureNamed(root, "Leg")->_animations.at("Wave");
    EXPECT_THAT(leg.times, ElementsAre(0.0f, 1.0f));
    // Only the time of the rotation key gives way; its value is still used, paired with the
    // position key by index.
    EXPECT_NEAR(leg.keys[1].rotation.y, half, 1e-6f);
    // Hand: scaling keys are checked and otherwise ignored.
    EXPECT_EQ(armatureNamed(root, "Hand")->_animations.at("Wave").keys.size(), 2u);
    // Foot: 2 position against 3 rotation keys, read in pairs up to the position keys.
    const AnimationTrack& foot = armatureNamed(root, "Foot")->_animations.at("Wave");
    // The third rotation key has no position to pair with and is dropped, leaving two keys.
    EXPECT_THAT(foot.times, ElementsAre(0.0f, 1.0f));
    EXPECT_EQ(foot.keys[1].position, glm::vec3(1, 0, 0));
    EXPECT_NEAR(foot.keys[1].rotation.y, half, 1e-6f);
    // Toe: 3 position against 2 rotation keys, skipped whole.
    EXPECT_THAT(armatureNamed(root, "Toe")->_animations, IsEmpty());
}

TEST_F(SceneImportSkeletonTest, AnimationProblemsAreReportedOneLineEach)
{
    const Import scene = importFile("animation/clips.gltf");
    const std::string file = dataPath("animation/clips.gltf");

    EXPECT_EQ(countOf(scene.lines, "Error: Position and rotation timings do not match."), 2); // Leg, Foot
    // The text is compared exactly, so its spelling has to follow the message the importer logs.
    EXPECT_EQ(countOf(scene.lines, "Error: Invalid animaion keys."), 2);                      // Foot, Toe
    // Hand scales by 1.05, 1.06, 0.94, (0.945, 1.0555), (0.9, 1.2) and 1: three keys round off 1.
    EXPECT_EQ(countOf(scene.lines, "Error: Scaling in animation not supported"), 3);
    EXPECT_THAT(scene.lines, Contains(AllOf(HasSubstr("Channel Toe of animation Wave in " + file),
                                            HasSubstr("3 position and 2 rotation keys; it is skipped"))));
    EXPECT_THAT(scene.lines, Contains(AllOf(HasSubstr("Channel Ghost of animation Wave in " + file),
                                            HasSubstr("matches nothing below the Armature"))));
    // The sum of the above, 2 + 2 + 3 + 1 + 1 = 9, so any further message makes the test fail.
    EXPECT_EQ(scene.lines.size(), 9u);
}

TEST_F(SceneImportSkeletonTest, AnimationWithoutTicksPerSecondIsSkipped)
{
    const Import scene = importFile("animation/zeroticks.x");
    const ArmatureObject* bone = armatureNamed(scene.root.get(), "Bone");
    ASSERT_NE(bone, nullptr);

    // Key times become seconds by way of the tick rate, so without one there is nothing to convert
    // with and the whole animation is left out with a single line.
    EXPECT_THAT(scene.lines, ElementsAre(AllOf(HasSubstr("Animation Limp in " + dataPath("animation/zeroticks.x")),
                                               HasSubstr("no ticks per second"))));
    EXPECT_THAT(bone->_animations, IsEmpty());
}

} // namespace
