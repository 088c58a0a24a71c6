#pragma once

#include "capture/yuv420readback.h"
#include "engine/pixelreadback.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

class RenderTarget;
class VideoEncoder;

// A capture's reads of its finished frames, in the form its video takes: 4:2:0 planes made on
// the GPU for H.264, RGBA pixels for lossless pictures, which keep their colours.
class CaptureReadback {
public:
    // Frames of `target`, which must outlive this.
    CaptureReadback(const VideoEncoder& encoder, const RenderTarget& target, std::size_t depth);

    // False when the GPU's conversion did not build; it was reported.
    bool built() const;

    // Starts reading what is drawn in the target, resolving it first where the read needs
    // that. The reads must not be full.
    void start();
    // The reads on their way, each a picture of ring().bytes().
    ReadbackRing& ring() { return *_ring; }

    // Hands a picture that finishOldest filled to the encoder, to be encoded next.
    bool convert(VideoEncoder& encoder, std::span<const std::uint8_t> picture) const;

private:
    const RenderTarget& _target;
    std::optional<Yuv420Readback> _planes;
    std::optional<PixelReadback> _pixels;
    ReadbackRing* _ring = nullptr;
};
