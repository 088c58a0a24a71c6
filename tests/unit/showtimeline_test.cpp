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
    EXPECT_NEAR(*volume(228.72f), 0.5005f, 1e-4);
    EXPECT_NEAR(*volume(230.8f), 0.0079f, 1e-4);
    EXPECT_FALSE(volume(230.84f));
    EXPECT_FALSE(volume(10.0f));
}

struct SpecialCase {
    const char* name;
    float t;
    float twist;
    float flagPhase;
};

void PrintTo(const SpecialCase& c, std::ostream* os)
{
    *os << c.name << " at " << c.t;
}

class SpecialObjects : public ::testing::TestWithParam<SpecialCase> {};

TEST_P(SpecialObjects, TwistAndFlagFollowTheClock)
{
    const SpecialCase& c = GetParam();
    float twist = 0.0f;
    float flagPhase = -1.0f;
    timeline::animateSpecialObject(c.name, c.t, twist, flagPhase);
    EXPECT_NEAR(twist, c.twist, 1e-4) << c.name << " at " << c.t;
    EXPECT_NEAR(flagPhase, c.flagPhase, 1e-4) << c.name << " at " << c.t;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SpecialObjects,
    ::testing::Values(
        SpecialCase{"Bridge_Twist.000", 100.0f, 0.0f, -1.0f}, SpecialCase{"Bridge_Twist.000", 123.99667f, -0.1f, -1.0f},
        SpecialCase{"Bridge_Twist.000", 130.0f, -0.19634955f, -1.0f},
        SpecialCase{"Bridge_Twist.000", 143.333335f, -0.0982f, -1.0f},
        SpecialCase{"Bridge_Twist.000", 150.0f, 0.0f, -1.0f}, SpecialCase{"Bridge_Twist.001", 130.0f, 0.0f, -1.0f},
        SpecialCase{"Bridge_Twist.001", 143.333335f, 0.0982f, -1.0f},
        SpecialCase{"Bridge_Twist.001", 150.0f, 0.19634955f, -1.0f}, SpecialCase{"Flag", 10.0f, 0.0f, 7.433629f},
        SpecialCase{"Twist.000_Flag", 130.0f, -0.19634955f, 2.0f * (130.0f - 20.0f * 6.2831855f)},
        SpecialCase{"Twist.000 Twist.001", 130.0f, -0.19634955f, -1.0f}, SpecialCase{"House", 130.0f, 0.0f, -1.0f}));

} // namespace
