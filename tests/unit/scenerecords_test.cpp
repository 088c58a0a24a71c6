/*
 * Checks the flat arrays made from a scene tree for drawing: gatherSceneRecords gives geometry,
 * weights, materials and objects together, and collectFrameRecords gives the object records and
 * bone matrices of one time. Both walk the tree in the same order, and only nodes with a mesh get
 * an object record, so an index means the same node in each per-object array. Bone matrices are
 * instead indexed by position in the global `boneNames`. Small helpers build meshes and materials
 * whose values can be recognised in the results.
 */
#include "draw/scenerecords.h"
#include "scene/armatureobject.h"
#include "scene/colormaterial.h"
#include "scene/sceneobject.h"
#include "support/bonenames.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// Only the counts matter, so all the points coincide. Vertices that do not fill a last triangle
// stay unindexed: 100 vertices give 33 triangles and leave vertex 99 out.
GeometryData mesh(std::size_t vertices)
{
    GeometryData data;
    data.positions.assign(vertices, glm::vec3(0.0f));
    data.normals.assign(vertices, glm::vec3(0, 1, 0));
    data.uvs.assign(vertices, glm::vec2(0.0f));
    // Adding to `i` instead of subtracting from the unsigned `vertices` keeps the test from
    // wrapping round when there are fewer than two.
    for (std::uint32_t i = 0; i + 2 < vertices; i += 3) {
        data.indices.insert(data.indices.end(), {i, i + 1, i + 2});
    }
    return data;
}

// The third coefficient comes out as `specular` in the material record, which lets a test number
// its materials.
std::shared_ptr<ColorMaterial> colour(const glm::vec3& coefficients, const glm::vec4& diffuse)
{
    return std::make_shared<ColorMaterial>(nullptr, coefficients, 1.0f, diffuse);
}

std::shared_ptr<Material> red()
{
    return std::make_shared<ColorMaterial>(nullptr, glm::vec3(0.2f, 0.9f, 1.0f), 1.0f, glm::vec4(1, 0, 0, 1));
}

// Gives every vertex the same weights. There must be one entry per vertex, as the weights of
// skinned nodes are laid end to end and the next node's offset follows from their number.
void skin(SceneObject& node, std::size_t vertices, BoneWeights weights)
{
    node.setMesh(mesh(vertices), red());
    node.boneWeights.assign(vertices, weights);
    node.skinned = true;
}

TEST(SceneRecords, GathersMeshNodesInTraversalOrderWithWeightOffsets)
{
    SceneObject root("root", glm::mat4(1.0f), nullptr);
    auto* first = new SceneObject("First", glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3)), &root);
    skin(*first, 100, BoneWeights{{1, 1, 0, 0, 0, 0, 0}});
    auto* group = new SceneObject("Group", glm::mat4(1.0f), &root);
    auto* plain = new SceneObject("Plain", glm::mat4(1.0f), group);
    plain->setMesh(mesh(3), red());
    auto* last = new SceneObject("Last", glm::mat4(1.0f), group);
    skin(*last, 50, BoneWeights{{0, 0, 0.5f, 0.5f, 0, 0, 0}});

    const SceneRecords records = gatherSceneRecords(root);

    EXPECT_EQ(records.geometry.size(), 3u);
    EXPECT_EQ(records.objects.size(), 3u);
    EXPECT_EQ(records.materials.size(), 3u);
    // First fills weights 0 to 99, Plain has none and takes no room, so Last starts at 100 and
    // ends the array at 150.
    EXPECT_THAT(records.weightOffsets, ::testing::ElementsAre(0u, NotSkinned, 100u));
    ASSERT_EQ(records.weights.size(), 150u);
    // Pins the packed size of an entry: 4200 / 150 = 28 bytes.
    EXPECT_EQ(records.weights.size() * sizeof(BoneWeights), 4200u);
    // Weights are scaled to a sum of 1: {1, 1} becomes {0.5, 0.5}, while those of Last already add
    // up to 1 and stay as they are.
    EXPECT_EQ(records.weights[0], (BoneWeights{{0.5f, 0.5f, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(records.weights[100], (BoneWeights{{0, 0, 0.5f, 0.5f, 0, 0, 0}}));
    EXPECT_EQ(records.objects[0].modelMatrix, first->_worldTransform);
    EXPECT_EQ(records.objects[0].twist, 0.0f);
    EXPECT_EQ(records.objects[0].flagPhase, -1.0f);
    EXPECT_EQ(records.materials[1].color, glm::vec4(1, 0, 0, 1));
}

TEST(SceneRecords, BoneMatricesHaveOneEntryPerBoneNameAndZerosWhereNobodyWrites)
{
    // `boneNames` is global, so the guard is made before this test adds to it.
    const RestoreBoneNames restore;
    const std::string bone = "SceneRecordsTestBone";
    boneNames.push_back(bone);
    boneNames.push_back("SceneRecordsTestUnused");
    SceneObject root("root", glm::mat4(1.0f), nullptr);
    auto* armature = new ArmatureObject("Armature", glm::translate(glm::mat4(1.0f), glm::vec3(4, 0, 0)), &root);
    armature->createChild(bone, glm::mat4(1.0f), armature);

    std::vector<ObjectRecord> objects;
    std::vector<glm::mat4> bones;
    collectFrameRecords(root, 10.0f, objects, bones);

    ASSERT_EQ(bones.size(), boneNames.size());
    // The two names were added last, so the used bone is next to last. Its own transform is the
    // identity; the shift of 4 comes from the armature above it.
    EXPECT_EQ(bones[boneNames.size() - 2], glm::translate(glm::mat4(1.0f), glm::vec3(4, 0, 0)));
    // A name without a node keeps its place, filled with zeros and not with the identity.
    EXPECT_EQ(bones.back(), glm::mat4(0.0f));
    EXPECT_TRUE(objects.empty());
}

TEST(SceneRecords, FrameRecordsCarryTheTwistAndFlagOfTheirNames)
{
    SceneObject root("root", glm::mat4(1.0f), nullptr);
    (new SceneObject("Flag", glm::mat4(1.0f), &root))->setMesh(mesh(3), red());
    (new SceneObject("Tower_Twist.000", glm::mat4(1.0f), &root))->setMesh(mesh(3), red());

    std::vector<ObjectRecord> objects;
    std::vector<glm::mat4> bones;
    collectFrameRecords(root, 10.0f, objects, bones);
    // The second call gets the same vectors, already filled, and the values checked below are
    // those for time 130.
    collectFrameRecords(root, 130.0f, objects, bones);

    ASSERT_EQ(objects.size(), 2u) << "records are rebuilt, not appended";
    EXPECT_GE(objects[0].flagPhase, 0.0f);
    EXPECT_FLOAT_EQ(objects[1].twist, -0.19634955f);
    EXPECT_EQ(objects[1].flagPhase, -1.0f);
}

TEST(SceneRecords, RecordsOfATreeFollowTraversalOrderBackToBack)
{
    SceneObject root("root", glm::mat4(1.0f), nullptr);
    SceneObject* a = root.createChild("a", glm::mat4(1.0f), &root);
    SceneObject* a1 = a->createChild("a1", glm::mat4(1.0f), a);
    // Has no mesh, so it must leave no gap between the records of a1 and b.
    root.createChild("empty", glm::mat4(1.0f), &root);
    SceneObject* b = root.createChild("b", glm::mat4(1.0f), &root);
    // Even an empty geometry counts as a mesh and gets a record. Specular 1, 2, 3 marks
    // depth-first order; going level by level would give 1, 3, 2.
    a->setMesh({}, colour({0, 0, 1}, {1, 0, 0, 1}));
    a1->setMesh({}, colour({0, 0, 2}, {0, 1, 0, 1}));
    b->setMesh({}, colour({0, 0, 3}, {0, 0, 1, 1}));

    const std::vector<FragmentData> records = gatherSceneRecords(root).materials;

    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records.size() * sizeof(FragmentData), 96u);
    EXPECT_EQ(records[0].specular, 1.0f);
    EXPECT_EQ(records[1].specular, 2.0f);
    EXPECT_EQ(records[2].specular, 3.0f);
    // Subtracting char pointers gives bytes: records lie 32 apart without padding between them, 96
    // for three.
    EXPECT_EQ(reinterpret_cast<const char*>(&records[1]) - reinterpret_cast<const char*>(&records[0]), 32);
}

} // namespace
