#include "capture/capturereadback.h"

#include "capture/videoencoder.h"
#include "engine/rendertarget.h"

CaptureReadback::CaptureReadback(const VideoEncoder& encoder, const RenderTarget& target, std::size_t depth)
    : _target(target)
{
    if (encoder.takesYuv420()) {
        _planes.emplace(target, depth);
    } else {
        _pixels.emplace(target.width(), target.height(), depth);
    }
}

bool CaptureReadback::built() const
{
    return !_planes || _planes->built();
}

void CaptureReadback::start()
{
    if (_planes) {
        _planes->start();
    } else {
        _target.resolve();
        _pixels->start(_target.resolvedFramebuffer());
    }
}

bool CaptureReadback::full() const
{
    return _planes ? _planes->full() : _pixels->full();
}

bool CaptureReadback::empty() const
{
    return _planes ? _planes->empty() : _pixels->empty();
}

void CaptureReadback::waitOldest()
{
    if (_planes) {
        _planes->waitOldest();
    } else {
        _pixels->waitOldest();
    }
}

void CaptureReadback::finishOldest(std::span<std::uint8_t> picture)
{
    if (_planes) {
        _planes->finishOldest(picture);
    } else {
        _pixels->finishOldest(picture);
    }
}

std::size_t CaptureReadback::imageBytes() const
{
    return _planes ? _planes->imageBytes() : _pixels->imageBytes();
}

bool CaptureReadback::convert(VideoEncoder& encoder, std::span<const std::uint8_t> picture) const
{
    return _planes ? encoder.copyPicture(picture, _planes->layout()) : encoder.convertPicture(picture);
}
