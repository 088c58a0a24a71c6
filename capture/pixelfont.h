#pragma once

#include "capture/rgbaimage.h"

#include <string_view>

// A tiny built-in bitmap font for labelling pictures with times: the digits, ':' and '.',
// each 3 × 5 pixels, magnified by a whole `scale`. Other characters are drawn as spaces.
class PixelFont {
public:
    static constexpr int GlyphWidth = 3;
    static constexpr int GlyphHeight = 5;
    // From one character's left edge to the next one's, at scale 1.
    static constexpr int Advance = GlyphWidth + 1;

    static bool hasGlyph(char c);
    // The size `text` takes at `scale`.
    static int width(std::string_view text, int scale);
    static int height(int scale) { return GlyphHeight * scale; }
    // Draws `text` with its top left corner at (`left`, `top`); what falls outside the
    // picture is left out.
    static void draw(RgbaImage& image, std::string_view text, int left, int top, int scale, Rgb colour);
    // Whether the glyph of `c` lights its pixel at column `x`, row `y` (0 at the top), at scale 1.
    static bool lit(char c, int x, int y);
};
