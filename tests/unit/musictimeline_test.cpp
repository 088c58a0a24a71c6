/*
 * Asks a MusicTimeline what plays at a given show time and compares the track, the position in it,
 * the volume and whether the show is over. A timeline is built from two track lengths, the time of
 * the last script key and a MusicPlan, of which the last two may be left out. The table walks
 * through one full show: the first track loops, fades and falls silent, then the second plays
 * through once. The later tests take away a track or its file name, or move the plan's moments,
 * and watch where the end goes.
 */
#include "time/musictimeline.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr double FirstLength = 48.0;
constexpr double SecondLength = 72.0;
// The float suffix matters: the plan's finale start is this same float value, and the double must
// carry the same rounding. Floats near 232 lie about 0.000015 apart, so a plain double literal
// could miss the end by more than the 1e-9 allowed below.
constexpr double Finale = 231.83333f;

struct TimelineCase {
    const char* what;
    double time;
    MusicTrack track;
    double position;
    float volume;
    bool ended;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// TimelineCase.
void PrintTo(const TimelineCase& c, std::ostream* os)
{
    *os << c.what;
}

class TimelineTable : public ::testing::TestWithParam<TimelineCase> {};

TEST_P(TimelineTable, SaysWhichTrackPlaysWhereAndHowLoud)
{
    const TimelineCase& c = GetParam();
    const MusicState state = MusicTimeline(FirstLength, SecondLength).at(c.time);
    EXPECT_EQ(state.track, c.track);
    EXPECT_NEAR(state.position, c.position, 1e-4);
    EXPECT_NEAR(state.volume, c.volume, 1e-4);
    EXPECT_EQ(state.ended, c.ended);
}

// Whole passes of 48 s are taken off the time: 226.611 less four of them is 34.611. The fade is
// linear from 226.611 to 230.83333, so 228.72 gives (230.83333 - 228.72) / 4.22233 = 0.5005. The
// first track stays current at volume 0 until the finale starts, and times past the end hold the
// finale's last position, 72.
INSTANTIATE_TEST_SUITE_P(
    ShowTimes, TimelineTable,
    ::testing::Values(
        TimelineCase{"start", 0.0, MusicTrack::First, 0.0, 1.0f, false},
        TimelineCase{"before the start", -3.0, MusicTrack::First, 0.0, 1.0f, false},
        TimelineCase{"first act", 12.5, MusicTrack::First, 12.5, 1.0f, false},
        TimelineCase{"on a loop boundary", 96.0, MusicTrack::First, 0.0, 1.0f, false},
        TimelineCase{"just past a loop", 96.25, MusicTrack::First, 0.25, 1.0f, false},
        TimelineCase{"fade start", 226.611, MusicTrack::First, 34.611, 1.0f, false},
        TimelineCase{"inside the fade", 228.72, MusicTrack::First, 36.72, 0.5005f, false},
        TimelineCase{"end of the fade", 230.8, MusicTrack::First, 38.8, 0.0079f, false},
        TimelineCase{"faded out", 231.0, MusicTrack::First, 39.0, 0.0f, false},
        TimelineCase{"just before the finale", Finale - 0.001, MusicTrack::First, Finale - 0.001 - 192.0, 0.0f, false},
        TimelineCase{"just after the finale starts", Finale + 0.01, MusicTrack::Second, 0.01, 1.0f, false},
        TimelineCase{"inside the finale", 260.0, MusicTrack::Second, 260.0 - Finale, 1.0f, false},
        TimelineCase{"the finale's last moment", Finale + SecondLength - 0.01, MusicTrack::Second, SecondLength - 0.01,
                     1.0f, false},
        TimelineCase{"the end", Finale + SecondLength, MusicTrack::Second, SecondLength, 1.0f, true},
        TimelineCase{"after the end", 400.0, MusicTrack::Second, SecondLength, 1.0f, true}));

TEST(MusicTimeline, EndsWithTheFinale)
{
    EXPECT_NEAR(MusicTimeline(FirstLength, SecondLength).end(), Finale + SecondLength, 1e-9);
}

TEST(MusicTimeline, ABrokenFirstTrackLeavesSilenceAndTheFinaleStillPlays)
{
    // No first track means silence, not the end: at 100 s nothing plays, yet the show goes on and
    // the finale keeps its usual start.
    const MusicTimeline timeline(std::nullopt, SecondLength);
    EXPECT_EQ(timeline.at(100.0).track, MusicTrack::None);
    EXPECT_FALSE(timeline.at(100.0).ended);
    EXPECT_EQ(timeline.at(Finale + 1.0).track, MusicTrack::Second);
    EXPECT_NEAR(timeline.at(Finale + 1.0).position, 1.0, 1e-4);
    EXPECT_NEAR(timeline.end(), Finale + SecondLength, 1e-9);
}

TEST(MusicTimeline, WithoutAFinaleTheShowEndsAfterTheScriptOrSoonAfterTheFinaleWouldStart)
{
    struct Case {
        double lastKey;
        double end;
    };
    // The last key sets the end only when it lies beyond the silent finale: 250 stays 250, while
    // 100 and 0 both give SilentFinale seconds after the finale's start.
    for (const Case c : {Case{250.0, 250.0}, Case{100.0, Finale + MusicTimeline::SilentFinale},
                         Case{0.0, Finale + MusicTimeline::SilentFinale}}) {
        const MusicTimeline timeline(FirstLength, std::nullopt, c.lastKey);
        EXPECT_NEAR(timeline.end(), c.end, 1e-4) << "last key " << c.lastKey;
        EXPECT_EQ(timeline.at(c.end - 0.5).track, MusicTrack::None);
        EXPECT_FALSE(timeline.at(c.end - 0.5).ended);
        EXPECT_TRUE(timeline.at(c.end).ended);
    }
}

TEST(MusicTimeline, LengthsThatAreNoLengthsCountAsBrokenTracks)
{
    // Zero and negative lengths are treated like an absent length, so there is nothing to loop
    // over or divide by.
    const MusicTimeline timeline(0.0, -1.0);
    EXPECT_FALSE(timeline.firstLength());
    EXPECT_FALSE(timeline.secondLength());
    EXPECT_EQ(timeline.at(5.0).track, MusicTrack::None);
}

TEST(MusicTimeline, WithoutAPlanItIsTheShippedShowsTimeline)
{
    const MusicPlan shipped;
    EXPECT_EQ(shipped.firstFile, "music/Creepy-doll-music.mp3");
    EXPECT_EQ(shipped.secondFile, "music/12 Still Alive.mp3");
    EXPECT_EQ(shipped.fadeStart, 226.611f);
    EXPECT_EQ(shipped.fadeEnd, 230.83333f);
    EXPECT_EQ(shipped.finaleStart, 231.83333f);
    // An empty end leaves the end to be worked out from the tracks and the script.
    EXPECT_FALSE(shipped.end);
}

TEST(MusicTimeline, AShowOfOneTrackPlaysItOnceOrLoopsItToItsEnd)
{
    MusicPlan oneTrack;
    oneTrack.secondFile.clear();
    // The second length is what a file would give: the plan names none, so none is played.
    const MusicTimeline once(25.0, SecondLength, 0.0, oneTrack);
    EXPECT_FALSE(once.secondLength());
    EXPECT_NEAR(once.end(), 25.0, 1e-9);
    EXPECT_EQ(once.at(24.9).track, MusicTrack::First);
    EXPECT_FALSE(once.at(24.9).ended);
    EXPECT_TRUE(once.at(25.0).ended);
    EXPECT_EQ(once.at(25.0).track, MusicTrack::None) << "the track stops with the show rather than loop again";

    oneTrack.end = 60.0;
    // With an end in the plan the track loops up to it: 55 s is two passes of 25 s and 5 s into
    // the third.
    const MusicTimeline looped(25.0, std::nullopt, 0.0, oneTrack);
    EXPECT_NEAR(looped.end(), 60.0, 1e-9);
    EXPECT_EQ(looped.at(55.0).track, MusicTrack::First);
    EXPECT_NEAR(looped.at(55.0).position, 5.0, 1e-9);
    EXPECT_TRUE(looped.at(60.0).ended);
}

TEST(MusicTimeline, ThePlansMomentsMoveTheFadeTheFinaleAndTheEnd)
{
    MusicPlan plan;
    plan.fadeStart = 20.0f;
    plan.fadeEnd = 24.0f;
    plan.finaleStart = 25.0f;
    // Halfway from 20 to 24 the volume is 0.5, and the finale started at 25 runs its 10 s to 35.
    const MusicTimeline timeline(FirstLength, 10.0, 0.0, plan);
    EXPECT_NEAR(timeline.at(22.0).volume, 0.5f, 1e-5);
    EXPECT_EQ(timeline.at(24.5).volume, 0.0f);
    EXPECT_EQ(timeline.at(26.0).track, MusicTrack::Second);
    EXPECT_NEAR(timeline.at(26.0).position, 1.0, 1e-5);
    EXPECT_NEAR(timeline.end(), 35.0, 1e-5);

    plan.end = 30.0;
    // An end in the plan wins over the finale's length: the show stops at 30, 5 s into a track of
    // 10 s.
    const MusicTimeline cut(FirstLength, 10.0, 0.0, plan);
    EXPECT_NEAR(cut.end(), 30.0, 1e-9);
    EXPECT_TRUE(cut.at(30.0).ended);
    EXPECT_NEAR(cut.at(30.0).position, 5.0, 1e-5) << "the finale stops where the show does";
}

TEST(MusicTimeline, AShowWithoutMusicRunsItsScriptOrThirtySeconds)
{
    MusicPlan silent;
    silent.firstFile.clear();
    silent.secondFile.clear();
    // The lengths passed in count for nothing without file names. A last key of 0 falls back to
    // SilentShow, while a key at 12 s ends the show right there.
    EXPECT_NEAR(MusicTimeline(FirstLength, SecondLength, 0.0, silent).end(), MusicTimeline::SilentShow, 1e-9);
    EXPECT_NEAR(MusicTimeline(std::nullopt, std::nullopt, 12.0, silent).end(), 12.0, 1e-9);
    EXPECT_EQ(MusicTimeline(FirstLength, SecondLength, 0.0, silent).at(5.0).track, MusicTrack::None);
}

} // namespace
