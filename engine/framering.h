#pragma once

#include <GL/glew.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// Per-frame data that the CPU writes while the GPU still reads earlier frames: one buffer
// of three equal regions of persistently mapped, coherent storage, each guarded by a fence.
// `next` moves to the region written three frames ago and waits, if need be, until the GPU
// is done with it; `fence` guards the current region after the commands that read it.
class FrameRing {
public:
    static constexpr std::uint32_t Regions = 3;

    // `regionSize` is rounded up so that every region starts at an offset that storage and
    // uniform buffer bindings accept.
    explicit FrameRing(std::uint64_t regionSize);
    ~FrameRing();
    FrameRing(const FrameRing&) = delete;
    FrameRing& operator=(const FrameRing&) = delete;
    FrameRing(FrameRing&& other) noexcept;
    FrameRing& operator=(FrameRing&& other) noexcept;

    std::span<std::byte> next();
    void fence();

    std::span<std::byte> current() const;
    GLuint buffer() const { return _buffer; }
    // Byte offset of the current region in the buffer.
    std::uint64_t offset() const { return _current * _regionSize; }
    std::uint64_t regionSize() const { return _regionSize; }
    std::uint32_t currentRegion() const { return _current; }

    // Offsets inside a region that buffer bindings accept are multiples of this.
    static std::uint64_t bindingAlignment();
    static std::uint64_t aligned(std::uint64_t bytes);

private:
    void release();

    GLuint _buffer = 0;
    std::uint64_t _regionSize = 0;
    std::byte* _mapped = nullptr;
    std::uint32_t _current = 0;
    std::array<GLsync, Regions> _fences{};
};
