/*
 * Ties a GL vertex array to the buffers and the draw call that feed it. The constructor turns the
 * draw description into command buffers, addVertexBuffer attaches attributes one at a time, and
 * draw hands the index count, index type and buffer names to the DrawCall. The index members start
 * at 0 and are protected, so a derived class has to fill them before an indexed draw. Ownership of
 * the GL names moves with the object, and a moved-from geometry has no draw call left.
 */
#include "engine/basegeometry.h"

#include "engine/drawcommands.h"
#include "engine/gldebug.h"
#include "log/check.h"

#include <utility>

BaseGeometry::BaseGeometry(DrawCallInfo dci)
{
    glCreateVertexArrays(1, &_vao);
    // Reads dci, so it must come before the move below. It also builds a DrawCall of its own,
    // which checks the description before any command buffer is made.
    const DrawCommands commands = buildCommands(dci);
    if (commands.indirect) {
        // No storage flags: the commands cannot be rewritten with Buffer::update, while the draw
        // count below can.
        _indirectBuffer.emplace(*commands.indirect, 0);
    }
    if (commands.parameter) {
        _parameterBuffer.emplace(*commands.parameter, GL_DYNAMIC_STORAGE_BIT);
    }
    _drawCall = std::make_unique<DrawCall>(std::move(dci));
}

BaseGeometry::~BaseGeometry()
{
    if (_vao != 0) {
        glDeleteVertexArrays(1, &_vao);
    }
}

BaseGeometry::BaseGeometry(BaseGeometry&& other) noexcept
    : _vao(std::exchange(other._vao, 0)),
      _indexCount(other._indexCount),
      _indexType(other._indexType),
      _vertexBuffers(std::move(other._vertexBuffers)),
      _indexBuffer(std::move(other._indexBuffer)),
      _indirectBuffer(std::move(other._indirectBuffer)),
      _parameterBuffer(std::move(other._parameterBuffer)),
      _attributeFormats(other._attributeFormats),
      _attributeBuffers(other._attributeBuffers),
      _drawCall(std::move(other._drawCall)),
      _label(std::move(other._label))
{
}

BaseGeometry& BaseGeometry::operator=(BaseGeometry&& other) noexcept
{
    if (this != &other) {
        // The array held so far must be deleted here, as its name is about to be overwritten. The
        // old buffers are released by their own move assignments.
        if (_vao != 0) {
            glDeleteVertexArrays(1, &_vao);
        }
        _vao = std::exchange(other._vao, 0);
        _indexCount = other._indexCount;
        _indexType = other._indexType;
        _vertexBuffers = std::move(other._vertexBuffers);
        _indexBuffer = std::move(other._indexBuffer);
        _indirectBuffer = std::move(other._indirectBuffer);
        _parameterBuffer = std::move(other._parameterBuffer);
        _attributeFormats = other._attributeFormats;
        _attributeBuffers = other._attributeBuffers;
        _drawCall = std::move(other._drawCall);
        _label = std::move(other._label);
    }
    return *this;
}

std::int32_t BaseGeometry::addVertexBuffer(Buffer&& buffer, AttributeFormat format, std::uint32_t index)
{
    // Tested before anything is touched, so a refused buffer is still whole in the caller's hands.
    if (index >= 16 || _attributeBuffers.contains(index)) {
        return -1;
    }
    // Must precede the move, which sets buffer._id to 0.
    setUpAttribute(buffer._id, format, index);
    _vertexBuffers.push_back(std::move(buffer));
    _attributeFormats.push_back(format);
    // Maps the attribute to a position, as the two can differ: attribute 5 added first is stored
    // at position 0.
    _attributeBuffers[index] = static_cast<std::uint32_t>(_vertexBuffers.size() - 1);
    labelBuffers();
    return static_cast<std::int32_t>(index);
}

// Each attribute reads its own tightly packed buffer at the binding point of its own index;
// every attribute is a floating-point input, whatever its component type.
void BaseGeometry::setUpAttribute(GLuint buffer, AttributeFormat format, std::uint32_t index) const
{
    glEnableVertexArrayAttrib(_vao, index);
    glVertexArrayAttribFormat(_vao, index, static_cast<GLint>(format.size), format.type, GL_FALSE,
                              format.relativeOffset);
    // The stride comes from the component count and size: 3 floats give 3 * 4 = 12 bytes. GL_FALSE
    // above means integers are converted without normalising, so 5 arrives as 5.0.
    glVertexArrayVertexBuffer(_vao, index, buffer, 0, static_cast<GLsizei>(format.size * componentSize(format.type)));
    glVertexArrayAttribBinding(_vao, index, index);
    if (format.divisor != 0) {
        glVertexArrayBindingDivisor(_vao, index, format.divisor);
    }
}

// `i` counts buffers in the order they were added; it is not the attribute index.
Buffer& BaseGeometry::vertexBuffer(std::size_t i)
{
    QM_CHECK(i < _vertexBuffers.size(), "BaseGeometry: vertex buffer index out of range.");
    return _vertexBuffers[i];
}

const Buffer& BaseGeometry::vertexBuffer(std::size_t i) const
{
    QM_CHECK(i < _vertexBuffers.size(), "BaseGeometry: vertex buffer index out of range.");
    return _vertexBuffers[i];
}

void BaseGeometry::draw()
{
    QM_CHECK(_drawCall != nullptr, "BaseGeometry: a moved-from geometry cannot be drawn.");
    const DebugScope scope(_label);
    glBindVertexArray(_vao);
    // A buffer this kind of draw does not have is passed as name 0.
    const auto name = [](const std::optional<Buffer>& buffer) { return buffer ? buffer->_id : 0; };
    _drawCall->draw({static_cast<GLsizei>(_indexCount), _indexType, name(_indirectBuffer), name(_parameterBuffer)});
}

void BaseGeometry::setLabel(std::string_view label)
{
    _label = label;
    labelObject(GL_VERTEX_ARRAY, _vao, _label);
    labelBuffers();
}

void BaseGeometry::labelBuffers()
{
    if (_label.empty()) {
        return;
    }
    // With the label "mesh", attribute 0 becomes "mesh attribute 0". Every buffer is named again
    // on each call, which is how late additions get theirs.
    for (const auto& [index, position] : _attributeBuffers) {
        _vertexBuffers[position].setLabel(_label + " attribute " + std::to_string(index));
    }
    const auto labelOptional = [this](std::optional<Buffer>& buffer, const char* role) {
        if (buffer) {
            buffer->setLabel(_label + " " + role);
        }
    };
    labelOptional(_indexBuffer, "indices");
    labelOptional(_indirectBuffer, "commands");
    labelOptional(_parameterBuffer, "draw count");
}
