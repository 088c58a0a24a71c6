/*
 * Owns one GL texture from construction to destruction: the constructor fixes its size and format,
 * replace() overwrites all of it, and a move hands the name on. A name of 0 marks an object that
 * owns nothing, which the destructor and move assignment test for before deleting. The calls here
 * name the texture directly, so they need no binding.
 */
#include "engine/picturetexture.h"

#include "engine/gldebug.h"
#include "log/check.h"

#include <utility>

PictureTexture::PictureTexture(std::uint32_t width, std::uint32_t height) : _width(width), _height(height)
{
    QM_CHECK(width > 0 && height > 0, "PictureTexture: both sides must be at least 1");
    glCreateTextures(GL_TEXTURE_2D, 1, &_id);
    // The storage is immutable, so a picture of another size takes another PictureTexture.
    glTextureStorage2D(_id, 1, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    glTextureParameteri(_id, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTextureParameteri(_id, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTextureParameteri(_id, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTextureParameteri(_id, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

PictureTexture::~PictureTexture()
{
    if (_id != 0) {
        glDeleteTextures(1, &_id);
    }
}

PictureTexture::PictureTexture(PictureTexture&& other) noexcept
    : _id(std::exchange(other._id, 0)),
      _width(std::exchange(other._width, 0)),
      _height(std::exchange(other._height, 0)),
      _label(std::move(other._label))
{
}

PictureTexture& PictureTexture::operator=(PictureTexture&& other) noexcept
{
    if (this != &other) {
        if (_id != 0) {
            glDeleteTextures(1, &_id);
        }
        // The old texture went first, as overwriting its name would leak it.
        _id = std::exchange(other._id, 0);
        _width = std::exchange(other._width, 0);
        _height = std::exchange(other._height, 0);
        _label = std::move(other._label);
    }
    return *this;
}

void PictureTexture::replace(std::span<const std::uint32_t> pixels)
{
    // Widened before multiplying: in 32 bits, 65536 x 65536 would wrap to 0.
    QM_CHECK(pixels.size() == static_cast<std::size_t>(_width) * _height,
             "PictureTexture: replace takes exactly width x height pixels");
    // Rows of 4-byte pixels are always 4-aligned, so GL's default unpack state fits.
    glTextureSubImage2D(_id, 0, 0, 0, static_cast<GLsizei>(_width), static_cast<GLsizei>(_height), GL_RGBA,
                        GL_UNSIGNED_BYTE, pixels.data());
}

void PictureTexture::setLabel(std::string_view label)
{
    _label = label;
    labelObject(GL_TEXTURE, _id, _label);
}
