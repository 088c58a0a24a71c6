/*
 * Tests how musicPlanIn turns the text of a settings file into a MusicPlan. A default-made
 * MusicPlan is the yardstick for whatever the text leaves out or gets wrong. The path is passed
 * beside the text and has to turn up in the messages. Each test starts its LogCapture before
 * reading, so it can also tell whether anything was said.
 */
#include "app/musicsettings.h"

#include "support/logcapture.h"

#include <gmock/gmock.h>

#include <optional>
#include <string>

namespace {

class MusicPlanSettings : public ::testing::Test {
protected:
    MusicPlan read(const std::string& text) { return musicPlanIn(text, path); }

    const std::string path = "/shows/waltz/settings.ini";
};

TEST_F(MusicPlanSettings, NothingSaidIsTheShippedShow)
{
    const LogCapture log;
    // The last text has a section that the plan does use, but without a file in it, which must
    // leave the shipped file in place.
    for (const std::string text : {"", "[Animation]\nspeed = 1\n", "[FirstTrack]\nbeatsPerMinute = 90\n"}) {
        const MusicPlan plan = read(text);
        const MusicPlan shipped;
        EXPECT_EQ(plan.firstFile, shipped.firstFile) << text;
        EXPECT_EQ(plan.secondFile, shipped.secondFile) << text;
        EXPECT_EQ(plan.fadeStart, shipped.fadeStart) << text;
        EXPECT_EQ(plan.fadeEnd, shipped.fadeEnd) << text;
        EXPECT_EQ(plan.finaleStart, shipped.finaleStart) << text;
        EXPECT_FALSE(plan.end) << text;
    }
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(MusicPlanSettings, FilesAndMomentsAreTakenAsWritten)
{
    const LogCapture log;
    const MusicPlan plan = read("[FirstTrack]\nfile = music/mine.mp3\n[SecondTrack]\nfile =\n"
                                "[Timeline]\nfadeStart = 20\nfadeEnd = 22.5\nfinaleStart = 23\nend = 25\n");
    EXPECT_EQ(plan.firstFile, "music/mine.mp3");
    EXPECT_EQ(plan.secondFile, "") << "an empty file is no second track";
    EXPECT_EQ(plan.fadeStart, 20.0f);
    EXPECT_EQ(plan.fadeEnd, 22.5f);
    EXPECT_EQ(plan.finaleStart, 23.0f);
    EXPECT_EQ(plan.end, 25.0);
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(MusicPlanSettings, ATimeThatCannotBeOneIsSaidOnceAndTheShippedOneUsed)
{
    struct Case {
        const char* text;
        const char* says;
    };
    // The order is checked with shipped values filled in for the moments not given, so finaleStart
    // = 100 can fail on its own.
    const Case cases[] = {
        {"[Timeline]\nfadeStart = -1\n", "fadeStart = -1 in"},
        {"[Timeline]\nfinaleStart = soon\n", "finaleStart = soon in"},
        {"[Timeline]\nfadeStart = 30\nfadeEnd = 20\n", "needs fadeStart <= fadeEnd <= finaleStart"},
        {"[Timeline]\nfinaleStart = 100\n", "needs fadeStart <= fadeEnd <= finaleStart"},
        {"[Timeline]\nend = 0\n", "end = 0 in"},
        {"[Timeline]\nend = nan\n", "end = nan in"},
    };
    for (const Case& c : cases) {
        const LogCapture log;
        const MusicPlan plan = read(c.text);
        const MusicPlan shipped;
        // A wrong order drops the moments together: with 30 and 20 given, neither is kept.
        EXPECT_EQ(plan.fadeStart, shipped.fadeStart) << c.text;
        EXPECT_EQ(plan.fadeEnd, shipped.fadeEnd) << c.text;
        EXPECT_EQ(plan.finaleStart, shipped.finaleStart) << c.text;
        EXPECT_FALSE(plan.end) << c.text;
        ASSERT_EQ(log.messages().size(), 1u) << c.text;
        EXPECT_THAT(log.messages()[0].text, ::testing::HasSubstr(c.says));
        EXPECT_THAT(log.messages()[0].text, ::testing::HasSubstr(path));
    }
}

} // namespace
