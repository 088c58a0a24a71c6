/*
 * Rotates CPU writes through the regions of one mapped buffer, using GL sync objects to decide
 * when a region may be written again. A frame calls next, fills the returned span, issues the
 * commands that read it, then calls fence; `_current` selects both the region and its fence slot.
 * Without that fence call, the next visit to the region finds an empty slot and returns without
 * waiting.
 */
#include "engine/framering.h"

#include "log/check.h"

#include <algorithm>
#include <utility>

namespace {

// Both the storage and its mapping take these flags: GL refuses a persistent or coherent mapping
// of storage made without the same bits.
constexpr GLbitfield MappedStorage = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;

// Long enough for any frame; waiting is repeated until the fence is passed, since a
// region must never be written while the GPU may still read it.
constexpr GLuint64 WaitNanoseconds = 100'000'000;

void waitFor(GLsync& fence)
{
    if (fence == nullptr) {
        return;
    }
    // Only the first wait flushes: a fence still sitting in the command queue might never signal,
    // and once it is sent off, repeating the flush gains nothing.
    GLenum status = glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, WaitNanoseconds);
    while (status == GL_TIMEOUT_EXPIRED) {
        status = glClientWaitSync(fence, 0, WaitNanoseconds);
    }
    QM_CHECK(status != GL_WAIT_FAILED, "FrameRing: waiting for a fence cannot fail");
    glDeleteSync(fence);
    fence = nullptr;
}

} // namespace

std::uint64_t FrameRing::bindingAlignment()
{
    GLint storage = 1;
    GLint uniform = 1;
    glGetIntegerv(GL_SHADER_STORAGE_BUFFER_OFFSET_ALIGNMENT, &storage);
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &uniform);
    return static_cast<std::uint64_t>(std::max({storage, uniform, 16}));
}

std::uint64_t FrameRing::aligned(std::uint64_t bytes)
{
    const std::uint64_t alignment = bindingAlignment();
    // With an alignment of 256, 1000 gives 1255 / 256 = 4 blocks, so 1024; an exact multiple, 0
    // included, stays as it is.
    return (bytes + alignment - 1) / alignment * alignment;
}

FrameRing::FrameRing(std::uint64_t regionSize) : _regionSize(aligned(regionSize))
{
    QM_CHECK(regionSize != 0, "FrameRing: region size cannot be 0");
    glCreateBuffers(1, &_buffer);
    const auto total = static_cast<GLsizeiptr>(_regionSize * Regions);
    glNamedBufferStorage(_buffer, total, nullptr, MappedStorage);
    _mapped = static_cast<std::byte*>(glMapNamedBufferRange(_buffer, 0, total, MappedStorage));
    QM_CHECK(_mapped != nullptr, "FrameRing: storage must map");
}

FrameRing::~FrameRing()
{
    release();
}

// The source is left with buffer 0 and null fences, so its destructor deletes nothing.
FrameRing::FrameRing(FrameRing&& other) noexcept
    : _buffer(std::exchange(other._buffer, 0)),
      _regionSize(std::exchange(other._regionSize, 0)),
      _mapped(std::exchange(other._mapped, nullptr)),
      _current(std::exchange(other._current, 0)),
      _fences(std::exchange(other._fences, {}))
{
}

FrameRing& FrameRing::operator=(FrameRing&& other) noexcept
{
    if (this != &other) {
        release();
        _buffer = std::exchange(other._buffer, 0);
        _regionSize = std::exchange(other._regionSize, 0);
        _mapped = std::exchange(other._mapped, nullptr);
        _current = std::exchange(other._current, 0);
        _fences = std::exchange(other._fences, {});
    }
    return *this;
}

void FrameRing::release()
{
    for (GLsync& fence : _fences) {
        if (fence != nullptr) {
            glDeleteSync(fence);
            fence = nullptr;
        }
    }
    if (_buffer != 0) {
        glUnmapNamedBuffer(_buffer);
        glDeleteBuffers(1, &_buffer);
        _buffer = 0;
    }
    _mapped = nullptr;
}

std::span<std::byte> FrameRing::next()
{
    // `_current` starts at 0, so a new ring hands out regions 1, 2, 0 in that order.
    _current = (_current + 1) % Regions;
    waitFor(_fences[_current]);
    return current();
}

void FrameRing::fence()
{
    // A region drawn again (a paused show) is guarded by its latest use alone.
    if (_fences[_current] != nullptr) {
        glDeleteSync(_fences[_current]);
    }
    _fences[_current] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

std::span<std::byte> FrameRing::current() const
{
    return {_mapped + offset(), _regionSize};
}
