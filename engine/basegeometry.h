#pragma once

#include "engine/buffer.h"
#include "engine/drawcall.h"

#include <GL/glew.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// One vertex attribute: `size` components of `type` at `relativeOffset` inside a vertex;
// `divisor` 0 means one value per vertex.
struct AttributeFormat {
    std::uint32_t size;
    GLenum type;
    std::uint32_t relativeOffset;
    std::uint32_t divisor;
};

static_assert(sizeof(AttributeFormat) == 16);

// Bytes of one component: 4 for GL_INT, GL_UNSIGNED_INT and GL_FLOAT, 0 for any other type.
constexpr std::uint32_t componentSize(GLenum type)
{
    return type == GL_INT || type == GL_UNSIGNED_INT || type == GL_FLOAT ? 4 : 0;
}

// A vertex array with one buffer per attribute, an optional index buffer and the draw call
// that draws it. Moving leaves the source owning no GL object at all.
class BaseGeometry {
public:
    // Builds the draw call and, for the indirect kinds, the buffers it draws from.
    explicit BaseGeometry(DrawCallInfo dci);
    virtual ~BaseGeometry();
    BaseGeometry(const BaseGeometry&) = delete;
    BaseGeometry& operator=(const BaseGeometry&) = delete;
    BaseGeometry(BaseGeometry&& other) noexcept;
    BaseGeometry& operator=(BaseGeometry&& other) noexcept;

    // Makes `buffer` the source of attribute `index` and returns the index; -1 (and
    // `buffer` left with the caller) when the index is in use or not below 16.
    std::int32_t addVertexBuffer(Buffer&& buffer, AttributeFormat format, std::uint32_t index);

    Buffer& vertexBuffer(std::size_t i);
    const Buffer& vertexBuffer(std::size_t i) const;
    GLuint vao() const { return _vao; }
    // The indirect commands, for shaders that read a draw's own command (its base vertex).
    const std::optional<Buffer>& indirectBuffer() const { return _indirectBuffer; }

    // Binds the vertex array (it stays bound) and issues the draw call.
    void draw();

    // Names the vertex array `label` and each buffer after it and its role, for GL debuggers
    // and the debug output; buffers added later are named as they come.
    void setLabel(std::string_view label);
    const std::string& label() const { return _label; }

protected:
    GLuint _vao = 0;
    std::uint32_t _indexCount = 0;
    GLenum _indexType = 0;
    std::vector<Buffer> _vertexBuffers;
    std::optional<Buffer> _indexBuffer;
    std::optional<Buffer> _indirectBuffer;
    std::optional<Buffer> _parameterBuffer;
    std::vector<AttributeFormat> _attributeFormats;
    std::unordered_map<std::uint32_t, std::uint32_t> _attributeBuffers; // attribute index -> buffer position
    std::unique_ptr<DrawCall> _drawCall;
    std::string _label;

private:
    void labelBuffers();

    void setUpAttribute(GLuint buffer, AttributeFormat format, std::uint32_t index) const;
};
