#pragma once

#include "engine/readbackring.h"

#include <GL/glew.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Reads frames of a framebuffer's colour back to the CPU through a ring of pixel-pack
// buffers: a read is only started when the frame is drawn and only waited for when the ring
// is full, so the GPU draws the next frame while the last one is on its way.
class PixelReadback {
public:
    // RGBA8 images of `width` × `height`, at most `depth` in flight.
    PixelReadback(int width, int height, std::size_t depth = 3);

    // Starts reading the colour of `framebuffer` (0 for the window's). The ring must not be full.
    void start(GLuint framebuffer);
    bool full() const { return _ring.full(); }
    bool empty() const { return _ring.empty(); }
    // Waits until the oldest read is done on the GPU, and with it everything before it: the
    // frame it reads is drawn. The ring must not be empty.
    void waitOldest() { _ring.waitOldest(); }
    // Waits for the oldest read and returns its pixels, bottom row first; valid until the
    // next call. The ring must not be empty.
    std::span<const std::uint8_t> finishOldest();
    // The same into `pixels` (imageBytes() long), which saves a copy of the image.
    void finishOldest(std::span<std::uint8_t> pixels) { _ring.finishOldest(pixels); }

    std::size_t imageBytes() const { return _ring.bytes(); }
    // The reads on their way, for a caller that keeps several kinds of read alike.
    ReadbackRing& ring() { return _ring; }

private:
    int _width;
    int _height;
    ReadbackRing _ring;
    std::vector<std::uint8_t> _pixels;
};
