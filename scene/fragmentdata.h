#pragma once

#include "assets/shader/materialrecord.h"

#include <cstddef>
#include <type_traits>

// FragmentData is declared in the file the scene's programs read too. A colour of
// (−1, −1, −1, −1) tells them to sample `textureHandle` instead.
inline bool operator==(const FragmentData& a, const FragmentData& b)
{
    return a.color == b.color && a.specular == b.specular && a.shadow == b.shadow && a.textureHandle == b.textureHandle;
}

static_assert(sizeof(FragmentData) == 32, "FragmentData is a packed 32-byte shader record");
static_assert(offsetof(FragmentData, color) == 0);
static_assert(offsetof(FragmentData, specular) == 16);
static_assert(offsetof(FragmentData, shadow) == 20);
static_assert(offsetof(FragmentData, textureHandle) == 24);
static_assert(std::is_trivially_copyable_v<FragmentData> && std::is_standard_layout_v<FragmentData>);
