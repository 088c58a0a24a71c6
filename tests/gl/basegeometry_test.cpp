/*
 * Checks how a geometry sets up vertex attributes, which buffers it refuses and who deletes its GL
 * objects after moves. Most expectations are read back with raw GL queries, so a wrong call shows
 * even when the C++ side looks right. The move tests note a mesh's GL names while it still owns
 * them, move or destroy it, then ask GL which names still exist and draw with the survivor.
 */
#include "engine/basegeometry.h"

#include "engine/shader.h"
#include "engine/staticmesh.h"

#include "geometryprobe.h"
#include "offscreen.h"

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

const std::string data = QUILLMOOR_TEST_DATA "/shader/";

using BaseGeometryTest = GLTest;
using BaseGeometryDeathTest = GLTest;

GLint attribute(GLuint vao, GLuint index, GLenum name)
{
    // GL leaves the output alone when it rejects a query, so -1 survives and matches none of the
    // expected values.
    GLint value = -1;
    glGetVertexArrayIndexediv(vao, index, name, &value);
    return value;
}

// Binding-point state has no direct-state query, so it is read with the array bound.
GLint binding(GLuint vao, GLuint index, GLenum name)
{
    GLint value = -1;
    glBindVertexArray(vao);
    glGetIntegeri_v(name, index, &value);
    glBindVertexArray(0);
    return value;
}

GLint attributeBinding(GLuint vao, GLuint index)
{
    GLint value = -1;
    glBindVertexArray(vao);
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_BINDING, &value);
    glBindVertexArray(0);
    return value;
}

// A format with the stride in bytes expected for it: 3 floats of 4 bytes give 12. The relative
// offset adds nothing, so one GL_INT at offset 4 still gives 4. The GL_SHORT case pins a stride of
// 0.
struct FormatCase {
    AttributeFormat format;
    GLint stride;
};

// GoogleTest finds this by argument-dependent lookup to show the parameter. Three floats print as
// `3 x 0x1406 at 0, divisor 0`; std::dec keeps the hex to the type.
void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.format.size << " x 0x" << std::hex << c.format.type << std::dec << " at " << c.format.relativeOffset
        << ", divisor " << c.format.divisor;
}

class AttributeSetUp : public GLTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(AttributeSetUp, ReadsItsOwnTightlyPackedBufferAtTheBindingOfItsIndex)
{
    const FormatCase c = GetParam();
    BaseGeometry geometry{DrawCallInfo{}};
    Buffer buffer(nullptr, 64, 0);
    // Read before the move, since a moved-from buffer gives up its name.
    const GLuint name = buffer._id;
    ASSERT_EQ(geometry.addVertexBuffer(std::move(buffer), c.format, 7), 7);

    const GLuint vao = geometry.vao();
    EXPECT_EQ(attribute(vao, 7, GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_TRUE);
    EXPECT_EQ(attribute(vao, 7, GL_VERTEX_ATTRIB_ARRAY_SIZE), static_cast<GLint>(c.format.size));
    EXPECT_EQ(attribute(vao, 7, GL_VERTEX_ATTRIB_ARRAY_TYPE), static_cast<GLint>(c.format.type));
    EXPECT_EQ(attribute(vao, 7, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED), GL_FALSE);
    EXPECT_EQ(attribute(vao, 7, GL_VERTEX_ATTRIB_ARRAY_INTEGER), GL_FALSE);
    EXPECT_EQ(attribute(vao, 7, GL_VERTEX_ATTRIB_RELATIVE_OFFSET), static_cast<GLint>(c.format.relativeOffset));
    EXPECT_EQ(attribute(vao, 7, GL_VERTEX_ATTRIB_ARRAY_DIVISOR), static_cast<GLint>(c.format.divisor));
    EXPECT_EQ(attributeBinding(vao, 7), 7);
    EXPECT_EQ(binding(vao, 7, GL_VERTEX_BINDING_BUFFER), static_cast<GLint>(name));
    EXPECT_EQ(binding(vao, 7, GL_VERTEX_BINDING_OFFSET), 0);
    EXPECT_EQ(binding(vao, 7, GL_VERTEX_BINDING_STRIDE), c.stride);
    // Buffers count in the order they were added, not by attribute: the one at attribute 7 is
    // buffer 0.
    EXPECT_EQ(geometry.vertexBuffer(0)._id, name);
}

INSTANTIATE_TEST_SUITE_P(Formats, AttributeSetUp,
                         ::testing::Values(FormatCase{{3, GL_FLOAT, 0, 0}, 12}, FormatCase{{4, GL_FLOAT, 0, 0}, 16},
                                           FormatCase{{2, GL_UNSIGNED_INT, 0, 0}, 8}, FormatCase{{1, GL_INT, 4, 0}, 4},
                                           FormatCase{{4, GL_FLOAT, 0, 2}, 16}, FormatCase{{3, GL_SHORT, 0, 0}, 0}));

TEST_F(BaseGeometryTest, RefusedBuffersStayWithTheCaller)
{
    BaseGeometry geometry{DrawCallInfo{}};
    EXPECT_EQ(geometry.addVertexBuffer(Buffer(nullptr, 16, 0), {4, GL_FLOAT, 0, 0}, 15), 15);

    Buffer outOfRange(nullptr, 16, 0);
    EXPECT_EQ(geometry.addVertexBuffer(std::move(outOfRange), {4, GL_FLOAT, 0, 0}, 16), -1);
    Buffer taken(nullptr, 16, 0);
    EXPECT_EQ(geometry.addVertexBuffer(std::move(taken), {2, GL_FLOAT, 0, 1}, 15), -1);
    // std::move is only a cast, so a refusal that takes nothing from its argument leaves the
    // caller's buffer with its name and storage.
    for (const Buffer* refused : {&outOfRange, &taken}) {
        EXPECT_NE(refused->_id, 0u);
        EXPECT_TRUE(glIsBuffer(refused->_id));
    }
    EXPECT_EQ(attribute(geometry.vao(), 15, GL_VERTEX_ATTRIB_ARRAY_SIZE), 4) << "the first format stays";
    EXPECT_EQ(attribute(geometry.vao(), 15, GL_VERTEX_ATTRIB_ARRAY_DIVISOR), 0);
    EXPECT_EQ(binding(geometry.vao(), 15, GL_VERTEX_BINDING_BUFFER), static_cast<GLint>(geometry.vertexBuffer(0)._id));
}

// Every GL name a geometry owns: its vertex array and its buffers.
struct OwnedNames {
    GLuint vao;
    std::vector<GLuint> buffers;
};

// Must run before a move, while `mesh` still has its names. The caller says how many vertex
// buffers there are: 2 for `quadOnTheLeft`, its positions and uvs. The indirect and element
// buffers make it four.
OwnedNames namesOf(Probe<StaticMesh>& mesh, std::size_t vertexBuffers)
{
    OwnedNames names{mesh.vao(), {mesh.indirectBuffer()}};
    for (std::size_t i = 0; i < vertexBuffers; ++i) {
        names.buffers.push_back(mesh.vertexBuffer(i)._id);
    }
    GLint elements = 0;
    glGetVertexArrayiv(mesh.vao(), GL_ELEMENT_ARRAY_BUFFER_BINDING, &elements);
    names.buffers.push_back(static_cast<GLuint>(elements));
    return names;
}

void expectAlive(const OwnedNames& names, bool alive)
{
    EXPECT_EQ(glIsVertexArray(names.vao), alive);
    for (const GLuint buffer : names.buffers) {
        // glIsBuffer(0) is false, so without this check a missing buffer would pass for a deleted
        // one.
        EXPECT_NE(buffer, 0u);
        EXPECT_EQ(glIsBuffer(buffer), alive) << "buffer " << buffer;
    }
}

// Two triangles sharing the diagonal from corner 0 to corner 2, covering x from -1 to 0 at full
// height.
std::vector<GeometryData> quadOnTheLeft()
{
    GeometryData mesh;
    mesh.positions = {{-1, -1, 0}, {0, -1, 0}, {0, 1, 0}, {-1, 1, 0}};
    mesh.uvs = std::vector<glm::vec2>(4);
    mesh.indices = {0, 1, 2, 0, 2, 3};
    return {mesh};
}

// On a target two pixels wide the pixel centres lie at x = -0.5 and 0.5, so the quad covers just
// the first. Checking both catches a draw that misses and one that spills over.
bool drawsTheLeftHalf(BaseGeometry& geometry)
{
    const Offscreen target(2, 1);
    const Shader program(data + "solid", {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER});
    glUseProgram(program._program);
    geometry.draw();
    glUseProgram(0);
    glBindVertexArray(0);
    return target.pixel(0, 0)[0] == 255 && target.pixel(1, 0)[0] == 0;
}

TEST_F(BaseGeometryTest, MovedFromGeometriesDeleteNothingAndTheMovedOneStillDraws)
{
    const std::vector<GeometryData> meshes = quadOnTheLeft();
    std::optional<Probe<StaticMesh>> source(std::in_place, DrawCallInfo::fromGeometryData(meshes), meshes);
    const OwnedNames names = namesOf(*source, 2);

    std::vector<Probe<StaticMesh>> list;
    list.push_back(std::move(*source));
    EXPECT_EQ(source->vao(), 0u);
    source.reset();
    expectAlive(names, true);
    EXPECT_TRUE(drawsTheLeftHalf(list.front())) << "the draw call follows its geometry";

    // Growing the list moves the geometry again.
    list.push_back(Probe<StaticMesh>(DrawCallInfo::fromGeometryData(meshes), meshes));
    // push_back may have found spare room; asking for more than the capacity forces a
    // reallocation.
    list.reserve(list.capacity() + 1);
    expectAlive(names, true);
    EXPECT_TRUE(drawsTheLeftHalf(list.front()));

    list.clear();
    expectAlive(names, false);
}

TEST_F(BaseGeometryTest, MoveAssignmentReleasesTheTargetsOwnObjects)
{
    const std::vector<GeometryData> meshes = quadOnTheLeft();
    Probe<StaticMesh> source(DrawCallInfo::fromGeometryData(meshes), meshes);
    Probe<StaticMesh> target(DrawCallInfo::fromGeometryData(meshes), meshes);
    const OwnedNames sourceNames = namesOf(source, 2);
    const OwnedNames targetNames = namesOf(target, 2);

    target = std::move(source);
    // The assignment overwrites the target's names, so it has to delete those objects first or
    // they would leak.
    expectAlive(targetNames, false);
    expectAlive(sourceNames, true);
    EXPECT_EQ(target.vao(), sourceNames.vao);
    EXPECT_TRUE(drawsTheLeftHalf(target));
}

TEST_F(BaseGeometryDeathTest, VertexBufferIndexIsBoundsChecked)
{
    // The threadsafe style runs the test binary anew for the child instead of relying on a bare
    // fork, which matters when a GL driver has started threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    BaseGeometry geometry{DrawCallInfo{}};
    geometry.addVertexBuffer(Buffer(nullptr, 16, 0), {4, GL_FLOAT, 0, 0}, 3);
    EXPECT_DEATH(geometry.vertexBuffer(1), "BaseGeometry: vertex buffer index out of range\\.");
}

TEST_F(BaseGeometryDeathTest, MovedFromGeometryCannotDraw)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    BaseGeometry source{DrawCallInfo{}};
    const BaseGeometry target(std::move(source));
    // The move left `source` with no vertex array to draw from, so draw() must abort.
    EXPECT_DEATH(source.draw(), "BaseGeometry: a moved-from geometry cannot be drawn\\.");
}

} // namespace
