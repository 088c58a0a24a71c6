#include "overlay/ruler.h"
#include "time/musictimeline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The shipped music's grid: 3/4 at 90 (a bar every 2 s) through the waltz's loops.
BeatGrid waltzGrid()
{
    return BeatGrid(MusicTimeline(48.0, 72.0), {Tempo{90.0, 3, 0.0}, Tempo{112.0, 4, 0.0}});
}

std::vector<std::string> labels(const std::vector<RulerMark>& marks)
{
    std::vector<std::string> result;
    for (const RulerMark& mark : marks) {
        result.push_back(mark.label);
    }
    return result;
}

// Whatever the zoom, the ruler has labels, each with room to itself, in time order, inside
// the rows' width.
TEST(Ruler, LabelsSecondsAndBarsAtAnyZoomWithRoomForEachLabel)
{
    struct Case {
        const char* name;
        TimeSpan span;
        int width;
        std::string first;
        std::string second;
        std::string firstBar;
    };
    const Case cases[] = {
        {"the whole show", {0.0, 241.8}, 1200, "0:00", "0:15", "1"},
        {"a minute", {30.0, 90.0}, 1200, "0:30", "0:35", "17"},
        {"the shortest zoom", {40.0, 42.0}, 1200, "0:40.0", "0:40.1", "21"},
        {"a narrow window", {0.0, 241.8}, 300, "0:00", "1:00", "1"},
        {"past the first minute", {118.0, 122.0}, 600, "1:58.0", "1:58.5", "60"},
    };
    const BeatGrid grid = waltzGrid();
    constexpr int Gap = 56;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RulerMarks marks = rulerMarks(c.span, c.width, grid, Gap);
        ASSERT_GE(marks.seconds.size(), 2u);
        EXPECT_EQ(marks.seconds[0].label, c.first);
        EXPECT_EQ(marks.seconds[1].label, c.second);
        ASSERT_FALSE(marks.bars.empty());
        EXPECT_EQ(marks.bars[0].label, c.firstBar);
        for (const auto* line : {&marks.seconds, &marks.bars}) {
            for (std::size_t i = 0; i < line->size(); ++i) {
                EXPECT_GE((*line)[i].column, 0);
                EXPECT_LE((*line)[i].column, c.width);
                if (i > 0) {
                    EXPECT_GE((*line)[i].column - (*line)[i - 1].column, Gap) << (*line)[i].label;
                }
            }
        }
    }
}

TEST(Ruler, MarksRoundSecondsAndEveryFewBarsFromBarOne)
{
    // 60 s over 600 pixels: 10 pixels a second, so every 10 s; a bar every 20 pixels, so every 4th bar.
    const RulerMarks marks = rulerMarks({0.0, 60.0}, 600, waltzGrid(), 56);
    EXPECT_EQ(labels(marks.seconds),
              (std::vector<std::string>{"0:00", "0:10", "0:20", "0:30", "0:40", "0:50", "1:00"}));
    EXPECT_EQ(marks.seconds[3].column, 300);
    EXPECT_EQ(labels(marks.bars), (std::vector<std::string>{"1", "5", "9", "13", "17", "21", "25", "29"}));
    EXPECT_EQ(marks.bars[1].column, 80) << "bar 5 starts at 8 s";
}

TEST(Ruler, StartsTheFinalesBarsAfresh)
{
    // The whole show over 1200 pixels: a waltz bar every 10 pixels, so every 8th bar; the
    // finale's bar 1 comes at 231.8 s and takes the place of a waltz mark too close before it.
    const RulerMarks marks = rulerMarks({0.0, 241.8}, 1200, waltzGrid(), 56);
    const std::vector<std::string> bars = labels(marks.bars);
    ASSERT_GE(bars.size(), 3u);
    EXPECT_EQ(bars[1], "9");
    EXPECT_EQ(bars.back(), "1") << "the finale's first bar";
}

TEST(Ruler, HasNoBarsWithoutATempoAndNothingWithoutWidth)
{
    EXPECT_TRUE(rulerMarks({0.0, 10.0}, 400, BeatGrid(), 56).bars.empty());
    EXPECT_FALSE(rulerMarks({0.0, 10.0}, 400, BeatGrid(), 56).seconds.empty());
    EXPECT_TRUE(rulerMarks({0.0, 10.0}, 0, waltzGrid(), 56).seconds.empty());
    EXPECT_EQ(rulerLabel(61.25, true), "1:01.3");
    EXPECT_EQ(rulerLabel(600.0, false), "10:00");
}

} // namespace
