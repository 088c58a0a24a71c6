/*
 * Tests how a loader runs read jobs on another thread and hands back at most the newest result.
 * One kind of job blocks until its stop token is set, so a test can act while a read is surely
 * under way; the other returns at once. Each test passes jobs to request, then checks what take,
 * busy, cancel or the loader's destruction makes of them.
 */
#include "script/scriptloader.h"
#include "script/scriptread.h"

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Bounds each wait so that a broken loader fails the test instead of hanging it.
constexpr auto Forever = 60s;

ScriptRead named(std::string path)
{
    ScriptRead read;
    read.path = std::move(path);
    return read;
}

// A job that reads nothing until it is asked to stop, and tells when it started and stopped.
struct BlockingJob {
    // Atomic because the job sets them on the loader's thread while the test polls them.
    std::atomic<bool> started = false;
    std::atomic<bool> stopped = false;

    ScriptLoader::Job job()
    {
        return [this](std::stop_token stop) -> std::optional<ScriptRead> {
            started = true;
            const auto deadline = std::chrono::steady_clock::now() + Forever;
            while (!stop.stop_requested() && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(1ms);
            }
            // False if the deadline ended the loop, so the tests can tell a stop request from a
            // timeout.
            stopped = stop.stop_requested();
            // A result comes back even after a stop, so a loader that failed to drop it would be
            // caught.
            return named("blocking");
        };
    }
    void waitUntilStarted() const
    {
        const auto deadline = std::chrono::steady_clock::now() + Forever;
        while (!started && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_TRUE(started);
    }
};

ScriptLoader::Job quick(std::string path)
{
    return [path](std::stop_token) { return std::optional<ScriptRead>(named(path)); };
}

TEST(ScriptLoader, OnlyTheNewestRequestIsHandedOutAndAnOlderReadIsAskedToGiveUp)
{
    ScriptLoader loader;
    BlockingJob older;
    loader.request(older.job());
    older.waitUntilStarted();
    EXPECT_TRUE(loader.busy());
    EXPECT_FALSE(loader.take());

    loader.request(quick("newer"));
    const std::optional<ScriptRead> read = loader.take(Forever);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->path, "newer");
    EXPECT_TRUE(older.stopped);
    EXPECT_FALSE(loader.busy());
    EXPECT_FALSE(loader.take()) << "a result is handed out once";
}

TEST(ScriptLoader, CancelForgetsAReadUnderWayAndOneThatIsDone)
{
    ScriptLoader loader;
    loader.request(quick("done"));
    // Polls busy, since take would hand the result out and leave cancel nothing to forget.
    while (loader.busy()) {
        std::this_thread::sleep_for(1ms);
    }
    loader.cancel();
    EXPECT_FALSE(loader.take());

    BlockingJob underWay;
    loader.request(underWay.job());
    underWay.waitUntilStarted();
    loader.cancel();
    EXPECT_FALSE(loader.busy());
    EXPECT_FALSE(loader.take(100ms));
    // The loader still takes requests after a cancel.
    loader.request(quick("after"));
    const std::optional<ScriptRead> read = loader.take(Forever);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->path, "after");
}

TEST(ScriptLoader, EndingWhileAScriptIsReadStopsTheRead)
{
    // Declared outside the block so that it outlives the loader and can still be checked after the
    // loader is destroyed.
    BlockingJob underWay;
    {
        ScriptLoader loader;
        loader.request(underWay.job());
        underWay.waitUntilStarted();
    }
    EXPECT_TRUE(underWay.stopped);
}

} // namespace
