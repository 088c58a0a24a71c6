/*
 * Holds the scene's storage buffers and issues its indirect draws. A frame goes through upload,
 * which takes the next region of the record ring, then bind, which points the program at that
 * region, then draw, which culls on the chosen path, issues up to two multi-draws and fences the
 * rings it used. On the CPU path upload also keeps the culling boxes up to date; on the GPU path
 * it only marks them stale, and setCullingPath makes good for that when it switches back.
 */
#include "draw/scenegpu.h"

#include "assets/shader/sceneconstants.h"

#include "engine/assetroot.h"
#include "engine/basegeometry.h"
#include "engine/texture2dbl.h"
#include "log/check.h"
#include "scene/material.h"
#include "scene/sceneobject.h"
#include "scene/texturematerial.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <numeric>
#include <optional>
#include <type_traits>
#include <unordered_map>

namespace {

// The scene program discards fragments whose alpha is below this.
constexpr auto AlphaCut = static_cast<float>(QM_ALPHA_CUT);
constexpr std::uint64_t CommandSize = sizeof(DrawElementsIndirectCommand);

// An empty list still gets a buffer of one zero record, so every binding of the
// scene program stays valid.
template <typename Record>
Buffer storageBuffer(const std::vector<Record>& records)
{
    static const Record zero{};
    const std::span<const Record> data = records.empty() ? std::span<const Record>(&zero, 1) : std::span(records);
    return Buffer(data.data(), data.size_bytes(), 0);
}

// `at` counts bytes from the start of the region, and nothing here checks that the records fit:
// the offsets computed in the constructor have to leave room. The empty case is skipped because
// memcpy may not be given a null pointer, even for zero bytes.
template <typename Record>
void copyInto(std::span<std::byte> region, std::uint64_t at, std::span<const Record> records)
{
    if (!records.empty()) {
        std::memcpy(region.data() + at, records.data(), records.size_bytes());
    }
}

// Whether any texel can fail the alpha test. A texture given no pixels has nothing to cut.
bool hasCutAlpha(const Texture2DBL& texture)
{
    const std::optional<std::uint8_t> lowest = texture.lowestAlpha();
    // The cut is rounded down to a byte and compared with <=, so a borderline texture counts as
    // cut. With a cut of 0.5, say, 127.5 becomes 127: a lowest alpha of 127 (0.498) is cut, 128
    // (0.502) is not.
    return lowest && *lowest <= static_cast<std::uint8_t>(AlphaCut * 255.0f);
}

// Per mesh node in traversal order: 1 when its material can be cut by the alpha test.
std::vector<std::uint8_t> alphaTestedNodes(SceneObject& root)
{
    // Entry k must belong to node k of the gathered records, so this has to visit the mesh nodes
    // in the same order as the gathering did. SceneCulling checks only that the numbers of entries
    // agree.
    std::vector<std::uint8_t> cutout;
    // Remembers the answer per texture, so one shared by many nodes is examined once.
    std::unordered_map<const Texture2DBL*, bool> textures;
    root.traverse([&](SceneObject* node) {
        if (!node->_hasMesh) {
            return;
        }
        bool cut = false;
        // The material's own opaque mark wins over whatever alpha its texture or colour has.
        if (node->_material && node->_material->_opaque) {
            cut = false;
        } else if (const auto* textured = dynamic_cast<const TextureMaterial*>(node->_material.get())) {
            const auto [entry, added] = textures.try_emplace(textured->_texture.get(), false);
            if (added) {
                entry->second = hasCutAlpha(*textured->_texture);
            }
            cut = entry->second;
        } else if (node->_material) {
            // Without a texture the alpha is taken from the colour of the first fragment record
            // alone. A node with no material at all stays opaque.
            std::vector<FragmentData> record;
            node->_material->setFragmentData(record);
            cut = !record.empty() && record.front().color.w < AlphaCut;
        }
        cutout.push_back(cut ? 1 : 0);
    });
    return cutout;
}

// Node k's command of the merged mesh, as the mesh lays out its indices, with k as its
// baseInstance.
std::vector<DrawElementsIndirectCommand> sceneCommands(const std::vector<GeometryData>& geometry)
{
    std::vector<DrawElementsIndirectCommand> commands;
    std::uint32_t firstIndex = 0;
    std::int32_t baseVertex = 0;
    for (std::uint32_t k = 0; k < geometry.size(); ++k) {
        const auto count = static_cast<std::uint32_t>(geometry[k].indices.size());
        // Offsets are running sums over the meshes before it. A mesh of 6 indices and 4 vertices
        // followed by one of 3 indices gives {6, 1, 0, 0, 0} and {3, 1, 6, 4, 1}. A mesh without
        // indices still gets its command, with count 0, so that k stays the node's number.
        commands.push_back({count, 1, firstIndex, baseVertex, k});
        firstIndex += count;
        baseVertex += static_cast<std::int32_t>(geometry[k].positions.size());
    }
    return commands;
}

// Keeps room for one element where a list is empty, since OpenGL refuses to bind a range of size
// zero.
std::uint64_t atLeastOne(std::size_t count)
{
    return std::max<std::uint64_t>(count, 1);
}

} // namespace

std::vector<ObjectMotion> motionsOf(const SceneRecords& records)
{
    std::vector<ObjectMotion> motions;
    for (std::size_t k = 0; k < records.geometry.size(); ++k) {
        std::span<const BoneWeights> weights;
        if (records.weightOffsets[k] != NotSkinned) {
            // A model file may give a skinned mesh fewer weights than vertices.
            const std::span<const BoneWeights> rest = std::span(records.weights).subspan(records.weightOffsets[k]);
            // All nodes' weights lie in one list, so the span starts at the node's offset and ends
            // after one entry per vertex, or at the end of the list: 10 entries left for 12
            // vertices give 10.
            weights = rest.first(std::min(rest.size(), records.geometry[k].positions.size()));
        }
        motions.push_back(ObjectMotion::of(records.geometry[k], weights));
    }
    return motions;
}

// Members are initialised in the order the class declares them, and the sizes here depend on it:
// _culling must exist before its capacities are read, and each offset before the ring that is
// sized with it. A region of _records holds the objects, then the bones at _bonesAt; a region of
// _draws holds the opaque commands, the cutout commands at _cutoutAt and the two counts at
// _countsAt. Parts that are bound on their own start at aligned offsets.
SceneGpu::SceneGpu(SceneObject& root, const SceneRecords& records)
    : _nodes(static_cast<std::uint32_t>(records.objects.size())),
      _boneCount(static_cast<std::uint32_t>(records.boneMatrices.size())),
      _culling(motionsOf(records), sceneCommands(records.geometry), alphaTestedNodes(root)),
      _bonesAt(FrameRing::aligned(atLeastOne(_nodes) * sizeof(ObjectRecord))),
      _records(_bonesAt + atLeastOne(_boneCount) * sizeof(glm::mat4)),
      _cutoutAt(FrameRing::aligned(atLeastOne(_culling.opaqueCapacity()) * CommandSize)),
      _countsAt(_cutoutAt + FrameRing::aligned(atLeastOne(_culling.cutoutCapacity()) * CommandSize)),
      _draws(_countsAt + 2 * sizeof(std::uint32_t)),
      _weights(storageBuffer(records.weights)),
      _weightOffsets(storageBuffer(records.weightOffsets)),
      _materials(storageBuffer(records.materials)),
      _opaqueCommands(_culling.opaqueCapacity()),
      _cutoutCommands(_culling.cutoutCapacity()),
      _gpuCulling(_culling)
{
    // Chosen before the upload below, which reads _path to decide whether the boxes are computed:
    // 999 nodes take the CPU, 1000 the GPU if its program was built.
    _path = _nodes >= GpuCullingFrom && gpuCullingBuilt() ? CullingPath::Gpu : CullingPath::Cpu;
    if (_culling.cutoutCapacity() > 0) {
        _cutoutProgram
            = std::make_unique<Shader>(std::unordered_map<GLenum, std::string>{{GL_VERTEX_SHADER,
                                                                                shaderFolder() + "phongPhong.vert"},
                                                                               {GL_FRAGMENT_SHADER,
                                                                                shaderFolder() + "phongPhong.frag"}},
                                       "#define ALPHA_TEST\n");
        _cutoutProgram->setLabel("phongPhong alpha-tested");
    }
    // Fills a first region and, on the CPU path, the boxes, so a draw is possible straight after
    // construction.
    upload(records.objects, records.boneMatrices);
}

// Setting both marks makes the other overload write every record and recompute every box although
// its list of changes is empty. The region count is still above zero afterwards, so the uploads
// that follow write all records as well.
void SceneGpu::upload(std::span<const ObjectRecord> objects, std::span<const glm::mat4> bones)
{
    _staleRegions = FrameRing::Regions;
    _boundsStale = true;
    upload(objects, bones, {});
}

void SceneGpu::upload(std::span<const ObjectRecord> objects, std::span<const glm::mat4> bones,
                      std::span<const std::uint32_t> changed)
{
    QM_CHECK(objects.size() == _nodes, "SceneGpu: one record per mesh node");
    // Bones named by scenes imported later in the same process have no place here.
    const std::span<const glm::mat4> known = bones.first(std::min<std::size_t>(bones.size(), _boneCount));
    // Kept because later readers of the region, setCullingPath and cullOnGpu, must take only as
    // many matrices as were written, which may be fewer than _boneCount.
    _uploadedBones = static_cast<std::uint32_t>(known.size());
    const std::span<std::byte> region = _records.next();
    if (_staleRegions > 0) {
        copyInto(region, 0, objects);
        --_staleRegions;
    } else {
        for (const std::uint32_t k : changed) {
            QM_CHECK(k < _nodes, "SceneGpu: a changed record is one of the scene's");
            copyInto(region, k * sizeof(ObjectRecord), objects.subspan(k, 1));
        }
    }
    copyInto(region, _bonesAt, known);
    if (_path == CullingPath::Gpu) {
        // The CPU's boxes are not followed on this path, so lists of changes pass unseen. From
        // here on only a full pass can bring them up to date.
        _boundsStale = true;
    } else if (_boundsStale) {
        _culling.updateBounds(objects, known);
        _boundsStale = false;
    } else {
        _culling.updateBounds(objects, known, changed);
    }
}

void SceneGpu::setCullingPath(CullingPath path)
{
    // A request for the GPU falls back to the CPU when the culling program was not built.
    _path = path == CullingPath::Gpu && gpuCullingBuilt() ? CullingPath::Gpu : CullingPath::Cpu;
    // The next draw may come before another upload, and would otherwise cull with the boxes from
    // before the GPU path took over.
    if (_path == CullingPath::Cpu && _boundsStale) {
        // The records and bones of the last upload are still in the ring's current region.
        const std::span<const std::byte> region = _records.current();
        const std::span<const ObjectRecord> objects(reinterpret_cast<const ObjectRecord*>(region.data()), _nodes);
        const std::span<const glm::mat4> bones(reinterpret_cast<const glm::mat4*>(region.data() + _bonesAt),
                                               _uploadedBones);
        _culling.updateBounds(objects, bones);
        _boundsStale = false;
    }
}

DrawCounts SceneGpu::drawn() const
{
    if (_path == CullingPath::Cpu) {
        return _drawn;
    }
    return _gpuCulling.readCounts();
}

// The offset moves with the ring, so a range obtained before an upload does not describe the
// region after it.
BufferRange SceneGpu::objects() const
{
    return {_records.buffer(), _records.offset(), atLeastOne(_nodes) * sizeof(ObjectRecord)};
}

BufferRange SceneGpu::bones() const
{
    return {_records.buffer(), _records.offset() + _bonesAt, atLeastOne(_boneCount) * sizeof(glm::mat4)};
}

BufferRange SceneGpu::opaqueCommands() const
{
    if (_path == CullingPath::Gpu) {
        return _gpuCulling.opaqueCommands();
    }
    // The range spans the full capacity, not the commands in use; how many are valid is told by
    // the counts alone.
    return {_draws.buffer(), _draws.offset(), atLeastOne(_culling.opaqueCapacity()) * CommandSize};
}

BufferRange SceneGpu::cutoutCommands() const
{
    if (_path == CullingPath::Gpu) {
        return _gpuCulling.cutoutCommands();
    }
    return {_draws.buffer(), _draws.offset() + _cutoutAt, atLeastOne(_culling.cutoutCapacity()) * CommandSize};
}

BufferRange SceneGpu::drawCounts() const
{
    if (_path == CullingPath::Gpu) {
        return _gpuCulling.counts();
    }
    // The opaque count comes first and the cutout count four bytes after it; draw relies on this
    // order.
    return {_draws.buffer(), _draws.offset() + _countsAt, 2 * sizeof(std::uint32_t)};
}

std::uint64_t SceneGpu::bufferBytes() const
{
    // Both rings hold Regions copies of their content, while the other buffers exist once.
    return FrameRing::Regions * (_records.regionSize() + _draws.regionSize()) + _weights._size + _weightOffsets._size
           + _materials._size + _gpuCulling.bufferBytes();
}

// Has to run again after each upload: bindings 0 and 1 follow the ring's current region. The
// weights, their offsets and the materials stay in the buffers made at set-up and are bound whole.
void SceneGpu::bind() const
{
    const auto bindRange = [](GLuint binding, const BufferRange& range) {
        glBindBufferRange(GL_SHADER_STORAGE_BUFFER, binding, range.buffer, static_cast<GLintptr>(range.offset),
                          static_cast<GLsizeiptr>(range.size));
    };
    bindRange(0, objects());
    bindRange(1, bones());
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 2, _weights._id);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 3, _weightOffsets._id);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 4, _materials._id);
}

void SceneGpu::cullOnGpu(const glm::mat4& viewProjection)
{
    // Capped at MaximumBones, as worldBounds does on the CPU, because a vertex has no weights for
    // bones beyond that.
    _gpuCulling.cull(viewProjection, _cull, objects(), bones(),
                     std::min<GLuint>(_uploadedBones, BoneWeights::MaximumBones));
}

void SceneGpu::draw(const BaseGeometry& mesh, const glm::mat4& viewProjection)
{
    // Set for the GPU path and replaced below on the CPU path. The same buffer is bound for
    // commands and for counts, so on either path both must live in one buffer, at different
    // offsets.
    GLuint commandBuffer = _gpuCulling.counts().buffer;
    std::uint64_t countsAt = _gpuCulling.counts().offset;
    if (_path == CullingPath::Gpu) {
        cullOnGpu(viewProjection);
    } else {
        _drawn = _culling.write(viewProjection, _cull, _opaqueCommands, _cutoutCommands);
        const std::span<std::byte> region = _draws.next();
        // Only the commands in use are copied. With 3 of 10 nodes seen, the other 7 places keep
        // old bytes, which the count of 3 stops from being drawn.
        copyInto(region, 0, std::span<const DrawElementsIndirectCommand>(_opaqueCommands).first(_drawn.opaque));
        copyInto(region, _cutoutAt, std::span<const DrawElementsIndirectCommand>(_cutoutCommands).first(_drawn.cutout));
        const std::uint32_t counts[2] = {_drawn.opaque, _drawn.cutout};
        copyInto(region, _countsAt, std::span<const std::uint32_t>(counts));
        commandBuffer = _draws.buffer();
        // Read after next(), so that it belongs to the region just written; opaqueCommands() and
        // cutoutCommands() below depend on the same order.
        countsAt = _draws.offset() + _countsAt;
    }

    glBindVertexArray(mesh.vao());
    glBindBuffer(GL_DRAW_INDIRECT_BUFFER, commandBuffer);
    glBindBuffer(GL_PARAMETER_BUFFER, commandBuffer);
    const auto multiDraw = [&](const BufferRange& commands, std::uint64_t countAt, std::uint32_t capacity) {
        // Bound anew for each call, as the two lists start at different offsets and the program
        // must see the list being drawn.
        glBindBufferRange(GL_SHADER_STORAGE_BUFFER, 5, commands.buffer, static_cast<GLintptr>(commands.offset),
                          static_cast<GLsizeiptr>(commands.size));
        // With buffers bound, the pointer and countAt are byte offsets into them. The GPU draws
        // the smaller of the stored count and `capacity`, and the stride of 0 means the commands
        // are tightly packed.
        glMultiDrawElementsIndirectCount(GL_TRIANGLES, GL_UNSIGNED_INT,
                                         reinterpret_cast<const void*>(static_cast<std::uintptr_t>(commands.offset)),
                                         static_cast<GLintptr>(countAt), static_cast<GLsizei>(capacity), 0);
    };
    if (_culling.opaqueCapacity() > 0) {
        multiDraw(opaqueCommands(), countsAt, _culling.opaqueCapacity());
    }
    // The one second call of the scene: alpha-tested objects need a program that discards.
    if (_cutoutProgram && _culling.cutoutCapacity() > 0) {
        glUseProgram(_cutoutProgram->_program);
        multiDraw(cutoutCommands(), countsAt + sizeof(std::uint32_t), _culling.cutoutCapacity());
    }
    if (_path == CullingPath::Cpu) {
        // The GPU path takes no region of this ring, so there is nothing to fence there.
        _draws.fence();
    }
    // Must follow the draw calls: a fence covers only commands issued before it, and the region
    // may not be written again until those have finished reading it.
    _records.fence();
}
