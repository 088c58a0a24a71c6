/*
 * Imports skinned model files through the scene loader and checks which slots their bones get in
 * boneNames, the table that all files of a scene share. A bone's position in that table is the
 * index its armature object carries and the place its weight takes in every vertex, so the tests
 * compare names, indices and weights together. The table has seven slots here, and a file gets
 * room for all its new bones or none. A refused file logs one line and stays unskinned. The table
 * outlives a single load, so tests set or clear it before loading when its contents matter.
 */
#include "sceneimporttesting.h"

#include "modelimport/skeletonadaptation.h"
#include "scene/modelanswer.h"

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gmock/gmock.h>

namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using SkinBindingTest = SceneImportTest;

glm::mat4 translation(float x, float y, float z)
{
    return glm::translate(glm::mat4(1.0f), {x, y, z});
}

TEST_F(SkinBindingTest, TwoFilesSharingABoneNameShareItsIndex)
{
    const Import scene = importFolder("skin/pair"); // SkinA (Hip, Spine), then SkinB (Spine, Head)
    ASSERT_THAT(scene.lines, IsEmpty());
    SceneObject* fileA = scene.root->_children[0].get();
    SceneObject* fileB = scene.root->_children[1].get();

    // Spine occurs in both files but takes one entry, so Head, the fourth bone read, gets index 2
    // and not 3.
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
    // Spine has a different offset in each file, (0, -2, -1) here and (0, -1, -1) in SkinB. The
    // offset therefore has to stay with each file's armature object and cannot be stored once per
    // shared index.
    expectMatrixNear(armatureNamed(fileA, "Spine")->_offsetMatrix, translation(0, -2, -1));
    expectMatrixNear(armatureNamed(fileB, "Spine")->_offsetMatrix, translation(0, -1, -1));
    expectMatrixNear(armatureNamed(fileB, "Head")->_offsetMatrix, translation(0, -2, -1));

    const SceneObject* skinA = named(fileA, "MeshA");
    const SceneObject* skinB = named(fileB, "MeshB");
    EXPECT_TRUE(skinA->skinned);
    EXPECT_TRUE(skinB->skinned);
    EXPECT_THAT(skinA->boneWeights, ElementsAre(weightsOf({1.0f}), weightsOf({0.5f, 0.5f}), weightsOf({0.25f, 0.75f})));
    // Weights are placed by scene index, not by the file's own bone order. SkinB's bones sit at 1
    // and 2, so place 0, which is Hip, is zero: the last vertex has 0.125 on Spine and 0.875 on
    // Head.
    EXPECT_THAT(skinB->boneWeights, ElementsAre(weightsOf({0.0f, 0.0f, 1.0f}), weightsOf({0.0f, 0.5f, 0.5f}),
                                                weightsOf({0.0f, 0.125f, 0.875f})));
}

TEST_F(SkinBindingTest, FileWhoseBonesDoNotAllFitStaysInItsBindPose)
{
    // Six of seven slots are taken by names that SkinA does not use. It can share none of them and
    // needs two new slots where one is left.
    boneNames = {"F0", "F1", "F2", "F3", "F4", "F5"};
    const Import scene = importFile("skin/pair/SkinA.gltf");

    EXPECT_THAT(scene.lines, ElementsAre(AllOf(HasSubstr("The skin of " + dataPath("skin/pair/SkinA.gltf")),
                                               HasSubstr("needs 2 bone slots, but the scene has 1 of its 7 left"),
                                               HasSubstr("bind pose"))));
    // Hip alone would have fitted into the last slot. The unchanged size shows that no part of a
    // refused skin is entered.
    EXPECT_EQ(boneNames.size(), 6u);
    EXPECT_FALSE(armatureNamed(scene.root.get(), "Hip")->_isBone);
    EXPECT_FALSE(armatureNamed(scene.root.get(), "Spine")->_isBone);
    EXPECT_FALSE(named(scene.root.get(), "MeshA")->skinned);
}

// The show's own skinned file (Zebra, four bones) keeps its slots when a model brought in
// sorts before it: the brought model takes what is left, or stays in its bind pose.
TEST_F(SkinBindingTest, ShowsOwnFilesTakeTheirBoneSlotsBeforeModelsBroughtIn)
{
    struct Case {
        std::string source; // a skin without an Armature, brought in as Aardvark
        std::vector<std::string> boneNames;
        bool broughtMoves;
    };
    // Zebra's four bones leave 7 - 4 = 3 slots. The first source needs one and becomes the fifth
    // name; the second needs four and is refused.
    const std::vector<Case> cases{
        {"skin/noarmature.gltf", {"Z1", "Z2", "Z3", "Z4", "Aardvark:Lonely"}, true},
        {"skin/fourbones.gltf", {"Z1", "Z2", "Z3", "Z4"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        boneNames.clear();
        const std::filesystem::path folder = stage() / "slots";
        // Both cases use the same folder, and copy_file fails when its target already exists.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(dataPath("skin/slots/Zebra.gltf"), folder / "Zebra.gltf");
        Assimp::Importer reader;
        const aiScene* read = reader.ReadFile(dataPath(c.source), 0);
        ASSERT_NE(read, nullptr);
        // This hands ownership of the scene from the importer to the test, which may then change
        // it and has to delete it after the export.
        aiScene* model = reader.GetOrphanedScene();
        // The skeleton is adapted and the mark is set before the export, because the loader sees
        // only what is written to the file.
        adaptSkeleton(*model, "Aardvark", BoneWeights::MaximumBones);
        modelanswer::markBroughtIn(*model);
        Assimp::Exporter writer;
        ASSERT_EQ(writer.Export(model, "assbin", (folder / "Aardvark.assbin").string()), AI_SUCCESS);
        delete model;

        const LogCapture log;
        const std::unique_ptr<SceneObject> root = loadScene(folder.string());

        // Aardvark is the first child although Zebra holds the first four indices, so slots are
        // not handed out in child order.
        EXPECT_THAT(childNames(*root), ElementsAre("Aardvark", "Zebra"));
        EXPECT_THAT(boneNames, ElementsAreArray(c.boneNames));
        EXPECT_TRUE(named(root.get(), "ZebraSkin")->skinned);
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

} // namespace
