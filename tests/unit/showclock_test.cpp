/*
 * Checks the clock that gives the show its time. advance takes the frame's length and, if there is
 * one, the moment of the music heard; it moves time() along and returns the frame's step, or
 * nothing while paused. Speed, pause, single step, seek and following the music change what the
 * next advance does, so the order of calls in each test matters.
 */
#include "time/showclock.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr float Thirtieth = 0.033333335f;

TEST(ShowClock, RunsOnTheLimitedFrameTimeTimesTheSpeed)
{
    struct Case {
        float speed;
        float dt;
        // How far time() goes: at speed 2 a frame of 0.1 s is first cut to 1/30 s and then
        // doubled, which gives 2/30 s.
        float moved;
        // What advance returns: the limited frame time, not multiplied by the speed.
        float step;
    };
    for (const Case c : {Case{1.0f, 0.1f, Thirtieth, Thirtieth}, Case{2.0f, 0.1f, 2 * Thirtieth, Thirtieth},
                         Case{0.5f, 0.01f, 0.005f, 0.01f}}) {
        ShowClock clock;
        clock.setSpeed(c.speed);
        const auto step = clock.advance(c.dt);
        ASSERT_TRUE(step);
        EXPECT_FLOAT_EQ(*step, c.step);
        EXPECT_FLOAT_EQ(clock.time(), c.moved) << "speed " << c.speed << ", dt " << c.dt;
    }
}

TEST(ShowClock, PausedItWaitsAndAStepRunsOneFrame)
{
    ShowClock clock;
    clock.setTimeOffset(10.0f);
    clock.restart();
    clock.togglePause();
    EXPECT_FALSE(clock.advance(0.01f));
    EXPECT_EQ(clock.time(), 10.0f);
    // One advance uses the step up: the next returns nothing again, and the clock is still paused.
    clock.stepOnce();
    EXPECT_TRUE(clock.advance(0.01f));
    EXPECT_TRUE(clock.stepped());
    EXPECT_FLOAT_EQ(clock.time(), 10.01f);
    EXPECT_FALSE(clock.advance(0.01f));
    EXPECT_TRUE(clock.paused());

    clock.seek(50.0f);
    EXPECT_TRUE(clock.paused()) << "a seek leaves a paused show paused";
    EXPECT_EQ(clock.time(), 50.0f);
    // A restart goes back to the time offset, not to 0, and unlike a seek it ends the pause.
    clock.restart();
    EXPECT_EQ(clock.time(), 10.0f);
    EXPECT_FALSE(clock.paused());
}

TEST(ShowClock, FollowingTheMusicTakesTheTimeHeard)
{
    ShowClock clock;
    clock.setFollowMusic(true);
    clock.seek(100.0f);
    // A slow frame: the music went on by 0.2 s, more than a frame may count.
    const auto step = clock.advance(0.2f, 100.2);
    EXPECT_FLOAT_EQ(clock.time(), 100.2f);
    // Floats near 100 lie about 0.000008 apart, so the difference between two such times is not
    // exactly 0.2.
    EXPECT_NEAR(*step, 0.2f, 1e-4);
    // No music heard (a track that cannot play): the frame clock.
    clock.advance(0.2f, std::nullopt);
    EXPECT_FLOAT_EQ(clock.time(), 100.2f + Thirtieth);
}

TEST(ShowClock, FollowsTheMusicOnlyAtNormalSpeedAndNotForASingleStep)
{
    ShowClock clock;
    clock.setFollowMusic(true);
    clock.setSpeed(2.0f);
    EXPECT_FALSE(clock.followsMusic());
    clock.advance(0.01f, 50.0);
    EXPECT_FLOAT_EQ(clock.time(), 0.02f);

    clock.setSpeed(1.0f);
    EXPECT_TRUE(clock.followsMusic());
    clock.togglePause();
    clock.stepOnce();
    // The 0.02 from before plus this frame's 0.01 makes 0.03; had the music been followed, the
    // time would be 50.
    clock.advance(0.01f, 50.0);
    EXPECT_FLOAT_EQ(clock.time(), 0.03f) << "the paused music does not move; a step goes by the frame";
}

TEST(ShowClock, AStallCatchesUpWithTheMusicButHandsTheParticlesAModestStep)
{
    ShowClock clock;
    clock.setFollowMusic(true);
    const auto step = clock.advance(3.0f, 3.0);
    EXPECT_FLOAT_EQ(clock.time(), 3.0f);
    // The time jumps by the whole 3 s, while the step handed on has to stay within a quarter of a
    // second.
    EXPECT_LE(*step, 0.25f);
    EXPECT_GT(*step, 0.0f);
}

} // namespace
