/*
 * Feeds FrameRate made-up frame times and checks when it gives a new frame count and what stays on
 * its timer.
 */
#include "engine/framerate.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

TEST(FrameRate, SteadyThirtyFramesUpdateOnceASecond)
{
    FrameRate rate;
    std::vector<int> shown;
    for (int i = 0; i < 95; ++i) {
        if (auto frames = rate.frame(1.0f / 30.0f)) {
            shown.push_back(*frames);
        }
    }
    // 95 frames of a thirtieth are about 3.17 seconds, hence three updates.
    ASSERT_EQ(shown.size(), 3u);
    for (int frames : shown) {
        EXPECT_NEAR(frames, 30, 1);
    }
}

TEST(FrameRate, ALongPassCarriesItsExcessOver)
{
    FrameRate rate;
    ASSERT_EQ(rate.frame(0.0f), std::nullopt); // the first frame sees dt 0
    EXPECT_EQ(rate.frame(2.5f), 2);
    EXPECT_FLOAT_EQ(rate.timer(), 1.5f);
    // 1.5 + 0.01 passes one second again after a single frame, leaving 0.51.
    EXPECT_EQ(rate.frame(0.01f), 1);
    EXPECT_NEAR(rate.timer(), 0.51f, 1e-6);
    EXPECT_EQ(rate.frame(0.01f), std::nullopt);
}

} // namespace
