/*
 * Builds small geometries in memory, merges them into a StaticMesh and checks the result by
 * reading GL buffers back or by drawing into a tiny target. The DrawCallInfo and the mesh list
 * given to the constructor come from the same geometries, since the draws refer to ranges of the
 * merged buffers. Attributes 0 to 2 are positions, normals and texture coordinates, and 3 to 5 are
 * optional. Indices stay relative to their own mesh, which the drawing tests confirm in pixels.
 * The last test expects the process to end on attribute lists that do not fit together.
 */
#include "engine/staticmesh.h"

#include "engine/shader.h"

#include "geometryprobe.h"
#include "offscreen.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

const std::string data = QUILLMOOR_TEST_DATA "/shader/";

using StaticMeshTest = GLTest;
using StaticMeshDeathTest = GLTest;

// Gives every position a normal and a texture coordinate, so the lists always agree in length.
// Without indices the result is an array mesh.
GeometryData mesh(std::vector<glm::vec3> positions, std::vector<std::uint32_t> indices = {})
{
    GeometryData result;
    // The positions are moved first, so the sizes below have to come from result; the parameter no
    // longer holds them.
    result.positions = std::move(positions);
    result.normals = std::vector<glm::vec3>(result.positions.size(), glm::vec3(0, 0, 1));
    result.uvs = std::vector<glm::vec2>(result.positions.size(), glm::vec2(0.5f));
    result.indices = std::move(indices);
    return result;
}

GLuint elementBuffer(GLuint vao)
{
    GLint buffer = 0;
    glGetVertexArrayiv(vao, GL_ELEMENT_ARRAY_BUFFER_BINDING, &buffer);
    return static_cast<GLuint>(buffer);
}

// The buffer at a binding point is read from the currently bound vertex array, so the array is
// bound for the query. Afterwards no vertex array is bound.
GLuint vertexBuffer(GLuint vao, GLuint index)
{
    GLint buffer = 0;
    glBindVertexArray(vao);
    glGetIntegeri_v(GL_VERTEX_BINDING_BUFFER, index, &buffer);
    glBindVertexArray(0);
    return static_cast<GLuint>(buffer);
}

// Reinterprets the buffer's 32-bit words as floats by copying their bits. A conversion of the
// values would give different numbers.
std::vector<float> floats(GLuint buffer)
{
    const std::vector<std::uint32_t> contents = words(buffer);
    std::vector<float> values(contents.size());
    std::memcpy(values.data(), contents.data(), contents.size() * 4);
    return values;
}

TEST_F(StaticMeshTest, ConcatenatesTheMeshesIntoOneBufferPerAttributeAndOneIndexBuffer)
{
    // Three and four vertices with three and six indices make 7 vertices and 9 indices. The
    // coordinates count from 1 to 21 across both meshes, so a gap or a swapped mesh shows up in
    // the position buffer.
    const std::vector<GeometryData> meshes{mesh({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {0, 1, 2}),
                                           mesh({{10, 11, 12}, {13, 14, 15}, {16, 17, 18}, {19, 20, 21}},
                                                {0, 1, 2, 0, 2, 3})};
    const Probe<StaticMesh> merged(DrawCallInfo::fromGeometryData(meshes), meshes);
    const GLuint vao = merged.vao();

    const GLuint indices = elementBuffer(vao);
    ASSERT_NE(indices, 0u);
    // The second mesh's indices are not raised by 3, so its draw has to supply that base vertex.
    EXPECT_EQ(words(indices), (std::vector<std::uint32_t>{0, 1, 2, 0, 1, 2, 0, 2, 3})) << "indices stay per mesh";
    // Flags of 0 mean immutable storage that the client can neither map nor update after creation.
    EXPECT_EQ(storageFlags(indices), 0);
    EXPECT_EQ(merged.indexCount(), 9u);
    EXPECT_EQ(merged.indexType(), static_cast<GLenum>(GL_UNSIGNED_INT));

    std::vector<float> positions;
    for (int i = 1; i <= 21; ++i) {
        positions.push_back(static_cast<float>(i));
    }
    EXPECT_EQ(floats(vertexBuffer(vao, 0)), positions);
    EXPECT_EQ(floats(vertexBuffer(vao, 1)).size(), 7u * 3);
    EXPECT_EQ(floats(vertexBuffer(vao, 2)), std::vector<float>(7 * 2, 0.5f));
    EXPECT_EQ(storageFlags(vertexBuffer(vao, 0)), 0);

    const std::array<GLint, 6> components{3, 3, 2, 3, 3, 3};
    for (GLuint a = 0; a < 6; ++a) {
        GLint enabled = -1, size = -1;
        glGetVertexArrayIndexediv(vao, a, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        glGetVertexArrayIndexediv(vao, a, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
        // The meshes carry no attributes 3 to 5, so these have to stay disabled. Their component
        // counts are not compared.
        EXPECT_EQ(enabled, a < 3 ? GL_TRUE : GL_FALSE) << "attribute " << a;
        if (a < 3) {
            EXPECT_EQ(size, components[a]) << "attribute " << a;
        }
    }
}

TEST_F(StaticMeshTest, FillsAllSixAttributesWhenTheMeshesCarryThem)
{
    GeometryData full = mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    full.attrib3 = full.attrib4 = full.attrib5 = std::vector<glm::vec3>(3, glm::vec3(2.0f));
    const std::vector<GeometryData> meshes{full};
    StaticMesh merged(DrawCallInfo::fromGeometryData(meshes), meshes);
    for (GLuint a = 0; a < 6; ++a) {
        EXPECT_EQ(merged.vertexBuffer(a)._id, vertexBuffer(merged.vao(), a)) << "attribute " << a;
        // Sizes are in bytes: three vertices of two floats are 3 * 2 * 4 = 24, and of three floats
        // 3 * 3 * 4 = 36.
        EXPECT_EQ(merged.vertexBuffer(a)._size, a == 2 ? 24u : 36u) << "attribute " << a;
    }
    EXPECT_EQ(floats(vertexBuffer(merged.vao(), 5)), std::vector<float>(9, 2.0f));
}

TEST_F(StaticMeshTest, MeshesWithoutIndicesGetNoIndexBuffer)
{
    const std::vector<GeometryData> meshes{mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}),
                                           mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})};
    const Probe<StaticMesh> merged(DrawCallInfo::fromGeometryData(meshes), meshes);
    // Buffer name 0 means that the vertex array has no element buffer attached.
    EXPECT_EQ(elementBuffer(merged.vao()), 0u);
    EXPECT_EQ(merged.indexCount(), 0u);
    EXPECT_EQ(merged.indexType(), 0u);
}

// Three quads, one per column of a 6 x 2 target, each with indices relative to its own
// first vertex, and one array mesh variant of the same.
std::vector<GeometryData> columns(bool indexed)
{
    std::vector<GeometryData> meshes;
    for (int column = 0; column < 3; ++column) {
        // Clip space is 2 wide, so each column takes 2/3 of it. Column 1 runs from -1/3 to 1/3,
        // which is pixels 2 and 3 of the six.
        const float left = -1.0f + 2.0f * static_cast<float>(column) / 3.0f;
        const float right = left + 2.0f / 3.0f;
        const glm::vec3 a{left, -1, 0}, b{right, -1, 0}, c{right, 1, 0}, d{left, 1, 0};
        // Both variants draw the triangles a, b, c and a, c, d; the array variant repeats a and c,
        // giving six vertices per quad.
        meshes.push_back(indexed ? mesh({a, b, c, d}, {0, 1, 2, 0, 2, 3}) : mesh({a, b, c, a, c, d}));
    }
    return meshes;
}

class MergedDraw : public GLTest, public ::testing::WithParamInterface<bool> {};

// Each draw has its own colour, and x / 2 turns a pixel into its column. If the indexed draws
// lacked their base vertex, all three quads would land in the first column and the others would
// stay empty.
TEST_P(MergedDraw, OneMultiDrawDrawsEveryMeshAsItsOwnDraw)
{
    const std::vector<GeometryData> meshes = columns(GetParam());
    StaticMesh merged(DrawCallInfo::fromGeometryData(meshes), meshes);
    const Shader program(data + "drawid", {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER});
    const Offscreen target(6, 2);
    ASSERT_TRUE(target.complete());
    glUseProgram(program._program);
    merged.draw();
    glUseProgram(0);
    glBindVertexArray(0);

    using Colour = std::array<unsigned char, 4>;
    const std::array<Colour, 3> palette{Colour{255, 0, 0, 255}, Colour{0, 255, 0, 255}, Colour{0, 0, 255, 255}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 6; ++x) {
            EXPECT_EQ(target.pixel(x, y), palette[static_cast<std::size_t>(x / 2)]) << "pixel " << x << ", " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Indexed, MergedDraw, ::testing::Bool(), ::testing::PrintToStringParamName());

TEST_F(StaticMeshDeathTest, RefusesAttributeListsThatDoNotMatchThePositions)
{
    // The threadsafe style runs the test binary again for the death check instead of only forking
    // a process in which a GL driver may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    GeometryData withoutNormals = mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    withoutNormals.normals.clear();
    // One mesh with normals and one without add up to six positions but three normals, which must
    // not be merged.
    const std::vector<GeometryData> mixed{mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), withoutNormals};
    EXPECT_DEATH(StaticMesh(DrawCallInfo::fromGeometryData(mixed), mixed),
                 "StaticMesh: every vertex attribute needs one entry per position\\.");

    GeometryData normalsOnly;
    normalsOnly.normals = {{0, 0, 1}};
    DrawCallInfo plain;
    // With no positions at all, the expected message is the buffer's refusal of size 0, not the
    // one about attribute counts.
    EXPECT_DEATH(StaticMesh(plain, {normalsOnly}), "Buffer: size cannot be 0");
}

} // namespace
