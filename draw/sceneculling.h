#pragma once

#include "draw/objectrecord.h"
#include "engine/drawcall.h"
#include "engine/drawcommands.h"
#include "engine/geometrydata.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// An axis-aligned box; min above max on any axis holds nothing.
struct Box {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};

    bool empty() const { return min.x > max.x || min.y > max.y || min.z > max.z; }
};

// The box that holds `box` moved by the affine matrix `m`.
Box transformed(const Box& box, const glm::mat4& m);

// What a view-projection shows: the six planes of its clip volume.
class ViewVolume {
public:
    explicit ViewVolume(const glm::mat4& viewProjection);

    // False only when the box lies wholly outside one of the planes: a box that straddles
    // a plane or holds the whole volume is seen.
    bool sees(const Box& world) const;
    // Grows along the view direction: nearer boxes have smaller depths.
    float depth(const Box& world) const;

    // The planes as (a, b, c, d) with ax + by + cz + d >= 0 inside, and the row whose dot
    // product with a point is its depth, for the GPU's culling to test with the same numbers.
    const std::array<glm::vec4, 6>& planes() const { return _planes; }
    const glm::vec4& depthRow() const { return _depthRow; }

private:
    std::array<glm::vec4, 6> _planes{};
    glm::vec4 _depthRow{0.0f};
};

// How the scene program may move a mesh node's vertices, known at set-up: its stored
// bounds, and for a skinned node which bones move it and whether some of its vertices
// (weights that sum to 0) keep to the node's own matrix.
struct ObjectMotion {
    Box local;
    std::uint32_t bones = 0; // bit k: bone k weighs on some vertex
    bool ownMatrix = true;

    // `weights` are the node's normalised records, empty when it is not skinned.
    static ObjectMotion of(const GeometryData& geometry, std::span<const BoneWeights> weights);
};

// Where the node's vertices can be this frame: its bounds grown by the twist and the wave
// of its record, then moved by its own matrix and by every bone that weighs on it (a
// skinned vertex is a weighted mean of its bones' moves, so it stays inside their union).
Box worldBounds(const ObjectMotion& motion, const ObjectRecord& record, std::span<const glm::mat4> bones);

struct DrawCounts {
    std::uint32_t opaque = 0;
    std::uint32_t cutout = 0;
};

// Per frame: which mesh nodes the camera sees, as draw commands nearest first, the opaque
// ones apart from the alpha-tested ones. The command of node k keeps k as its
// `baseInstance`, which is how the scene program finds the node's records in any order.
class SceneCulling {
public:
    // `commands`: node k's command of the whole scene; `cutout[k]` set for alpha-tested nodes.
    SceneCulling(std::vector<ObjectMotion> motions, std::vector<DrawElementsIndirectCommand> commands,
                 std::vector<std::uint8_t> cutout);

    // Takes this frame's records and bone matrices (one record per node).
    void updateBounds(std::span<const ObjectRecord> records, std::span<const glm::mat4> bones);
    // The same for the nodes listed alone, whose records changed, and for every node that bones
    // move: the others' records did not change.
    void updateBounds(std::span<const ObjectRecord> records, std::span<const glm::mat4> bones,
                      std::span<const std::uint32_t> nodes);

    // Writes the commands of the seen nodes into `opaque` and `cutout`, each nearest first;
    // with `cull` false every node counts as seen. The spans must hold opaqueCapacity()
    // and cutoutCapacity() commands.
    DrawCounts write(const glm::mat4& viewProjection, bool cull, std::span<DrawElementsIndirectCommand> opaque,
                     std::span<DrawElementsIndirectCommand> cutout);

    std::uint32_t opaqueCapacity() const { return _opaqueCapacity; }
    std::uint32_t cutoutCapacity() const { return static_cast<std::uint32_t>(_commands.size()) - _opaqueCapacity; }
    std::span<const Box> bounds() const { return _bounds; }
    std::span<const ObjectMotion> motions() const { return _motions; }
    std::span<const DrawElementsIndirectCommand> commands() const { return _commands; }
    std::span<const std::uint8_t> cutout() const { return _cutout; }

private:
    struct Seen {
        float depth;
        std::uint32_t node;
    };

    std::vector<ObjectMotion> _motions;
    std::vector<DrawElementsIndirectCommand> _commands;
    std::vector<std::uint8_t> _cutout;
    std::uint32_t _opaqueCapacity = 0;
    std::vector<Box> _bounds;
    std::vector<Seen> _seen;
    std::vector<std::uint32_t> _boneMoved;
};
