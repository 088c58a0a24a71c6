/*
 * Checks the way of a message from the log's streams to the sink that is set, and the text that
 * arrives there. The pieces streamed into one statement become one message, with a prefix that
 * depends on its level and form. The sink is shared by the whole program, so a test that replaces
 * it has to put the earlier one back, by hand or by letting a LogCapture go.
 */
#include "log/log.h"

#include "support/logcapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

TEST(Log, StandardOutputShowsEachMessageAsItIsWithALineEnd)
{
    Log::Sink previous = Log::setSink({});
    testing::internal::CaptureStdout();
    Log::error() << "Mesh " << 3 << " in " << 0.5f << ".obj";
    Log::info() << ",[\n0,\n]";
    // Log::write adds no prefix: the empty warning shows up as a bare line end in the expected
    // text.
    Log::write(Log::Level::Warning, "");
    // Not a terminal: a progress line is a line like any other.
    Log::progress() << "Capturing: frame 1 of 2";
    Log::info() << "done";
    const std::string shown = testing::internal::GetCapturedStdout();
    Log::setSink(std::move(previous));
    EXPECT_EQ(shown, "Error: Mesh 3 in 0.5.obj\n,[\n0,\n]\n\nCapturing: frame 1 of 2\ndone\n");
}

TEST(Log, TheLevelGivesThePrefixButForTheTextsPrintedAsTheyStand)
{
    const LogCapture log;
    Log::error() << "Cannot undo: nothing was written.";
    Log::warning() << "Keys of \"Crate\" are out of time order.";
    Log::info() << "Time: 12.5, Ticks: 300";
    Log::error(Log::Form::AsWritten) << "Could not create window.";
    Log::error(Log::Form::AsWritten) << "ERROR: This texture is not supported.";
    EXPECT_EQ(log.text(), "Error: Cannot undo: nothing was written.\n"
                          "Warning: Keys of \"Crate\" are out of time order.\n"
                          "Time: 12.5, Ticks: 300\n"
                          "Could not create window.\n"
                          "ERROR: This texture is not supported.\n");
    // The fourth message lost its prefix but keeps its level, so a sink can still tell it is an
    // error.
    EXPECT_EQ(log.messages().at(3).level, Log::Level::Error);
}

TEST(Log, ACaptureTakesTheMessagesWhileItLivesAndPutsTheSinkBeforeItBack)
{
    const LogCapture outer;
    {
        // The inner capture has to end with this block, or it would take the message meant for the
        // outer one.
        const LogCapture inner;
        Log::warning() << "inner";
        EXPECT_EQ(inner.text(), "Warning: inner\n");
        EXPECT_EQ(inner.messages().at(0).level, Log::Level::Warning);
    }
    Log::error() << "outer";
    EXPECT_EQ(outer.text(), "Error: outer\n");
    EXPECT_EQ(outer.messages().at(0).level, Log::Level::Error);
}

TEST(Log, MessagesFromManyThreadsReachTheSinkWholeAndOneAtATime)
{
    constexpr int Threads = 4;
    constexpr int Messages = 200;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::vector<std::string> received;
    Log::Sink previous = Log::setSink([&](Log::Level, std::string_view text) {
        // fetch_add returns the count from before, so anything but 0 means another thread is
        // already in the sink.
        if (inside.fetch_add(1) != 0) {
            overlapped = true;
        }
        // Gives other threads a chance to run while this one is inside, which makes a missing lock
        // far likelier to show. The vector below has no lock of its own.
        std::this_thread::yield();
        received.emplace_back(text);
        inside.fetch_sub(1);
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < Threads; ++t) {
        writers.emplace_back([t] {
            for (int m = 0; m < Messages; ++m) {
                Log::info() << "thread " << t << " message " << m;
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    // The sink refers to this test's local variables, so it is replaced after the writers have
    // ended and before those variables go.
    Log::setSink(std::move(previous));

    EXPECT_FALSE(overlapped);
    ASSERT_EQ(received.size(), static_cast<std::size_t>(Threads * Messages));
    // The message number expected next from each thread. Threads may interleave, but the messages
    // of one thread must arrive in the order it wrote them.
    std::vector<int> next(Threads, 0);
    for (const std::string& text : received) {
        int t = -1;
        int m = -1;
        ASSERT_EQ(std::sscanf(text.c_str(), "thread %d message %d", &t, &m), 2) << text;
        ASSERT_TRUE(t >= 0 && t < Threads) << text;
        EXPECT_EQ(text, "thread " + std::to_string(t) + " message " + std::to_string(next[t]));
        ++next[t];
    }
}

} // namespace
