/*
 * Checks a bitmap font through its single-pixel query and through the pictures it draws. The first
 * test reads glyphs with PixelFont::lit alone; the second uses lit as the reference for draw, so a
 * lookalike glyph shows up in the first and a wrong position or scale in the second. The last
 * draws partly off the picture.
 */
#include "capture/pixelfont.h"
#include "capture/rgbaimage.h"

#include <gmock/gmock.h>

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr Rgb Black{0, 0, 0};
constexpr Rgb White{255, 255, 255};

// Reads row by row from y 0, so two characters give the same string exactly when they light the
// same pixels.
std::string glyphPattern(char c)
{
    std::string pattern;
    for (int y = 0; y < PixelFont::GlyphHeight; ++y) {
        for (int x = 0; x < PixelFont::GlyphWidth; ++x) {
            pattern += PixelFont::lit(c, x, y) ? '#' : '.';
        }
    }
    return pattern;
}

TEST(PixelFont, EveryCharacterOfATimeHasAGlyphOfItsOwn)
{
    std::set<std::string> patterns;
    for (const char c : std::string("0123456789:.")) {
        EXPECT_TRUE(PixelFont::hasGlyph(c)) << c;
        EXPECT_NE(glyphPattern(c).find('#'), std::string::npos) << c << " draws nothing";
        patterns.insert(glyphPattern(c));
    }
    EXPECT_EQ(patterns.size(), 12u) << "two characters look alike";
    EXPECT_FALSE(PixelFont::hasGlyph('a'));
    EXPECT_EQ(glyphPattern(' '), std::string(15, '.'));
}

TEST(PixelFont, DrawsEachGlyphMagnifiedWhereAsked)
{
    RgbaImage image(40, 16, Black);
    const int scale = 2;
    PixelFont::draw(image, "1:8", 3, 4, scale, White);
    EXPECT_EQ(PixelFont::width("1:8", scale), (3 * PixelFont::Advance - 1) * scale);
    const std::string text = "1:8";
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int column = x - 3;
            const int row = y - 4;
            bool lit = false;
            if (column >= 0 && row >= 0 && column < PixelFont::width(text, scale)) {
                // Each character takes Advance * scale columns. At scale 2 a magnified pixel
                // covers two columns and two rows, so dividing the offset by scale gives the
                // glyph's own pixel.
                const auto index = static_cast<std::size_t>(column / (PixelFont::Advance * scale));
                lit = PixelFont::lit(text[index], column % (PixelFont::Advance * scale) / scale, row / scale);
            }
            EXPECT_EQ(image.at(x, y).r, lit ? 255 : 0) << "at " << x << ", " << y;
        }
    }
}

TEST(PixelFont, LeavesOutWhatFallsOutsideThePicture)
{
    RgbaImage image(4, 4, Black);
    PixelFont::draw(image, "88", -2, -3, 1, White);
    // Row 1 of the picture is the glyphs' last row: the bottom line of both eights.
    EXPECT_EQ(image.at(0, 1).r, 255);
    EXPECT_EQ(image.at(1, 0).r, 0) << "the space between the eights";
    EXPECT_EQ(image.at(3, 1).r, 255);
}

} // namespace
