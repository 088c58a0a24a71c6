#pragma once

#include <atomic>

// Shared ownership by hand, for objects handed out as raw pointers: a new object holds one
// reference for its creator, and the object deletes itself when the last one is dropped.
class ReferenceCounted {
public:
    ReferenceCounted(const ReferenceCounted&) = delete;
    ReferenceCounted& operator=(const ReferenceCounted&) = delete;

    void grab() noexcept;
    // True when that was the last reference: the object is gone.
    bool drop() noexcept;

protected:
    ReferenceCounted() = default;
    virtual ~ReferenceCounted() = default;

private:
    std::atomic<int> _references{1};
};
