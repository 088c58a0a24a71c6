#pragma once

#include <GL/glew.h>

#include <concepts>
#include <cstdint>
#include <ranges>
#include <string>
#include <string_view>
#include <type_traits>

// Any contiguous run of plain records that can be copied to or from the GPU as bytes.
template <typename R>
concept GpuRecords = std::ranges::contiguous_range<R> && std::ranges::sized_range<R> && std::is_trivially_copyable_v<
    std::ranges::range_value_t<R>>;

template <GpuRecords R>
std::uint64_t byteSize(const R& records)
{
    return std::ranges::size(records) * sizeof(std::ranges::range_value_t<R>);
}

// A fixed-size block of immutable GPU storage. Users bind it themselves by `_id`.
class Buffer {
public:
    // `data` may be null (storage allocated, nothing copied); `flags` are GL storage flags,
    // GL_DYNAMIC_STORAGE_BIT being needed for `update`.
    Buffer(const void* data, std::uint64_t size, GLbitfield flags);

    template <GpuRecords R>
    Buffer(const R& records, GLbitfield flags) : Buffer(std::ranges::data(records), byteSize(records), flags)
    {
    }

    ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    Buffer(Buffer&& other) noexcept;
    Buffer& operator=(Buffer&& other) noexcept;

    // Both copies are clamped to the storage that exists, so callers may pass the size
    // of a larger source or destination.
    void update(const void* data, std::uint64_t size, std::uint64_t offset = 0);
    void read(void* dst, std::uint64_t size) const;

    template <GpuRecords R>
    void update(const R& records, std::uint64_t offset = 0)
    {
        update(std::ranges::data(records), byteSize(records), offset);
    }

    template <GpuRecords R>
    void read(R&& dst) const
    {
        read(std::ranges::data(dst), byteSize(dst));
    }

    // The name GL debuggers and the debug output show for this buffer.
    void setLabel(std::string_view label);
    const std::string& label() const { return _label; }

    GLuint _id = 0;
    std::uint64_t _size = 0;

private:
    std::string _label;
};
