#pragma once

#include "support/glcontext.h"

#include <array>
#include <cstddef>
#include <vector>

// A small RGBA8 framebuffer, bound for drawing and reading while it lives, cleared to
// black, with the viewport covering it.
class Offscreen {
public:
    Offscreen(int width, int height) : _width(width), _height(height)
    {
        glCreateTextures(GL_TEXTURE_2D, 1, &_color);
        glTextureStorage2D(_color, 1, GL_RGBA8, width, height);
        glCreateFramebuffers(1, &_framebuffer);
        glNamedFramebufferTexture(_framebuffer, GL_COLOR_ATTACHMENT0, _color, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
        glViewport(0, 0, width, height);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    ~Offscreen()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &_framebuffer);
        glDeleteTextures(1, &_color);
    }

    Offscreen(const Offscreen&) = delete;
    Offscreen& operator=(const Offscreen&) = delete;

    bool complete() const
    {
        return glCheckNamedFramebufferStatus(_framebuffer, GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }

    // RGBA of pixel (x, y), y counted from the bottom row.
    std::array<unsigned char, 4> pixel(int x, int y) const
    {
        const std::vector<unsigned char> pixels = readPixels(_width, _height);
        const auto at = static_cast<std::size_t>((y * _width + x) * 4);
        return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
    }

private:
    int _width;
    int _height;
    GLuint _color = 0;
    GLuint _framebuffer = 0;
};
