#include "scene/colormaterial.h"
#include "scene/material.h"
#include "scene/texturematerial.h"

#include "support/logcapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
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
    const auto unshadowed = colour({0.2f, 0.9f, 0.4f}, {0.1f, 0.2f, 0.3f, 0.5f});
    unshadowed->_shadow = false;
    unshadowed->setFragmentData(records);

    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], (FragmentData{{1, 0, 0, 1}, 1.6f, 1, 0}));
    EXPECT_EQ(records[1], (FragmentData{{0.1f, 0.2f, 0.3f, 0.5f}, 0.4f, 0, 0}));
}

TEST(Material, BaseReportsTheMistakeAndAppendsZeros)
{
    const Material base(nullptr, {0.2f, 0.9f, 1.6f}, 3.0f);
    std::vector<FragmentData> records{FragmentData{{1, 1, 1, 1}, 1.0f, 1, 7}};

    const LogCapture log;
    base.setFragmentData(records);
    EXPECT_EQ(log.text(), "Error: Cannot set fragment data of base material.\n");
    EXPECT_EQ(log.messages().at(0).level, Log::Level::Error);

    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1], FragmentData{});
    const unsigned char zeros[sizeof(FragmentData)] = {};
    EXPECT_EQ(std::memcmp(&records[1], zeros, sizeof(FragmentData)), 0);
}

TEST(Material, StartsWithShadowsOn)
{
    const Material base(nullptr, {0.2f, 0.9f, 1.6f}, 3.0f);
    EXPECT_TRUE(base._shadow);
    EXPECT_EQ(base._materialCoefficients, glm::vec3(0.2f, 0.9f, 1.6f));
    EXPECT_EQ(base._specularAlpha, 3.0f);
}

TEST(TextureMaterialDeathTest, NeedsATexture)
{
    EXPECT_DEATH(TextureMaterial(nullptr, {0.2f, 0.9f, 0.0f}, 0.0f, nullptr), "texture cannot be null");
}

} // namespace
