/*
 * Issues glReadPixels into the ring's next buffer and hands the bytes out later, oldest read
 * first.
 */
#include "engine/pixelreadback.h"

#include "log/check.h"

namespace {

std::size_t rgbaBytes(int width, int height)
{
    QM_CHECK(width > 0 && height > 0, "PixelReadback: the image cannot be empty");
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
}

} // namespace

PixelReadback::PixelReadback(int width, int height, std::size_t depth)
    : _width(width), _height(height), _ring(rgbaBytes(width, height), depth), _pixels(_ring.bytes())
{
}

void PixelReadback::start(GLuint framebuffer)
{
    // Reading into a buffer takes the framebuffer and the buffer bound for the read itself.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, _ring.next());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // With a pack buffer bound, the pointer is an offset into it: nullptr writes from its first
    // byte.
    glReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // Only after the read is issued, so that the fence set here covers it.
    _ring.started();
}

std::span<const std::uint8_t> PixelReadback::finishOldest()
{
    _ring.finishOldest(_pixels);
    return _pixels;
}
