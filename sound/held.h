#pragma once

#include <memory>

// Owns one reference to a reference-counted sound object and drops it when it goes.
template <typename T>
struct DropReference {
    void operator()(T* object) const { object->drop(); }
};

template <typename T>
using Held = std::unique_ptr<T, DropReference<T>>;
