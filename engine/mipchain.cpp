/*
 * Builds the smaller levels of an 8-bit texture on the CPU by repeated halving. mipChain checks
 * the input and loops, feeding the texels of each new level back to halve as the source of the
 * next. sRGB colour is averaged through lookup tables in linear light, the other channels as plain
 * integers. Reading and writing both take their row starts from unpackRowBytes, so the padding
 * agrees from level to level.
 */
#include "engine/mipchain.h"

#include "log/check.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace {

constexpr std::size_t EncodeSteps = 4096;

struct SrgbTables {
    std::array<float, 256> toLinear{};
    // The extra entry gives linear 1.0 an index of its own, 4096.
    std::array<std::uint8_t, EncodeSteps + 1> fromLinear{};

    SrgbTables()
    {
        for (std::size_t i = 0; i < toLinear.size(); ++i) {
            const float c = static_cast<float>(i) / 255.0f;
            toLinear[i] = c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
        }
        for (std::size_t i = 0; i < fromLinear.size(); ++i) {
            const float l = static_cast<float>(i) / static_cast<float>(EncodeSteps);
            const float c = l <= 0.0031308f ? l * 12.92f : 1.055f * std::pow(l, 1.0f / 2.4f) - 0.055f;
            fromLinear[i] = static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f));
        }
    }
};

const SrgbTables& srgbTables()
{
    // Built on the first call and shared by later ones, so the pow calls are paid for once.
    static const SrgbTables tables;
    return tables;
}

// The level below one of `width` × `height` texels.
MipLevel halve(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> above, std::uint32_t channels,
               bool srgb)
{
    MipLevel level;
    level.width = std::max(width / 2, 1u);
    level.height = std::max(height / 2, 1u);
    const std::size_t aboveRow = unpackRowBytes(width, channels);
    const std::size_t row = unpackRowBytes(level.width, channels);
    level.texels.assign(row * level.height, 0);
    const SrgbTables& tables = srgbTables();
    const std::uint32_t colourChannels = channels == 4 ? 3 : channels;

    for (std::uint32_t y = 0; y < level.height; ++y) {
        // The clamp matters when a side is 1: both rows are then row 0, counted twice. A longer
        // odd side loses its last line: width 5 gives 2 texels, made from columns 0 to 3.
        const std::uint32_t y0 = std::min(2 * y, height - 1);
        const std::uint32_t y1 = std::min(2 * y + 1, height - 1);
        for (std::uint32_t x = 0; x < level.width; ++x) {
            const std::uint32_t x0 = std::min(2 * x, width - 1);
            const std::uint32_t x1 = std::min(2 * x + 1, width - 1);
            const std::array<const std::uint8_t*, 4> corners{&above[y0 * aboveRow + x0 * channels],
                                                             &above[y0 * aboveRow + x1 * channels],
                                                             &above[y1 * aboveRow + x0 * channels],
                                                             &above[y1 * aboveRow + x1 * channels]};
            std::uint8_t* out = &level.texels[y * row + x * channels];
            for (std::uint32_t c = 0; c < channels; ++c) {
                if (srgb && c < colourChannels) {
                    float sum = 0.0f;
                    for (const std::uint8_t* corner : corners) {
                        sum += tables.toLinear[corner[c]];
                    }
                    // Two black and two white corners sum to 2.0, giving step 2048 and a stored
                    // 188, where averaging the bytes would give 128. The min below keeps the index
                    // inside the table.
                    const auto step = static_cast<std::size_t>(sum * 0.25f * EncodeSteps + 0.5f);
                    out[c] = tables.fromLinear[std::min(step, EncodeSteps)];
                } else {
                    // Starting at 2 rounds to nearest: corners 1, 1, 0, 0 give 4 / 4 = 1 instead
                    // of 0.
                    unsigned sum = 2;
                    for (const std::uint8_t* corner : corners) {
                        sum += corner[c];
                    }
                    out[c] = static_cast<std::uint8_t>(sum / 4);
                }
            }
        }
    }
    return level;
}

} // namespace

std::size_t unpackRowBytes(std::uint32_t width, std::uint32_t channels)
{
    // Three one-byte texels take 4 bytes and five take 8; the widening to size_t comes before the
    // multiplication, so that does not wrap at 32 bits.
    return (std::size_t{width} * channels + 3) / 4 * 4;
}

std::vector<MipLevel> mipChain(std::uint32_t width, std::uint32_t height, std::uint32_t channels, bool srgb,
                               std::span<const std::uint8_t> level0)
{
    QM_CHECK(channels == 1 || channels == 4, "mipChain: one or four channels");
    QM_CHECK(level0.size() >= unpackRowBytes(width, channels) * height, "mipChain: level 0 holds every row");
    std::vector<MipLevel> levels;
    // An empty side must stop here, because halve subtracts 1 from unsigned sides.
    if (width == 0 || height == 0) {
        return levels;
    }
    // The bit width counts level 0 too: 8 by 2 reserves 4 and fills 3, namely 4 by 1, 2 by 1 and 1
    // by 1.
    levels.reserve(std::bit_width(std::max(width, height)));
    std::span<const std::uint8_t> above = level0;
    while (width > 1 || height > 1) {
        levels.push_back(halve(width, height, above, channels, srgb));
        width = levels.back().width;
        height = levels.back().height;
        above = levels.back().texels;
    }
    return levels;
}
