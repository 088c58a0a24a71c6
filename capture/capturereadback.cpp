/*
 * Chooses between two kinds of readback by what the encoder takes, and sends the later calls to
 * the one it made. Exactly one of the two optionals is filled, and `_ring` points at its ring.
 */
#include "capture/capturereadback.h"

#include "capture/videoencoder.h"
#include "engine/rendertarget.h"

CaptureReadback::CaptureReadback(const VideoEncoder& encoder, const RenderTarget& target, std::size_t depth)
    : _target(target)
{
    if (encoder.takesYuv420()) {
        _ring = &_planes.emplace(target, depth).ring();
    } else {
        _ring = &_pixels.emplace(target.width(), target.height(), depth).ring();
    }
}

bool CaptureReadback::built() const
{
    // Only the planes have a conversion to build, so the pixel readback counts as built.
    return !_planes || _planes->built();
}

void CaptureReadback::start()
{
    if (_planes) {
        _planes->start();
    } else {
        // The read takes the resolved framebuffer, so the frame just drawn must be resolved into
        // it first.
        _target.resolve();
        _pixels->start(_target.resolvedFramebuffer());
    }
}

bool CaptureReadback::convert(VideoEncoder& encoder, std::span<const std::uint8_t> picture) const
{
    return _planes ? encoder.copyPicture(picture, _planes->layout()) : encoder.convertPicture(picture);
}
