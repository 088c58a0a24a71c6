/*
 * Encodes a picture as PNG wholly in memory, then hands the bytes to replaceFile() in one piece,
 * so a failed encoding never touches the file at `path`.
 */
#include "capture/pngfile.h"

#include "engine/filereplace.h"

// stb_image_write is compiled into this file only; STB_IMAGE_WRITE_STATIC keeps its symbols
// private.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include <cstdint>
#include <string_view>
#include <vector>

namespace {

// stb_image_write's output callback: `context` is the vector writePng() passes, and each call adds
// to its end, so output in several pieces joins up in order.
void append(void* context, void* data, int size)
{
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* begin = static_cast<const std::uint8_t*>(data);
    bytes->insert(bytes->end(), begin, begin + size);
}

} // namespace

bool writePng(const std::string& path, const RgbaImage& image, std::string& whyNot)
{
    // RGB: the pictures are opaque, and a viewer should not show a checkerboard through them.
    std::vector<std::uint8_t> rgb;
    rgb.reserve(image.pixels().size() / 4 * 3);
    // Takes the first three of every four bytes: a picture of 2 pixels goes from 8 bytes to 6.
    for (std::size_t i = 0; i < image.pixels().size(); i += 4) {
        rgb.insert(rgb.end(), image.pixels().begin() + static_cast<std::ptrdiff_t>(i),
                   image.pixels().begin() + static_cast<std::ptrdiff_t>(i) + 3);
    }
    std::vector<std::uint8_t> encoded;
    // The last argument is the distance in bytes from one row to the next; `rgb` is packed, so it
    // is the row's own length.
    if (stbi_write_png_to_func(append, &encoded, image.width(), image.height(), 3, rgb.data(), image.width() * 3)
        == 0) {
        whyNot = "the picture could not be encoded";
        return false;
    }
    return replaceFile(path, std::string_view(reinterpret_cast<const char*>(encoded.data()), encoded.size()), whyNot);
}
