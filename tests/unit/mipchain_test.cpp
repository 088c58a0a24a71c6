/*
 * Checks the chain of ever smaller images that mipChain makes from the bytes of a full-size one.
 * Each case gives the size, the channels, whether colours are sRGB, and the levels expected back.
 * Rows are padded to multiples of 4 bytes on the way in and out, and the returned list starts at
 * level 1, as the full-size image is not repeated. A second test checks that a single colour is
 * not shifted by the averaging.
 */
#include "engine/mipchain.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct ChainCase {
    std::string name;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t channels;
    bool srgb;
    Bytes level0;
    std::vector<MipLevel> expected;
};

void PrintTo(const ChainCase& c, std::ostream* os)
{
    *os << c.name;
}

class MipChainTest : public ::testing::TestWithParam<ChainCase> {};

TEST_P(MipChainTest, EachLevelIsTheMeanOfTheTexelsItCovers)
{
    const ChainCase& c = GetParam();
    const std::vector<MipLevel> levels = mipChain(c.width, c.height, c.channels, c.srgb, c.level0);
    // Stops here if the counts differ, as the loop reads both lists with one index.
    ASSERT_EQ(levels.size(), c.expected.size());
    for (std::size_t i = 0; i < levels.size(); ++i) {
        // The first entry returned is level 1, hence i + 1 in the messages.
        EXPECT_EQ(levels[i].width, c.expected[i].width) << "level " << i + 1;
        EXPECT_EQ(levels[i].height, c.expected[i].height) << "level " << i + 1;
        EXPECT_EQ(levels[i].texels, c.expected[i].texels) << "level " << i + 1;
    }
}

// In "rgba" the left block's first channel holds 0, 255, 255 and 0, whose mean 127.5 rounds up to
// 128. The right block gives 40, and the last level is (128 + 40) / 2 = 84. In "red rows" the
// third texel, 65, is dropped on the way from width 3 to 1, leaving (25 + 45) / 2 = 35.
INSTANTIATE_TEST_SUITE_P(
    Cases, MipChainTest,
    ::testing::Values(
        // Stored values are averaged as they are, alpha too.
        ChainCase{"rgba",
                  4,
                  2,
                  4,
                  false,
                  {0,   0,   0,   0,   255, 255, 255, 255, 10, 20, 30, 40, 30, 20, 10, 0,
                   255, 255, 255, 255, 0,   0,   0,   0,   50, 60, 70, 80, 70, 60, 50, 40},
                  {{2, 1, {128, 128, 128, 128, 40, 40, 40, 40}}, {1, 1, {84, 84, 84, 84}}}},
        // Black and white make half the light, which sRGB stores as 188, not 128; alpha is
        // not a colour and is averaged as stored.
        ChainCase{"srgb", 2, 1, 4, true, {0, 0, 0, 0, 255, 255, 255, 255}, {{1, 1, {188, 188, 188, 128}}}},
        // One channel: rows of level 0 and of every level start at multiples of 4 bytes.
        ChainCase{"red rows",
                  6,
                  2,
                  1,
                  false,
                  {10, 20, 30, 40, 50, 60, 0, 0, 30, 40, 50, 60, 70, 80, 0, 0},
                  {{3, 1, {25, 45, 65, 0}}, {1, 1, {35, 0, 0, 0}}}},
        // An odd side drops its last texel; a side of 1 stays 1.
        ChainCase{"odd",
                  1,
                  5,
                  1,
                  false,
                  {0, 0, 0, 0, 100, 0, 0, 0, 200, 0, 0, 0, 50, 0, 0, 0, 9, 0, 0, 0},
                  {{1, 2, {50, 0, 0, 0, 125, 0, 0, 0}}, {1, 1, {88, 0, 0, 0}}}},
        ChainCase{"one texel", 1, 1, 4, true, {1, 2, 3, 4}, {}}, ChainCase{"empty", 0, 0, 4, true, {}, {}}),
    [](const ::testing::TestParamInfo<ChainCase>& testCase) {
        std::string name = testCase.param.name;
        // GoogleTest takes no spaces in test names, so "red rows" becomes "red_rows".
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST(MipChain, UniformSrgbColourKeepsItsValueInEveryLevel)
{
    Bytes level0;
    for (int i = 0; i < 16 * 8; ++i) {
        level0.insert(level0.end(), {200, 100, 50, 255});
    }
    const std::vector<MipLevel> levels = mipChain(16, 8, 4, true, level0);
    // The levels are 8 x 4, 4 x 2, 2 x 1 and 1 x 1: the height stays at 1 while the width is still
    // halved.
    ASSERT_EQ(levels.size(), 4u);
    EXPECT_EQ(levels.back().width, 1u);
    EXPECT_EQ(levels.back().height, 1u);
    for (const MipLevel& level : levels) {
        // Four channels fill whole multiples of 4 bytes, so there is no row padding to step over.
        for (std::size_t i = 0; i < level.texels.size(); i += 4) {
            EXPECT_THAT(Bytes(level.texels.begin() + static_cast<long>(i),
                              level.texels.begin() + static_cast<long>(i) + 4),
                        ::testing::ElementsAre(200, 100, 50, 255));
        }
    }
}

} // namespace
