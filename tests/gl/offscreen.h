#pragma once

#include "engine/rendertarget.h"
#include "support/glcontext.h"

#include <array>
#include <cstddef>
#include <vector>

// A small single-sample render target, bound for drawing and reading while it lives,
// cleared to black, with the viewport covering it.
class Offscreen {
public:
    Offscreen(int width, int height) : _target(width, height, 1)
    {
        _target.bind();
        glBindFramebuffer(GL_READ_FRAMEBUFFER, _target.resolvedFramebuffer());
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    ~Offscreen() { glBindFramebuffer(GL_FRAMEBUFFER, 0); }

    Offscreen(const Offscreen&) = delete;
    Offscreen& operator=(const Offscreen&) = delete;

    bool complete() const
    {
        return glCheckNamedFramebufferStatus(_target.resolvedFramebuffer(), GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }

    // RGBA of pixel (x, y), y counted from the bottom row.
    std::array<unsigned char, 4> pixel(int x, int y) const
    {
        const std::vector<unsigned char> pixels = readPixels(_target.width(), _target.height());
        const auto at = static_cast<std::size_t>((y * _target.width() + x) * 4);
        return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
    }

private:
    RenderTarget _target;
};
