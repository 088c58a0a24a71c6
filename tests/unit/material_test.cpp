#include "draw/scenerecords.h"
#include "scene/colormaterial.h"
#include "scene/material.h"
#include "scene/sceneobject.h"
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

TEST(Material, RecordsOfATreeFollowTraversalOrderBackToBack)
{
    SceneObject root("root", glm::mat4(1.0f), nullptr);
    SceneObject* a = root.createChild("a", glm::mat4(1.0f), &root);
    SceneObject* a1 = a->createChild("a1", glm::mat4(1.0f), a);
    root.createChild("empty", glm::mat4(1.0f), &root);
    SceneObject* b = root.createChild("b", glm::mat4(1.0f), &root);
    a->setMesh({}, colour({0, 0, 1}, {1, 0, 0, 1}));
    a1->setMesh({}, colour({0, 0, 2}, {0, 1, 0, 1}));
    b->setMesh({}, colour({0, 0, 3}, {0, 0, 1, 1}));

    const std::vector<FragmentData> records = gatherSceneRecords(root).materials;

    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records.size() * sizeof(FragmentData), 96u);
    EXPECT_EQ(records[0].specular, 1.0f);
    EXPECT_EQ(records[1].specular, 2.0f);
    EXPECT_EQ(records[2].specular, 3.0f);
    EXPECT_EQ(reinterpret_cast<const char*>(&records[1]) - reinterpret_cast<const char*>(&records[0]), 32);
}

TEST(TextureMaterialDeathTest, NeedsATexture)
{
    EXPECT_DEATH(TextureMaterial(nullptr, {0.2f, 0.9f, 0.0f}, 0.0f, nullptr), "texture cannot be null");
}

} // namespace
