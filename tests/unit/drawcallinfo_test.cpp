/*
 * Follows a draw from its meshes to the bytes an indirect draw reads. fromGeometryData makes a
 * DrawCallInfo, the DrawCall constructor checks and orders it, and buildCommands turns it into
 * command records plus, for one kind of draw, a separate draw count. Small helpers build meshes
 * and descriptions by size alone. The command cases form a table whose expected buffers are
 * written out as 32-bit words, and a missing buffer is kept apart from an empty one.
 */
#include "engine/basegeometry.h"
#include "engine/drawcall.h"
#include "engine/drawcommands.h"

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

// Only the sizes matter to the code under test, so the elements keep their default values. Leaving
// out indices gives an array mesh, which is drawn straight from its vertices.
GeometryData mesh(std::size_t positions, std::size_t indices = 0)
{
    GeometryData result;
    result.positions.resize(positions);
    result.indices.resize(indices);
    return result;
}

// The fields not named here keep their defaults, which leaves baseVertex with a single entry. An
// indexed indirect description with several draws therefore has to go through withBaseVertex as
// well, or buildCommands refuses it.
DrawCallInfo describe(GeometryType geometry, DrawCallType drawCall, std::vector<std::uint32_t> count,
                      std::vector<std::uint32_t> range = {})
{
    DrawCallInfo result;
    result.geometryType = geometry;
    result.drawCallType = drawCall;
    result.count = std::move(count);
    result.range = std::move(range);
    return result;
}

// These defaults are what describe builds on. A description with one draw finds its entry 0 in
// every per-draw list, and an empty range means that no order was asked for.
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

// Even one mesh is drawn indirectly, so its 36 indices end up in a command record; the table at
// the end shows that record as 36, 1, 0, 0, 0.
TEST(DrawCallInfo, OneIndexedMeshIsOneIndirectIndexedDraw)
{
    const DrawCallInfo info = DrawCallInfo::fromGeometryData({mesh(24, 36)});
    EXPECT_EQ(info.drawCallType, DrawCallType::Indirect);
    EXPECT_EQ(info.geometryType, GeometryType::IndexedTriangles);
    EXPECT_EQ(info.first, std::vector<std::uint32_t>{0});
    EXPECT_EQ(info.count, std::vector<std::uint32_t>{36});
}

// A single quad of 4 vertices can be sent as a strip without indices. With 6 vertices, a multiple
// of 3, the same call assumes separate triangles.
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

// The offsets come from the vertices, 4 then 4 + 6 = 10, and not from the index counts 6 and 12.
// Where each mesh starts in the index list is left to buildCommands.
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

// Offsets count vertices: the third mesh starts after 3 + 6 = 9 of them. Its own 4 vertices would
// make a strip if it were drawn alone, but the type is settled by the first mesh.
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
    EXPECT_EQ(mixed.geometryType, GeometryType::Triangles);
    EXPECT_EQ(mixed.count, (std::vector<std::uint32_t>{3, 5}));
}

// An exact comparison catches additions as well as losses, and the null check makes sure that each
// listed pair has a function behind it.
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

// With no range given, the draw order is made explicit as 0, 1, 2 and the counts keep their
// places.
TEST(DrawCall, EmptyRangeDrawsEveryCountInOrder)
{
    const DrawCall call(describe(GeometryType::Triangles, DrawCallType::Direct, {5, 6, 7}));
    EXPECT_EQ(call._range, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(call._count, (std::vector<std::uint32_t>{5, 6, 7}));
    EXPECT_EQ(call._draw, _drawCallTypes.at(100));
}

// _count is rearranged to match _range, so position 0 holds the 7 of draw 2. Code that uses both
// must not apply the range to _count a second time.
TEST(DrawCall, RangeReordersTheCounts)
{
    const DrawCall call(describe(GeometryType::TriangleFan, DrawCallType::Instanced, {5, 6, 7}, {2, 0, 1}));
    EXPECT_EQ(call._range, (std::vector<std::uint32_t>{2, 0, 1}));
    EXPECT_EQ(call._count, (std::vector<std::uint32_t>{7, 5, 6}));
    EXPECT_EQ(call._draw, _drawCallTypes.at(203));
}

// Zero marks a type the function does not handle, not a real size: GL_SHORT and GL_DOUBLE take 2
// and 8 bytes. Code that multiplies by the result has to rule out zero first.
TEST(ComponentSize, IsFourForThirtyTwoBitTypesAndZeroOtherwise)
{
    EXPECT_EQ(componentSize(GL_FLOAT), 4u);
    EXPECT_EQ(componentSize(GL_INT), 4u);
    EXPECT_EQ(componentSize(GL_UNSIGNED_INT), 4u);
    EXPECT_EQ(componentSize(GL_SHORT), 0u);
    EXPECT_EQ(componentSize(GL_DOUBLE), 0u);
    EXPECT_EQ(componentSize(GL_UNSIGNED_BYTE), 0u);
}

// Each statement must end the process, not merely return an error, and the message must match.
// Both places that accept a description are tried, the DrawCall constructor and buildCommands.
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
    EXPECT_DEATH(buildCommands(describe(GeometryType::Points, DrawCallType::Indirect, {1})),
                 "DrawCallInfo: combination of geometry type and draw call type is not available\\.");
    // MultiIndirectCount is refused here for plain triangles, while the command table below uses
    // it with indexed ones.
    EXPECT_DEATH(DrawCall(describe(GeometryType::Triangles, DrawCallType::MultiIndirectCount, {3})),
                 "DrawCallInfo: combination of geometry type and draw call type is not available\\.");
    // The size check comes into play only for a range that is not empty; an empty one is filled in
    // instead, as tested above.
    EXPECT_DEATH(DrawCall(describe(GeometryType::Triangles, DrawCallType::Direct, {5, 6, 7}, {2, 0})),
                 "DrawCallInfo: count must be of same size as range\\.");
    EXPECT_DEATH(DrawCall(describe(GeometryType::Triangles, DrawCallType::Direct, {5, 6, 7}, {0, 1, 3})),
                 "DrawCallInfo: multi draw range contains index out of bounds\\.");
}

// An indexed command needs the base vertex of its draw; a missing one is refused before
// anything is read or written.
TEST(DrawCallDeathTest, IndexedCommandsNeedABaseVertexForEveryDraw)
{
    // There are two draws, but describe leaves baseVertex at its one default entry, so the second
    // draw has none.
    DrawCallInfo info = describe(GeometryType::IndexedTriangles, DrawCallType::MultiIndirect, {3, 3});
    EXPECT_DEATH(buildCommands(info), "DrawCallInfo: baseVertex needs an entry for every draw\\.");
    // Indirect draws with a count buffer write the same indexed records, so the rule holds for
    // them too.
    info.drawCallType = DrawCallType::MultiIndirectCount;
    EXPECT_DEATH(buildCommands(info), "DrawCallInfo: baseVertex needs an entry for every draw\\.");
}

// One description and the exact buffers it must produce. An unset optional means that no buffer is
// made at all, whereas a set but empty one means a buffer without records.
struct CommandCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and use only
    // letters, digits and underscores, as gtest demands.
    std::string name;
    DrawCallInfo info;
    std::optional<std::vector<std::uint32_t>> indirect;  // word by word, when there is an indirect buffer
    std::optional<std::vector<std::uint32_t>> parameter; // the draw count buffer, when there is one
};

// gtest finds this by argument-dependent lookup and uses it to show the parameter; it must stay in
// the same namespace as CommandCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const CommandCase& c, std::ostream* os)
{
    *os << c.name;
}

// Turns a byte buffer into words that can be compared and printed, and passes a missing buffer on
// as missing so that it does not compare equal to an empty one.
std::optional<std::vector<std::uint32_t>> words(const std::optional<std::vector<std::byte>>& bytes)
{
    if (!bytes) {
        return std::nullopt;
    }
    // EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
    // returns one. A leftover of 1 to 3 bytes is reported here and then dropped by the division.
    EXPECT_EQ(bytes->size() % 4, 0u);
    std::vector<std::uint32_t> result(bytes->size() / 4);
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes. Copying, rather than casting the pointer, avoids alignment and aliasing trouble.
    if (!result.empty()) {
        std::memcpy(result.data(), bytes->data(), result.size() * 4);
    }
    return result;
}

class BuildCommands : public ::testing::TestWithParam<CommandCase> {};

// An array record is four words: count, instances, first vertex, base instance. An indexed record
// is five: count, instances, first index, base vertex, base instance. The first index or vertex is
// the sum of the counts before that draw in the original order, whatever the range says. With
// counts {5, 6, 7} and range {2, 0, 1}, the first record is 7, 1, 11, 0, because draw 2 starts
// after 5 + 6. The instance word is 1 although instanceCount defaults to 0.
TEST_P(BuildCommands, GiveTheBuffersTheDrawReads)
{
    const CommandCase& c = GetParam();
    const DrawCommands commands = buildCommands(c.info);
    EXPECT_EQ(words(commands.indirect), c.indirect);
    EXPECT_EQ(words(commands.parameter), c.parameter);
}

// Takes the description by value, so it can wrap a temporary from describe inside the table. The
// list is indexed by the original draw number: with range {2, 2, 0} and base vertices {0, 4, 10},
// the records carry 10, 10 and 0.
DrawCallInfo withBaseVertex(DrawCallInfo info, std::vector<std::int32_t> baseVertex)
{
    info.baseVertex = std::move(baseVertex);
    return info;
}

// Sets where in the indirect buffer the draw begins reading. This must not shorten what is
// written: the case that starts at 16 still expects the records of both draws.
DrawCallInfo startingAt(DrawCallInfo info, std::uintptr_t indirect)
{
    info.indirect = indirect;
    return info;
}

using Words = std::vector<std::uint32_t>;

// The records are uint32 words except baseVertex, whose small values read the same.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuildCommands,
    ::testing::Values(
        CommandCase{"OneIndexedMesh", DrawCallInfo::fromGeometryData({mesh(24, 36)}), Words{36, 1, 0, 0, 0}, {}},
        CommandCase{"ThreeIndexedMeshes",
                    DrawCallInfo::fromGeometryData({mesh(4, 6), mesh(6, 12), mesh(8, 12)}),
                    Words{6, 1, 0, 0, 0, 12, 1, 6, 4, 0, 12, 1, 18, 10, 0},
                    {}},
        CommandCase{"ThreeArrayMeshes",
                    DrawCallInfo::fromGeometryData({mesh(3), mesh(6), mesh(9)}),
                    Words{3, 1, 0, 0, 6, 1, 3, 0, 9, 1, 9, 0},
                    {}},
        CommandCase{"ArrayRangeReordered",
                    describe(GeometryType::Triangles, DrawCallType::MultiIndirect, {5, 6, 7}, {2, 0, 1}),
                    Words{7, 1, 11, 0, 5, 1, 0, 0, 6, 1, 5, 0},
                    {}},
        CommandCase{"IndexedRangeRepeatsADraw",
                    withBaseVertex(describe(GeometryType::IndexedTriangles, DrawCallType::MultiIndirect, {6, 12, 12},
                                            {2, 2, 0}),
                                   {0, 4, 10}),
                    Words{12, 1, 18, 10, 0, 12, 1, 18, 10, 0, 6, 1, 0, 0, 0},
                    {}},
        CommandCase{"SingleIndirectWritesEveryDrawWhereverItStarts",
                    startingAt(describe(GeometryType::TriangleFan, DrawCallType::Indirect, {4, 5}), 16),
                    Words{4, 1, 0, 0, 5, 1, 4, 0},
                    {}},
        CommandCase{"CountBufferIgnoresTheRange",
                    withBaseVertex(describe(GeometryType::IndexedTriangles, DrawCallType::MultiIndirectCount, {3, 3},
                                            {1, 0}),
                                   {0, 3}),
                    Words{3, 1, 0, 0, 0, 3, 1, 3, 3, 0}, Words{2}},
        CommandCase{"IndirectWithoutDrawsIsEmpty",
                    describe(GeometryType::Triangles, DrawCallType::MultiIndirect, {}),
                    Words{},
                    {}},
        CommandCase{"DirectDrawsReadNoBuffer",
                    describe(GeometryType::IndexedTriangles, DrawCallType::Direct, {6}),
                    {},
                    {}},
        CommandCase{"InstancedDrawsReadNoBuffer",
                    describe(GeometryType::Triangles, DrawCallType::Instanced, {3, 3}),
                    {},
                    {}}),
    [](const ::testing::TestParamInfo<CommandCase>& param) { return param.param.name; });

} // namespace
