/*
 * Checks draw calls from two sides: the indirect command words a geometry writes into its GL
 * buffers, and the pixels a draw leaves on a 4 x 2 target. Parameterised cases carry a draw
 * description into a fixture, which builds the geometry and either reads its buffers back through
 * Probe or draws it into an Offscreen. mesh() and describe() build the inputs, and two death tests
 * cover descriptions that must abort. Drawing leaves the vertex array bound, so the code that
 * draws has to unbind it afterwards.
 */
#include "engine/drawcall.h"
#include "engine/drawcommands.h"

#include "engine/shader.h"
#include "engine/staticmesh.h"

#include "geometryprobe.h"
#include "offscreen.h"

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The literals are joined at compile time, so the macro must expand to a string literal.
const std::string data = QUILLMOOR_TEST_DATA "/shader/";

using DrawCallDeathTest = GLTest;

struct CommandCase {
    std::string name;
    DrawCallInfo info;
    // Array draws take four words (count, instance count, first vertex, base instance), indexed
    // draws five (count, instance count, first index, base vertex, base instance). The starts are
    // running sums of the counts: counts 5, 6, 7 start at 0, 5, 11, so range {2, 0, 1} gives 7
    // from 11, then 5 from 0, then 6 from 5.
    std::vector<std::uint32_t> commands;         // the indirect buffer, word by word
    // Left empty, the case demands that the geometry has no parameter buffer at all.
    std::optional<std::uint32_t> parameter = {}; // the draw count buffer, when there is one
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CommandCase; without it a failure would print the raw bytes of the struct.
void PrintTo(const CommandCase& c, std::ostream* os)
{
    *os << c.name;
}

class IndirectCommands : public GLTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(IndirectCommands, AreWrittenOnceIntoImmutableBuffersOfTheGeometry)
{
    const CommandCase& c = GetParam();
    const Probe<BaseGeometry> geometry(c.info);
    // Stops here on name 0, since the reads below need a real buffer.
    ASSERT_NE(geometry.indirectBuffer(), 0u);
    EXPECT_EQ(words(geometry.indirectBuffer()), c.commands);
    // Flags of 0 mean that neither glNamedBufferSubData nor a mapping can change the commands
    // after creation.
    EXPECT_EQ(storageFlags(geometry.indirectBuffer()), 0);
    if (c.parameter) {
        ASSERT_NE(geometry.parameterBuffer(), 0u);
        // The braces make a vector holding the one count; parentheses would make a vector of that
        // many zeros.
        EXPECT_EQ(words(geometry.parameterBuffer()), std::vector<std::uint32_t>{*c.parameter});
        // The draw count, unlike the commands, stays writable, which
        // CountDrawReadsTheDrawCountFromTheParameterBuffer relies on to lower it between two
        // draws.
        EXPECT_EQ(storageFlags(geometry.parameterBuffer()), GL_DYNAMIC_STORAGE_BIT);
    } else {
        EXPECT_EQ(geometry.parameterBuffer(), 0u);
    }
}

// Without indices the mesh counts as unindexed: TableRows then takes its draw count from the
// positions.
GeometryData mesh(std::vector<glm::vec3> positions, std::vector<std::uint32_t> indices = {})
{
    GeometryData result;
    result.positions = std::move(positions);
    result.indices = std::move(indices);
    return result;
}

// Only the two sizes matter to the commands, so the contents stay zero. Sizes (4, 6) followed by
// (6, 12) make the second command start at index 6 with base vertex 4.
GeometryData indexedMesh(std::size_t vertices, std::size_t indices)
{
    return mesh(std::vector<glm::vec3>(vertices), std::vector<std::uint32_t>(indices));
}

// One entry of count is one draw. An empty range keeps the draws in their order, while a filled
// one picks draws by number and may repeat them: {2, 2, 0} writes the third draw twice and then
// the first. The single default base vertex is enough for array draws, whose records have no such
// word.
DrawCallInfo describe(GeometryType geometry, DrawCallType drawCall, std::vector<std::uint32_t> count,
                      std::vector<std::uint32_t> range = {}, std::vector<std::int32_t> baseVertex = {0})
{
    DrawCallInfo result;
    result.geometryType = geometry;
    result.drawCallType = drawCall;
    result.count = std::move(count);
    result.range = std::move(range);
    result.baseVertex = std::move(baseVertex);
    return result;
}

std::string caseName(const ::testing::TestParamInfo<CommandCase>& param)
{
    return param.param.name;
}

// The records are uint32 words except baseVertex, whose small values read the same.
INSTANTIATE_TEST_SUITE_P(
    Cases, IndirectCommands,
    ::testing::Values(
        CommandCase{"OneIndexedMesh", DrawCallInfo::fromGeometryData({indexedMesh(24, 36)}), {36, 1, 0, 0, 0}},
        CommandCase{"ThreeIndexedMeshes",
                    DrawCallInfo::fromGeometryData({indexedMesh(4, 6), indexedMesh(6, 12), indexedMesh(8, 12)}),
                    {6, 1, 0, 0, 0, 12, 1, 6, 4, 0, 12, 1, 18, 10, 0}},
        CommandCase{"ArrayRangeReordered",
                    describe(GeometryType::Triangles, DrawCallType::MultiIndirect, {5, 6, 7}, {2, 0, 1}),
                    {7, 1, 11, 0, 5, 1, 0, 0, 6, 1, 5, 0}},
        CommandCase{"IndexedRangeReordered",
                    describe(GeometryType::IndexedTriangles, DrawCallType::MultiIndirect, {6, 12, 12}, {2, 2, 0},
                             {0, 4, 10}),
                    {12, 1, 18, 10, 0, 12, 1, 18, 10, 0, 6, 1, 0, 0, 0}},
        CommandCase{"FanWithOneCommandPerDraw",
                    describe(GeometryType::TriangleFan, DrawCallType::Indirect, {4, 5}),
                    {4, 1, 0, 0, 5, 1, 4, 0}},
        CommandCase{"CountBufferIgnoresTheRange",
                    describe(GeometryType::IndexedTriangles, DrawCallType::MultiIndirectCount, {3, 3}, {1, 0}, {0, 3}),
                    {3, 1, 0, 0, 0, 3, 1, 3, 3, 0},
                    2u}),
    caseName);

struct RowCase {
    GeometryType geometry;
    DrawCallType drawCall;
};

void PrintTo(const RowCase& c, std::ostream* os)
{
    *os << "key " << static_cast<std::uint32_t>(c.drawCall) + static_cast<std::uint32_t>(c.geometry);
}

// Test names must be unique within the suite, so no two rows may have the same sum of draw call
// and geometry values.
std::string rowName(const ::testing::TestParamInfo<RowCase>& param)
{
    return std::to_string(static_cast<std::uint32_t>(param.param.drawCall)
                          + static_cast<std::uint32_t>(param.param.geometry));
}

class TableRows : public GLTest, public ::testing::WithParamInterface<RowCase> {};

// Vertices covering the left half of the target, in the order each primitive type needs.
GeometryData leftHalf(GeometryType type)
{
    // The corners run counterclockwise from the bottom left, with x from -1 to 0. A strip needs
    // them as a, b, d, c, while a fan takes them in order. The point at (-0.75, -0.5) falls on the
    // centre of pixel (0, 0): (0.25 / 2) * 4 = 0.5 across and (0.5 / 2) * 2 = 0.5 up.
    const glm::vec3 a{-1, -1, 0}, b{0, -1, 0}, c{0, 1, 0}, d{-1, 1, 0};
    switch (type) {
    case GeometryType::Triangles:
    case GeometryType::Patches:
        return mesh({a, b, c, a, c, d});
    case GeometryType::TriangleStrip:
        return mesh({a, b, d, c});
    case GeometryType::TriangleFan:
        return mesh({a, b, c, d});
    case GeometryType::Points:
        return mesh({{-0.75f, -0.5f, 0.0f}});
    default:
        return mesh({a, b, c, d}, {0, 1, 2, 0, 2, 3});
    }
}

// Every row of the table draws the left half of a 4 x 2 target (points: its first pixel);
// instanced rows draw two instances, the second one on the right half.
TEST_P(TableRows, DrawTheirGeometry)
{
    const RowCase row = GetParam();
    const GeometryData half = leftHalf(row.geometry);
    DrawCallInfo dci;
    dci.geometryType = row.geometry;
    dci.drawCallType = row.drawCall;
    // Counts indices when there are any, otherwise vertices: 6 for both kinds of triangles, 4 for
    // a strip or fan, 1 for the point.
    dci.count = {static_cast<std::uint32_t>(half.indices.empty() ? half.positions.size() : half.indices.size())};
    // Set for all rows, though only the Instanced ones may show a second instance; the others must
    // leave the right half black.
    dci.instanceCount = 2;
    // Matches the triangle lists that leftHalf() returns for both patch types.
    dci.patchVertices = 3;
    StaticMesh geometry(dci, {half});

    const bool patches = row.geometry == GeometryType::Patches || row.geometry == GeometryType::IndexedPatches;
    const Shader program(data + (patches ? "patch" : "solid"),
                         patches ? std::unordered_set<GLenum>{GL_VERTEX_SHADER, GL_TESS_CONTROL_SHADER,
                                                              GL_TESS_EVALUATION_SHADER, GL_FRAGMENT_SHADER}
                                 : std::unordered_set<GLenum>{GL_VERTEX_SHADER, GL_FRAGMENT_SHADER});
    // Must exist before the draw and outlive the pixel reads, because it holds the framebuffer
    // binding for its lifetime.
    const Offscreen target(4, 2);
    glUseProgram(program._program);
    geometry.draw();
    glUseProgram(0);

    GLint vao = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
    EXPECT_EQ(static_cast<GLuint>(vao), geometry.vao()) << "the vertex array stays bound";

    const bool instanced = row.drawCall == DrawCallType::Instanced;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Points are decided first, so a single pixel is expected there; the other rows cover
            // columns 0 and 1, and columns 2 and 3 only when instanced.
            const bool covered = row.geometry == GeometryType::Points ? x == 0 && y == 0 : x < 2 || instanced;
            EXPECT_EQ(target.pixel(x, y)[0], covered ? 255 : 0) << "pixel " << x << ", " << y;
        }
    }
    // Undoes the binding that the draw leaves behind, so that the next test does not inherit it.
    glBindVertexArray(0);
}

INSTANTIATE_TEST_SUITE_P(Table, TableRows,
                         ::testing::Values(RowCase{GeometryType::Triangles, DrawCallType::Direct},
                                           RowCase{GeometryType::IndexedTriangles, DrawCallType::Direct},
                                           RowCase{GeometryType::TriangleStrip, DrawCallType::Direct},
                                           RowCase{GeometryType::TriangleFan, DrawCallType::Direct},
                                           RowCase{GeometryType::Patches, DrawCallType::Direct},
                                           RowCase{GeometryType::IndexedPatches, DrawCallType::Direct},
                                           RowCase{GeometryType::Points, DrawCallType::Direct},
                                           RowCase{GeometryType::Triangles, DrawCallType::Instanced},
                                           RowCase{GeometryType::IndexedTriangles, DrawCallType::Instanced},
                                           RowCase{GeometryType::TriangleStrip, DrawCallType::Instanced},
                                           RowCase{GeometryType::TriangleFan, DrawCallType::Instanced},
                                           RowCase{GeometryType::Triangles, DrawCallType::Indirect},
                                           RowCase{GeometryType::IndexedTriangles, DrawCallType::Indirect},
                                           RowCase{GeometryType::TriangleStrip, DrawCallType::Indirect},
                                           RowCase{GeometryType::TriangleFan, DrawCallType::Indirect},
                                           RowCase{GeometryType::Triangles, DrawCallType::MultiIndirect},
                                           RowCase{GeometryType::IndexedTriangles, DrawCallType::MultiIndirect},
                                           RowCase{GeometryType::IndexedTriangles, DrawCallType::MultiIndirectCount}),
                         rowName);

// Tells which of the two triangles of leftHalf() a draw produced. The diagonal from (-1, -1) to
// (0, 1) is y = 2x + 1: the centre of pixel (1, 0), at (-0.25, -0.5), lies below it and that of
// pixel (0, 1), at (-0.75, 0.5), above.
class TwoTriangles : public GLTest {
protected:
    // Pixel (1, 0) lies in the first triangle of the left half, pixel (0, 1) in the second.
    std::pair<bool, bool> drawn(BaseGeometry& geometry)
    {
        // A new, cleared target for each call, so a second draw of the same geometry shows nothing
        // of the first.
        const Offscreen target(4, 2);
        const Shader program(data + "solid", {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER});
        glUseProgram(program._program);
        geometry.draw();
        glUseProgram(0);
        glBindVertexArray(0);
        return {target.pixel(1, 0)[0] == 255, target.pixel(0, 1)[0] == 255};
    }
};

TEST_F(TwoTriangles, SingleIndirectDrawStartsAtTheGivenCommand)
{
    DrawCallInfo dci = describe(GeometryType::Triangles, DrawCallType::Indirect, {3, 3});
    // A byte offset into the command buffer. It skips the command for vertices 0 to 2, so only the
    // one for vertices 3 to 5 is drawn.
    dci.indirect = sizeof(DrawArraysIndirectCommand);
    StaticMesh geometry(dci, {leftHalf(GeometryType::Triangles)});
    EXPECT_EQ(drawn(geometry), std::make_pair(false, true));
}

TEST_F(TwoTriangles, CountDrawReadsTheDrawCountFromTheParameterBuffer)
{
    // Both draws index the same four vertices, hence base vertex 0 twice; they start at indices 0
    // and 3.
    Probe<StaticMesh> geometry(describe(GeometryType::IndexedTriangles, DrawCallType::MultiIndirectCount, {3, 3}, {},
                                        {0, 0}),
                               {leftHalf(GeometryType::IndexedTriangles)});
    EXPECT_EQ(drawn(geometry), std::make_pair(true, true));
    // The buffer held 2, one for each command. Lowering it to 1 drops the second triangle although
    // its command is still there.
    geometry.parameter().update(std::array<std::uint32_t, 1>{1});
    EXPECT_EQ(drawn(geometry), std::make_pair(true, false));
}

TEST_F(DrawCallDeathTest, IndirectKindsWithoutDrawsFailTheBufferSizeCheck)
{
    // The threadsafe style runs the test binary again for the child process. A plain fork would
    // copy only the calling thread and share the live GL context.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // No counts make no commands, so the command buffer would have zero bytes.
    EXPECT_DEATH(BaseGeometry(describe(GeometryType::Triangles, DrawCallType::MultiIndirect, {})),
                 "Buffer: size cannot be 0");
}

TEST_F(DrawCallDeathTest, UnavailableCombinationFailsWhileTheGeometryIsBuilt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::vector<GeometryData> strips{mesh(std::vector<glm::vec3>(4)), mesh(std::vector<glm::vec3>(5))};
    // The description is made inside the macro too, so both steps run in the child process. The
    // pattern is a regular expression, hence the escaped full stop.
    EXPECT_DEATH(StaticMesh(DrawCallInfo::fromGeometryData(strips), strips),
                 "DrawCallInfo: combination of geometry type and draw call type is not available\\.");
}

} // namespace
