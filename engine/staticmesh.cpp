#include "engine/staticmesh.h"

#include "log/check.h"

namespace {

template <typename T>
void append(std::vector<T>& merged, const std::vector<T>& list)
{
    merged.insert(merged.end(), list.begin(), list.end());
}

// Indices stay relative to their own mesh's first vertex: the base vertex of each mesh's
// draw command puts them in place.
GeometryData merge(const std::vector<GeometryData>& geometryData)
{
    GeometryData merged;
    for (const GeometryData& mesh : geometryData) {
        append(merged.positions, mesh.positions);
        append(merged.normals, mesh.normals);
        append(merged.uvs, mesh.uvs);
        append(merged.attrib3, mesh.attrib3);
        append(merged.attrib4, mesh.attrib4);
        append(merged.attrib5, mesh.attrib5);
        append(merged.indices, mesh.indices);
    }
    return merged;
}

} // namespace

StaticMesh::StaticMesh(DrawCallInfo dci, const std::vector<GeometryData>& geometryData) : BaseGeometry(std::move(dci))
{
    const GeometryData merged = merge(geometryData);
    const std::size_t vertexCount = merged.positions.size();

    const auto addAttribute = [&]<typename T>(const std::vector<T>& list, std::uint32_t index) {
        if (list.empty()) {
            return;
        }
        // A list shorter than the positions would be read past its end; with no positions
        // at all the Buffer refuses the empty storage instead.
        QM_CHECK(vertexCount == 0 || list.size() == vertexCount,
                 "StaticMesh: every vertex attribute needs one entry per position.");
        Buffer buffer(list.data(), vertexCount * sizeof(T), 0);
        addVertexBuffer(std::move(buffer), {sizeof(T) / sizeof(float), GL_FLOAT, 0, 0}, index);
    };
    addAttribute(merged.positions, 0);
    addAttribute(merged.normals, 1);
    addAttribute(merged.uvs, 2);
    addAttribute(merged.attrib3, 3);
    addAttribute(merged.attrib4, 4);
    addAttribute(merged.attrib5, 5);

    if (!merged.indices.empty()) {
        _indexBuffer.emplace(merged.indices, 0);
        _indexCount = static_cast<std::uint32_t>(merged.indices.size());
        _indexType = GL_UNSIGNED_INT;
        glVertexArrayElementBuffer(_vao, _indexBuffer->_id);
    }
}
