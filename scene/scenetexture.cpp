/*
 * Turns a texture path from a model file into a GL texture. load() normalises the path, decodes
 * the file or finds it among those already decoded, checks the image against the accepted channel
 * counts and GL's size limit, and uploads it. What went wrong travels as the tail of a sentence,
 * from DecodedImage::fault or unusable(), into the log line, and the caller gets a placeholder
 * instead. The size check and the upload both need a current GL context.
 */
#include "scene/scenetexture.h"

#include "engine/assetroot.h"
#include "engine/mipchain.h"
#include "engine/texture2dbl.h"
#include "log/log.h"

#include <GL/glew.h>

// stb_image is compiled into this file only; STB_IMAGE_STATIC keeps its symbols private,
// so another file that compiles it cannot clash with this one.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

// Pixels from stb_image go back through its own free function, so the default delete would be
// wrong here.
struct PixelFree {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

struct DecodedImage {
    int width = 0;
    int height = 0;
    int channels = 0; // the file's own count; the pixels are always RGBA
    std::unique_ptr<stbi_uc, PixelFree> pixels;
    std::string fault; // why there are no pixels
};

namespace {

std::string textureFolder()
{
    return assetRoot() + "textures/";
}

constexpr TextureParams placeholderParams{TextureFilter::Linear, TextureWrap::ClampToEdge};

// unique_ptr does not call its deleter on null, so a failed fopen never reaches fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

DecodedImage decodeRgba(const std::string& path)
{
    DecodedImage image;
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        // A file that does not exist is told apart from one that exists but will not open, for
        // instance for lack of permission.
        image.fault
            = errno == ENOENT ? std::string("is missing") : std::string("cannot be opened: ") + std::strerror(errno);
        return image;
    }
    // The final 4 asks for RGBA pixels whatever the file holds, while `channels` still receives
    // the file's own count, which later picks the texture format.
    image.pixels.reset(stbi_load_from_file(file.get(), &image.width, &image.height, &image.channels, 4));
    if (!image.pixels) {
        image.fault = std::string("cannot be decoded (") + stbi_failure_reason() + ")";
    }
    return image;
}

// Why the decoded image cannot be the texture; empty when it can.
std::string unusable(const DecodedImage& image)
{
    // Comes first, because size and channel count mean nothing for an image without pixels.
    if (!image.pixels) {
        return image.fault;
    }
    // Images of 2 or 3 channels are turned away here even though their pixels were expanded to
    // RGBA.
    if (image.channels != 1 && image.channels != 4) {
        return "has " + std::to_string(image.channels) + " channels, not 1 or 4";
    }
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    if (image.width > largest || image.height > largest) {
        return "is larger than the " + std::to_string(largest) + " texels a side GL holds";
    }
    return {};
}

// stb_image always hands out RGBA; R8 storage wants one byte per texel, and GL's default
// unpack alignment wants every row to start at a multiple of 4 bytes.
std::vector<std::uint8_t> redRowsAlignedTo4(const DecodedImage& image)
{
    const auto width = static_cast<std::size_t>(image.width);
    const auto height = static_cast<std::size_t>(image.height);
    const std::size_t stride = unpackRowBytes(static_cast<std::uint32_t>(image.width), 1);
    // Bytes beyond the image's width in each row stay zero as padding.
    std::vector<std::uint8_t> red(stride * height, 0);
    for (std::size_t row = 0; row < height; ++row) {
        for (std::size_t column = 0; column < width; ++column) {
            // A one-channel image expanded to RGBA repeats its grey in red, green and blue, so red
            // alone loses nothing. With width 5 and stride 8, row 1, column 2 is read at byte (5 +
            // 2) * 4 = 28 and written at byte 10.
            red[row * stride + column] = image.pixels.get()[(row * width + column) * 4];
        }
    }
    return red;
}

std::shared_ptr<Texture2DBL> upload(const DecodedImage& image, const TextureParams& params)
{
    const auto width = static_cast<std::uint32_t>(image.width);
    const auto height = static_cast<std::uint32_t>(image.height);
    if (image.channels == 1) {
        const std::vector<std::uint8_t> red = redRowsAlignedTo4(image);
        return std::make_shared<Texture2DBL>(width, height, TextureFormat::R8, params, red.data());
    }
    // RGBA rows are multiples of 4 bytes at any width, so these pixels need no realigning.
    return std::make_shared<Texture2DBL>(width, height, TextureFormat::SRGB8_ALPHA8, params, image.pixels.get());
}

} // namespace

// Works on the text alone, without touching the disk. "a/../b.png" becomes "b.png" and is
// accepted; "a/../../b.png" becomes "../b.png" and is refused, since normalising leaves only those
// \"..\" steps that nothing before them cancels.
std::optional<std::string> normalTexturePath(const std::string& pathInModelFile)
{
    const std::filesystem::path normal = std::filesystem::path(pathInModelFile).lexically_normal();
    if (normal.has_root_path()) {
        return std::nullopt;
    }
    for (const std::filesystem::path& part : normal) {
        if (part == "..") {
            return std::nullopt;
        }
    }
    return normal.generic_string();
}

std::shared_ptr<Texture2DBL> placeholderTexture()
{
    constexpr std::uint32_t side = 8;
    constexpr std::array<std::uint8_t, 4> magenta{255, 0, 255, 255};
    constexpr std::array<std::uint8_t, 4> black{0, 0, 0, 255};
    std::array<std::uint8_t, side * side * 4> pixels{};
    for (std::uint32_t y = 0; y < side; ++y) {
        for (std::uint32_t x = 0; x < side; ++x) {
            // Squares of 2 × 2 texels stay visible under linear filtering.
            const auto& colour = ((x / 2 + y / 2) % 2 == 0) ? magenta : black;
            // Texel (2, 0) has square sum 1 and is black; texel (2, 2) has sum 2, is magenta and
            // starts at byte (2 * 8 + 2) * 4 = 72.
            std::copy(colour.begin(), colour.end(), pixels.begin() + (y * side + x) * 4);
        }
    }
    auto texture
        = std::make_shared<Texture2DBL>(side, side, TextureFormat::SRGB8_ALPHA8, placeholderParams, pixels.data());
    texture->setLabel("placeholder texture");
    return texture;
}

SceneTextureLoader::SceneTextureLoader() = default;

SceneTextureLoader::~SceneTextureLoader() = default;

std::shared_ptr<Texture2DBL> SceneTextureLoader::load(const std::string& pathInModelFile, TextureWrap across,
                                                      TextureWrap along)
{
    const std::optional<std::string> inFolder = normalTexturePath(pathInModelFile);
    if (!inFolder) {
        Log::error() << "Texture path " << pathInModelFile << " leaves " << textureFolder()
                     << "; it is refused and a placeholder is used.";
        return placeholderTexture();
    }
    const std::string path = textureFolder() + *inFolder;
    // The key is the normalised path, so different spellings of one file share an entry. A new
    // entry starts as a null pointer and is filled just below.
    auto [entry, added] = _decoded.try_emplace(path);
    if (added) {
        // A failed decode is stored too, with its fault, so a missing file is not tried again by
        // this loader.
        entry->second = std::make_unique<const DecodedImage>(decodeRgba(path));
    }
    const DecodedImage& image = *entry->second;
    if (const std::string fault = unusable(image); !fault.empty()) {
        Log::error(Log::Form::AsWritten) << "ERROR: This texture is not supported.\n"
                                         << "Texture " << path << " " << fault << "; a placeholder is used.";
        return placeholderTexture();
    }
    // Wrapping belongs to the texture, so two materials can share one decoded image and still wrap
    // it differently.
    std::shared_ptr<Texture2DBL> texture = upload(image, TextureParams{TextureFilter::Linear, across, along});
    texture->setLabel(std::filesystem::path(*inFolder).filename().string());
    return texture;
}
