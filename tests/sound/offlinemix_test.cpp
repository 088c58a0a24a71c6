#include "soundtesting.h"

#include "time/offlinemix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stop_token>
#include <vector>

using namespace soundtesting;

namespace {

float loudestAt(const OfflineMix& mix, double seconds)
{
    std::vector<float> stereo(2 * 1024);
    mix.render(static_cast<std::int64_t>(seconds * mix.sampleRate()), stereo);
    float loudest = 0.0f;
    for (const float sample : stereo) {
        loudest = std::max(loudest, std::abs(sample));
    }
    return loudest;
}

TEST(OfflineMix, ReadsBothTracksWhole)
{
    const std::string root = musicFolder(tone(2.0, 440), tone(3.0, 660));
    const OfflineMix mix(root, MusicPlan{}, 0.0, 8000, false);
    ASSERT_TRUE(mix.timeline().firstLength());
    ASSERT_TRUE(mix.timeline().secondLength());
    EXPECT_NEAR(*mix.timeline().firstLength(), 2.0, 0.01);
    EXPECT_NEAR(*mix.timeline().secondLength(), 3.0, 0.01);
    EXPECT_GT(loudestAt(mix, 1.0), 0.4f) << "the first track loops from the start";
}

// A capture's overlay pictures the music from the capture's own mix, at the waveform's rate:
// every sample is what a mix decoded afresh at that rate gives, so its picture is unchanged.
TEST(OfflineMix, AtAnotherRateGivesWhatADecodingAtThatRateGives)
{
    const std::string root = musicFolder(tone(2.0, 440), tone(3.0, 660));
    const OfflineMix capture(root, MusicPlan{}, 0.0, 48000, false);
    const OfflineMix shared = capture.atRate(8000);
    const OfflineMix decoded(root, MusicPlan{}, 0.0, 8000, false);
    EXPECT_EQ(shared.sampleRate(), 8000);
    EXPECT_EQ(shared.timeline().end(), decoded.timeline().end());
    std::vector<float> fromShared(2 * 8000 * 6);
    std::vector<float> fromDecoded(fromShared.size());
    shared.render(0, fromShared);
    decoded.render(0, fromDecoded);
    EXPECT_EQ(fromShared, fromDecoded);
    EXPECT_GT(loudestAt(shared, 1.0), 0.4f);
}

// A program closing while its waveform is still being worked out must not wait for minutes
// of music to be decoded: once asked to stop, the mix reads no further and stays silent.
TEST(OfflineMix, AStopRequestedEndsTheReadingAndLeavesTheTracksSilent)
{
    const std::string root = musicFolder(tone(2.0, 440), tone(3.0, 660));
    std::stop_source stop;
    stop.request_stop();
    const OfflineMix mix(root, MusicPlan{}, 0.0, 8000, false, stop.get_token());
    EXPECT_FALSE(mix.timeline().firstLength());
    EXPECT_FALSE(mix.timeline().secondLength());
    EXPECT_EQ(loudestAt(mix, 1.0), 0.0f);
}

// A show of its own names its one track: that is mixed, once, and the show ends with it.
TEST(OfflineMix, MixesTheTracksThePlanNamesAndEndsWithTheOnlyOne)
{
    const std::string root = musicFolder(tone(2.0, 440), tone(3.0, 660));
    MusicPlan plan;
    plan.firstFile = plan.secondFile;
    plan.secondFile.clear();
    const OfflineMix mix(root, plan, 0.0, 8000, false);
    ASSERT_TRUE(mix.timeline().firstLength());
    EXPECT_NEAR(*mix.timeline().firstLength(), 3.0, 0.01) << "the first track is the file the plan names";
    EXPECT_FALSE(mix.timeline().secondLength());
    EXPECT_NEAR(mix.timeline().end(), 3.0, 0.01);
    EXPECT_GT(loudestAt(mix, 2.5), 0.4f);
    EXPECT_EQ(loudestAt(mix, 3.2), 0.0f) << "nothing after the show's end";
}

} // namespace
