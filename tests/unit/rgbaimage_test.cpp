/*
 * Checks that a picture whose rows arrive bottom first lands upright at a given corner of a larger
 * sheet, and that its alpha is not taken over.
 */
#include "capture/rgbaimage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr Rgb Black{0, 0, 0};

TEST(RgbaImage, PlacesAPictureReadBottomRowFirstTheRightWayUp)
{
    // 2 × 2 as GL reads it: the bottom row (red, green) first, then the top (blue, white).
    const std::vector<std::uint8_t> read{255, 0, 0, 7, 0, 255, 0, 7, 0, 0, 255, 7, 255, 255, 255, 7};
    RgbaImage image(4, 3, Black);
    image.placeFlipped(read, 2, 2, 1, 1);
    EXPECT_EQ(image.at(1, 1).b, 255);
    EXPECT_EQ(image.at(2, 1).g, 255);
    EXPECT_EQ(image.at(2, 1).r, 255);
    // The first pixel read, red, belongs at the lower left: with the corner at y 1 and height 2 it
    // lands at y 2.
    EXPECT_EQ(image.at(1, 2).r, 255);
    EXPECT_EQ(image.at(1, 2).g, 0);
    EXPECT_EQ(image.at(2, 2).g, 255);
    EXPECT_EQ(image.at(0, 0).r, 0) << "outside the placed picture";
    EXPECT_EQ(image.at(3, 2).g, 0) << "outside the placed picture";
    for (std::size_t i = 3; i < image.pixels().size(); i += 4) {
        EXPECT_EQ(image.pixels()[i], 255) << "the sheet is opaque";
    }
}

} // namespace
