#pragma once

#include <glm/vec4.hpp>

#include <cstddef>
#include <cstdint>
#include <type_traits>

// The material record the scene shaders read, one per mesh draw. A colour of
// (−1, −1, −1, −1) tells the shader to sample `textureHandle` instead.
struct FragmentData {
    glm::vec4 color{0.0f};
    float specular = 0.0f;
    std::uint32_t shadow = 0; // 0 or 1
    std::uint64_t textureHandle = 0;

    bool operator==(const FragmentData&) const = default;
};

static_assert(sizeof(FragmentData) == 32, "FragmentData is a packed 32-byte shader record");
static_assert(offsetof(FragmentData, color) == 0);
static_assert(offsetof(FragmentData, specular) == 16);
static_assert(offsetof(FragmentData, shadow) == 20);
static_assert(offsetof(FragmentData, textureHandle) == 24);
static_assert(std::is_trivially_copyable_v<FragmentData> && std::is_standard_layout_v<FragmentData>);
