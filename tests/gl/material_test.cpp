/*
 * Checks the two ways materials hand their values to shaders. ColorMaterial writes uniforms into
 * its program, which are read back through uniformOf(); TextureMaterial must leave that program's
 * coefficients and alpha untouched and puts its texture handle into a FragmentData record instead.
 */
#include "engine/shader.h"
#include "engine/texture2dbl.h"
#include "scene/colormaterial.h"
#include "scene/texturematerial.h"

#include "support/glcontext.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using MaterialTest = GLTest;

std::shared_ptr<Shader> litProgram()
{
    return std::make_shared<Shader>(std::string(QUILLMOOR_TEST_DATA) + "/material/lit",
                                    std::unordered_set<GLenum>{GL_VERTEX_SHADER, GL_FRAGMENT_SHADER});
}

std::shared_ptr<Texture2DBL> smallTexture()
{
    // Four pixels of four bytes each, all zero, as the tests never look at the image.
    const std::array<unsigned char, 16> pixels{};
    return std::make_shared<Texture2DBL>(2, 2, TextureFormat::RGBA8,
                                         TextureParams{TextureFilter::Linear, TextureWrap::Repeat}, pixels.data());
}

std::array<float, 4> uniformOf(const Shader& shader, const char* name)
{
    // Components that the uniform does not have keep -9, so a vec3 cannot pass for a vec4.
    std::array<float, 4> value{-9.0f, -9.0f, -9.0f, -9.0f};
    const GLint location = glGetUniformLocation(shader._program, name);
    // An ASSERT is not possible in a function that returns a value, so a missing uniform is
    // reported and the read below still runs.
    EXPECT_NE(location, -1) << name;
    glGetUniformfv(shader._program, location, value.data());
    return value;
}

TEST_F(MaterialTest, ColorMaterialSetsItsThreeUniformsOnItsProgram)
{
    const auto shader = litProgram();
    ColorMaterial material(shader, {0.2f, 0.9f, 1.6f}, 1.0f, {0.25f, 0.5f, 0.75f, 1.0f});
    material.setUniforms();

    const std::array<float, 4> coefficients = uniformOf(*shader, "materialCoefficients");
    EXPECT_FLOAT_EQ(coefficients[0], 0.2f);
    EXPECT_FLOAT_EQ(coefficients[1], 0.9f);
    EXPECT_FLOAT_EQ(coefficients[2], 1.6f);
    EXPECT_FLOAT_EQ(uniformOf(*shader, "specularAlpha")[0], 1.0f);
    EXPECT_EQ(uniformOf(*shader, "diffuseColor"), (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1.0f}));
}

TEST_F(MaterialTest, TextureMaterialLeavesItsProgramAlone)
{
    const auto shader = litProgram();
    // 7 appears in none of the material's own values, so a write by setUniforms() would show.
    shader->setUniform("materialCoefficients", glm::vec3(7.0f));
    shader->setUniform("specularAlpha", 7.0f);
    TextureMaterial material(shader, {0.2f, 0.9f, 0.0f}, 0.0f, smallTexture());
    material.setUniforms();

    EXPECT_FLOAT_EQ(uniformOf(*shader, "materialCoefficients")[0], 7.0f);
    EXPECT_FLOAT_EQ(uniformOf(*shader, "specularAlpha")[0], 7.0f);
}

TEST_F(MaterialTest, TextureMaterialRecordCarriesTheResidentHandle)
{
    const auto texture = smallTexture();
    // Filling a record needs no program, hence the null shader.
    TextureMaterial material(nullptr, {0.2f, 0.9f, 0.0f}, 0.0f, texture);
    material._shadow = false;
    std::vector<FragmentData> records;
    material.setFragmentData(records);

    ASSERT_EQ(records.size(), 1u);
    // Without this, a texture that never got a handle would match a record holding 0.
    ASSERT_NE(texture->_handle, 0u);
    EXPECT_EQ(records[0], (FragmentData{{-1, -1, -1, -1}, 0.0f, 0, texture->_handle}));
    // A bindless handle must be resident before a shader may sample through it, so a correct value
    // alone is not enough.
    EXPECT_TRUE(glIsTextureHandleResidentARB(records[0].textureHandle));
}

} // namespace
