/*
 * Expects the process to die with a message when the texture is null.
 */
#include "scene/texturematerial.h"

#include <gtest/gtest.h>

namespace {

TEST(TextureMaterialDeathTest, NeedsATexture)
{
    EXPECT_DEATH(TextureMaterial(nullptr, {0.2f, 0.9f, 0.0f}, 0.0f, nullptr), "texture cannot be null");
}

} // namespace
