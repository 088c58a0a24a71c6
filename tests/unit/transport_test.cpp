#include "time/transport.h"

#include "support/logcapture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A transport whose music cannot be read and is not heard: the clock runs on the frame time.
Transport silentTransport()
{
    const LogCapture quiet;
    return Transport(std::make_unique<Soundtrack>(DeviceChoice::None, "/nonexistent/", MusicPlan{}, false));
}

TEST(Transport, ASpeedChosenWhilePlayingOutlivesReloadingTheSameSettings)
{
    Transport transport = silentTransport();
    transport.applySettings(1.0f, 0.0f, false);
    transport.setSpeed(2.0f);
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

} // namespace
