/*
 * Checks how an imported scene is reshaped so that its skeleton and clips can be played.
 * SceneMaker builds a small assimp scene: nodes, meshes, bones and clips are added first, then
 * scene() hands them over to an aiScene. adaptSkeleton changes that scene in place, given a model
 * name and the number of free bone slots, and returns a report. The tests compare both the changed
 * scene and the report, often through pointers kept from before the call.
 */
#include "modelimport/skeletonadaptation.h"

#include <assimp/scene.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

// Small scenes built in code, as a format reader hands them over.
class SceneMaker {
public:
    // The scene owns its root node and, through it, all the nodes below, and frees them with
    // itself.
    SceneMaker() : _scene(std::make_unique<aiScene>()) { _scene->mRootNode = new aiNode("Root"); }

    aiNode* root() const { return _scene->mRootNode; }

    aiNode* node(const std::string& name, aiNode* parent)
    {
        auto* made = new aiNode(name);
        // addChildren also sets the child's parent and copies the pointer into the parent's own
        // array, so passing the address of a local is fine.
        parent->addChildren(1, &made);
        return made;
    }

    // A mesh of `vertices` vertices on `holder`, which refers to it.
    aiMesh* mesh(aiNode* holder, unsigned vertices)
    {
        auto* made = new aiMesh;
        made->mNumVertices = vertices;
        made->mVertices = new aiVector3D[vertices];
        _meshes.push_back(made);
        // A node refers to a mesh by its index in the scene, not by pointer. The index is the
        // mesh's place in _meshes, which scene() keeps. There is room for one mesh on a node; a
        // second call for the same holder would replace the first.
        holder->mMeshes = new unsigned int[1]{static_cast<unsigned int>(_meshes.size() - 1)};
        holder->mNumMeshes = 1;
        return made;
    }

    // Adds a bone with its weights by vertex number. Bones wait in _bones until scene() knows how
    // many the mesh has, and they keep the order in which they were added.
    void bone(aiMesh* mesh, const std::string& name, const std::map<unsigned, float>& weights)
    {
        auto* made = new aiBone;
        made->mName.Set(name);
        made->mNumWeights = static_cast<unsigned int>(weights.size());
        made->mWeights = new aiVertexWeight[weights.size()];
        unsigned int w = 0;
        for (const auto& [vertex, weight] : weights) {
            made->mWeights[w++] = aiVertexWeight(vertex, weight);
        }
        _bones[mesh].push_back(made);
    }

    // A clip turning `node` with `turns` rotation keys and one position key.
    void clip(const std::string& name, const std::string& node, unsigned turns = 2)
    {
        auto* channel = new aiNodeAnim;
        channel->mNodeName.Set(node);
        channel->mNumPositionKeys = 1;
        // A single position key against several rotation keys is on purpose: it lets a test see
        // the position being repeated for each turn.
        channel->mPositionKeys = new aiVectorKey[1]{aiVectorKey(0.0, aiVector3D(1.0f, 2.0f, 3.0f))};
        channel->mNumRotationKeys = turns;
        channel->mRotationKeys = new aiQuatKey[turns];
        for (unsigned k = 0; k < turns; ++k) {
            // Keys lie 10 ticks apart, one second at 10 ticks per second, and turn by a further
            // 0.5 radians each about the y axis: 0, 0.5, 1.0.
            channel->mRotationKeys[k]
                = aiQuatKey(10.0 * k, aiQuaternion(aiVector3D(0, 1, 0), 0.5f * static_cast<float>(k)));
        }
        auto* animation = new aiAnimation;
        animation->mName.Set(name);
        animation->mTicksPerSecond = 10.0;
        animation->mNumChannels = 1;
        animation->mChannels = new aiNodeAnim* [1] { channel };
        _animations.push_back(animation);
    }

    void morphTarget(aiMesh* mesh)
    {
        mesh->mNumAnimMeshes = 1;
        mesh->mAnimMeshes = new aiAnimMesh* [1] { new aiAnimMesh };
    }

    // Moves what was collected into assimp's counted arrays. Call it once, after everything has
    // been added: a second call would allocate the arrays again, and anything added later would
    // not be in the scene. The scene stays owned by the maker, which therefore has to outlive the
    // reference.
    aiScene& scene()
    {
        // assimp frees an array only when its count is not zero, so none is made for nothing.
        const auto arrayOf = [](const auto& items, unsigned int& count, auto*& array) {
            count = static_cast<unsigned int>(items.size());
            if (!items.empty()) {
                // Dereferencing the array pointer gives a reference type, which new[] cannot make,
                // so the reference is taken off to get the element type.
                array = new std::remove_reference_t<decltype(*array)>[items.size()];
                std::copy(items.begin(), items.end(), array);
            }
        };
        arrayOf(_meshes, _scene->mNumMeshes, _scene->mMeshes);
        for (aiMesh* mesh : _meshes) {
            arrayOf(_bones[mesh], mesh->mNumBones, mesh->mBones);
        }
        arrayOf(_animations, _scene->mNumAnimations, _scene->mAnimations);
        return *_scene;
    }

private:
    std::unique_ptr<aiScene> _scene;
    std::vector<aiMesh*> _meshes;
    std::map<aiMesh*, std::vector<aiBone*>> _bones;
    std::vector<aiAnimation*> _animations;
};

std::vector<std::string> boneNamesOf(const aiMesh& mesh)
{
    std::vector<std::string> names;
    for (unsigned int b = 0; b < mesh.mNumBones; ++b) {
        names.emplace_back(mesh.mBones[b]->mName.C_Str());
    }
    return names;
}

// Each vertex's weights added up over the mesh's bones.
std::map<unsigned, float> weightTotals(const aiMesh& mesh)
{
    // Only vertices that some bone names get an entry, so the size of the map is the number of
    // vertices still skinned.
    std::map<unsigned, float> totals;
    for (unsigned int b = 0; b < mesh.mNumBones; ++b) {
        for (unsigned int w = 0; w < mesh.mBones[b]->mNumWeights; ++w) {
            totals[mesh.mBones[b]->mWeights[w].mVertexId] += mesh.mBones[b]->mWeights[w].mWeight;
        }
    }
    return totals;
}

std::vector<std::string> nodeNames(const aiNode& node)
{
    // The node comes before its children and each child's branch is finished before the next, the
    // order in which a depth-first search meets them.
    std::vector<std::string> names{node.mName.C_Str()};
    for (unsigned int i = 0; i < node.mNumChildren; ++i) {
        const std::vector<std::string> below = nodeNames(*node.mChildren[i]);
        names.insert(names.end(), below.begin(), below.end());
    }
    return names;
}

// Root holds a mesh named like a bone ahead of the skeleton Hip → Arm, which skins it.
struct Rig {
    SceneMaker maker;
    // Members are initialized in the order they are declared, so the maker has to stand first and
    // hip before arm, which hangs below it.
    aiNode* hip = maker.node("Hip", maker.root());
    aiNode* arm = maker.node("Arm", hip);
    aiMesh* skin = nullptr;

    Rig()
    {
        aiNode* holder = maker.node("ArmMesh", maker.root());
        // Hip was added first and the holder second; both places are written again to swap them. A
        // search by part of a name would now meet ArmMesh before Arm.
        maker.root()->mChildren[0] = holder; // the mesh node comes first in the file
        maker.root()->mChildren[1] = hip;
        skin = maker.mesh(holder, 3);
        // Vertex 1 is shared half and half between the two bones; vertices 0 and 2 belong wholly
        // to one.
        maker.bone(skin, "Hip", {{0, 1.0f}, {1, 0.5f}});
        maker.bone(skin, "Arm", {{1, 0.5f}, {2, 1.0f}});
    }
};

TEST(SkeletonAdaptationTest, SkinWithoutArmatureGetsOneAboveItAndBonesOfItsOwn)
{
    Rig rig;
    // Kept from before the call, to show that the file's own root is moved below the Armature and
    // not copied.
    aiNode* fileRoot = rig.maker.root();
    aiScene& scene = rig.maker.scene();

    const SkeletonReport report = adaptSkeleton(scene, "Rigged", 7);

    EXPECT_EQ(std::string(scene.mRootNode->mName.C_Str()), "Rigged");
    ASSERT_EQ(scene.mRootNode->mNumChildren, 1u);
    const aiNode* armature = scene.mRootNode->mChildren[0];
    EXPECT_EQ(std::string(armature->mName.C_Str()), "Armature");
    ASSERT_EQ(armature->mNumChildren, 1u);
    EXPECT_EQ(armature->mChildren[0], fileRoot);
    // An identity transformation, so the added node does not move the model.
    EXPECT_EQ(armature->mTransformation, aiMatrix4x4());

    // Each bone names its own joint exactly, and no other node holds a bone's name in its own.
    EXPECT_THAT(boneNamesOf(*rig.skin), ElementsAre("Rigged:Hip", "Rigged:Arm"));
    EXPECT_EQ(scene.mRootNode->FindNode("Rigged:Hip"), rig.hip);
    EXPECT_EQ(scene.mRootNode->FindNode("Rigged:Arm"), rig.arm);
    // Simply putting the model's name in front of ArmMesh would give Rigged:ArmMesh, which
    // contains Rigged:Arm and would fail here.
    for (const std::string& name : nodeNames(*scene.mRootNode)) {
        if (name != "Rigged:Hip" && name != "Rigged:Arm") {
            EXPECT_EQ(name.find("Rigged:Arm"), std::string::npos) << name;
            EXPECT_EQ(name.find("Rigged:Hip"), std::string::npos) << name;
        }
    }
    EXPECT_EQ(report.bonesInFile, 2u);
    EXPECT_EQ(report.bones, 2u);
    EXPECT_THAT(report.adapted, Contains("Armature added"));
    EXPECT_THAT(report.leftOut, IsEmpty());
}

TEST(SkeletonAdaptationTest, NodesOfTheFileNamedArmatureBecomePlainNodes)
{
    SceneMaker maker;
    aiNode* own = maker.node("Armature", maker.root());
    aiNode* bone = maker.node("Bone", own);
    maker.bone(maker.mesh(maker.node("Body", own), 1), "Bone", {{0, 1.0f}});
    aiScene& scene = maker.scene();

    adaptSkeleton(scene, "Blend", 7);

    EXPECT_EQ(std::string(own->mName.C_Str()), "Blend:Armature");
    EXPECT_EQ(std::string(bone->mName.C_Str()), "Blend:Bone");
    std::vector<std::string> names = nodeNames(*scene.mRootNode);
    // The one left is the node that was added above the file's root; the file's own now has the
    // model's name in front.
    EXPECT_EQ(std::count(names.begin(), names.end(), "Armature"), 1);
}

// Bone i of a star of 500 under a root bone holds i / 500 of vertex i, the root the rest, so
// the bones of least influence are those with the lowest numbers.
TEST(SkeletonAdaptationTest, MoreBonesThanFreeSlotsAreMergedIntoTheirParents)
{
    struct Case {
        unsigned slots;
        std::vector<std::string> kept;
        std::string said;
    };
    const std::vector<Case> cases{
        {7,
         {"Star:B0", "Star:B494", "Star:B495", "Star:B496", "Star:B497", "Star:B498", "Star:B499"},
         "493 bones merged into their parents to fit 7 free bone slots"},
        {1, {"Star:B0"}, "499 bones merged into their parents to fit 1 free bone slot"},
        {0, {}, "no bone slot is free"},
        {500, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slots);
        SceneMaker maker;
        aiNode* root = maker.node("B0", maker.root());
        aiMesh* mesh = maker.mesh(maker.node("Mesh", maker.root()), 500);
        std::map<unsigned, float> rootWeights;
        for (unsigned i = 1; i < 500; ++i) {
            const float share = static_cast<float>(i) / 500.0f;
            maker.node("B" + std::to_string(i), root);
            maker.bone(mesh, "B" + std::to_string(i), {{i, share}});
            // B1 takes 0.002 of vertex 1 and the root the other 0.998, so merging B1 brings the
            // root to 1 there.
            rootWeights[i] = 1.0f - share;
        }
        // Vertex 0 has no bone of the star, so the root holds it wholly and all 500 vertices are
        // skinned.
        rootWeights[0] = 1.0f;
        maker.bone(mesh, "B0", rootWeights);
        aiScene& scene = maker.scene();

        const SkeletonReport report = adaptSkeleton(scene, "Star", c.slots);

        EXPECT_EQ(report.bonesInFile, 500u);
        // As many slots as bones is still enough: nothing is merged, and the kept list is not used
        // for this case.
        if (c.slots >= 500) {
            EXPECT_EQ(report.bones, 500u);
            EXPECT_EQ(mesh->mNumBones, 500u);
            continue;
        }
        EXPECT_EQ(report.bones, c.kept.size());
        EXPECT_THAT(boneNamesOf(*mesh), UnorderedElementsAreArray(c.kept));
        const std::vector<std::string> said = c.kept.empty() ? report.leftOut : report.adapted;
        EXPECT_THAT(said, Contains(HasSubstr(c.said)));
        // What a merged bone held is on its parent now: every vertex is still wholly weighted.
        for (const auto& [vertex, total] : weightTotals(*mesh)) {
            EXPECT_NEAR(total, 1.0f, 1e-5f) << "vertex " << vertex;
        }
        // Without a slot the mesh loses its bones, so no vertex is weighted; otherwise no vertex
        // may drop out in the merging.
        EXPECT_EQ(weightTotals(*mesh).size(), c.kept.empty() ? 0u : 500u);
    }
}

TEST(SkeletonAdaptationTest, ClipsKeepTheirNamesAndUnnamedOnesAreNumbered)
{
    SceneMaker maker;
    maker.mesh(maker.node("Cube", maker.root()), 1);
    for (const char* name : {"Walk", "", "clip1", "", "Walk"}) {
        maker.clip(name, "Cube");
    }
    aiScene& scene = maker.scene();

    const SkeletonReport report = adaptSkeleton(scene, "Box", 7);

    // The first unnamed clip cannot be clip1, because a later clip of the file has that name, so
    // the count goes on to clip2 and then clip3. The second Walk gets a number too, and the order
    // of the clips stays the same.
    const std::vector<std::string> expected{"Walk", "clip2", "clip1", "clip3", "Walk2"};
    EXPECT_THAT(report.clips, ElementsAreArray(expected));
    for (unsigned int a = 0; a < scene.mNumAnimations; ++a) {
        EXPECT_EQ(std::string(scene.mAnimations[a]->mName.C_Str()), expected[a]);
    }
}

// A node turned by a clip, with no skin: it goes below the Armature to be posed, its channel
// follows its new name, and its turn keys get a position each.
TEST(SkeletonAdaptationTest, NodeAnimationPlaysAsAClipOfItsNode)
{
    SceneMaker maker;
    aiNode* cube = maker.node("Cube", maker.root());
    maker.mesh(cube, 1);
    maker.clip("", "Cube", 3);
    aiScene& scene = maker.scene();

    // No slot is free, but a turned node without a skin has no bones and needs none, so nothing is
    // left out.
    const SkeletonReport report = adaptSkeleton(scene, "Box", 0);

    EXPECT_EQ(std::string(scene.mRootNode->mChildren[0]->mName.C_Str()), "Armature");
    EXPECT_EQ(std::string(cube->mName.C_Str()), "Box:Cube");
    EXPECT_EQ(report.bones, 0u);
    EXPECT_THAT(report.clips, ElementsAre("clip1"));
    EXPECT_THAT(report.leftOut, IsEmpty());
    const aiNodeAnim& channel = *scene.mAnimations[0]->mChannels[0];
    // A channel finds its node by name, so it has to be renamed along with the node or the clip
    // would move nothing.
    EXPECT_EQ(std::string(channel.mNodeName.C_Str()), "Box:Cube");
    // The file's one position key became three, at 0, 10 and 20 ticks like the turns, all with the
    // same value.
    ASSERT_EQ(channel.mNumPositionKeys, 3u);
    ASSERT_EQ(channel.mNumRotationKeys, 3u);
    for (unsigned k = 0; k < 3; ++k) {
        EXPECT_EQ(channel.mPositionKeys[k].mTime, channel.mRotationKeys[k].mTime);
        EXPECT_EQ(channel.mPositionKeys[k].mValue, aiVector3D(1.0f, 2.0f, 3.0f));
    }
    // The clip had no scaling keys, and none are made up for it.
    EXPECT_EQ(channel.mNumScalingKeys, 0u);
}

// Morph targets are taken out and said to be; a model with nothing else that moves is left as it is.
TEST(SkeletonAdaptationTest, MorphTargetsAreLeftOutAndTheBaseShapeKept)
{
    SceneMaker maker;
    aiNode* fileRoot = maker.root();
    aiMesh* mesh = maker.mesh(maker.node("Blob", maker.root()), 4);
    maker.morphTarget(mesh);
    aiScene& scene = maker.scene();

    const SkeletonReport report = adaptSkeleton(scene, "Blob", 7);

    EXPECT_EQ(mesh->mNumAnimMeshes, 0u);
    EXPECT_EQ(mesh->mNumVertices, 4u);
    // Still the same root: with no bones and no clips, no Armature is put above it, although 7
    // slots were free.
    EXPECT_EQ(scene.mRootNode, fileRoot);
    EXPECT_THAT(report.leftOut, ElementsAre("morph targets of 1 mesh (base shape shown)"));
    EXPECT_THAT(report.adapted, IsEmpty());
}

} // namespace
