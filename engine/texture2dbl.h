#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

enum class TextureFormat : std::uint32_t {
    R8 = 0,
    RGBA8 = 1,
    SRGB8_ALPHA8 = 2,
    R32UI = 3,
    RGBA32UI = 4,
    R32F = 5,
    RGBA32F = 6,
    DEPTH32 = 7,
};

struct TextureFormatInfo {
    GLenum pixelFormat;    // of the uploaded data
    GLenum internalFormat; // of the storage
    GLenum type;           // of the uploaded data
};

extern const std::unordered_map<TextureFormat, TextureFormatInfo> _textureFormatData;

enum class TextureFilter : std::uint32_t { Nearest = 0, Linear = 1, LinearMipmapLinear = 2 };

enum class TextureWrap : std::uint32_t { Repeat = 0, ClampToEdge = 1, ClampToBorder = 2, MirroredRepeat = 3 };

struct TextureParams {
    TextureFilter filter;
    TextureWrap wrap; // across (s), and along (t) too unless wrapT says otherwise
    std::optional<TextureWrap> wrapT = std::nullopt;
};

// A 2D texture with a full mipmap chain whose bindless handle stays resident for the
// texture's whole life. Shaders reach it only through `_handle`.
class Texture2DBL {
public:
    // `data` may be null; otherwise it holds level 0 in the format's pixelFormat and type,
    // laid out for GL's default unpack state.
    Texture2DBL(std::uint32_t width, std::uint32_t height, TextureFormat format, TextureParams params,
                const void* data);
    ~Texture2DBL();
    Texture2DBL(const Texture2DBL&) = delete;
    Texture2DBL& operator=(const Texture2DBL&) = delete;
    Texture2DBL(Texture2DBL&& other) noexcept;
    Texture2DBL& operator=(Texture2DBL&& other) noexcept;

    // The name GL debuggers and the debug output show for this texture.
    void setLabel(std::string_view label);
    const std::string& label() const { return _label; }

    // The lowest alpha among the texels of level 0 as given, for 8-bit RGBA data; none when
    // the texture got no data or its format has no such alpha. Every other level and every
    // filtered value lies between texels of level 0, so none of them is lower.
    std::optional<std::uint8_t> lowestAlpha() const { return _lowestAlpha; }

    GLuint _id = 0;
    std::uint64_t _handle = 0; // 0 when the texture got no storage (a side of 0)
    std::uint32_t _width = 0;
    std::uint32_t _height = 0;
    TextureParams _params{};
    std::int32_t _levels = 0;
    TextureFormatInfo _format{};

private:
    std::string _label;
    std::optional<std::uint8_t> _lowestAlpha;

    void applyParams() const;
    void showAsGrey() const;
    void release();
};
