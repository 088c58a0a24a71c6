/*
 * Checks the three parts of a storyboard sheet: the times at which pictures are taken, the labels
 * that show those times, and the placing of pictures and labels. The label tests also ask the
 * pixel font for its glyphs and sizes, because a label is only of use if it can be drawn and fits
 * beside its neighbours. The sheet tests compute boxes from the layout and compare them, so they
 * pin no exact positions.
 */
#include "capture/pixelfont.h"
#include "capture/storyboardlayout.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct TimesCase {
    double start;
    double end;
    double every;
    std::vector<double> times;
};

class StoryboardTimes : public ::testing::TestWithParam<TimesCase> {};

TEST_P(StoryboardTimes, RunFromTheStartEverySoOftenUntilTheEnd)
{
    const TimesCase& c = GetParam();
    // Pointwise also fails when the two lists differ in length, so an extra or a lacking picture
    // is caught.
    EXPECT_THAT(storyboardTimes(c.start, c.end, c.every), ::testing::Pointwise(::testing::DoubleEq(), c.times));
}

INSTANTIATE_TEST_SUITE_P(Table, StoryboardTimes,
                         ::testing::Values(TimesCase{0.0, 12.0, 5.0, {0.0, 5.0, 10.0}},
                                           // The end itself is no picture: the film has ended there.
                                           TimesCase{0.0, 10.0, 5.0, {0.0, 5.0}},
                                           // A film shorter than the step still has its first picture.
                                           TimesCase{0.0, 3.0, 5.0, {0.0}}, TimesCase{2.0, 7.6, 2.5, {2.0, 4.5, 7.0}}));

TEST(StoryboardTimes, ManyStepsLandOnTheirTimesWithoutDrift)
{
    // Adding 0.1 again and again would gather rounding errors over 3000 steps. Picture 1234
    // belongs at 123.4 s, which reads 2:03.4, and the last, 2999, at 299.9 s.
    const std::vector<double> times = storyboardTimes(0.0, 300.0, 0.1);
    ASSERT_EQ(times.size(), 3000u);
    EXPECT_EQ(storyboardLabel(times[1234]), "2:03.4");
    EXPECT_EQ(storyboardLabel(times.back()), "4:59.9");
}

struct LabelCase {
    double seconds;
    const char* label;
};

class StoryboardLabel : public ::testing::TestWithParam<LabelCase> {};

TEST_P(StoryboardLabel, ReadsAsMinutesAndSeconds)
{
    EXPECT_EQ(storyboardLabel(GetParam().seconds), GetParam().label);
    // The label's text may only use characters the font has, the colon and the point included.
    for (const char c : std::string(GetParam().label)) {
        EXPECT_TRUE(PixelFont::hasGlyph(c)) << "the font cannot draw " << c;
    }
}

// Rounding comes before the split into minutes, so 59.999 carries over to 1:00 and not to 0:60.
// Hundredths show only when needed: 62.5 ends in .5, 0.25 in .25, and 5.0 has no fraction.
INSTANTIATE_TEST_SUITE_P(Table, StoryboardLabel,
                         ::testing::Values(LabelCase{0.0, "0:00"}, LabelCase{5.0, "0:05"}, LabelCase{65.0, "1:05"},
                                           LabelCase{62.5, "1:02.5"}, LabelCase{0.25, "0:00.25"},
                                           LabelCase{600.0, "10:00"}, LabelCase{59.999, "1:00"},
                                           LabelCase{299.90000000000003, "4:59.9"}));

struct LayoutCase {
    int width;
    int height;
    int count;
};

class StoryboardSheet : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(StoryboardSheet, HoldsEveryPictureAndLabelApartInReadingOrder)
{
    const LayoutCase& c = GetParam();
    const StoryboardLayout layout(c.width, c.height, c.count);
    ASSERT_GE(layout.columns() * layout.rows(), c.count);
    // With the last row taken away the cells must be too few, so that row holds at least one
    // picture.
    EXPECT_LT((layout.rows() - 1) * layout.columns(), c.count) << "an empty row";
    // A long label stands for all of them, so the boxes leave room for minutes of two digits and a
    // fraction of two.
    const int labelWidth = PixelFont::width("10:00.25", layout.labelScale());
    const int labelHeight = PixelFont::height(layout.labelScale());
    struct Box {
        int left, top, right, bottom;
    };
    std::vector<Box> boxes;
    for (int i = 0; i < c.count; ++i) {
        const auto panel = layout.panel(i);
        const auto label = layout.label(i);
        EXPECT_GE(label.y, panel.y + c.height) << "the label of " << i << " covers its picture";
        EXPECT_EQ(label.x, panel.x);
        // Below 48 pixels the label's width is left out of the box, so for such small pictures
        // only the label's height is checked against the neighbours.
        const int right = panel.x + std::max(c.width, c.width >= 48 ? labelWidth : 0);
        const Box box{panel.x, panel.y, right, label.y + labelHeight};
        EXPECT_GE(box.left, 1);
        EXPECT_GE(box.top, 1);
        EXPECT_LT(box.right, layout.sheetWidth()) << "picture " << i << " leaves the sheet";
        EXPECT_LT(box.bottom, layout.sheetHeight()) << "picture " << i << " leaves the sheet";
        for (std::size_t j = 0; j < boxes.size(); ++j) {
            const Box& other = boxes[j];
            // Right and bottom edges are exclusive, so boxes that merely touch count as apart.
            const bool apart = box.left >= other.right || other.left >= box.right || box.top >= other.bottom
                               || other.top >= box.bottom;
            EXPECT_TRUE(apart) << "pictures " << j << " and " << i << " overlap";
        }
        // Reading order means a lower row, or the same row further right.
        if (i > 0) {
            const auto before = layout.panel(i - 1);
            EXPECT_TRUE(panel.y > before.y || (panel.y == before.y && panel.x > before.x))
                << "picture " << i << " is not after " << i - 1;
        }
        boxes.push_back(box);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, StoryboardSheet,
                         ::testing::Values(LayoutCase{320, 180, 61}, LayoutCase{64, 36, 8}, LayoutCase{64, 36, 1},
                                           LayoutCase{1600, 900, 3}, LayoutCase{1, 1, 5}, LayoutCase{90, 160, 40},
                                           LayoutCase{320, 180, 7}));

TEST(StoryboardSheet, IsAboutAsWideForItsHeightAsAScreen)
{
    for (const LayoutCase c : {LayoutCase{320, 180, 61}, LayoutCase{64, 36, 120}, LayoutCase{90, 160, 40}}) {
        const StoryboardLayout layout(c.width, c.height, c.count);
        const double aspect = static_cast<double>(layout.sheetWidth()) / static_cast<double>(layout.sheetHeight());
        EXPECT_GT(aspect, 1.2) << c.width << "x" << c.height << " times " << c.count;
        EXPECT_LT(aspect, 2.4) << c.width << "x" << c.height << " times " << c.count;
    }
}

TEST(StoryboardSheet, LabelsGrowWithThePictures)
{
    EXPECT_EQ(StoryboardLayout(64, 36, 4).labelScale(), 1);
    const StoryboardLayout large(1600, 900, 4);
    // For a height of 900 the label must be 45 to 90 pixels high.
    EXPECT_GE(PixelFont::height(large.labelScale()), 900 / 20) << "a label too small to read beside its picture";
    EXPECT_LE(PixelFont::height(large.labelScale()), 900 / 10);
}

} // namespace
