#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// A small RGBA texture drawn by the CPU and bound by name, whose pixels are replaced as a
// whole: one level, nearest filtering, clamped at the edges. A picture of many thin shapes
// costs a software rasteriser far less as one textured quad than as the shapes themselves.
class PictureTexture {
public:
    PictureTexture(std::uint32_t width, std::uint32_t height);
    ~PictureTexture();
    PictureTexture(const PictureTexture&) = delete;
    PictureTexture& operator=(const PictureTexture&) = delete;
    PictureTexture(PictureTexture&& other) noexcept;
    PictureTexture& operator=(PictureTexture&& other) noexcept;

    // `pixels` holds width x height RGBA8 pixels (red in the lowest byte), the top row first.
    void replace(std::span<const std::uint32_t> pixels);

    void setLabel(std::string_view label);

    GLuint id() const { return _id; }
    std::uint32_t width() const { return _width; }
    std::uint32_t height() const { return _height; }

private:
    GLuint _id = 0;
    std::uint32_t _width = 0;
    std::uint32_t _height = 0;
    std::string _label;
};
