#pragma once

#include "engine/basegeometry.h"
#include "engine/staticmesh.h"

#include "support/glcontext.h"

#include <cstdint>
#include <vector>

// Opens a geometry's buffer names to the tests, which then look at the buffers through GL.
template <typename Geometry>
class Probe : public Geometry {
public:
    using Geometry::Geometry;

    GLuint indirectBuffer() const { return this->_indirectBuffer ? this->_indirectBuffer->_id : 0; }
    GLuint parameterBuffer() const { return this->_parameterBuffer ? this->_parameterBuffer->_id : 0; }
    Buffer& parameter() { return *this->_parameterBuffer; }
    std::uint32_t indexCount() const { return this->_indexCount; }
    GLenum indexType() const { return this->_indexType; }
};

// The whole contents of a GL buffer, as 32-bit words.
inline std::vector<std::uint32_t> words(GLuint buffer)
{
    GLint64 size = 0;
    glGetNamedBufferParameteri64v(buffer, GL_BUFFER_SIZE, &size);
    std::vector<std::uint32_t> contents(static_cast<std::size_t>(size) / 4);
    glGetNamedBufferSubData(buffer, 0, size, contents.data());
    return contents;
}

inline GLint storageFlags(GLuint buffer)
{
    GLint flags = -1;
    glGetNamedBufferParameteriv(buffer, GL_BUFFER_STORAGE_FLAGS, &flags);
    return flags;
}
