/*
 * Checks that buildCommands turns a DrawCallInfo into the exact words of the indirect and draw
 * count buffers, or into no buffer where the draw type reads none. Each row of cases pairs a draw
 * description with the words it must give; the parameterised test builds the buffers, converts
 * them with words and compares. Missing base vertices end the process, so a death test covers
 * them.
 */
#include "drawtesting.h"
#include "engine/drawcommands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// The command records of a draw are built without a GL context.
namespace {

// An indexed command needs the base vertex of its draw; a missing one is refused before
// anything is read or written.
TEST(DrawCommandsDeathTest, IndexedCommandsNeedABaseVertexForEveryDraw)
{
    // describe sets no baseVertex, so neither of the two draws has an entry. EXPECT_DEATH runs the
    // call in a child process, which is why info can be used again with the next type.
    DrawCallInfo info = describe(GeometryType::IndexedTriangles, DrawCallType::MultiIndirect, {3, 3});
    EXPECT_DEATH(buildCommands(info), "DrawCallInfo: baseVertex needs an entry for every draw\\.");
    info.drawCallType = DrawCallType::MultiIndirectCount;
    EXPECT_DEATH(buildCommands(info), "DrawCallInfo: baseVertex needs an entry for every draw\\.");
}

// An indexed record is count, instance count, first index, base vertex, base instance; an array
// record has no base vertex. First indices are running sums of the counts, so 6, 12 and 12 indices
// start at 0, 6 and 18. A range picks draws without moving them: counts 5, 6, 7 with range 2, 0, 1
// begin with 7, 1, 11, 0, as draw 2 starts at 5 + 6.
struct CommandCase {
    std::string name;
    DrawCallInfo info;
    std::optional<std::vector<std::uint32_t>> indirect;  // word by word, when there is an indirect buffer
    std::optional<std::vector<std::uint32_t>> parameter; // the draw count buffer, when there is one
};

void PrintTo(const CommandCase& c, std::ostream* os)
{
    *os << c.name;
}

std::optional<std::vector<std::uint32_t>> words(const std::optional<std::vector<std::byte>>& bytes)
{
    // No buffer and an empty buffer stay apart: a direct draw expects nullopt, an indirect one
    // without draws an empty vector.
    if (!bytes) {
        return std::nullopt;
    }
    EXPECT_EQ(bytes->size() % 4, 0u);
    std::vector<std::uint32_t> result(bytes->size() / 4);
    // An empty vector may give a null pointer, which memcpy must not get even for zero bytes.
    if (!result.empty()) {
        std::memcpy(result.data(), bytes->data(), result.size() * 4);
    }
    return result;
}

class BuildCommands : public ::testing::TestWithParam<CommandCase> {};

TEST_P(BuildCommands, GiveTheBuffersTheDrawReads)
{
    const CommandCase& c = GetParam();
    const DrawCommands commands = buildCommands(c.info);
    EXPECT_EQ(words(commands.indirect), c.indirect);
    EXPECT_EQ(words(commands.parameter), c.parameter);
}

// Base vertices are listed by draw, not by record: range 2, 2, 0 over 0, 4, 10 writes 10, 10, 0.
DrawCallInfo withBaseVertex(DrawCallInfo info, std::vector<std::int32_t> baseVertex)
{
    info.baseVertex = std::move(baseVertex);
    return info;
}

// The offset is in bytes: 16 is the second four-word record, yet its case expects the records of
// both draws.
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
