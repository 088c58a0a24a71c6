/*
 * Checks that normalTexturePath tidies a written path and gives nothing for one that leads
 * outside, one table row per path.
 */
#include "scene/scenetexture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct TexturePathCase {
    std::string written;
    // Unset when the path must be refused.
    std::optional<std::string> opened;
};

class NormalTexturePathTest : public ::testing::TestWithParam<TexturePathCase> {};

TEST_P(NormalTexturePathTest, KeepsPathsInsideTheTextureFolder)
{
    EXPECT_EQ(normalTexturePath(GetParam().written), GetParam().opened);
}

// The climb is judged at each step, not by where the path ends: trees/../bark.png goes back to the
// start and gives bark.png, but trees/../../textures/bark.png goes one above it and is refused
// even though it comes down again. Rooted paths are refused too.
INSTANTIATE_TEST_SUITE_P(Paths, NormalTexturePathTest,
                         ::testing::Values(TexturePathCase{"bark.png", "bark.png"},
                                           TexturePathCase{"trees/bark.png", "trees/bark.png"},
                                           TexturePathCase{"trees/../bark.png", "bark.png"},
                                           TexturePathCase{"./trees/./bark.png", "trees/bark.png"},
                                           TexturePathCase{"../bark.png", std::nullopt},
                                           TexturePathCase{"..", std::nullopt},
                                           TexturePathCase{"trees/../../bark.png", std::nullopt},
                                           TexturePathCase{"trees/../../textures/bark.png", std::nullopt},
                                           TexturePathCase{"/etc/passwd", std::nullopt},
                                           TexturePathCase{"//server/bark.png", std::nullopt}));

} // namespace
