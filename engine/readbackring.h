#pragma once

#include "engine/buffer.h"

#include <GL/glew.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

// Carries blocks of bytes back from the GPU through a ring of buffers: the caller issues the
// commands that fill next() and calls started(); a read is only waited for when its bytes are
// asked for, so the GPU works on the next frame while the last one is on its way.
class ReadbackRing {
public:
    // Reads of `bytes` each, at most `depth` in flight.
    ReadbackRing(std::size_t bytes, std::size_t depth);
    ~ReadbackRing();
    ReadbackRing(const ReadbackRing&) = delete;
    ReadbackRing& operator=(const ReadbackRing&) = delete;

    // The buffer the next read fills. The ring must not be full.
    GLuint next() const;
    // Marks the end of the commands that fill next(); the next read takes the following buffer.
    void started();
    bool full() const { return _inFlight.size() == _buffers.size(); }
    bool empty() const { return _inFlight.empty(); }
    // Waits until the oldest read is done on the GPU, and with it everything before it. The
    // ring must not be empty.
    void waitOldest();
    // Waits for the oldest read and copies its bytes into `bytes` (bytes() long). The ring must
    // not be empty.
    void finishOldest(std::span<std::uint8_t> bytes);

    std::size_t bytes() const { return _bytes; }

private:
    struct Read {
        std::size_t buffer;
        GLsync fence;
    };

    std::size_t _bytes;
    std::vector<Buffer> _buffers;
    std::deque<Read> _inFlight;
    std::size_t _next = 0;
};
