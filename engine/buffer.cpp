/*
 * Owns one GL buffer name and copies bytes in and out of its storage without binding it. The
 * constructor fixes the size, and update and read limit their copies by it. Moving hands over name
 * and size together, so an emptied Buffer has size 0: update fails its offset check and read
 * copies nothing.
 */
#include "engine/buffer.h"

#include "engine/gldebug.h"
#include "log/check.h"

#include <algorithm>
#include <utility>

Buffer::Buffer(const void* data, std::uint64_t size, GLbitfield flags) : _size(size)
{
    QM_CHECK(size != 0, "Buffer: size cannot be 0");
    glCreateBuffers(1, &_id);
    glNamedBufferStorage(_id, static_cast<GLsizeiptr>(size), data, flags);
}

Buffer::~Buffer()
{
    if (_id != 0) {
        glDeleteBuffers(1, &_id);
    }
}

Buffer::Buffer(Buffer&& other) noexcept
    : _id(std::exchange(other._id, 0)), _size(std::exchange(other._size, 0)), _label(std::move(other._label))
{
}

Buffer& Buffer::operator=(Buffer&& other) noexcept
{
    if (this != &other) {
        // Without this the storage held so far would leak when its name is overwritten.
        if (_id != 0) {
            glDeleteBuffers(1, &_id);
        }
        _id = std::exchange(other._id, 0);
        _size = std::exchange(other._size, 0);
        _label = std::move(other._label);
    }
    return *this;
}

void Buffer::update(const void* data, std::uint64_t size, std::uint64_t offset)
{
    QM_CHECK(size != 0, "Buffer: size cannot be 0");
    // Also keeps the unsigned subtraction below from wrapping round.
    QM_CHECK(offset < _size, "Buffer: offset cannot be greater than size");
    // With _size 100 and offset 60, a request for 80 bytes writes 40.
    const std::uint64_t written = std::min(size, _size - offset);
    const DebugScope scope(_label);
    glNamedBufferSubData(_id, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(written), data);
}

void Buffer::read(void* dst, std::uint64_t size) const
{
    const std::uint64_t copied = std::min(size, _size);
    const DebugScope scope(_label);
    glGetNamedBufferSubData(_id, 0, static_cast<GLsizeiptr>(copied), dst);
}

void Buffer::setLabel(std::string_view label)
{
    _label = label;
    labelObject(GL_BUFFER, _id, _label);
}
