#pragma once

#include "engine/basegeometry.h"
#include "engine/geometrydata.h"

#include <vector>

// The meshes of `geometryData` merged into one set of buffers (attributes 0 to 5:
// positions, normals, uvs, attrib3, attrib4, attrib5; 32-bit indices), so that one
// multi-draw call built from DrawCallInfo::fromGeometryData draws them all.
class StaticMesh : public BaseGeometry {
public:
    StaticMesh(DrawCallInfo dci, const std::vector<GeometryData>& geometryData);
};
