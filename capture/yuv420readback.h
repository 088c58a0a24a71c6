#pragma once

#include "capture/yuv420layout.h"
#include "engine/readbackring.h"
#include "engine/shader.h"

#include <GL/glew.h>

#include <cstddef>
#include <cstdint>
#include <span>

class RenderTarget;

// Reads a render target's frames back as the 4:2:0 planes an H.264 encoder takes, converted
// on the GPU (assets/shader/yuv420.comp) straight from the samples, with no resolve: the CPU
// gets 1.5 bytes a pixel instead of 4 and converts nothing. Reads go through a ring as
// PixelReadback's do, so the GPU draws the next frame while the last one is on its way.
class Yuv420Readback {
public:
    // Frames of `target` (even sides), which must outlive this; at most `depth` in flight.
    Yuv420Readback(const RenderTarget& target, std::size_t depth = 3);
    ~Yuv420Readback();
    Yuv420Readback(const Yuv420Readback&) = delete;
    Yuv420Readback& operator=(const Yuv420Readback&) = delete;

    // False when the conversion program did not build; it was reported.
    bool built() const { return _program.built(); }

    // Starts converting and reading what is drawn in the target. The ring must not be full.
    void start();
    bool full() const { return _ring.full(); }
    bool empty() const { return _ring.empty(); }
    void waitOldest() { _ring.waitOldest(); }
    // Waits for the oldest read and copies its planes, laid out as layout() says, into
    // `planes` (imageBytes() long).
    void finishOldest(std::span<std::uint8_t> planes) { _ring.finishOldest(planes); }

    const Yuv420Layout& layout() const { return _layout; }
    std::size_t imageBytes() const { return _layout.bytes; }
    // The reads on their way, for a caller that keeps several kinds of read alike.
    ReadbackRing& ring() { return _ring; }

private:
    Yuv420Layout _layout;
    ReadbackRing _ring;
    Shader _program;
    // The target's drawn texture seen as one 32-bit word a texel.
    GLuint _words = 0;
};
