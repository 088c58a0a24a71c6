#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
};

// A picture in memory: width × height RGBA pixels, top row first (as image files store them).
class RgbaImage {
public:
    RgbaImage(int width, int height, Rgb background);

    int width() const { return _width; }
    int height() const { return _height; }
    std::span<const std::uint8_t> pixels() const { return _pixels; }

    // The pixel at column `x` of row `y` (0 at the top), which must lie in the picture.
    void set(int x, int y, Rgb colour);
    Rgb at(int x, int y) const;
    // Copies `rgba` (width × height pixels, bottom row first, as GL reads them) with its top
    // left corner at (`left`, `top`); it must fit.
    void placeFlipped(std::span<const std::uint8_t> rgba, int width, int height, int left, int top);

private:
    std::size_t offset(int x, int y) const;

    int _width;
    int _height;
    std::vector<std::uint8_t> _pixels;
};
