#pragma once

#include "draw/sceneculling.h"
#include "engine/buffer.h"
#include "engine/shader.h"

#include <GL/glew.h>
#include <glm/mat4x4.hpp>

#include <cstdint>
#include <memory>

// A part of a buffer, as bound with glBindBufferRange.
struct BufferRange {
    GLuint buffer = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

// The scene's culling on the GPU (assets/shader/sceneculling.comp): from the records and bones
// already on the GPU it writes the commands SceneCulling::write would write, in the same
// order, and their two counts, with nothing done per node on the CPU. Its one buffer holds the
// counts, the two lists of commands and the sort's keys.
class GpuCulling {
public:
    // Each node's stored bounds, moving bones, kind and command are taken from `culling`.
    explicit GpuCulling(const SceneCulling& culling);

    // False when the program did not build; it was reported when it was read.
    bool built() const { return _program->built(); }
    // F5 rebuilds it with the scene's programs.
    Shader& program() const { return *_program; }

    // Writes the commands of the nodes `viewProjection` sees (every node when `cull` is false),
    // node k's record read from `objects` and the first `boneCount` bones from `bones`. Leaves
    // the current program as it found it.
    void cull(const glm::mat4& viewProjection, bool cull, const BufferRange& objects, const BufferRange& bones,
              std::uint32_t boneCount);

    BufferRange opaqueCommands() const;
    BufferRange cutoutCommands() const;
    // The opaque count, then the alpha-tested one, as glMultiDrawElementsIndirectCount reads them.
    BufferRange counts() const { return {_output._id, 0, 2 * sizeof(std::uint32_t)}; }
    // The counts read back, which waits for the GPU: for tests and benchmarks.
    DrawCounts readCounts() const;
    std::uint64_t bufferBytes() const { return _nodes._size + _output._size; }

private:
    std::uint32_t _nodeCount;
    std::uint32_t _opaqueCapacity;
    std::uint32_t _cutoutCapacity;
    std::unique_ptr<Shader> _program;
    Buffer _nodes;
    std::uint64_t _opaqueAt;
    std::uint64_t _cutoutAt;
    std::uint64_t _keysAt;
    Buffer _output;
};
