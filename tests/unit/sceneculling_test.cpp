/*
 * Checks how the nodes to draw are chosen, from single boxes up to whole draw lists. ViewVolume
 * decides whether a box is in view, ObjectMotion sums up what can move a mesh's vertices, and
 * worldBounds turns that with a frame's record and bones into a box. SceneCulling covers the whole
 * path: updateBounds must follow a change of records or bones before write picks, sorts and copies
 * the commands.
 */
#include "draw/sceneculling.h"
#include "support/cullingcases.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cullingcases::command;
using cullingcases::moved;
using cullingcases::view;

TEST(ViewVolume, SeesBoxesInsideOrAcrossItsPlanesAndNotBoxesWhollyOutsideOne)
{
    struct Case {
        std::string name;
        Box box;
        bool seen;
    };
    // The side planes lie close to x and y ±1, the near plane between z 9 and 9.95, the far plane
    // between z -85 and -90.5. A box 0.01 past a side must be rejected, while one holding the
    // whole volume, with no corner inside it, must be kept. The empty box has min above max; its
    // two corners lie on opposite sides of the centre, so comparing corners alone could let it
    // through.
    const std::vector<Case> cases = {
        {"inside", {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}}, true},
        {"holding the whole volume", {{-5, -5, -200}, {5, 5, 200}}, true},
        {"a point inside", {{0.2f, 0.3f, 1}, {0.2f, 0.3f, 1}}, true},
        {"left of it", {{-3, -0.5f, 0}, {-1.01f, 0.5f, 1}}, false},
        {"right of it", {{1.01f, -0.5f, 0}, {3, 0.5f, 1}}, false},
        {"below it", {{-0.5f, -3, 0}, {0.5f, -1.01f, 1}}, false},
        {"above it", {{-0.5f, 1.01f, 0}, {0.5f, 3, 1}}, false},
        {"behind the near plane", {{-0.5f, -0.5f, 9.95f}, {0.5f, 0.5f, 12}}, false},
        {"beyond the far plane", {{-0.5f, -0.5f, -200}, {0.5f, 0.5f, -90.5f}}, false},
        {"across the left plane", {{-1.5f, -0.5f, 0}, {-0.9f, 0.5f, 1}}, true},
        {"across the right plane", {{0.9f, -0.5f, 0}, {1.5f, 0.5f, 1}}, true},
        {"across the bottom plane", {{-0.5f, -1.5f, 0}, {0.5f, -0.9f, 1}}, true},
        {"across the top plane", {{-0.5f, 0.9f, 0}, {0.5f, 1.5f, 1}}, true},
        {"across the near plane", {{-0.5f, -0.5f, 9}, {0.5f, 0.5f, 11}}, true},
        {"across the far plane", {{-0.5f, -0.5f, -95}, {0.5f, 0.5f, -85}}, true},
        {"outside beyond a corner only", {{1.01f, 1.01f, 0}, {2, 2, 1}}, false},
        {"empty", {{1, 1, 1}, {-1, -1, -1}}, false},
    };
    const ViewVolume volume(view());
    for (const Case& c : cases) {
        EXPECT_EQ(volume.sees(c.box), c.seen) << c.name;
    }
    // The view looks down -z, so the box at z 4 to 5 is the nearer one. A nearest-first sort needs
    // depth to grow away from the viewer.
    EXPECT_LT(volume.depth({{0, 0, 4}, {0, 0, 5}}), volume.depth({{0, 0, -5}, {0, 0, -4}})) << "nearer is smaller";
}

TEST(ObjectMotion, NamesTheBonesThatWeighOnItAndWhetherAVertexKeepsTheObjectsMatrix)
{
    GeometryData geometry;
    geometry.boundsMin = {-1, 0, -1};
    geometry.boundsMax = {1, 2, 1};

    const ObjectMotion plain = ObjectMotion::of(geometry, {});
    EXPECT_EQ(plain.bones, 0u);
    EXPECT_TRUE(plain.ownMatrix);
    EXPECT_EQ(plain.local.max, glm::vec3(1, 2, 1));

    // Bit i of bones is set when some vertex has weight in slot i. The first vertex uses slot 0,
    // the second slots 2 and 6, which gives 1 + 4 + 64 = 0b1000101. Both are weighted, so no
    // vertex is left to the object's own matrix.
    const std::vector<BoneWeights> weighted = {{{1, 0, 0, 0, 0, 0, 0}}, {{0, 0, 0.5f, 0, 0, 0, 0.5f}}};
    const ObjectMotion skinned = ObjectMotion::of(geometry, weighted);
    EXPECT_EQ(skinned.bones, 0b1000101u);
    EXPECT_FALSE(skinned.ownMatrix);

    const std::vector<BoneWeights> partly = {{{0, 1, 0, 0, 0, 0, 0}}, {}};
    EXPECT_TRUE(ObjectMotion::of(geometry, partly).ownMatrix) << "a vertex no bone moves keeps the object's matrix";
}

// The bounds a node gets for a frame must hold every place the scene program can put its
// vertices, or the node vanishes while part of it is in view.
TEST(WorldBounds, CoverSkinningTwistAndWave)
{
    const ViewVolume volume(view());
    const ObjectMotion small{{{-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f}}, 0, true};
    ObjectRecord record;

    record.modelMatrix = moved({0.5f, 0, 0});
    EXPECT_TRUE(volume.sees(worldBounds(small, record, {})));
    record.modelMatrix = moved({5, 0, 0});
    EXPECT_FALSE(volume.sees(worldBounds(small, record, {})));

    // Skinned: the object's own matrix is out of view, its bones decide.
    const std::vector<glm::mat4> bones = {moved({5, 0, 0}), moved({0, 0.5f, 0}), moved({-5, 0, 0})};
    // The mask picks which bones count. Bone 2 is in none of these masks: joined with bone 0 at x
    // 5, its place at x -5 would stretch the box across the view and make followsBone0 look
    // visible.
    const ObjectMotion followsBone0{small.local, 0b001, false};
    const ObjectMotion followsBones0And1{small.local, 0b011, false};
    const ObjectMotion followsBone0AndItself{small.local, 0b001, true};
    record.modelMatrix = glm::mat4(1.0f);
    EXPECT_FALSE(volume.sees(worldBounds(followsBone0, record, bones))) << "its bone took it out of view";
    EXPECT_TRUE(volume.sees(worldBounds(followsBones0And1, record, bones))) << "one of its bones is in view";
    EXPECT_TRUE(volume.sees(worldBounds(followsBone0AndItself, record, bones))) << "unweighted vertices stay in view";
    record.modelMatrix = moved({5, 0, 0});
    EXPECT_FALSE(volume.sees(worldBounds(followsBone0AndItself, record, bones)));

    // Twisting: a beam beside the view turns about its own vertical axis into it.
    const ObjectMotion beam{{{1.2f, 0, -0.1f}, {1.6f, 1, 0.1f}}, 0, true};
    record = ObjectRecord{};
    EXPECT_FALSE(volume.sees(worldBounds(beam, record, {})));
    record.twist = -0.01f;
    EXPECT_TRUE(volume.sees(worldBounds(beam, record, {})));
    const Box turned = worldBounds(beam, record, {});
    // The box covers the full circle around the axis, however small the twist: the farthest corner
    // is at x 1.6, z 0.1, so the radius is the root of 2.57, about 1.603, and min.x is its
    // negative.
    EXPECT_FLOAT_EQ(turned.min.x, -std::sqrt(1.6f * 1.6f + 0.1f * 0.1f));

    // Waving: cloth 3.2 wide just behind the near plane swings into view.
    const ObjectMotion cloth{{{0, 0, 10}, {3.2f, 0.5f, 10}}, 0, true};
    record = ObjectRecord{};
    record.modelMatrix = moved({-1.5f, 0, 0});
    EXPECT_FALSE(volume.sees(worldBounds(cloth, record, {})));
    // Phase 0 already means waving; the fresh record above did not wave.
    record.flagPhase = 0.0f;
    EXPECT_TRUE(volume.sees(worldBounds(cloth, record, {})));
    // The swing reaches 0.12 of the 3.2 width, 0.384, so the box starts at z 9.616, in front of
    // the near plane.
    EXPECT_FLOAT_EQ(worldBounds(cloth, record, {}).min.z, 10.0f - 0.12f * 3.2f);
}

TEST(SceneCulling, WritesTheSeenNodesNearestFirstWithOpaqueAndAlphaTestedApart)
{
    // Nodes 0 to 4 at z -5, 5, out of view, 0 and 3; nodes 3 and 4 are alpha-tested.
    const std::vector<glm::vec3> places = {{0, 0, -5}, {0, 0, 5}, {5, 0, 0}, {0, 0, 0}, {0, 0, 3}};
    std::vector<ObjectMotion> motions(places.size(),
                                      ObjectMotion{{{-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f}}, 0, true});
    std::vector<DrawElementsIndirectCommand> commands;
    std::vector<ObjectRecord> records(places.size());
    for (std::uint32_t k = 0; k < places.size(); ++k) {
        commands.push_back(command(k));
        records[k].modelMatrix = moved(places[k]);
    }
    // The last argument flags the alpha-tested nodes, one entry per node in the order of motions.
    // It fixes how many commands each list may need: three opaque, two cutout.
    SceneCulling culling(motions, commands, {0, 0, 0, 1, 1});
    ASSERT_EQ(culling.opaqueCapacity(), 3u);
    ASSERT_EQ(culling.cutoutCapacity(), 2u);
    culling.updateBounds(records, {});

    // baseInstance serves as the node's number, which shows the order written. count and
    // baseVertex derive from the same number, so a command mixed from two nodes fails here.
    const auto nodes = [](std::span<const DrawElementsIndirectCommand> written) {
        std::vector<std::uint32_t> result;
        for (const auto& c : written) {
            result.push_back(c.baseInstance);
            EXPECT_EQ(c.count, 3 * (c.baseInstance + 1)) << "a node keeps its own command";
            EXPECT_EQ(c.baseVertex, static_cast<std::int32_t>(10 * c.baseInstance));
        }
        return result;
    };
    std::vector<DrawElementsIndirectCommand> opaque(3), cutout(2);
    DrawCounts counts = culling.write(view(), true, opaque, cutout);
    EXPECT_EQ(counts.opaque, 2u);
    EXPECT_EQ(counts.cutout, 2u);
    EXPECT_THAT(nodes(std::span(opaque).first(counts.opaque)), ::testing::ElementsAre(1u, 0u));
    EXPECT_THAT(nodes(std::span(cutout).first(counts.cutout)), ::testing::ElementsAre(4u, 3u));

    // Still sorted without culling: node 1 at z 5, node 2 at z 0, then node 0 at z -5.
    counts = culling.write(view(), false, opaque, cutout);
    EXPECT_EQ(counts.opaque, 3u) << "without culling the node out of view is drawn too";
    EXPECT_EQ(opaque[2].baseInstance, 0u);

    // Changing a record does not touch the stored bounds; updateBounds has to run before write can
    // see that node 1 has left the view.
    records[1].modelMatrix = moved({0, 5, 0});
    culling.updateBounds(records, {});
    counts = culling.write(view(), true, opaque, cutout);
    EXPECT_THAT(nodes(std::span(opaque).first(counts.opaque)), ::testing::ElementsAre(0u));
}

// After a pose that changed some records only, the bounds of those nodes and of every node
// that bones move follow; the rest keep the bounds they had.
TEST(SceneCulling, BringsUpToDateTheListedNodesAndThoseBonesMove)
{
    const Box unit{{-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f}};
    std::vector<ObjectMotion> motions(3, ObjectMotion{unit, 0, true});
    motions[2] = ObjectMotion{unit, 1u, false}; // skinned by bone 0 alone
    std::vector<ObjectRecord> records(3);
    SceneCulling culling(motions, {command(0), command(1), command(2)}, {0, 0, 0});
    const glm::mat4 bone = moved({0, 0, 0});
    culling.updateBounds(records, std::span(&bone, 1));

    for (ObjectRecord& record : records) {
        record.modelMatrix = moved({4, 0, 0});
    }
    const glm::mat4 boneMoved = moved({0, 6, 0});
    // All three records moved to x 4 but only node 1 is listed. Node 0 keeps -0.1, node 1 gets 4 -
    // 0.1 = 3.9, and node 2, though unlisted, is redone from its bone: 6 - 0.1 = 5.9 in y.
    const std::uint32_t changed[] = {1};
    culling.updateBounds(records, std::span(&boneMoved, 1), changed);
    EXPECT_FLOAT_EQ(culling.bounds()[0].min.x, -0.1f) << "an unlisted node keeps its bounds";
    EXPECT_FLOAT_EQ(culling.bounds()[1].min.x, 3.9f) << "a listed node follows its record";
    EXPECT_FLOAT_EQ(culling.bounds()[2].min.y, 5.9f) << "a skinned node follows its bones";
}

// The table the GPU's culling is held to as well (tests/gl/gpuculling_test.cpp).
TEST(SceneCulling, DrawsWhatTheSharedTableOfCasesSays)
{
    for (const CullingCase& c : cullingcases::all()) {
        SceneCulling culling(c.motions, cullingcases::commands(c.motions.size()), c.cutout);
        culling.updateBounds(c.records, c.bones);
        // Capacity is the upper limit for each list, so buffers of that size hold the result even
        // with culling off.
        std::vector<DrawElementsIndirectCommand> opaque(culling.opaqueCapacity());
        std::vector<DrawElementsIndirectCommand> cutout(culling.cutoutCapacity());
        const DrawCounts counts = culling.write(cullingcases::view(), c.cull, opaque, cutout);
        const auto nodes = [](std::span<const DrawElementsIndirectCommand> written) {
            std::vector<std::uint32_t> result;
            for (const DrawElementsIndirectCommand& command : written) {
                result.push_back(command.baseInstance);
                EXPECT_EQ(command.count, cullingcases::command(command.baseInstance).count);
            }
            return result;
        };
        EXPECT_EQ(nodes(std::span(opaque).first(counts.opaque)), c.opaque) << c.name;
        EXPECT_EQ(nodes(std::span(cutout).first(counts.cutout)), c.cutoutDrawn) << c.name;
    }
}

} // namespace
