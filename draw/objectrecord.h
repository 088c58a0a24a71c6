#pragma once

#include <glm/mat4x4.hpp>

#include <cstddef>
#include <cstdint>
#include <type_traits>

// Per-object data of the scene program, one per mesh node: record k belongs to draw k.
struct ObjectRecord {
    glm::mat4 modelMatrix{1.0f};
    glm::mat4 normalMatrix{1.0f};
    float twist = 0.0f;      // radians about the object's local vertical axis
    float flagPhase = -1.0f; // negative: the object is not a flag
    std::uint32_t reserved[2] = {0, 0};
};

static_assert(sizeof(ObjectRecord) == 144);
static_assert(offsetof(ObjectRecord, modelMatrix) == 0);
static_assert(offsetof(ObjectRecord, normalMatrix) == 64);
static_assert(offsetof(ObjectRecord, twist) == 128);
static_assert(offsetof(ObjectRecord, flagPhase) == 132);
static_assert(offsetof(ObjectRecord, reserved) == 136);
static_assert(std::is_trivially_copyable_v<ObjectRecord>);
