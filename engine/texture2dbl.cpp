/*
 * Uploads a 2D image to immutable GL storage, fills its smaller mip levels and publishes the
 * result as a resident bindless handle. The constructor works in a fixed order: storage, level 0,
 * lower levels, sampling parameters, then the handle. 8-bit colour that comes with data gets its
 * lower levels from mipChain on the CPU, other non-integer textures get them from GL, and integer
 * ones get none. The texture name and its handle have one owner at a time: a move hands both over
 * and zeroes them in the source, and release frees what an object still holds.
 */
#include "engine/texture2dbl.h"

#include "engine/gldebug.h"
#include "engine/mipchain.h"
#include "log/check.h"

#include <algorithm>
#include <bit>
#include <span>
#include <utility>

// The integer formats pair with the _INTEGER pixel formats because GL rejects plain GL_RED or
// GL_RGBA uploads to integer storage; canGenerateMipmaps tells them apart by the same entry.
const std::unordered_map<TextureFormat, TextureFormatInfo> _textureFormatData = {
    {TextureFormat::R8, {GL_RED, GL_R8, GL_UNSIGNED_BYTE}},
    {TextureFormat::RGBA8, {GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE}},
    {TextureFormat::SRGB8_ALPHA8, {GL_RGBA, GL_SRGB8_ALPHA8, GL_UNSIGNED_BYTE}},
    {TextureFormat::R32UI, {GL_RED_INTEGER, GL_R32UI, GL_UNSIGNED_INT}},
    {TextureFormat::RGBA32UI, {GL_RGBA_INTEGER, GL_RGBA32UI, GL_UNSIGNED_INT}},
    {TextureFormat::R32F, {GL_RED, GL_R32F, GL_FLOAT}},
    {TextureFormat::RGBA32F, {GL_RGBA, GL_RGBA32F, GL_FLOAT}},
    {TextureFormat::DEPTH32, {GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT32, GL_FLOAT}},
};

namespace {

// GL refuses to derive mip levels from integer formats, which cannot be filtered; their
// storage keeps its full chain and the levels below 0 are left for the user to fill.
bool canGenerateMipmaps(const TextureFormatInfo& format)
{
    return format.pixelFormat != GL_RED_INTEGER && format.pixelFormat != GL_RGBA_INTEGER;
}

// Channels of a format uploaded as 8-bit colour, whose levels are made on the CPU (see
// mipChain); 0 for the others.
std::uint32_t eightBitChannels(const TextureFormatInfo& format)
{
    if (format.type != GL_UNSIGNED_BYTE) {
        return 0;
    }
    return format.pixelFormat == GL_RGBA ? 4 : format.pixelFormat == GL_RED ? 1 : 0;
}

GLint glWrap(TextureWrap wrap)
{
    switch (wrap) {
    case TextureWrap::Repeat:
        return GL_REPEAT;
    case TextureWrap::ClampToEdge:
        return GL_CLAMP_TO_EDGE;
    case TextureWrap::ClampToBorder:
        return GL_CLAMP_TO_BORDER;
    case TextureWrap::MirroredRepeat:
        return GL_MIRRORED_REPEAT;
    }
    // Reached only by a value outside the enumerators, such as one cast from a number.
    return GL_REPEAT;
}

std::uint8_t lowestAlphaOf(std::span<const std::uint8_t> rgba)
{
    // An empty span gives 255. RGBA texels take 4 bytes with alpha last, so the loop visits
    // offsets 3, 7, 11 and so on.
    std::uint8_t lowest = 255;
    for (std::size_t alpha = 3; alpha < rgba.size(); alpha += 4) {
        lowest = std::min(lowest, rgba[alpha]);
    }
    return lowest;
}

} // namespace

Texture2DBL::Texture2DBL(std::uint32_t width, std::uint32_t height, TextureFormat format, TextureParams params,
                         const void* data)
    : _width(width), _height(height), _params(params)
{
    const auto row = _textureFormatData.find(format);
    QM_CHECK(row != _textureFormatData.end(), "Texture format not found");
    _format = row->second;
    glCreateTextures(GL_TEXTURE_2D, 1, &_id);
    // The bit width of the longer side counts its halvings down to 1: 640 by 480 gives 10 levels,
    // with widths 640, 320, 160, 80, 40, 20, 10, 5, 2 and 1.
    _levels = static_cast<std::int32_t>(std::bit_width(std::max(width, height)));
    // A side of 0 leaves the texture without storage; GL would refuse every further step,
    // so such a texture keeps handle 0 and is never made resident.
    if (width == 0 || height == 0) {
        return;
    }
    const auto w = static_cast<GLsizei>(width);
    const auto h = static_cast<GLsizei>(height);
    glTextureStorage2D(_id, _levels, _format.internalFormat, w, h);
    // Stays 0 without data, so the CPU path below never reads a null pointer.
    const std::uint32_t channels = data != nullptr ? eightBitChannels(_format) : 0;
    if (data != nullptr) {
        glTextureSubImage2D(_id, 0, 0, 0, w, h, _format.pixelFormat, _format.type, data);
    }
    if (channels != 0) {
        // The size counts whole rows in bytes, not texels: under GL's default unpack alignment of
        // 4, a one-channel row 5 texels wide takes 8 bytes. RGBA rows need no padding, so
        // lowestAlphaOf can step through them without a break.
        const std::span level0(static_cast<const std::uint8_t*>(data), unpackRowBytes(width, channels) * height);
        if (channels == 4) {
            _lowestAlpha = lowestAlphaOf(level0);
        }
        const bool srgb = _format.internalFormat == GL_SRGB8_ALPHA8;
        GLint level = 1;
        for (const MipLevel& below : mipChain(width, height, channels, srgb, level0)) {
            glTextureSubImage2D(_id, level++, 0, 0, static_cast<GLsizei>(below.width),
                                static_cast<GLsizei>(below.height), _format.pixelFormat, _format.type,
                                below.texels.data());
        }
    } else if (canGenerateMipmaps(_format)) {
        glGenerateTextureMipmap(_id);
    }
    applyParams();
    if (format == TextureFormat::R8) {
        showAsGrey();
    }
    // The handle freezes the sampling state, so it is taken after every parameter is set.
    _handle = glGetTextureHandleARB(_id);
    glMakeTextureHandleResidentARB(_handle);
}

void Texture2DBL::applyParams() const
{
    const auto setFilter = [this](GLint minFilter, GLint magFilter) {
        glTextureParameteri(_id, GL_TEXTURE_MIN_FILTER, minFilter);
        glTextureParameteri(_id, GL_TEXTURE_MAG_FILTER, magFilter);
    };
    // Only LinearMipmapLinear reads the levels below 0. GL has no mipmap filters for
    // magnification, so that side stays linear.
    switch (_params.filter) {
    case TextureFilter::Nearest:
        setFilter(GL_NEAREST, GL_NEAREST);
        break;
    case TextureFilter::Linear:
        setFilter(GL_LINEAR, GL_LINEAR);
        break;
    case TextureFilter::LinearMipmapLinear:
        setFilter(GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
        break;
    }
    glTextureParameteri(_id, GL_TEXTURE_WRAP_S, glWrap(_params.wrap));
    glTextureParameteri(_id, GL_TEXTURE_WRAP_T, glWrap(_params.wrapT.value_or(_params.wrap)));
}

// One-channel images are grey pictures, not red ones: red is repeated into green and blue.
void Texture2DBL::showAsGrey() const
{
    // The entries serve red, green, blue and alpha in turn; alpha reads as 1, so the grey picture
    // is opaque.
    const GLint swizzle[] = {GL_RED, GL_RED, GL_RED, GL_ONE};
    glTextureParameteriv(_id, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
}

void Texture2DBL::release()
{
    // A moved-from texture has both values at 0, and one with a zero side has a name but no
    // handle, so each is checked separately. The handle is made non-resident while its texture
    // still exists.
    if (_handle != 0) {
        glMakeTextureHandleNonResidentARB(_handle);
    }
    if (_id != 0) {
        glDeleteTextures(1, &_id);
    }
}

Texture2DBL::~Texture2DBL()
{
    release();
}

Texture2DBL::Texture2DBL(Texture2DBL&& other) noexcept
    : _id(std::exchange(other._id, 0)),
      _handle(std::exchange(other._handle, 0)),
      _width(other._width),
      _height(other._height),
      _params(other._params),
      _levels(other._levels),
      _format(other._format),
      _label(std::move(other._label)),
      _lowestAlpha(other._lowestAlpha)
{
}

Texture2DBL& Texture2DBL::operator=(Texture2DBL&& other) noexcept
{
    // On self-assignment, release would delete the very texture whose name is then kept.
    if (this != &other) {
        release();
        _id = std::exchange(other._id, 0);
        _handle = std::exchange(other._handle, 0);
        _width = other._width;
        _height = other._height;
        _params = other._params;
        _levels = other._levels;
        _format = other._format;
        _label = std::move(other._label);
        _lowestAlpha = other._lowestAlpha;
    }
    return *this;
}

void Texture2DBL::setLabel(std::string_view label)
{
    _label = label;
    labelObject(GL_TEXTURE, _id, _label);
}
