/*
 * Culls the scene's mesh nodes in one compute dispatch and leaves draw commands for indirect
 * drawing. The constructor packs what stays fixed about the nodes into one buffer and lays out a
 * second as counts, opaque commands, cutout commands and sort keys. Each cull then sends the view
 * and these offsets to the program, which fills the second buffer. The ranges handed out for
 * drawing point into that buffer, so they hold the result of the latest cull.
 */
#include "draw/gpuculling.h"

#include "assets/shader/sceneconstants.h"

#include "draw/objectrecord.h"
#include "engine/assetroot.h"
#include "engine/framering.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr std::uint64_t CommandSize = sizeof(DrawElementsIndirectCommand);
constexpr std::uint64_t SortKeySize = 2 * sizeof(std::uint32_t);

// Keeps a list's room above zero when the scene has none of that kind, since glBindBufferRange
// refuses a range of size zero.
std::uint64_t atLeastOne(std::size_t count)
{
    return std::max<std::uint64_t>(count, 1);
}

// The program's sort works on a power of two of keys.
std::uint64_t sortKeys(std::size_t nodes)
{
    // Five nodes get room for 8 keys, 64 bytes at two words a key.
    return std::bit_ceil(atLeastOne(nodes));
}

// What the program reads of a mesh node: its stored bounds, the bones that move it, whether
// its own matrix does too and whether it is alpha-tested, and its command.
Buffer cullNodes(const SceneCulling& culling)
{
    std::vector<CullNode> nodes;
    // Commands, motions and cutout flags are read at the same index, so node k here must match
    // record k in the objects given to cull.
    for (std::size_t k = 0; k < culling.commands().size(); ++k) {
        const ObjectMotion& motion = culling.motions()[k];
        const DrawElementsIndirectCommand& command = culling.commands()[k];
        CullNode& node = nodes.emplace_back();
        node.boundsMin = motion.local.min;
        node.boundsMax = motion.local.max;
        node.bones = motion.bones;
        node.flags = (motion.ownMatrix ? QM_CULL_OWN_MATRIX : 0u) | (culling.cutout()[k] != 0 ? QM_CULL_CUTOUT : 0u);
        node.count = command.count;
        node.firstIndex = command.firstIndex;
        node.baseVertex = command.baseVertex;
    }
    if (nodes.empty()) {
        // Every binding stays valid with a scene of no mesh.
        nodes.emplace_back();
    }
    Buffer buffer(nodes, 0);
    buffer.setLabel("scene culling nodes");
    return buffer;
}

// Made once, so that cull builds no strings on each call.
const std::array<std::string, 6> PlaneNames
    = {"planes[0]", "planes[1]", "planes[2]", "planes[3]", "planes[4]", "planes[5]"};

void bindRange(GLuint binding, const BufferRange& range)
{
    glBindBufferRange(GL_SHADER_STORAGE_BUFFER, binding, range.buffer, static_cast<GLintptr>(range.offset),
                      static_cast<GLsizeiptr>(range.size));
}

} // namespace

// Members are initialised in the order the header declares them, and each offset is worked out
// from the ones before it, with _output sized from the last. Moving these declarations would read
// values not yet set.
GpuCulling::GpuCulling(const SceneCulling& culling)
    : _nodeCount(static_cast<std::uint32_t>(culling.commands().size())),
      _opaqueCapacity(culling.opaqueCapacity()),
      _cutoutCapacity(culling.cutoutCapacity()),
      _program(std::make_unique<Shader>(
          std::unordered_map<GLenum, std::string>{{GL_COMPUTE_SHADER, assetRoot + "shader/sceneculling.comp"}})),
      _nodes(cullNodes(culling)),
      _opaqueAt(FrameRing::aligned(2 * sizeof(std::uint32_t))),
      _cutoutAt(_opaqueAt + FrameRing::aligned(atLeastOne(_opaqueCapacity) * CommandSize)),
      _keysAt(_cutoutAt + FrameRing::aligned(atLeastOne(_cutoutCapacity) * CommandSize)),
      _output(nullptr, _keysAt + sortKeys(_nodeCount) * SortKeySize, 0)
{
    _program->setLabel("scene culling");
    _output.setLabel("scene culled commands");
}

void GpuCulling::cull(const glm::mat4& viewProjection, bool cull, const BufferRange& objects, const BufferRange& bones,
                      std::uint32_t boneCount)
{
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    Shader& program = *_program;
    const ViewVolume volume(viewProjection);
    for (std::size_t i = 0; i < PlaneNames.size(); ++i) {
        program.setUniform(PlaneNames[i], volume.planes()[i]);
    }
    program.setUniform("depthRow", volume.depthRow());
    program.setUniform("nodeCount", _nodeCount);
    program.setUniform("boneCount", boneCount);
    program.setUniform("cull", cull ? 1u : 0u);
    // The offsets are kept in bytes but sent as indices of 32-bit words: a list at byte 256 starts
    // at word 64.
    program.setUniform("keysAt", static_cast<GLuint>(_keysAt / sizeof(std::uint32_t)));
    program.setUniform("opaqueAt", static_cast<GLuint>(_opaqueAt / sizeof(std::uint32_t)));
    program.setUniform("cutoutAt", static_cast<GLuint>(_cutoutAt / sizeof(std::uint32_t)));
    glUseProgram(program._program);
    bindRange(0, objects);
    bindRange(1, bones);
    // These storage bindings stay set afterwards; the program is what gets put back.
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 6, _nodes._id);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 7, _output._id);
    glDispatchCompute(1, 1, 1);
    // Without the command barrier, an indirect draw that follows could read commands or counts
    // before the program has written them.
    glMemoryBarrier(GL_COMMAND_BARRIER_BIT | GL_SHADER_STORAGE_BARRIER_BIT);
    glUseProgram(static_cast<GLuint>(current));
}

BufferRange GpuCulling::opaqueCommands() const
{
    // Covers the whole capacity, not what the last cull kept; how many commands to draw comes from
    // counts().
    return {_output._id, _opaqueAt, atLeastOne(_opaqueCapacity) * CommandSize};
}

BufferRange GpuCulling::cutoutCommands() const
{
    return {_output._id, _cutoutAt, atLeastOne(_cutoutCapacity) * CommandSize};
}

DrawCounts GpuCulling::readCounts() const
{
    std::uint32_t counts[2] = {};
    glGetNamedBufferSubData(_output._id, 0, sizeof(counts), counts);
    return {counts[0], counts[1]};
}
