/*
 * Keeps the reads in flight as a queue of buffer index and fence, while _next goes round the
 * buffers. Reads leave the queue in the order they entered, so the buffer at _next is free
 * whenever the ring is not full. A caller fills next(), calls started(), and later finishOldest(),
 * which waits before it copies.
 */
#include "engine/readbackring.h"

#include "log/check.h"

ReadbackRing::ReadbackRing(std::size_t bytes, std::size_t depth) : _bytes(bytes)
{
    QM_CHECK(bytes > 0, "ReadbackRing: a read needs bytes");
    QM_CHECK(depth > 0, "ReadbackRing: the ring needs a buffer");
    _buffers.reserve(depth);
    for (std::size_t i = 0; i < depth; ++i) {
        _buffers.emplace_back(nullptr, bytes, GLbitfield{0});
    }
}

ReadbackRing::~ReadbackRing()
{
    // A read already waited for has a null fence, which glDeleteSync ignores.
    for (const Read& read : _inFlight) {
        glDeleteSync(read.fence);
    }
}

GLuint ReadbackRing::next() const
{
    QM_CHECK(!full(), "ReadbackRing: a read was started with every buffer in flight");
    return _buffers[_next]._id;
}

void ReadbackRing::started()
{
    QM_CHECK(!full(), "ReadbackRing: a read was started with every buffer in flight");
    _inFlight.push_back({_next, glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0)});
    // With a depth of 3 the indices run 0, 1, 2, 0.
    _next = (_next + 1) % _buffers.size();
}

void ReadbackRing::waitOldest()
{
    QM_CHECK(!empty(), "ReadbackRing: there is no read to wait for");
    GLsync& fence = _inFlight.front().fence;
    // Already waited for; the read stays queued until finishOldest() takes its bytes.
    if (fence == nullptr) {
        return;
    }
    constexpr GLuint64 oneSecond = 1'000'000'000;
    while (glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, oneSecond) == GL_TIMEOUT_EXPIRED) {
    }
    glDeleteSync(fence);
    fence = nullptr;
}

void ReadbackRing::finishOldest(std::span<std::uint8_t> bytes)
{
    QM_CHECK(!empty(), "ReadbackRing: there is no read to finish");
    QM_CHECK(bytes.size() == _bytes, "ReadbackRing: the bytes must hold one whole read");
    waitOldest();
    const Read read = _inFlight.front();
    _inFlight.pop_front();
    _buffers[read.buffer].read(bytes.data(), bytes.size());
}
