#include "engine/drawcall.h"

#include "engine/basegeometry.h"
#include "engine/check.h"

#include <numeric>

namespace {

using Draw = DrawCall::DrawFunction;

constexpr std::uint32_t key(GeometryType geometry, DrawCallType drawCall)
{
    return static_cast<std::uint32_t>(drawCall) + static_cast<std::uint32_t>(geometry);
}

GLsizei size(std::uint32_t value)
{
    return static_cast<GLsizei>(value);
}

const void* offset(std::uintptr_t bytes)
{
    return reinterpret_cast<const void*>(bytes);
}

template <GLenum mode>
void drawArrays(const DrawCall& call)
{
    glDrawArrays(mode, static_cast<GLint>(call._info.first[0]), size(call._info.count[0]));
}

template <GLenum mode>
void drawElements(const DrawCall& call)
{
    glDrawElements(mode, call.indexCount(), call.indexType(), offset(call._info.indices[0]));
}

void drawPatchArrays(const DrawCall& call)
{
    glPatchParameteri(GL_PATCH_VERTICES, static_cast<GLint>(call._info.patchVertices));
    drawArrays<GL_PATCHES>(call);
}

void drawPatchElements(const DrawCall& call)
{
    glPatchParameteri(GL_PATCH_VERTICES, static_cast<GLint>(call._info.patchVertices));
    drawElements<GL_PATCHES>(call);
}

template <GLenum mode>
void drawArraysInstanced(const DrawCall& call)
{
    glDrawArraysInstanced(mode, static_cast<GLint>(call._info.first[0]), size(call._info.count[0]),
                          size(call._info.instanceCount));
}

void drawElementsInstanced(const DrawCall& call)
{
    glDrawElementsInstanced(GL_TRIANGLES, call.indexCount(), call.indexType(), offset(call._info.indices[0]),
                            size(call._info.instanceCount));
}

template <GLenum mode>
void drawArraysIndirect(const DrawCall& call)
{
    call.bindIndirectBuffer();
    glDrawArraysIndirect(mode, offset(call._info.indirect));
}

void drawElementsIndirect(const DrawCall& call)
{
    call.bindIndirectBuffer();
    glDrawElementsIndirect(GL_TRIANGLES, call.indexType(), offset(call._info.indirect));
}

void multiDrawArraysIndirect(const DrawCall& call)
{
    call.bindIndirectBuffer();
    glMultiDrawArraysIndirect(GL_TRIANGLES, offset(call._info.indirect), static_cast<GLsizei>(call._count.size()), 0);
}

void multiDrawElementsIndirect(const DrawCall& call)
{
    call.bindIndirectBuffer();
    glMultiDrawElementsIndirect(GL_TRIANGLES, call.indexType(), offset(call._info.indirect),
                                static_cast<GLsizei>(call._count.size()), 0);
}

void multiDrawElementsIndirectCount(const DrawCall& call)
{
    call.bindIndirectBuffer();
    call.bindParameterBuffer();
    glMultiDrawElementsIndirectCount(GL_TRIANGLES, call.indexType(), offset(call._info.indirect), 0,
                                     static_cast<GLsizei>(call._info.count.size()), 0);
}

// Where each draw starts in the shared vertex or index buffer: the draws of `count` lie
// back to back, whatever order the range draws them in.
std::vector<std::uint32_t> drawOffsets(const std::vector<std::uint32_t>& count)
{
    std::vector<std::uint32_t> offsets(count.size());
    std::exclusive_scan(count.begin(), count.end(), offsets.begin(), 0u);
    return offsets;
}

bool isArrayType(GeometryType type)
{
    return type == GeometryType::Triangles || type == GeometryType::TriangleStrip
        || type == GeometryType::TriangleFan;
}

GeometryType arrayType(std::size_t vertexCount)
{
    return vertexCount % 3 != 0 ? GeometryType::TriangleStrip : GeometryType::Triangles;
}

} // namespace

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

DrawCall::DrawCall(BaseGeometry* geometry, DrawCallInfo dci) : _geometry(geometry), _info(std::move(dci))
{
    const auto draw = _drawCallTypes.find(key(_info.geometryType, _info.drawCallType));
    QM_CHECK(draw != _drawCallTypes.end(),
             "DrawCallInfo: combination of geometry type and draw call type is not available.");
    _draw = draw->second;

    if (_info.range.empty()) {
        _range.resize(_info.count.size());
        std::iota(_range.begin(), _range.end(), 0u);
        _count = _info.count;
    } else {
        QM_CHECK(_info.range.size() == _info.count.size(), "DrawCallInfo: count must be of same size as range.");
        _range = _info.range;
        for (const std::uint32_t j : _range) {
            QM_CHECK(j < _info.count.size(), "DrawCallInfo: multi draw range contains index out of bounds.");
            _count.push_back(_info.count[j]);
        }
    }

    const DrawCallType type = _info.drawCallType;
    if (type == DrawCallType::Indirect || type == DrawCallType::MultiIndirect
        || type == DrawCallType::MultiIndirectCount) {
        writeCommands();
    }
}

void DrawCall::writeCommands()
{
    const std::vector<std::uint32_t> offsets = drawOffsets(_info.count);
    // A base vertex is read for every draw an indexed command is written for.
    const auto elementCommand = [&](std::uint32_t count, std::uint32_t j) {
        QM_CHECK(j < _info.baseVertex.size(), "DrawCallInfo: baseVertex needs an entry for every draw.");
        return DrawElementsIndirectCommand{count, 1, offsets[j], _info.baseVertex[j], 0};
    };

    if (isArrayType(_info.geometryType)) {
        std::vector<DrawArraysIndirectCommand> commands;
        for (std::size_t k = 0; k < _range.size(); ++k) {
            commands.push_back({_count[k], 1, offsets[_range[k]], 0});
        }
        _geometry->_indirectBuffer.emplace(commands, 0);
    } else if (_info.drawCallType == DrawCallType::MultiIndirectCount) {
        std::vector<DrawElementsIndirectCommand> commands;
        for (std::uint32_t i = 0; i < _info.count.size(); ++i) {
            commands.push_back(elementCommand(_info.count[i], i));
        }
        _geometry->_indirectBuffer.emplace(commands, 0);
        const auto drawCount = static_cast<std::uint32_t>(_info.count.size());
        _geometry->_parameterBuffer.emplace(&drawCount, sizeof(drawCount), GL_DYNAMIC_STORAGE_BIT);
    } else if (_info.geometryType == GeometryType::IndexedTriangles) {
        std::vector<DrawElementsIndirectCommand> commands;
        for (std::size_t k = 0; k < _range.size(); ++k) {
            commands.push_back(elementCommand(_count[k], _range[k]));
        }
        _geometry->_indirectBuffer.emplace(commands, 0);
    }
}

GLsizei DrawCall::indexCount() const
{
    return static_cast<GLsizei>(_geometry->_indexCount);
}

GLenum DrawCall::indexType() const
{
    return _geometry->_indexType;
}

void DrawCall::bindIndirectBuffer() const
{
    glBindBuffer(GL_DRAW_INDIRECT_BUFFER, _geometry->_indirectBuffer->_id);
}

void DrawCall::bindParameterBuffer() const
{
    glBindBuffer(GL_PARAMETER_BUFFER, _geometry->_parameterBuffer->_id);
}

DrawCallInfo DrawCallInfo::fromGeometryData(const std::vector<GeometryData>& geometryData)
{
    QM_CHECK(!geometryData.empty(), "DrawCallInfo::fromGeometryData: geometryData must contain at least 1 element.");
    DrawCallInfo info;
    const bool indexed = !geometryData.front().indices.empty();
    info.geometryType = indexed ? GeometryType::IndexedTriangles : arrayType(geometryData.front().positions.size());

    if (geometryData.size() == 1) {
        info.drawCallType = DrawCallType::Indirect;
        const GeometryData& mesh = geometryData.front();
        info.count = {static_cast<std::uint32_t>(indexed ? mesh.indices.size() : mesh.positions.size())};
        return info;
    }

    info.drawCallType = DrawCallType::MultiIndirect;
    info.count.clear();
    if (indexed) {
        info.baseVertex.clear();
        std::int32_t vertices = 0;
        for (const GeometryData& mesh : geometryData) {
            info.count.push_back(static_cast<std::uint32_t>(mesh.indices.size()));
            info.baseVertex.push_back(vertices);
            vertices += static_cast<std::int32_t>(mesh.positions.size());
        }
    } else {
        for (const GeometryData& mesh : geometryData) {
            info.count.push_back(static_cast<std::uint32_t>(mesh.positions.size()));
        }
        info.first = drawOffsets(info.count);
    }
    return info;
}
