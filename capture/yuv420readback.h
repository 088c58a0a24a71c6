#pragma once

#include "capture/yuv420layout.h"
#include "engine/readbackring.h"
#include "engine/shader.h"

#include <GL/glew.h>

#include <cstddef>
#include <cstdint>
#include <span>

// Reads finished pictures back as the 4:2:0 planes an H.264 encoder takes, converted on the
// GPU (assets/shader/yuv420.comp): the CPU gets 1.5 bytes a pixel instead of 4 and converts
// nothing. Reads go through a ring as PixelReadback's do, so the GPU draws the next frame
// while the last one is on its way.
class Yuv420Readback {
public:
    // Pictures of `width` × `height` (even sides), at most `depth` in flight.
    Yuv420Readback(int width, int height, std::size_t depth = 3);

    // False when the conversion program did not build; it was reported.
    bool built() const { return _program.built(); }

    // Starts converting and reading the RGBA8 texture `picture` (rows bottom first, as GL
    // draws them). The ring must not be full.
    void start(GLuint picture);
    bool full() const { return _ring.full(); }
    bool empty() const { return _ring.empty(); }
    void waitOldest() { _ring.waitOldest(); }
    // Waits for the oldest read and copies its planes, laid out as layout() says, into
    // `planes` (imageBytes() long).
    void finishOldest(std::span<std::uint8_t> planes) { _ring.finishOldest(planes); }

    const Yuv420Layout& layout() const { return _layout; }
    std::size_t imageBytes() const { return _layout.bytes; }

private:
    Yuv420Layout _layout;
    ReadbackRing _ring;
    Shader _program;
};
