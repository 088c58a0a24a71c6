/*
 * Creates the GL objects of an offscreen target and owns them until release(). With 0 or 1 samples
 * the picture texture is itself the colour attachment; with more, drawing goes to _color, and
 * resolve() brings it into _picture through a second framebuffer. Whether that second framebuffer
 * exists is what multisampled() tests, and resolve() and the getters of the drawn and resolved
 * images choose by it. A frame goes through bind(), the drawing, then resolve() before its pixels
 * are read.
 */
#include "engine/rendertarget.h"

#include "engine/gldebug.h"
#include "log/check.h"

#include <initializer_list>
#include <utility>

namespace {

GLuint createRenderbuffer(GLenum format, int width, int height, int samples)
{
    GLuint name = 0;
    glCreateRenderbuffers(1, &name);
    glNamedRenderbufferStorageMultisample(name, samples, format, width, height);
    return name;
}

} // namespace

RenderTarget::RenderTarget(int width, int height, int samples) : _width(width), _height(height), _samples(samples)
{
    QM_CHECK(width > 0 && height > 0, "RenderTarget: width and height must be positive");
    QM_CHECK(samples >= 0, "RenderTarget: samples cannot be negative");
    const bool withSamples = samples > 1;
    // A request for 1 becomes 0: a depth buffer stored with 1 would count as multisampled and not
    // match the plain colour texture, which has 0, so the framebuffer would be incomplete.
    const int storedSamples = withSamples ? samples : 0;

    glCreateTextures(GL_TEXTURE_2D, 1, &_picture);
    glTextureStorage2D(_picture, 1, GL_RGBA8, width, height);
    glCreateFramebuffers(1, &_framebuffer);
    if (withSamples) {
        glCreateTextures(GL_TEXTURE_2D_MULTISAMPLE, 1, &_color);
        // GL_TRUE fixes the sample locations, which GL demands of a multisampled texture that
        // shares a framebuffer with a renderbuffer, as this one does with the depth.
        glTextureStorage2DMultisample(_color, samples, GL_RGBA8, width, height, GL_TRUE);
        glNamedFramebufferTexture(_framebuffer, GL_COLOR_ATTACHMENT0, _color, 0);
    } else {
        glNamedFramebufferTexture(_framebuffer, GL_COLOR_ATTACHMENT0, _picture, 0);
    }
    _depth = createRenderbuffer(GL_DEPTH_COMPONENT24, width, height, storedSamples);
    glNamedFramebufferRenderbuffer(_framebuffer, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depth);
    QM_CHECK(glCheckNamedFramebufferStatus(_framebuffer, GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE,
             "RenderTarget: framebuffer must be complete");

    if (withSamples) {
        glCreateFramebuffers(1, &_resolveFramebuffer);
        glNamedFramebufferTexture(_resolveFramebuffer, GL_COLOR_ATTACHMENT0, _picture, 0);
        QM_CHECK(glCheckNamedFramebufferStatus(_resolveFramebuffer, GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE,
                 "RenderTarget: resolve framebuffer must be complete");
    }
}

RenderTarget::~RenderTarget()
{
    release();
}

// The source keeps its size and sample count but no GL names, so its destructor deletes nothing.
RenderTarget::RenderTarget(RenderTarget&& other) noexcept
    : _width(other._width),
      _height(other._height),
      _samples(other._samples),
      _framebuffer(std::exchange(other._framebuffer, 0)),
      _color(std::exchange(other._color, 0)),
      _depth(std::exchange(other._depth, 0)),
      _resolveFramebuffer(std::exchange(other._resolveFramebuffer, 0)),
      _picture(std::exchange(other._picture, 0)),
      _label(std::move(other._label))
{
}

RenderTarget& RenderTarget::operator=(RenderTarget&& other) noexcept
{
    if (this != &other) {
        release();
        _width = other._width;
        _height = other._height;
        _samples = other._samples;
        _framebuffer = std::exchange(other._framebuffer, 0);
        _color = std::exchange(other._color, 0);
        _depth = std::exchange(other._depth, 0);
        _resolveFramebuffer = std::exchange(other._resolveFramebuffer, 0);
        _picture = std::exchange(other._picture, 0);
        _label = std::move(other._label);
    }
    return *this;
}

void RenderTarget::release()
{
    // Names return to 0 once deleted, so a second release() does nothing.
    for (GLuint* framebuffer : {&_resolveFramebuffer, &_framebuffer}) {
        if (*framebuffer != 0) {
            glDeleteFramebuffers(1, framebuffer);
            *framebuffer = 0;
        }
    }
    if (_depth != 0) {
        glDeleteRenderbuffers(1, &_depth);
        _depth = 0;
    }
    for (GLuint* texture : {&_color, &_picture}) {
        if (*texture != 0) {
            glDeleteTextures(1, texture);
            *texture = 0;
        }
    }
}

void RenderTarget::bind() const
{
    // The read framebuffer binding stays as it was; the viewport is context state and is not
    // restored afterwards.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _framebuffer);
    glViewport(0, 0, _width, _height);
}

void RenderTarget::resolve() const
{
    if (multisampled()) {
        // Both rectangles are the same because a multisample resolve cannot scale. Only colour is
        // copied; the depth stays multisampled.
        glBlitNamedFramebuffer(_framebuffer, _resolveFramebuffer, 0, 0, _width, _height, 0, 0, _width, _height,
                               GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
}

GLuint RenderTarget::resolvedFramebuffer() const
{
    return multisampled() ? _resolveFramebuffer : _framebuffer;
}

void RenderTarget::setLabel(std::string_view label)
{
    _label = label;
    labelObject(GL_FRAMEBUFFER, _framebuffer, _label);
    labelObject(GL_TEXTURE, _color, _label + " colour");
    labelObject(GL_RENDERBUFFER, _depth, _label + " depth");
    labelObject(GL_FRAMEBUFFER, _resolveFramebuffer, _label + " resolved");
    labelObject(GL_TEXTURE, _picture, _label + " picture");
}
