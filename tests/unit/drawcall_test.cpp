/*
 * Checks how meshes are turned into a draw description and how a DrawCall prepares itself from
 * one. DrawCallInfo::fromGeometryData chooses the geometry type, the kind of draw and the per-mesh
 * offsets. The DrawCall constructor then validates a description, expands or applies its range and
 * looks up the draw function in _drawCallTypes. Descriptions that break a rule end the process
 * with a message, so those are run as death tests.
 */
#include "engine/basegeometry.h"
#include "engine/drawcall.h"
#include "engine/drawcommands.h"

#include "drawtesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Everything here runs without a GL context: describing draws, building the draw list and
// the command records make no GL call.
namespace {

// The four per-draw lists start with a single zero entry and only range starts empty, so a default
// description already has one draw to read, while an empty range stands for "every draw in order".
TEST(DrawCallInfo, DefaultsDescribeOnePlainTriangleDraw)
{
    const DrawCallInfo info;
    EXPECT_EQ(info.geometryType, GeometryType::Triangles);
    EXPECT_EQ(info.drawCallType, DrawCallType::Direct);
    EXPECT_EQ(info.first, std::vector<std::uint32_t>{0});
    EXPECT_EQ(info.count, std::vector<std::uint32_t>{0});
    EXPECT_EQ(info.indices, std::vector<std::uintptr_t>{0});
    EXPECT_EQ(info.baseVertex, std::vector<std::int32_t>{0});
    EXPECT_TRUE(info.range.empty());
    EXPECT_EQ(info.instanceCount, 0u);
    EXPECT_EQ(info.patchVertices, 0u);
    EXPECT_EQ(info.indirect, 0u);
}

// The count is the 36 indices, not the 24 vertices, because an indexed draw walks the index list.
TEST(DrawCallInfo, OneIndexedMeshIsOneIndirectIndexedDraw)
{
    const DrawCallInfo info = DrawCallInfo::fromGeometryData({mesh(24, 36)});
    EXPECT_EQ(info.drawCallType, DrawCallType::Indirect);
    EXPECT_EQ(info.geometryType, GeometryType::IndexedTriangles);
    EXPECT_EQ(info.first, std::vector<std::uint32_t>{0});
    EXPECT_EQ(info.count, std::vector<std::uint32_t>{36});
}

// The vertex count decides: 4 is not a multiple of 3, so it is drawn as a strip, while 6 makes two
// whole triangles and becomes a list.
TEST(DrawCallInfo, OneArrayMeshIsAStripUnlessItsVerticesMakeWholeTriangles)
{
    const DrawCallInfo strip = DrawCallInfo::fromGeometryData({mesh(4)});
    EXPECT_EQ(strip.geometryType, GeometryType::TriangleStrip);
    EXPECT_EQ(strip.drawCallType, DrawCallType::Indirect);
    EXPECT_EQ(strip.count, std::vector<std::uint32_t>{4});
    const DrawCallInfo list = DrawCallInfo::fromGeometryData({mesh(6)});
    EXPECT_EQ(list.geometryType, GeometryType::Triangles);
    EXPECT_EQ(list.count, std::vector<std::uint32_t>{6});
}

// Each base vertex is the number of vertices in the meshes before it: 0, then 4, then 4 + 6 = 10.
// The meshes can therefore keep indices that start at zero. first stays at its default, as it
// serves array draws.
TEST(DrawCallInfo, SeveralIndexedMeshesGetCountsAndBaseVertices)
{
    const DrawCallInfo info = DrawCallInfo::fromGeometryData({mesh(4, 6), mesh(6, 12), mesh(8, 12)});
    EXPECT_EQ(info.drawCallType, DrawCallType::MultiIndirect);
    EXPECT_EQ(info.geometryType, GeometryType::IndexedTriangles);
    EXPECT_EQ(info.count, (std::vector<std::uint32_t>{6, 12, 12}));
    EXPECT_EQ(info.baseVertex, (std::vector<std::int32_t>{0, 4, 10}));
    EXPECT_EQ(info.first, std::vector<std::uint32_t>{0});
    EXPECT_TRUE(info.range.empty());
    EXPECT_EQ(info.instanceCount, 0u);
}

// The first vertices are running sums of the counts: 0, 3, 3 + 6 = 9. The last mesh has 4
// vertices, but the 3 of the first mesh have already chosen a triangle list for the whole draw.
TEST(DrawCallInfo, SeveralArrayMeshesGetCountsAndFirstVerticesFromTheFirstMeshAlone)
{
    const DrawCallInfo list = DrawCallInfo::fromGeometryData({mesh(3), mesh(6), mesh(4)});
    EXPECT_EQ(list.drawCallType, DrawCallType::MultiIndirect);
    EXPECT_EQ(list.geometryType, GeometryType::Triangles);
    EXPECT_EQ(list.count, (std::vector<std::uint32_t>{3, 6, 4}));
    EXPECT_EQ(list.first, (std::vector<std::uint32_t>{0, 3, 9}));
    EXPECT_EQ(list.baseVertex, std::vector<std::int32_t>{0});

    // The first mesh decides: indices of later meshes, and their vertex counts, do not.
    const DrawCallInfo mixed = DrawCallInfo::fromGeometryData({mesh(3), mesh(5, 3)});
    // The second mesh adds its 5 vertices, not its 3 indices, since the whole draw is treated as
    // unindexed.
    EXPECT_EQ(mixed.geometryType, GeometryType::Triangles);
    EXPECT_EQ(mixed.count, (std::vector<std::uint32_t>{3, 5}));
}

// A key stands for one pair of geometry type and draw call type; Triangles with Direct is 100, as
// the next test shows. Adding or dropping a combination must change this list too. The keys are
// sorted first so that the table's own order does not matter.
TEST(DrawCallTypes, TableHoldsExactlyTheEighteenCombinations)
{
    std::vector<std::uint32_t> keys;
    for (const auto& [key, draw] : _drawCallTypes) {
        keys.push_back(key);
        EXPECT_NE(draw, nullptr);
    }
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::uint32_t>{100, 101, 102, 103, 104, 105, 106, 200, 201, 202, 203, 400, 401, 402,
                                                403, 500, 501, 601}));
}

// The constructor fills an empty range with 0 to n - 1, so later code can go through _range
// without a special case.
TEST(DrawCall, EmptyRangeDrawsEveryCountInOrder)
{
    const DrawCall call(describe(GeometryType::Triangles, DrawCallType::Direct, {5, 6, 7}));
    EXPECT_EQ(call._range, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(call._count, (std::vector<std::uint32_t>{5, 6, 7}));
    EXPECT_EQ(call._draw, _drawCallTypes.at(100));
}

// Counts are stored in drawing order: entry i is count[range[i]], so {5, 6, 7} with {2, 0, 1}
// becomes {7, 5, 6}.
TEST(DrawCall, RangeReordersTheCounts)
{
    const DrawCall call(describe(GeometryType::TriangleFan, DrawCallType::Instanced, {5, 6, 7}, {2, 0, 1}));
    EXPECT_EQ(call._range, (std::vector<std::uint32_t>{2, 0, 1}));
    EXPECT_EQ(call._count, (std::vector<std::uint32_t>{7, 5, 6}));
    EXPECT_EQ(call._draw, _drawCallTypes.at(203));
}

// EXPECT_DEATH runs its statement in a child process and matches the text as a regular expression
// against the error output, hence the escaped dots.
TEST(DrawCallDeathTest, RefusesDescriptionsItCannotDraw)
{
    EXPECT_DEATH(DrawCallInfo::fromGeometryData({}),
                 "DrawCallInfo::fromGeometryData: geometryData must contain at least 1 element\\.");
    // Several strips have no multi-draw, so the description of them is refused where it is made.
    EXPECT_DEATH(DrawCallInfo::fromGeometryData({mesh(4), mesh(5, 3)}),
                 "DrawCallInfo: combination of geometry type and draw call type is not available\\.");
    EXPECT_DEATH(DrawCall(describe(GeometryType::TriangleStrip, DrawCallType::MultiIndirect, {4, 5})),
                 "DrawCallInfo: combination of geometry type and draw call type is not available\\.");
    EXPECT_DEATH(DrawCall(describe(GeometryType::Points, DrawCallType::Indirect, {1})),
                 "DrawCallInfo: combination of geometry type and draw call type is not available\\.");
    // buildCommands has to make the same check itself, as it can be called without a DrawCall
    // having been built.
    EXPECT_DEATH(buildCommands(describe(GeometryType::Points, DrawCallType::Indirect, {1})),
                 "DrawCallInfo: combination of geometry type and draw call type is not available\\.");
    EXPECT_DEATH(DrawCall(describe(GeometryType::Triangles, DrawCallType::MultiIndirectCount, {3})),
                 "DrawCallInfo: combination of geometry type and draw call type is not available\\.");
    // A range that is not empty must name as many draws as there are counts; two entries for three
    // counts are refused.
    EXPECT_DEATH(DrawCall(describe(GeometryType::Triangles, DrawCallType::Direct, {5, 6, 7}, {2, 0})),
                 "DrawCallInfo: count must be of same size as range\\.");
    // Three counts allow the indices 0 to 2, so 3 is one past the end.
    EXPECT_DEATH(DrawCall(describe(GeometryType::Triangles, DrawCallType::Direct, {5, 6, 7}, {0, 1, 3})),
                 "DrawCallInfo: multi draw range contains index out of bounds\\.");
}

} // namespace
