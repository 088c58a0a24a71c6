#pragma once

#include <GL/glew.h>

#include <string>
#include <string_view>

// An offscreen framebuffer of RGBA8 colour and depth. With more than one sample it is
// multisampled and keeps a single-sample twin that `resolve` fills, because pixels can
// only be read from a single-sample framebuffer. Both colours are textures, so that a
// program can read the frame too, samples and all.
class RenderTarget {
public:
    // `samples` 0 or 1: one sample per pixel.
    RenderTarget(int width, int height, int samples);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;
    RenderTarget(RenderTarget&& other) noexcept;
    RenderTarget& operator=(RenderTarget&& other) noexcept;

    // Makes this the draw framebuffer, with the viewport covering it.
    void bind() const;
    // Copies the samples into the single-sample framebuffer; nothing to do without samples.
    void resolve() const;
    // The framebuffer to read pixels from once `resolve` has run.
    GLuint resolvedFramebuffer() const;
    // The texture holding the single-sample colour (level 0 only), once `resolve` has run.
    GLuint resolvedTexture() const { return _picture; }
    // The texture the frame is drawn into: multisampled with samples() samples, or with one
    // sample the resolved texture itself.
    GLuint drawnTexture() const { return multisampled() ? _color : _picture; }

    // Names the framebuffers and their storage after `label`, for GL debuggers.
    void setLabel(std::string_view label);
    const std::string& label() const { return _label; }

    int width() const { return _width; }
    int height() const { return _height; }
    int samples() const { return _samples; }

private:
    void release();
    bool multisampled() const { return _resolveFramebuffer != 0; }

    int _width = 0;
    int _height = 0;
    int _samples = 0;
    GLuint _framebuffer = 0;
    // The multisampled colour texture; 0 with one sample, where the picture is drawn into.
    GLuint _color = 0;
    GLuint _depth = 0;
    GLuint _resolveFramebuffer = 0;
    GLuint _picture = 0;
    std::string _label;
};
