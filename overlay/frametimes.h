#pragma once

#include <array>
#include <cstddef>

// The last few hundred frames' times in milliseconds, for the overlay's graph.
class FrameTimes {
public:
    static constexpr std::size_t Count = 300;

    struct Frame {
        float update = 0.0f;
        float render = 0.0f;
        float whole = 0.0f;
    };

    void add(const Frame& frame)
    {
        _frames[_next] = frame;
        _next = (_next + 1) % Count;
        _filled = _filled < Count ? _filled + 1 : Count;
    }

    // Oldest first: frame i of the last `size()`.
    const Frame& operator[](std::size_t i) const { return _frames[(_next + Count - _filled + i) % Count]; }
    std::size_t size() const { return _filled; }

private:
    std::array<Frame, Count> _frames{};
    std::size_t _next = 0;
    std::size_t _filled = 0;
};
