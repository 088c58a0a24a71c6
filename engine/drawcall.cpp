/*
 * Chooses the GL draw function for a geometry from a table and prepares the list of draws it
 * issues. fromGeometryData describes a set of meshes, the DrawCall constructor looks up the
 * function and resolves the range into _range and _count, and the stored function later runs with
 * the DrawSource its geometry supplies. Direct and instanced functions take their parameters from
 * _info and the source; the indirect ones bind the source's command buffer and read the parameters
 * from there. A combination that is not in the table fails when it is described or built, not when
 * it is drawn.
 */
#include "engine/drawcall.h"

#include "log/check.h"

#include <numeric>

namespace {

using Draw = DrawCall::DrawFunction;

// Draw call types are multiples of 100 and geometry types stay below 100, so no two combinations
// share a sum: Indirect with IndexedTriangles is 400 + 1 = 401.
constexpr std::uint32_t key(GeometryType geometry, DrawCallType drawCall)
{
    return static_cast<std::uint32_t>(drawCall) + static_cast<std::uint32_t>(geometry);
}

GLsizei size(std::uint32_t value)
{
    return static_cast<GLsizei>(value);
}

// With a buffer bound, GL reads these pointer parameters as byte offsets into it, hence the cast
// from a number.
const void* offset(std::uintptr_t bytes)
{
    return reinterpret_cast<const void*>(bytes);
}

template <GLenum mode>
void drawArrays(const DrawCall& call, const DrawSource&)
{
    glDrawArrays(mode, static_cast<GLint>(call._info.first[0]), size(call._info.count[0]));
}

// The index count comes from the geometry's DrawSource, not from _info.count, so the whole index
// count is drawn from the given offset.
template <GLenum mode>
void drawElements(const DrawCall& call, const DrawSource& source)
{
    glDrawElements(mode, source.indexCount, source.indexType, offset(call._info.indices[0]));
}

// The patch size is context state that another draw may have changed, so it is set before each
// patch draw.
void drawPatchArrays(const DrawCall& call, const DrawSource& source)
{
    glPatchParameteri(GL_PATCH_VERTICES, static_cast<GLint>(call._info.patchVertices));
    drawArrays<GL_PATCHES>(call, source);
}

void drawPatchElements(const DrawCall& call, const DrawSource& source)
{
    glPatchParameteri(GL_PATCH_VERTICES, static_cast<GLint>(call._info.patchVertices));
    drawElements<GL_PATCHES>(call, source);
}

// An instanceCount left at its default of 0 draws nothing.
template <GLenum mode>
void drawArraysInstanced(const DrawCall& call, const DrawSource&)
{
    glDrawArraysInstanced(mode, static_cast<GLint>(call._info.first[0]), size(call._info.count[0]),
                          size(call._info.instanceCount));
}

void drawElementsInstanced(const DrawCall& call, const DrawSource& source)
{
    glDrawElementsInstanced(GL_TRIANGLES, source.indexCount, source.indexType, offset(call._info.indices[0]),
                            size(call._info.instanceCount));
}

template <GLenum mode>
void drawArraysIndirect(const DrawCall& call, const DrawSource& source)
{
    glBindBuffer(GL_DRAW_INDIRECT_BUFFER, source.indirectBuffer);
    glDrawArraysIndirect(mode, offset(call._info.indirect));
}

void drawElementsIndirect(const DrawCall& call, const DrawSource& source)
{
    glBindBuffer(GL_DRAW_INDIRECT_BUFFER, source.indirectBuffer);
    glDrawElementsIndirect(GL_TRIANGLES, source.indexType, offset(call._info.indirect));
}

// One command is drawn per entry of _count, matching the records buildCommands writes in range
// order. Stride 0 tells GL that the records are tightly packed.
void multiDrawArraysIndirect(const DrawCall& call, const DrawSource& source)
{
    glBindBuffer(GL_DRAW_INDIRECT_BUFFER, source.indirectBuffer);
    glMultiDrawArraysIndirect(GL_TRIANGLES, offset(call._info.indirect), static_cast<GLsizei>(call._count.size()), 0);
}

void multiDrawElementsIndirect(const DrawCall& call, const DrawSource& source)
{
    glBindBuffer(GL_DRAW_INDIRECT_BUFFER, source.indirectBuffer);
    glMultiDrawElementsIndirect(GL_TRIANGLES, source.indexType, offset(call._info.indirect),
                                static_cast<GLsizei>(call._count.size()), 0);
}

// The number of draws is read on the GPU from the start of the parameter buffer. The size of
// _info.count is only the upper limit; it is used instead of _count because buildCommands writes
// these commands in `count` order and ignores the range.
void multiDrawElementsIndirectCount(const DrawCall& call, const DrawSource& source)
{
    glBindBuffer(GL_DRAW_INDIRECT_BUFFER, source.indirectBuffer);
    glBindBuffer(GL_PARAMETER_BUFFER, source.parameterBuffer);
    glMultiDrawElementsIndirectCount(GL_TRIANGLES, source.indexType, offset(call._info.indirect), 0,
                                     static_cast<GLsizei>(call._info.count.size()), 0);
}

// Guesses the layout from the vertex count alone: 6 vertices are taken as two triangles, 4 as a
// strip.
GeometryType arrayType(std::size_t vertexCount)
{
    return vertexCount % 3 != 0 ? GeometryType::TriangleStrip : GeometryType::Triangles;
}

} // namespace

// Filled during static initialisation, so a DrawCall built by another file's static object could
// find it still empty. Adding a combination takes an entry here and, for the indirect kinds,
// commands of the matching record type from buildCommands.
const std::unordered_map<std::uint32_t, DrawCall::DrawFunction> _drawCallTypes = {
    {key(GeometryType::Triangles, DrawCallType::Direct), &drawArrays<GL_TRIANGLES>},
    {key(GeometryType::IndexedTriangles, DrawCallType::Direct), &drawElements<GL_TRIANGLES>},
    {key(GeometryType::TriangleStrip, DrawCallType::Direct), &drawArrays<GL_TRIANGLE_STRIP>},
    {key(GeometryType::TriangleFan, DrawCallType::Direct), &drawArrays<GL_TRIANGLE_FAN>},
    {key(GeometryType::Patches, DrawCallType::Direct), &drawPatchArrays},
    {key(GeometryType::IndexedPatches, DrawCallType::Direct), &drawPatchElements},
    {key(GeometryType::Points, DrawCallType::Direct), &drawArrays<GL_POINTS>},
    {key(GeometryType::Triangles, DrawCallType::Instanced), &drawArraysInstanced<GL_TRIANGLES>},
    {key(GeometryType::IndexedTriangles, DrawCallType::Instanced), &drawElementsInstanced},
    {key(GeometryType::TriangleStrip, DrawCallType::Instanced), &drawArraysInstanced<GL_TRIANGLE_STRIP>},
    {key(GeometryType::TriangleFan, DrawCallType::Instanced), &drawArraysInstanced<GL_TRIANGLE_FAN>},
    {key(GeometryType::Triangles, DrawCallType::Indirect), &drawArraysIndirect<GL_TRIANGLES>},
    {key(GeometryType::IndexedTriangles, DrawCallType::Indirect), &drawElementsIndirect},
    {key(GeometryType::TriangleStrip, DrawCallType::Indirect), &drawArraysIndirect<GL_TRIANGLE_STRIP>},
    {key(GeometryType::TriangleFan, DrawCallType::Indirect), &drawArraysIndirect<GL_TRIANGLE_FAN>},
    {key(GeometryType::Triangles, DrawCallType::MultiIndirect), &multiDrawArraysIndirect},
    {key(GeometryType::IndexedTriangles, DrawCallType::MultiIndirect), &multiDrawElementsIndirect},
    {key(GeometryType::IndexedTriangles, DrawCallType::MultiIndirectCount), &multiDrawElementsIndirectCount},
};

namespace {

DrawCall::DrawFunction drawFunction(const DrawCallInfo& dci)
{
    const auto draw = _drawCallTypes.find(key(dci.geometryType, dci.drawCallType));
    QM_CHECK(draw != _drawCallTypes.end(),
             "DrawCallInfo: combination of geometry type and draw call type is not available.");
    return draw->second;
}

} // namespace

// From here on only _info may be read, as dci has been moved from.
DrawCall::DrawCall(DrawCallInfo dci) : _info(std::move(dci))
{
    _draw = drawFunction(_info);

    // No range means every draw in order: three counts give _range {0, 1, 2}.
    if (_info.range.empty()) {
        _range.resize(_info.count.size());
        std::iota(_range.begin(), _range.end(), 0u);
        _count = _info.count;
    } else {
        // The sizes must agree, so a range can reorder or repeat draws but not shorten the list.
        // Counts {10, 20, 30} with range {2, 0, 1} give _count {30, 10, 20}.
        QM_CHECK(_info.range.size() == _info.count.size(), "DrawCallInfo: count must be of same size as range.");
        _range = _info.range;
        for (const std::uint32_t j : _range) {
            QM_CHECK(j < _info.count.size(), "DrawCallInfo: multi draw range contains index out of bounds.");
            _count.push_back(_info.count[j]);
        }
    }
}

DrawCallInfo DrawCallInfo::fromGeometryData(const std::vector<GeometryData>& geometryData)
{
    QM_CHECK(!geometryData.empty(), "DrawCallInfo::fromGeometryData: geometryData must contain at least 1 element.");
    DrawCallInfo info;
    // The first mesh decides for all of them whether the draw is indexed and which geometry type
    // it has.
    const bool indexed = !geometryData.front().indices.empty();
    info.geometryType = indexed ? GeometryType::IndexedTriangles : arrayType(geometryData.front().positions.size());

    if (geometryData.size() == 1) {
        info.drawCallType = DrawCallType::Indirect;
        const GeometryData& mesh = geometryData.front();
        // `first` and baseVertex keep their single default 0, which is right for one mesh at the
        // start of its buffers.
        info.count = {static_cast<std::uint32_t>(indexed ? mesh.indices.size() : mesh.positions.size())};
        return info;
    }

    info.drawCallType = DrawCallType::MultiIndirect;
    // Removes the default entry 0, which would otherwise stay in front as an empty draw and shift
    // every mesh by one.
    info.count.clear();
    if (indexed) {
        info.baseVertex.clear();
        std::int32_t vertices = 0;
        for (const GeometryData& mesh : geometryData) {
            info.count.push_back(static_cast<std::uint32_t>(mesh.indices.size()));
            // Each mesh's indices count from its own first vertex, so the base is the number of
            // vertices before it: meshes of 4 and 6 vertices get bases 0 and 4.
            info.baseVertex.push_back(vertices);
            vertices += static_cast<std::int32_t>(mesh.positions.size());
        }
    } else {
        for (const GeometryData& mesh : geometryData) {
            info.count.push_back(static_cast<std::uint32_t>(mesh.positions.size()));
        }
        info.first.resize(info.count.size());
        // Running sum that leaves out the current entry: counts {3, 6, 9} give starts {0, 3, 9}.
        // buildCommands derives its offsets from `count` in the same way.
        std::exclusive_scan(info.count.begin(), info.count.end(), info.first.begin(), 0u);
    }
    // Several strips have no multi-draw: refused here, where the description is made.
    drawFunction(info);
    return info;
}
