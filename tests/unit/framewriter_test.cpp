/*
 * Runs FrameWriter with a callback that records what it is given, and checks order, contents and
 * failure. The caller takes a slot, fills it and hands it over, while the callback sees the
 * pictures in turn. The recording vectors are read only after finish, when no callback can still
 * be adding to them.
 */
#include "capture/framewriter.h"

#include <gmock/gmock.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

namespace {

// Depths of 1 to 3 are run with a slow writer, a slow caller or neither; the row with no frames
// checks that finish succeeds with nothing written.
struct WriterCase {
    std::size_t depth;
    int frames;
    // Whether the writer or the caller is the slow one.
    bool slowWriter;
    bool slowCaller;
};

class FrameWriterOrder : public ::testing::TestWithParam<WriterCase> {};

// Each picture is filled with its frame number, so a picture written from a slot that was
// refilled too early, or written out of turn, shows up as a wrong byte.
TEST_P(FrameWriterOrder, WritesEveryPictureOnceInTheOrderHandedOver)
{
    const WriterCase& c = GetParam();
    std::mt19937 random(7);
    std::vector<std::int64_t> frames;
    std::vector<bool> whole;
    {
        FrameWriter writer(4096, c.depth, [&](std::int64_t frame, std::span<const std::uint8_t> picture) {
            if (c.slowWriter) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            frames.push_back(frame);
            bool same = true;
            for (const std::uint8_t byte : picture) {
                // The number wraps at 256, so frame 257 is filled with 1. Pictures that share the
                // few slots are far closer together than 256 frames, so a mix-up still shows.
                same = same && byte == static_cast<std::uint8_t>(frame);
            }
            whole.push_back(same);
            return true;
        });
        for (int frame = 0; frame < c.frames; ++frame) {
            const std::span<std::uint8_t> picture = writer.take();
            ASSERT_EQ(picture.size(), 4096u);
            for (std::size_t i = 0; i < picture.size(); ++i) {
                picture[i] = static_cast<std::uint8_t>(frame);
                // Pauses four times within a 4096-byte picture, so a slot passed on before
                // handOver would be caught half filled.
                if (c.slowCaller && i % 1024 == 0) {
                    std::this_thread::sleep_for(std::chrono::microseconds(random() % 50));
                }
            }
            writer.handOver();
        }
        EXPECT_TRUE(writer.finish());
    }
    std::vector<std::int64_t> expected(static_cast<std::size_t>(c.frames));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        expected[i] = static_cast<std::int64_t>(i);
    }
    EXPECT_EQ(frames, expected);
    EXPECT_THAT(whole, ::testing::Each(true));
}

INSTANTIATE_TEST_SUITE_P(Table, FrameWriterOrder,
                         ::testing::Values(WriterCase{1, 50, true, false}, WriterCase{3, 300, true, false},
                                           WriterCase{3, 300, false, true}, WriterCase{2, 300, false, false},
                                           WriterCase{3, 0, false, false}));

TEST(FrameWriter, AFailedWriteRefusesTheCallerAndWritesNothingMore)
{
    std::vector<std::int64_t> frames;
    FrameWriter writer(16, 3, [&](std::int64_t frame, std::span<const std::uint8_t>) {
        frames.push_back(frame);
        // Frame 4 is recorded before it fails, so it is the last one in the list.
        return frame != 4;
    });
    int handedOver = 0;
    // The bound ends the loop if the failure never reaches the caller, who learns of it from an
    // empty span.
    for (; handedOver < 1000; ++handedOver) {
        const std::span<std::uint8_t> picture = writer.take();
        if (picture.empty()) {
            break;
        }
        writer.handOver();
    }
    EXPECT_FALSE(writer.finish());
    // Pictures handed over before the failure was seen are not written after it.
    EXPECT_EQ(frames, (std::vector<std::int64_t>{0, 1, 2, 3, 4}));
    // Five pictures reach the callback and at most three more can wait in the slots, so take must
    // refuse by the ninth.
    EXPECT_LE(handedOver, 5 + 3);
}

} // namespace
