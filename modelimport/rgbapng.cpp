/*
 * Turns image files, image bytes or decoded texels into 8-bit RGBA pixels and writes them out as
 * PNG, with stb doing the decoding and encoding. read loads a file and hands its bytes to decode;
 * fromTexels takes pixels that need no decoder. A failed load returns an image whose valid() is
 * false and puts the reason in whyNot, which is left untouched on success.
 */
#include "modelimport/rgbapng.h"

#include <assimp/texture.h>

// stb is written in C style.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

bool isPng(const unsigned char* data, std::size_t size)
{
    static const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return size >= sizeof signature && std::memcmp(data, signature, sizeof signature) == 0;
}

std::uint32_t bigEndian(const unsigned char* bytes)
{
    // Bytes are widened before shifting, so a first byte of 0x80 or more does not land in the sign
    // bit of an int. The bytes 00 00 20 00 give 8192.
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8)
           | bytes[3];
}

} // namespace

RgbaPng RgbaPng::decode(const unsigned char* data, std::size_t size, std::string& whyNot)
{
    RgbaPng image;
    // stb takes the length as an int, so a larger size could not be passed on.
    if (size > static_cast<std::size_t>(INT32_MAX)) {
        whyNot = "the image is larger than 2 GB";
        return image;
    }
    const int length = static_cast<int>(size);
    int width = 0;
    int height = 0;
    int channels = 0;
    // stb refuses a PNG whose pixels would not fit in memory by saying it cannot read it; the
    // header itself says why.
    if (isPng(data, size) && size >= 24) {
        // After the 8 signature bytes come 4 of chunk length and 4 of chunk type, which puts the
        // width at 16 and the height at 20, ending at 24. The mask keeps both values non-negative
        // as int.
        width = static_cast<int>(bigEndian(data + 16) & 0x7FFFFFFFu);
        height = static_cast<int>(bigEndian(data + 20) & 0x7FFFFFFFu);
    } else if (stbi_info_from_memory(data, length, &width, &height, &channels) == 0) {
        whyNot = std::string("the decoder cannot read it (") + stbi_failure_reason() + ")";
        return image;
    }
    // This bounds the decoded pixels at 8192 x 8192 x 4 bytes, or 256 MB.
    if (width > LargestSide || height > LargestSide) {
        whyNot = "it is " + std::to_string(width) + " x " + std::to_string(height) + ", more than "
                 + std::to_string(LargestSide) + " pixels a side";
        return image;
    }
    // The final 4 asks for RGBA whatever the source holds, while channels still receives the
    // source's own count, which the test for _converted needs.
    unsigned char* pixels = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
    if (pixels == nullptr) {
        whyNot = std::string("the decoder cannot read it (") + stbi_failure_reason() + ")";
        return image;
    }
    image._width = width;
    image._height = height;
    image._converted = !(isPng(data, size) && channels == 4 && stbi_is_16_bit_from_memory(data, length) == 0);
    image._pixels.assign(pixels, pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    stbi_image_free(pixels);
    return image;
}

RgbaPng RgbaPng::read(const std::filesystem::path& file, std::string& whyNot)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        whyNot = "the file " + file.filename().string() + " is not there";
        return {};
    }
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return decode(bytes.data(), bytes.size(), whyNot);
}

RgbaPng RgbaPng::fromTexels(const aiTexture& texture, std::string& whyNot)
{
    RgbaPng image;
    // assimp marks a still compressed image with height 0 and keeps its byte count in mWidth, so
    // such a texture is refused here instead of being read as texels.
    if (texture.mWidth == 0 || texture.mHeight == 0 || texture.mWidth > LargestSide || texture.mHeight > LargestSide) {
        whyNot = "its size is " + std::to_string(texture.mWidth) + " x " + std::to_string(texture.mHeight);
        return image;
    }
    image._width = static_cast<int>(texture.mWidth);
    image._height = static_cast<int>(texture.mHeight);
    const std::size_t count = static_cast<std::size_t>(texture.mWidth) * texture.mHeight;
    image._pixels.reserve(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
        const aiTexel& texel = texture.pcData[i];
        // aiTexel lies in memory as b, g, r, a, so the channels are picked by name instead of
        // copied as a block.
        image._pixels.insert(image._pixels.end(), {texel.r, texel.g, texel.b, texel.a});
    }
    return image;
}

bool RgbaPng::write(const std::filesystem::path& target, std::string& whyNot) const
{
    std::error_code error;
    std::filesystem::create_directories(target.parent_path(), error);
    const std::filesystem::path partial = target.string() + ".partial_";
    if (stbi_write_png(partial.c_str(), _width, _height, 4, _pixels.data(), _width * 4) == 0) {
        whyNot = "stb cannot write " + partial.string();
        return false;
    }
    std::filesystem::rename(partial, target, error);
    if (error) {
        // The message is taken before the cleanup, because remove overwrites error.
        whyNot = error.message();
        std::filesystem::remove(partial, error);
        return false;
    }
    return true;
}
