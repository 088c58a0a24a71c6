/*
 * Drives a transport by hand, one advance per frame, and checks what each frame reports: nothing
 * while paused, or a time, a step and whether the time jumped. Seek, restart, repose and stepOnce
 * only leave a request, and the next advance answers it. The order of calls therefore matters, and
 * several tests advance once more to see that a request is used up.
 */
#include "time/transport.h"

#include "support/logcapture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A transport whose music cannot be read and is not heard: the clock runs on the frame time.
Transport silentTransport()
{
    // Lives until the transport is built, so it captures what is logged during construction.
    const LogCapture quiet;
    return Transport(std::make_unique<Soundtrack>(DeviceChoice::None, "/nonexistent/", MusicPlan{}, false));
}

TEST(Transport, ASpeedChosenWhilePlayingOutlivesReloadingTheSameSettings)
{
    Transport transport = silentTransport();
    transport.applySettings(1.0f, 0.0f, false);
    transport.setSpeed(2.0f);
    // The settings are compared with those applied last, not with the speed now running, which is
    // 2.
    transport.applySettings(1.0f, 0.0f, false);
    EXPECT_EQ(transport.clock().speed(), 2.0f) << "a reload of unchanged settings";
    transport.applySettings(0.5f, 0.0f, false);
    EXPECT_EQ(transport.clock().speed(), 0.5f) << "settings whose speed changed";
}

TEST(Transport, AJumpIsReportedOnceEvenWhilePausedAndPlayMovesOn)
{
    Transport transport = silentTransport();
    transport.applySettings(1.0f, 0.0f, false);
    transport.restart();
    auto step = transport.advance(0.01f);
    ASSERT_TRUE(step);
    EXPECT_TRUE(step->jumped) << "the first frame after a restart starts afresh";
    // The restart's own frame moves no time, although 0.01 s was passed in.
    EXPECT_EQ(step->step, 0.0f);

    step = transport.advance(0.01f);
    ASSERT_TRUE(step);
    EXPECT_FALSE(step->jumped);
    EXPECT_FLOAT_EQ(step->step, 0.01f);

    transport.togglePause();
    EXPECT_FALSE(transport.advance(0.01f)) << "paused, nothing moves";
    transport.seek(3.0f);
    step = transport.advance(0.01f);
    ASSERT_TRUE(step) << "a seek is shown although paused";
    EXPECT_TRUE(step->jumped);
    EXPECT_EQ(step->time, 3.0f);
    EXPECT_FALSE(transport.advance(0.01f)) << "and only once";
}

// An edit while paused is drawn at once: the frame after it poses the same time afresh.
TEST(Transport, AChangeWhilePausedGivesTheSameTimeAgainOnce)
{
    Transport transport = silentTransport();
    transport.applySettings(1.0f, 0.0f, false);
    transport.seek(2.0f);
    // Uses up the jump left by the seek, so that the paused advance below has nothing to show.
    transport.advance(0.01f);
    transport.togglePause();
    ASSERT_FALSE(transport.advance(0.01f));
    const float paused = transport.time();

    transport.repose();
    auto step = transport.advance(0.01f);
    ASSERT_TRUE(step) << "a change is shown although paused";
    EXPECT_EQ(step->time, paused);
    EXPECT_TRUE(step->jumped) << "what carries from frame to frame is rebuilt for the changed script";
    EXPECT_FALSE(transport.advance(0.01f)) << "and only once";

    transport.repose();
    // With both requests waiting, the step wins: time moves on and no jump is reported.
    transport.stepOnce();
    step = transport.advance(0.01f);
    ASSERT_TRUE(step);
    EXPECT_FALSE(step->jumped) << "a step asked for with it is the step";
    EXPECT_GT(step->time, paused);

    transport.togglePause();
    transport.repose();
    step = transport.advance(0.01f);
    ASSERT_TRUE(step);
    EXPECT_FALSE(step->jumped) << "playing, the next frame shows the change as it plays on";
}

} // namespace
