/*
 * Checks two calculations on show time: the limit on a frame's length, and the volume of a fade,
 * which has a value only between its two moments.
 */
#include "time/musicplan.h"
#include "time/showtimeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(ShowTimeline, FrameTimeIsLimitedToAThirtiethAndNonNumbersPassThrough)
{
    EXPECT_EQ(timeline::limitedFrameTime(0.1f), 0.033333335f);
    EXPECT_EQ(timeline::limitedFrameTime(0.01f), 0.01f);
    EXPECT_EQ(timeline::limitedFrameTime(0.0f), 0.0f);
    EXPECT_TRUE(std::isnan(timeline::limitedFrameTime(std::numeric_limits<float>::quiet_NaN())));
}

TEST(ShowTimeline, FirstTrackFadesBetweenItsFixedMoments)
{
    const MusicPlan shipped;
    const auto volume = [&](float t) { return timeline::fadeVolume(t, shipped.fadeStart, shipped.fadeEnd); };
    EXPECT_FALSE(volume(226.611f));
    // A straight line through this sample and the next falls by about 0.237 a second and reaches 0
    // near 230.833, just before 230.84, where there is no volume.
    EXPECT_NEAR(*volume(228.72f), 0.5005f, 1e-4);
    EXPECT_NEAR(*volume(230.8f), 0.0079f, 1e-4);
    EXPECT_FALSE(volume(230.84f));
    EXPECT_FALSE(volume(10.0f));
}

} // namespace
