#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

// The vertex and index lists of one mesh, on the CPU side.
struct GeometryData {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    std::vector<glm::vec3> attrib3;
    std::vector<glm::vec3> attrib4;
    std::vector<glm::vec3> attrib5;
    std::vector<std::uint32_t> indices; // relative to this mesh's first vertex
    glm::vec3 boundsMin{0.0f};
    glm::vec3 boundsMax{0.0f};

    bool operator==(const GeometryData&) const = default;
};

// The skinning weights of one vertex: element k weighs the bone boneNames[k].
struct BoneWeights {
    static constexpr std::size_t MaximumBones = 7;
    std::array<float, MaximumBones> weights{};

    bool operator==(const BoneWeights&) const = default;
};

static_assert(sizeof(glm::vec3) == 12 && sizeof(glm::vec2) == 8, "vectors must be tightly packed for upload");
static_assert(sizeof(BoneWeights) == 28, "BoneWeights is read by shaders as seven packed floats");
static_assert(std::is_trivially_copyable_v<BoneWeights>);
