/*
 * Keeps a picture as one packed block of four bytes a pixel and lets it be changed pixel by pixel.
 * set(), at() and, through set(), placeFlipped() find their bytes with offset(), which also holds
 * the bounds check. Every write stores an alpha of 255, so the picture stays opaque.
 */
#include "capture/rgbaimage.h"

#include "log/check.h"

RgbaImage::RgbaImage(int width, int height, Rgb background)
    : _width(width), _height(height), _pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
{
    QM_CHECK(width > 0 && height > 0, "RgbaImage: the picture cannot be empty");
    for (std::size_t i = 0; i < _pixels.size(); i += 4) {
        _pixels[i] = background.r;
        _pixels[i + 1] = background.g;
        _pixels[i + 2] = background.b;
        _pixels[i + 3] = 255;
    }
}

std::size_t RgbaImage::offset(int x, int y) const
{
    QM_CHECK(x >= 0 && y >= 0 && x < _width && y < _height, "RgbaImage: the pixel lies outside the picture");
    // In a picture 320 wide, column 10 of row 2 starts at byte (2 * 320 + 10) * 4 = 2600.
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(_width) + static_cast<std::size_t>(x)) * 4;
}

void RgbaImage::set(int x, int y, Rgb colour)
{
    const std::size_t at = offset(x, y);
    _pixels[at] = colour.r;
    _pixels[at + 1] = colour.g;
    _pixels[at + 2] = colour.b;
    _pixels[at + 3] = 255;
}

Rgb RgbaImage::at(int x, int y) const
{
    const std::size_t at = offset(x, y);
    return {_pixels[at], _pixels[at + 1], _pixels[at + 2]};
}

void RgbaImage::placeFlipped(std::span<const std::uint8_t> rgba, int width, int height, int left, int top)
{
    QM_CHECK(left >= 0 && top >= 0 && left + width <= _width && top + height <= _height,
             "RgbaImage: the placed picture does not fit");
    QM_CHECK(rgba.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4,
             "RgbaImage: the placed picture has another size");
    // Alpha is dropped: what GL leaves there is no transparency a picture file should keep.
    for (int y = 0; y < height; ++y) {
        // With a `height` of 3, row 0 of the placed picture reads source row 2, and row 2 reads
        // source row 0.
        for (int x = 0; x < width; ++x) {
            const std::size_t from = (static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width)
                                      + static_cast<std::size_t>(x))
                                     * 4;
            set(left + x, top + y, {rgba[from], rgba[from + 1], rgba[from + 2]});
        }
    }
}
