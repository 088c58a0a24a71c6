/*
 * Checks that a Buffer creates, fills, reads, hands over and deletes its GL storage as asked.
 * Contents are mostly fetched straight from GL by name, so those expectations do not rely on the
 * class's own read(). Ownership is judged by asking GL whether a name still exists once a buffer
 * was moved from, assigned over or destroyed.
 */
#include "engine/buffer.h"

#include "support/glcontext.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

using BufferTest = GLTest;
using BufferDeathTest = GLTest;

// The length comes from GL, not from Buffer::_size, so storage of the wrong size fails the
// comparison too.
std::vector<std::uint8_t> contents(GLuint buffer)
{
    GLint64 size = 0;
    glGetNamedBufferParameteri64v(buffer, GL_BUFFER_SIZE, &size);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    glGetNamedBufferSubData(buffer, 0, size, bytes.data());
    return bytes;
}

// Bytes 1, 2, 3 and so on: starting at 1 keeps the first written bytes distinct from zeroed
// storage.
std::vector<std::uint8_t> iota(std::size_t n)
{
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i + 1);
    }
    return bytes;
}

TEST_F(BufferTest, CreatesImmutableStorageWithTheGivenBytesAndFlags)
{
    const std::vector<std::uint8_t> data = iota(12);
    const Buffer buffer(data.data(), data.size(), GL_DYNAMIC_STORAGE_BIT);

    GLint immutable = 0, flags = 0;
    glGetNamedBufferParameteriv(buffer._id, GL_BUFFER_IMMUTABLE_STORAGE, &immutable);
    glGetNamedBufferParameteriv(buffer._id, GL_BUFFER_STORAGE_FLAGS, &flags);
    EXPECT_EQ(immutable, GL_TRUE);
    EXPECT_EQ(flags, GL_DYNAMIC_STORAGE_BIT);
    EXPECT_EQ(buffer._size, 12u);
    EXPECT_EQ(contents(buffer._id), data);
}

TEST_F(BufferTest, UpdateWritesOnlyAsMuchAsTheStorageHoldsFromTheOffset)
{
    Buffer whole(nullptr, 16, GL_DYNAMIC_STORAGE_BIT);
    const std::vector<std::uint8_t> data = iota(64);
    whole.update(data.data(), data.size());
    EXPECT_EQ(contents(whole._id), std::vector<std::uint8_t>(data.begin(), data.begin() + 16));

    Buffer tail(std::vector<std::uint8_t>(8, 0), GL_DYNAMIC_STORAGE_BIT);
    // 8 bytes of storage less the offset of 5 leave room for 3, so the 64 bytes offered are cut to
    // 1, 2, 3.
    tail.update(data.data(), data.size(), 5);
    EXPECT_EQ(contents(tail._id), (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 1, 2, 3}));
}

TEST_F(BufferTest, BufferCreatedEmptyHoldsExactlyTheUpdatedRange)
{
    Buffer buffer(nullptr, 8, GL_DYNAMIC_STORAGE_BIT);
    // Storage made from a null pointer has undefined contents, so all 8 bytes are written before a
    // part is replaced.
    buffer.update(std::array<std::uint8_t, 8>{9, 8, 7, 6, 5, 4, 3, 2});
    buffer.update(std::array<std::uint8_t, 2>{0xAA, 0xBB}, 3);
    EXPECT_EQ(contents(buffer._id), (std::vector<std::uint8_t>{9, 8, 7, 0xAA, 0xBB, 4, 3, 2}));
}

TEST_F(BufferTest, ReadCopiesAtMostTheStorageAndLeavesTheRestOfTheDestination)
{
    const Buffer buffer(std::array<std::uint8_t, 2>{0x11, 0x22}, 0);
    std::array<std::uint8_t, 4> destination{0xEE, 0xEE, 0xEE, 0xEE};
    // Four bytes are asked for and two exist, so the 0xEE filler must survive in the last two.
    buffer.read(destination.data(), destination.size());
    EXPECT_EQ(destination, (std::array<std::uint8_t, 4>{0x11, 0x22, 0xEE, 0xEE}));

    std::array<std::uint8_t, 1> shorter{};
    buffer.read(shorter);
    EXPECT_EQ(shorter[0], 0x11);
}

TEST_F(BufferTest, UpdateOfImmutableContentsIsRefusedByGLAndChangesNothing)
{
    // Without GL_DYNAMIC_STORAGE_BIT, GL rejects the update; that one error is expected and
    // cleared before the contents are read.
    Buffer buffer(std::array<std::uint8_t, 4>{1, 2, 3, 4}, 0);
    buffer.update(std::array<std::uint8_t, 4>{5, 6, 7, 8});
    EXPECT_EQ(errors().size(), 1u);
    clearErrors();
    EXPECT_EQ(contents(buffer._id), (std::vector<std::uint8_t>{1, 2, 3, 4}));
}

TEST_F(BufferTest, MovesHandOverTheNameAndMovedFromBuffersDeleteNothing)
{
    std::optional<Buffer> source(std::in_place, std::array<std::uint8_t, 4>{1, 2, 3, 4}, 0);
    const GLuint name = source->_id;

    Buffer moved(std::move(*source));
    EXPECT_EQ(source->_id, 0u);
    EXPECT_EQ(moved._id, name);
    // Destroying the moved-from buffer must not delete the name it gave away.
    source.reset();
    EXPECT_TRUE(glIsBuffer(name));

    Buffer target(nullptr, 4, 0);
    const GLuint replaced = target._id;
    target = std::move(moved);
    EXPECT_EQ(target._id, name);
    EXPECT_EQ(moved._id, 0u);
    EXPECT_FALSE(glIsBuffer(replaced));
    EXPECT_EQ(contents(target._id), (std::vector<std::uint8_t>{1, 2, 3, 4}));
}

TEST_F(BufferTest, DestructionDeletesTheBuffer)
{
    GLuint name = 0;
    {
        const Buffer buffer(nullptr, 4, 0);
        name = buffer._id;
        EXPECT_TRUE(glIsBuffer(name));
    }
    EXPECT_FALSE(glIsBuffer(name));
}

TEST_F(BufferDeathTest, RefusesSizeZeroAndOffsetsOutsideTheStorage)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(Buffer(nullptr, 0, 0), "Buffer: size cannot be 0");
    EXPECT_DEATH(Buffer(std::vector<int>{}, 0), "Buffer: size cannot be 0");

    Buffer buffer(nullptr, 8, GL_DYNAMIC_STORAGE_BIT);
    const std::array<std::uint8_t, 8> data{};
    EXPECT_DEATH(buffer.update(data.data(), 0), "Buffer: size cannot be 0");
    // The offset must stay below the size: 8 in 8 bytes of storage leaves nothing to write and is
    // refused.
    EXPECT_DEATH(buffer.update(data.data(), 1, 8), "Buffer: offset cannot be greater than size");
}

} // namespace
