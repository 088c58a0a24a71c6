/*
 * Checks that setUniforms() writes the material's coefficients, specular alpha and diffuse color
 * into the shader it was built with, by reading the values back from the program object.
 */
#include "scene/colormaterial.h"

#include "materialtesting.h"
#include "support/glcontext.h"

#include <array>

namespace {

using ColorMaterialTest = GLTest;

TEST_F(ColorMaterialTest, ColorMaterialSetsItsThreeUniformsOnItsProgram)
{
    const auto shader = litProgram();
    ColorMaterial material(shader, {0.2f, 0.9f, 1.6f}, 1.0f, {0.25f, 0.5f, 0.75f, 1.0f});
    material.setUniforms();

    // The read names the program itself, so it needs no glUseProgram.
    const std::array<float, 4> coefficients = uniformOf(*shader, "materialCoefficients");
    EXPECT_FLOAT_EQ(coefficients[0], 0.2f);
    EXPECT_FLOAT_EQ(coefficients[1], 0.9f);
    EXPECT_FLOAT_EQ(coefficients[2], 1.6f);
    EXPECT_FLOAT_EQ(uniformOf(*shader, "specularAlpha")[0], 1.0f);
    EXPECT_EQ(uniformOf(*shader, "diffuseColor"), (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1.0f}));
}

} // namespace
