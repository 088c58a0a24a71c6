/*
 * Draws text straight into an image from a table of glyph bitmaps. draw() walks the magnified
 * pixels of each character and asks lit() about the glyph pixel behind each one, and lit() looks
 * the character up through glyphOf(). A character without a glyph is unlit everywhere but still
 * takes its Advance.
 */
#include "capture/pixelfont.h"

#include <array>
#include <cstdint>

namespace {

// Each glyph is five rows of three bits, the left column in the highest bit.
struct Glyph {
    char character;
    std::array<std::uint8_t, PixelFont::GlyphHeight> rows;
};

constexpr std::array<Glyph, 12> glyphs{{
    {'0', {0b111, 0b101, 0b101, 0b101, 0b111}},
    {'1', {0b010, 0b110, 0b010, 0b010, 0b111}},
    {'2', {0b111, 0b001, 0b111, 0b100, 0b111}},
    {'3', {0b111, 0b001, 0b111, 0b001, 0b111}},
    {'4', {0b101, 0b101, 0b111, 0b001, 0b001}},
    {'5', {0b111, 0b100, 0b111, 0b001, 0b111}},
    {'6', {0b111, 0b100, 0b111, 0b101, 0b111}},
    {'7', {0b111, 0b001, 0b001, 0b001, 0b001}},
    {'8', {0b111, 0b101, 0b111, 0b101, 0b111}},
    {'9', {0b111, 0b101, 0b111, 0b001, 0b111}},
    {':', {0b000, 0b010, 0b000, 0b010, 0b000}},
    {'.', {0b000, 0b000, 0b000, 0b000, 0b010}},
}};

const Glyph* glyphOf(char c)
{
    for (const Glyph& glyph : glyphs) {
        if (glyph.character == c) {
            return &glyph;
        }
    }
    return nullptr;
}

} // namespace

bool PixelFont::hasGlyph(char c)
{
    return glyphOf(c) != nullptr;
}

int PixelFont::width(std::string_view text, int scale)
{
    if (text.empty()) {
        return 0;
    }
    // The gap after the last character is not counted: "1:02" at scale 2 takes (4 * 4 - 1) * 2 =
    // 30 pixels.
    return (static_cast<int>(text.size()) * Advance - 1) * scale;
}

bool PixelFont::lit(char c, int x, int y)
{
    const Glyph* glyph = glyphOf(c);
    if (glyph == nullptr || x < 0 || y < 0 || x >= GlyphWidth || y >= GlyphHeight) {
        return false;
    }
    // Column 0 needs the highest of the three bits, a shift by 2, and column 2 no shift.
    return ((glyph->rows[static_cast<std::size_t>(y)] >> (GlyphWidth - 1 - x)) & 1) != 0;
}

void PixelFont::draw(RgbaImage& image, std::string_view text, int left, int top, int scale, Rgb colour)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int glyphLeft = left + static_cast<int>(i) * Advance * scale;
        for (int y = 0; y < GlyphHeight * scale; ++y) {
            for (int x = 0; x < GlyphWidth * scale; ++x) {
                const int px = glyphLeft + x;
                const int py = top + y;
                // Clipped here because set() checks that its pixel lies in the picture. Dividing
                // by `scale` turns each glyph pixel into a block of scale × scale.
                if (px >= 0 && py >= 0 && px < image.width() && py < image.height()
                    && lit(text[i], x / scale, y / scale)) {
                    image.set(px, py, colour);
                }
            }
        }
    }
}
