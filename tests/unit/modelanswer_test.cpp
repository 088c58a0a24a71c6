/*
 * Checks the answer a helper gives for one model file: a letter for the kind of outcome, followed
 * by the scene or a reason. answerFor reads the file and builds that string, and sceneParts splits
 * a scene's body into the mesh names and the assbin data. The tests follow scenes through both
 * steps and compare them with what assimp reads directly. They also cover damaged files, bodies
 * cut short and node chains that are too deep.
 */
#include "scene/modelanswer.h"

#include "importtesting.h"

#include "scene/importhelpers.h"

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace fs = std::filesystem;

namespace {

using ::testing::ElementsAre;

// Empty is asked first, so that answer[0] is read from an answer that has a letter. A refusal
// ('R') and an unknown letter both end as Failed.
ImportOutcome::Kind kindOf(const std::string& answer)
{
    return answer.empty()     ? ImportOutcome::Kind::Failed
           : answer[0] == 'S' ? ImportOutcome::Kind::Scene
           : answer[0] == 'N' ? ImportOutcome::Kind::Null
                              : ImportOutcome::Kind::Failed;
}

TEST(ModelAnswer, SceneComesBackThroughAssbinAsTheImporterReadIt)
{
    // An Importer owns the scene it read and frees it on its next read or when it goes. Three of
    // them keep the direct scene and the returned one alive side by side.
    Assimp::Importer direct;
    const aiScene* read = direct.ReadFile(importData + "animation/clips.gltf", modelanswer::ImportFlags);
    ASSERT_NE(read, nullptr);

    Assimp::Importer helper;
    const std::string answer = modelanswer::answerFor(helper, importData + "animation/clips.gltf");
    ASSERT_EQ(kindOf(answer), ImportOutcome::Kind::Scene);
    const auto parts = modelanswer::sceneParts(std::string_view(answer).substr(1));
    ASSERT_TRUE(parts);
    Assimp::Importer program;
    // Data in memory has no file extension, so "assbin" names the format. The flags are 0 so that
    // no further processing changes the scene before it is compared.
    const aiScene* back = program.ReadFileFromMemory(parts->assbin.data(), parts->assbin.size(), 0, "assbin");
    ASSERT_NE(back, nullptr) << program.GetErrorString();

    EXPECT_EQ(back->mNumMeshes, read->mNumMeshes);
    EXPECT_EQ(back->mNumAnimations, read->mNumAnimations);
    const aiNode* toe = back->mRootNode->FindNode("Toe");
    ASSERT_NE(toe, nullptr);
    // The parent's name shows that the node tree came back, not just a list of nodes.
    EXPECT_EQ(std::string(toe->mParent->mName.C_Str()), "Armature");
    const aiNodeAnim& channel = *back->mAnimations[0]->mChannels[0];
    const aiNodeAnim& original = *read->mAnimations[0]->mChannels[0];
    EXPECT_EQ(std::string(channel.mNodeName.C_Str()), std::string(original.mNodeName.C_Str()));
    ASSERT_EQ(channel.mNumPositionKeys, original.mNumPositionKeys);
    for (unsigned int k = 0; k < channel.mNumPositionKeys; ++k) {
        // Times and positions are compared exactly: the trip through the binary format must not
        // round them.
        EXPECT_EQ(channel.mPositionKeys[k].mTime, original.mPositionKeys[k].mTime);
        EXPECT_EQ(channel.mPositionKeys[k].mValue, original.mPositionKeys[k].mValue);
    }
}

// The import step's files keep the path they were written to near their start, where assimp
// looks for words that name a format; a show kept under a folder named "fbx" must not send
// them to the FBX reader.
TEST(ModelAnswer, AConvertedModelIsReadAsWhatItIsWhateverItsPathSays)
{
    Assimp::Importer reader;
    const aiScene* read = reader.ReadFile(importData + "animation/clips.gltf", modelanswer::ImportFlags);
    ASSERT_NE(read, nullptr);
    const ScratchFolder folder;
    // The folder names hold words that name other formats, and the exporter writes this path into
    // the file.
    const fs::path shows = folder.path() / "fbx" / "solid ply obj";
    fs::create_directories(shows);
    const std::string converted = (shows / "Clips.qmodel").string();
    Assimp::Exporter exporter;
    ASSERT_EQ(exporter.Export(read, "assbin", converted), aiReturn_SUCCESS) << exporter.GetErrorString();

    Assimp::Importer helper;
    const std::string answer = modelanswer::answerFor(helper, converted);
    ASSERT_EQ(kindOf(answer), ImportOutcome::Kind::Scene) << answer;
    const auto parts = modelanswer::sceneParts(std::string_view(answer).substr(1));
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->meshNames.size(), read->mNumMeshes);

    // Same path, other content: the file is now judged by what it holds, so the answer must turn
    // from a scene to 'N'.
    std::ofstream(converted, std::ios::trunc) << "not a scene";
    EXPECT_EQ(kindOf(modelanswer::answerFor(helper, converted)), ImportOutcome::Kind::Null);
}

TEST(ModelAnswer, MeshNamesTravelAheadOfTheAssbinWhichDropsThem)
{
    Assimp::Importer importer;
    const std::string answer = modelanswer::answerFor(importer, importData + "geometry/mixed.obj");
    ASSERT_EQ(kindOf(answer), ImportOutcome::Kind::Scene);
    const std::string_view body = std::string_view(answer).substr(1);
    const auto parts = modelanswer::sceneParts(body);
    ASSERT_TRUE(parts);
    EXPECT_THAT(parts->meshNames, ElementsAre("Mixed"));
    EXPECT_EQ(parts->assbin.substr(0, 8), "ASSIMP.b");
    // Six bytes hold the count but end before the name does, and two end within the count. Both
    // must give nothing instead of reading past the end.
    EXPECT_FALSE(modelanswer::sceneParts(body.substr(0, 6))) << "a name cut short";
    EXPECT_FALSE(modelanswer::sceneParts(body.substr(0, 2))) << "a count cut short";
}

TEST(ModelAnswer, UnreadableFileGivesTheImportersReason)
{
    Assimp::Importer importer;
    const std::string answer = modelanswer::answerFor(importer, importData + "scan/broken.gltf");
    EXPECT_EQ(kindOf(answer), ImportOutcome::Kind::Null);
    // One character would be the kind letter alone, without a reason.
    EXPECT_GT(answer.size(), 1u) << "no reason given";
}

TEST(ModelAnswer, NodeChainsDeeperThanTheProgramSurvivesAreRefused)
{
    const ScratchFolder folder;
    Assimp::Importer deepest;
    // The chain at the limit passes and the one a single node longer is refused, which pins the
    // limit from both sides.
    const std::string accepted
        = modelanswer::answerFor(deepest, folder.write("deepest.gltf", nodeChain(modelanswer::DeepestNesting)));
    EXPECT_EQ(kindOf(accepted), ImportOutcome::Kind::Scene);

    Assimp::Importer tooDeep;
    const std::string refused
        = modelanswer::answerFor(tooDeep, folder.write("deeper.gltf", nodeChain(modelanswer::DeepestNesting + 1)));
    // The text starts with the letter 'R' of a refusal. It spells out 1000, so it has to change
    // along with DeepestNesting.
    EXPECT_EQ(refused, "Rits nodes are nested more than 1000 levels deep");
}

} // namespace
