#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// One level below level 0 of a texture, laid out for GL's default unpack state: rows of
// `width` texels of `channels` bytes, each row starting at a multiple of 4 bytes.
struct MipLevel {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> texels;
};

// Levels 1 to levels - 1 of an 8-bit texture of one or four channels, each made from the
// level above it: a texel is the mean of the two by two texels it covers (fewer at the
// odd edge of a side that is 1). With `srgb`, colour channels are averaged as light, as GL
// filters sRGB textures, and alpha as stored.
//
// Drivers that render in software make each level with a draw of its own, which costs far
// more than this at start-up, when a scene creates many small textures.
std::vector<MipLevel> mipChain(std::uint32_t width, std::uint32_t height, std::uint32_t channels, bool srgb,
                               std::span<const std::uint8_t> level0);

// Bytes per row of `width` texels of `channels` bytes under GL's default unpack alignment.
std::size_t unpackRowBytes(std::uint32_t width, std::uint32_t channels);
