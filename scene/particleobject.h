#pragma once

#include "engine/basegeometry.h"
#include "engine/buffer.h"

#include <GL/glew.h>

#include <cstdint>
#include <memory>

// One half of the particle ping-pong pair: room for `maximumCount` particles of two
// 16-byte values each. The first value is the vertex buffer drawn as points; the second
// lives in `_auxBuffer` and only the compute program reads or writes it. Nothing on the
// CPU touches the contents.
class ParticleObject : public BaseGeometry {
public:
    ParticleObject(std::uint32_t attributeIndex, std::uint32_t maximumCount);
    ~ParticleObject() override = default;
    ParticleObject(ParticleObject&&) noexcept = default;
    ParticleObject& operator=(ParticleObject&&) noexcept = default;

    std::uint32_t _bufferFlags = GL_DYNAMIC_STORAGE_BIT;
    AttributeFormat _format{4, GL_FLOAT, 0, 0};
    std::shared_ptr<Buffer> _auxBuffer;
};
