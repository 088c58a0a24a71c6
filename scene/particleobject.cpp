/*
 * Allocates a particle set's two equally sized GPU buffers with no initial data, so
 * ParticleSystem::reset() has to clear them before the first update or draw.
 */
#include "scene/particleobject.h"

#include "engine/drawcall.h"
#include "log/check.h"

namespace {

// Draws all `count` points; ParticleSystem draws only the live ones and does not use it.
DrawCallInfo allPoints(std::uint32_t count)
{
    DrawCallInfo dci;
    dci.geometryType = GeometryType::Points;
    dci.drawCallType = DrawCallType::Direct;
    dci.first = {0};
    dci.count = {count};
    return dci;
}

} // namespace

ParticleObject::ParticleObject(std::uint32_t attributeIndex, std::uint32_t maximumCount)
    : BaseGeometry(allPoints(maximumCount))
{
    // The count is widened to 64 bits before multiplying so that a large one cannot wrap; 4096
    // particles of four 4-byte floats take 65536 bytes per buffer.
    const std::uint64_t size = std::uint64_t{maximumCount} * _format.size * componentSize(_format.type);
    const std::int32_t added = addVertexBuffer(Buffer(nullptr, size, _bufferFlags), _format, attributeIndex);
    QM_CHECK(added >= 0, "ParticleObject: attribute index must be below 16");
    _auxBuffer = std::make_shared<Buffer>(nullptr, size, _bufferFlags);
}
