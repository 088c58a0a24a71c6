#pragma once

#include "engine/geometrydata.h"

#include <GL/glew.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

enum class GeometryType : std::uint32_t {
    Triangles = 0,
    IndexedTriangles = 1,
    TriangleStrip = 2,
    TriangleFan = 3,
    Patches = 4,
    IndexedPatches = 5,
    Points = 6,
};

// A combination is keyed by draw call type + geometry type.
enum class DrawCallType : std::uint32_t {
    Direct = 100,
    Instanced = 200,
    Indirect = 400,
    MultiIndirect = 500,
    MultiIndirectCount = 600,
};

// How a geometry is drawn.
struct DrawCallInfo {
    GeometryType geometryType = GeometryType::Triangles;
    DrawCallType drawCallType = DrawCallType::Direct;
    std::vector<std::uint32_t> first{0}; // direct and instanced array draws use entry 0
    std::vector<std::uint32_t> count{0}; // vertices or indices per draw
    std::uint32_t instanceCount = 0;
    std::uint32_t patchVertices = 0;
    std::vector<std::uintptr_t> indices{0}; // byte offsets into the index buffer; entry 0 is used
    std::vector<std::uint32_t> range;       // indices into count in draw order; empty: all in order
    std::vector<std::int32_t> baseVertex{0};
    std::uintptr_t indirect = 0; // byte offset of the first command drawn

    // The description for drawing `geometryData` once StaticMesh has merged it.
    static DrawCallInfo fromGeometryData(const std::vector<GeometryData>& geometryData);
};

// What a draw reads from its geometry when it is issued.
struct DrawSource {
    GLsizei indexCount = 0;
    GLenum indexType = 0;
    GLuint indirectBuffer = 0;
    GLuint parameterBuffer = 0;
};

// The GL draw of one geometry, chosen once when the geometry is built, and its draw list.
// Building one makes no GL call; the command records are made by buildCommands.
class DrawCall {
public:
    using DrawFunction = void (*)(const DrawCall&, const DrawSource&);

    explicit DrawCall(DrawCallInfo dci);

    // The geometry's vertex array must be bound (BaseGeometry::draw does that).
    void draw(const DrawSource& source) const { _draw(*this, source); }

    DrawCallInfo _info;
    std::vector<std::uint32_t> _range; // index into _info.count of each draw, in draw order
    std::vector<std::uint32_t> _count; // count of each draw, in draw order
    DrawFunction _draw = nullptr;
};

// Draw call type + geometry type -> draw function; the combinations that exist.
extern const std::unordered_map<std::uint32_t, DrawCall::DrawFunction> _drawCallTypes;
