#include "engine/pixelreadback.h"

#include "log/check.h"

PixelReadback::PixelReadback(int width, int height, std::size_t depth)
    : _width(width), _height(height), _pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
{
    QM_CHECK(width > 0 && height > 0, "PixelReadback: the image cannot be empty");
    QM_CHECK(depth > 0, "PixelReadback: the ring needs a buffer");
    _buffers.reserve(depth);
    for (std::size_t i = 0; i < depth; ++i) {
        _buffers.emplace_back(nullptr, _pixels.size(), GLbitfield{0});
    }
}

PixelReadback::~PixelReadback()
{
    for (const Read& read : _inFlight) {
        glDeleteSync(read.fence);
    }
}

void PixelReadback::start(GLuint framebuffer)
{
    QM_CHECK(!full(), "PixelReadback: a read was started with every buffer in flight");
    const std::size_t buffer = _next;
    _next = (_next + 1) % _buffers.size();
    // Reading into a buffer takes the framebuffer and the buffer bound for the read itself.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, _buffers[buffer]._id);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    _inFlight.push_back({buffer, glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0)});
}

void PixelReadback::waitOldest()
{
    QM_CHECK(!empty(), "PixelReadback: there is no read to wait for");
    GLsync& fence = _inFlight.front().fence;
    if (fence == nullptr) {
        return;
    }
    constexpr GLuint64 oneSecond = 1'000'000'000;
    while (glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, oneSecond) == GL_TIMEOUT_EXPIRED) {
    }
    glDeleteSync(fence);
    fence = nullptr;
}

std::span<const std::uint8_t> PixelReadback::finishOldest()
{
    finishOldest(_pixels);
    return _pixels;
}

void PixelReadback::finishOldest(std::span<std::uint8_t> pixels)
{
    QM_CHECK(!empty(), "PixelReadback: there is no read to finish");
    QM_CHECK(pixels.size() == _pixels.size(), "PixelReadback: the pixels must hold one whole image");
    waitOldest();
    const Read read = _inFlight.front();
    _inFlight.pop_front();
    _buffers[read.buffer].read(pixels.data(), pixels.size());
}
