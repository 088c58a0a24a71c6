#pragma once

#include "draw/gpuculling.h"
#include "draw/objectrecord.h"
#include "draw/sceneculling.h"
#include "draw/scenerecords.h"
#include "engine/buffer.h"
#include "engine/framering.h"
#include "engine/shader.h"

#include <GL/glew.h>
#include <glm/mat4x4.hpp>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class BaseGeometry;
class SceneObject;

// How each mesh node of the gathered records can move: its mesh and, when skinned, its weights.
std::vector<ObjectMotion> motionsOf(const SceneRecords& records);

// Where the objects in view are found each frame. On the CPU, the bounds of the nodes that
// moved are brought up to date and the commands written into the frame's region of the ring;
// on the GPU a compute pass (sceneculling.comp) reads every node's bounds and records and
// writes the commands and their counts, and the CPU does nothing per node. Both give the
// same commands in the same order.
enum class CullingPath { Cpu, Gpu };

// The scene's GPU state: the storage buffers of the scene program (bindings 0 to 4), the
// per-frame object and bone records in a ring of three fenced regions, so the CPU writes
// frame k + 1 while the GPU still draws frame k, and the draw of the objects in view.
//
// The scene takes two multi-draw calls over one set of commands: the opaque objects with
// the demo's program, whose fragments cannot be discarded, so the driver tests depth before
// shading, and then the alpha-tested ones (leaves) with a program of their own that keeps
// its discard. Both read their draw count from the GPU.
//
// The path of the culling is chosen by the number of mesh nodes: below GpuCullingFrom the
// CPU is quicker (the show benchmark and scale_bench measure both).

class SceneGpu {
public:
    static constexpr std::uint32_t GpuCullingFrom = 1000;

    // `records` as gathered from `root`; the one merged mesh draws node k as draw k.
    SceneGpu(SceneObject& root, const SceneRecords& records);

    // This frame's object records and bone matrices: written into the next region of the
    // ring, which waits only when the GPU still reads the frame drawn three frames ago.
    void upload(std::span<const ObjectRecord> objects, std::span<const glm::mat4> bones);
    // The same when only the records listed in `changed` differ from those of the last upload
    // (the bones are all written): the regions that already hold the rest get just those.
    void upload(std::span<const ObjectRecord> objects, std::span<const glm::mat4> bones,
                std::span<const std::uint32_t> changed);

    // Storage buffer bindings 0 to 4, the records at the region last uploaded.
    void bind() const;

    // Draws the objects that `viewProjection` sees, nearest first, from `mesh` (the merged
    // scene): the opaque ones with the current program, the alpha-tested ones with
    // cutoutProgram(). Leaves cutoutProgram() current when it drew.
    void draw(const BaseGeometry& mesh, const glm::mat4& viewProjection);

    // The GPU's culling alone, as draw runs it on the GPU path (for benchmarks); leaves the
    // current program as it found it.
    void cullOnGpu(const glm::mat4& viewProjection);

    // Without culling every object is drawn, in the same order rules.
    void setCulling(bool cull) { _cull = cull; }
    // Takes effect from the next upload.
    void setCullingPath(CullingPath path);
    CullingPath cullingPath() const { return _path; }
    // False when the GPU's culling program did not build; the CPU then culls whatever the count.
    bool gpuCullingBuilt() const { return _gpuCulling.built(); }

    // Null when the scene has no alpha-tested material.
    Shader* cutoutProgram() const { return _cutoutProgram.get(); }
    // The GPU's culling; F5 rebuilds it with the scene's programs.
    Shader& cullProgram() const { return _gpuCulling.program(); }

    BufferRange objects() const;
    BufferRange bones() const;
    const Buffer& weights() const { return _weights; }
    const Buffer& weightOffsets() const { return _weightOffsets; }
    const Buffer& materials() const { return _materials; }
    // The CPU's culling; its bounds are current only on the CPU path.
    const SceneCulling& culling() const { return _culling; }
    // The counts of the last draw, as written for the GPU (on the GPU path read back, which
    // waits for the GPU: for tests and benchmarks).
    DrawCounts drawn() const;
    // The commands of the last draw, as the GPU reads them.
    BufferRange opaqueCommands() const;
    BufferRange cutoutCommands() const;
    BufferRange drawCounts() const;
    // Bytes of GPU storage this holds: records, commands, weights, materials and culling.
    std::uint64_t bufferBytes() const;

private:
    std::uint32_t _nodes;
    std::uint32_t _boneCount;
    std::uint32_t _uploadedBones = 0;
    SceneCulling _culling;
    std::uint64_t _bonesAt;
    FrameRing _records;
    std::uint64_t _cutoutAt;
    std::uint64_t _countsAt;
    FrameRing _draws;
    Buffer _weights;
    Buffer _weightOffsets;
    Buffer _materials;
    std::unique_ptr<Shader> _cutoutProgram;
    std::vector<DrawElementsIndirectCommand> _opaqueCommands;
    std::vector<DrawElementsIndirectCommand> _cutoutCommands;
    DrawCounts _drawn;
    bool _cull = true;
    CullingPath _path = CullingPath::Cpu;
    // Regions of the ring that must get every record at their next upload.
    std::uint32_t _staleRegions = FrameRing::Regions;
    // The CPU's bounds must be brought up to date for every node at the next upload.
    bool _boundsStale = true;
    GpuCulling _gpuCulling;
};
