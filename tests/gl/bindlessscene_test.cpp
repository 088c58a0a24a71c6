#include "engine/buffer.h"
#include "engine/drawcall.h"
#include "engine/shader.h"
#include "engine/staticmesh.h"
#include "engine/texture2dbl.h"

#include "offscreen.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The engine end to end, the way the show draws its scene: several meshes merged into one
// StaticMesh and drawn with a single indirect multi-draw call, every draw textured through
// a bindless handle that the fragment shader picks from a storage buffer by gl_DrawID.
namespace {

const std::string data = QUILLMOOR_TEST_DATA "/shader/";

using Colour = std::array<unsigned char, 4>;
const Colour red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255},
    black{0, 0, 0, 0};

// A mesh over the cell (column, row) of a 2 x 2 grid: a quad, or its lower-right triangle.
GeometryData cell(int column, int row, bool quad)
{
    const float x = static_cast<float>(column) - 1.0f, y = static_cast<float>(row) - 1.0f;
    GeometryData mesh;
    mesh.positions = {{x, y, 0}, {x + 1, y, 0}, {x + 1, y + 1, 0}};
    mesh.uvs = {{0, 0}, {1, 0}, {1, 1}};
    mesh.indices = {0, 1, 2};
    if (quad) {
        mesh.positions.push_back({x, y + 1, 0});
        mesh.uvs.push_back({0, 1});
        mesh.indices.insert(mesh.indices.end(), {0, 2, 3});
    }
    mesh.normals = std::vector<glm::vec3>(mesh.positions.size(), glm::vec3(0, 0, 1));
    return mesh;
}

std::shared_ptr<Texture2DBL> texture(const std::vector<Colour>& texels, std::uint32_t width)
{
    return std::make_shared<Texture2DBL>(width, static_cast<std::uint32_t>(texels.size()) / width, TextureFormat::RGBA8,
                                         TextureParams{TextureFilter::Nearest, TextureWrap::ClampToEdge},
                                         texels.data());
}

using BindlessScene = GLTest;

TEST_F(BindlessScene, MergedMeshesDrawnWithOneMultiDrawAreTexturedThroughBindlessHandles)
{
    const std::vector<GeometryData> scene{cell(0, 0, true), cell(1, 0, true), cell(0, 1, true), cell(1, 1, false)};
    const std::vector<std::shared_ptr<Texture2DBL>> textures{
        texture({red, green}, 2), // left half red, right half green
        texture({blue}, 1),
        texture({white, white, red, red}, 2), // lower half white, upper half red
        texture({green}, 1),
    };
    std::vector<std::uint64_t> handles;
    for (const auto& t : textures) {
        handles.push_back(t->_handle);
    }
    const Buffer handleBuffer(handles, 0);

    const DrawCallInfo dci = DrawCallInfo::fromGeometryData(scene);
    ASSERT_EQ(dci.drawCallType, DrawCallType::MultiIndirect);
    StaticMesh mesh(dci, scene);
    const Shader program(data + "bindless", {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER});
    const Offscreen target(8, 8);

    glUseProgram(program._program);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, handleBuffer._id);
    mesh.draw();
    glUseProgram(0);
    glBindVertexArray(0);

    // Pixel rows count from the bottom: cells (0, 0) and (1, 0) are the lower half.
    EXPECT_EQ(target.pixel(1, 1), red);
    EXPECT_EQ(target.pixel(2, 2), green);
    EXPECT_EQ(target.pixel(5, 1), blue);
    EXPECT_EQ(target.pixel(6, 3), blue);
    EXPECT_EQ(target.pixel(1, 5), white);
    EXPECT_EQ(target.pixel(2, 7), red);
    EXPECT_EQ(target.pixel(7, 4), green) << "inside the triangle";
    EXPECT_EQ(target.pixel(4, 7), black) << "outside the triangle";
}

} // namespace
