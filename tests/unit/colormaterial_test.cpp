/*
 * Checks the record a ColorMaterial appends to a shared list for the shaders: its colour, specular
 * strength and shadow flag.
 */
#include "scene/colormaterial.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Materials only touch their program in setUniforms, so records need no GL.
std::shared_ptr<ColorMaterial> colour(const glm::vec3& coefficients, const glm::vec4& diffuse)
{
    return std::make_shared<ColorMaterial>(nullptr, coefficients, 1.0f, diffuse);
}

TEST(ColorMaterial, AppendsItsColourSpecularAndShadow)
{
    std::vector<FragmentData> records;
    colour({0.2f, 0.9f, 1.6f}, {1, 0, 0, 1})->setFragmentData(records);
    // The third coefficient, here 0.4, ends up as the record's specular value. Clearing _shadow
    // turns the record's shadow field from 1 to 0.
    const auto unshadowed = colour({0.2f, 0.9f, 0.4f}, {0.1f, 0.2f, 0.3f, 0.5f});
    unshadowed->_shadow = false;
    unshadowed->setFragmentData(records);

    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], (FragmentData{{1, 0, 0, 1}, 1.6f, 1, 0}));
    EXPECT_EQ(records[1], (FragmentData{{0.1f, 0.2f, 0.3f, 0.5f}, 0.4f, 0, 0}));
}

} // namespace
