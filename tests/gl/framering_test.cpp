#include "engine/framering.h"

#include "support/glcontext.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using FrameRingTest = GLTest;

// Each frame writes its number into the next region, and the GPU copies that region into
// the frame's own slot of a second buffer. A region written again while the GPU had not
// yet copied it would leave a later frame's number in an earlier slot. Nothing waits here
// but the ring itself, and the frames outnumber the regions three times over.
TEST_F(FrameRingTest, FramesInFlightNeverWriteARegionTheGpuStillReads)
{
    constexpr std::uint32_t Frames = 9;
    constexpr std::uint64_t Words = 4096;
    FrameRing ring(Words * sizeof(std::uint32_t));
    ASSERT_GE(ring.regionSize(), Words * sizeof(std::uint32_t));
    EXPECT_EQ(ring.regionSize() % FrameRing::bindingAlignment(), 0u);

    GLuint copies = 0;
    glCreateBuffers(1, &copies);
    glNamedBufferStorage(copies, static_cast<GLsizeiptr>(Frames * ring.regionSize()), nullptr, 0);

    std::vector<std::uint32_t> regions;
    for (std::uint32_t frame = 0; frame < Frames; ++frame) {
        const auto region = ring.next();
        regions.push_back(ring.currentRegion());
        const std::vector<std::uint32_t> words(Words, frame + 1);
        std::memcpy(region.data(), words.data(), Words * sizeof(std::uint32_t));
        glCopyNamedBufferSubData(ring.buffer(), copies, static_cast<GLintptr>(ring.offset()),
                                 static_cast<GLintptr>(frame * ring.regionSize()),
                                 static_cast<GLsizeiptr>(Words * sizeof(std::uint32_t)));
        ring.fence();
    }

    for (std::uint32_t frame = 0; frame < Frames; ++frame) {
        std::vector<std::uint32_t> copied(Words);
        glGetNamedBufferSubData(copies, static_cast<GLintptr>(frame * ring.regionSize()),
                                static_cast<GLsizeiptr>(Words * sizeof(std::uint32_t)), copied.data());
        EXPECT_EQ(copied.front(), frame + 1) << "frame " << frame;
        EXPECT_EQ(copied.back(), frame + 1) << "frame " << frame;
        EXPECT_EQ(regions[frame], (frame + 1) % FrameRing::Regions) << "the regions take turns";
    }
    glDeleteBuffers(1, &copies);
}

TEST_F(FrameRingTest, ARegionUsedAgainWithoutBeingWrittenIsGuardedByItsLatestUse)
{
    FrameRing ring(64);
    ring.next();
    ring.fence();
    ring.fence();
    for (std::uint32_t frame = 0; frame < 2 * FrameRing::Regions; ++frame) {
        ring.next();
        ring.fence();
    }
    EXPECT_EQ(ring.current().size(), ring.regionSize());

    FrameRing moved(std::move(ring));
    EXPECT_EQ(ring.buffer(), 0u);
    EXPECT_EQ(glIsBuffer(moved.buffer()), GL_TRUE);
    moved.next();
}

} // namespace
