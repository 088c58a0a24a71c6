/*
 * Checks how a textured material hands its values to GL. Calling setUniforms must leave the
 * lighting coefficients already in the shader untouched, while setFragmentData must append one
 * record carrying the texture's bindless handle, resident by then. Both tests draw on the same
 * small texture.
 */
#include "scene/texturematerial.h"

#include "engine/texture2dbl.h"
#include "materialtesting.h"
#include "support/glcontext.h"

#include <array>
#include <memory>
#include <vector>

namespace {

using TextureMaterialTest = GLTest;

std::shared_ptr<Texture2DBL> smallTexture()
{
    // Two by two RGBA8 pixels take 2 * 2 * 4 = 16 bytes.
    const std::array<unsigned char, 16> pixels{};
    return std::make_shared<Texture2DBL>(2, 2, TextureFormat::RGBA8,
                                         TextureParams{TextureFilter::Linear, TextureWrap::Repeat}, pixels.data());
}

TEST_F(TextureMaterialTest, TextureMaterialLeavesItsProgramAlone)
{
    const auto shader = litProgram();
    // Seven matches none of the values given to the material, so a write by setUniforms would
    // show.
    shader->setUniform("materialCoefficients", glm::vec3(7.0f));
    shader->setUniform("specularAlpha", 7.0f);
    TextureMaterial material(shader, {0.2f, 0.9f, 0.0f}, 0.0f, smallTexture());
    material.setUniforms();

    EXPECT_FLOAT_EQ(uniformOf(*shader, "materialCoefficients")[0], 7.0f);
    EXPECT_FLOAT_EQ(uniformOf(*shader, "specularAlpha")[0], 7.0f);
}

TEST_F(TextureMaterialTest, TextureMaterialRecordCarriesTheResidentHandle)
{
    const auto texture = smallTexture();
    TextureMaterial material(nullptr, {0.2f, 0.9f, 0.0f}, 0.0f, texture);
    material._shadow = false;
    std::vector<FragmentData> records;
    material.setFragmentData(records);

    ASSERT_EQ(records.size(), 1u);
    ASSERT_NE(texture->_handle, 0u);
    EXPECT_EQ(records[0], (FragmentData{{-1, -1, -1, -1}, 0.0f, 0, texture->_handle}));
    EXPECT_TRUE(glIsTextureHandleResidentARB(records[0].textureHandle));
}

} // namespace
