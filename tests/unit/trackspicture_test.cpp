/*
 * Draws key rows into a picture in memory and reads single pixels back to check colours, beat
 * lines and the mapping from time to column. The fixture holds the rows, the folded flags and the
 * selection that its draw passes on, and tests change the selection or the grid before drawing.
 * The TimeSpan tests need no picture: they check the arithmetic of zooming and scrolling that
 * decides which seconds are shown.
 */
#include "overlay/trackspicture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Four rows over a 240-pixel timeline of a 10 s show at 24 ticks a second: a column is 1 tick.
struct TracksPictureTest : ::testing::Test {
    // Key times are in ticks, 24 to the second, so the Camera keys at 24 and 120 stand at 1 s and
    // 5 s.
    std::vector<ScriptRow> rows{{{"Camera", KeyframesField}, {24.0, 120.0}, {0, 1}},
                                {{"Orlo", ClipsField}, {48.0}, {0}},
                                {{"Windmill", KeyframesField}, {72.0, 200.0}, {0, 1}},
                                {{"Cart", KeyframesField}, {96.0}, {0}}};
    // Only the Windmill row is folded, which shifts the top of the row below it.
    std::vector<bool> folded{false, false, true, false};
    KeySelection selection;
    Picture picture;

    void draw(const BeatGrid& grid = BeatGrid())
    {
        drawTrackRows(picture, rows, folded, selection, grid, 24.0, TimeSpan{0.0, 10.0}, 240, "Camera");
    }
    // Takes the tops from TrackLayout with the same folded flags the drawing gets, so a test can
    // name a row without knowing its pixels.
    int middle(std::size_t row) const
    {
        int height = 0;
        const std::vector<int> tops = TrackLayout::rowTops(folded, height);
        return tops[row] + (folded[row] ? TrackLayout::FoldedHeight : TrackLayout::RowHeight) / 2;
    }
};

TEST_F(TracksPictureTest, EachKeyIsAMarkInItsRowsColourAndTheSelectedOnesAreWhite)
{
    selection.click({2, 1}, false);
    // The true keeps the key clicked before, so both end up selected: the Windmill key at tick 200
    // and the Camera key at tick 24.
    selection.click({0, 0}, true);
    draw();
    EXPECT_EQ(picture.height, 3 * TrackLayout::RowHeight + TrackLayout::FoldedHeight);
    EXPECT_EQ(picture.at(120, middle(0)), overlaycolour::CameraKey);
    EXPECT_EQ(picture.at(24, middle(0)), overlaycolour::SelectedKey);
    EXPECT_EQ(picture.at(48, middle(1)), overlaycolour::ClipStart);
    EXPECT_EQ(picture.at(72, middle(2)), overlaycolour::ObjectKey) << "a folded row still shows its keys";
    EXPECT_EQ(picture.at(200, middle(2)), overlaycolour::SelectedKey);
    EXPECT_EQ(picture.at(96, middle(3)), overlaycolour::ObjectKey);
    // Where no key is, the row's stripe; the rows take turns.
    EXPECT_EQ(picture.at(60, middle(0)), overlaycolour::RowLight);
    EXPECT_EQ(picture.at(60, middle(1)), overlaycolour::RowDark);
}

TEST_F(TracksPictureTest, BarsAreDrawnAcrossTheRowsAndBeatsOnlyWhereTheyStandApart)
{
    // 60 beats a minute in 2/4: a bar every 2 s (48 columns), a beat every second (24 columns).
    const MusicTimeline music(300.0, 72.0);
    draw(BeatGrid(music, {Tempo{60.0, 2, 0.0}, std::nullopt}));
    // 24 pixels a second: the beats stand apart.
    EXPECT_EQ(picture.at(48, 1), overlaycolour::BarLine);
    // Camera has a key at column 24 too, so the lines are read at y 1, near the row's top, and not
    // at its middle.
    EXPECT_EQ(picture.at(24, 1), overlaycolour::BeatLine);
    drawTrackRows(picture, rows, folded, selection, BeatGrid(music, {Tempo{60.0, 2, 0.0}, std::nullopt}), 24.0,
                  TimeSpan{0.0, 100.0}, 240, "Camera");
    // 2.4 pixels a second: bars only.
    EXPECT_EQ(picture.at(5, 1), overlaycolour::BarLine);
    // A beat at 1 s would fall at 2.4, in column 2, where the bare stripe shows instead. The bar
    // at 2 s falls at 4.8 and is drawn in column 5.
    EXPECT_EQ(picture.at(2, 1), overlaycolour::RowLight);
}

TEST_F(TracksPictureTest, ZoomedInTheRowsShowTheirSpanAcrossTheWholeWidth)
{
    // Seconds 2 to 6 over 240 columns: 60 columns a second.
    drawTrackRows(picture, rows, folded, selection, BeatGrid(), 24.0, TimeSpan{2.0, 6.0}, 240, "Camera");
    EXPECT_EQ(picture.at(1, middle(1)), overlaycolour::ClipStart) << "the clip at 2 s, where the span starts";
    // Tick 72 is 3 s, and (3 - 2) * 60 gives column 60.
    EXPECT_EQ(picture.at(60, middle(2)), overlaycolour::ObjectKey) << "the key at 3 s, a second in";
    EXPECT_EQ(picture.at(120, middle(3)), overlaycolour::ObjectKey) << "the key at 4 s, halfway";
    EXPECT_EQ(picture.at(180, middle(0)), overlaycolour::CameraKey) << "the key at 5 s";
    EXPECT_EQ(picture.at(0, middle(0)), overlaycolour::RowLight) << "the key at 1 s is outside: not drawn at the edge";
    EXPECT_EQ(picture.at(239, middle(2)), overlaycolour::RowLight) << "nor the key at 8.3 s";
}

// A zoom keeps the time under the pointer where it was across the rows, and neither a zoom
// nor a scroll leaves the show or comes below the shortest span.
TEST(TimeSpan, ZoomsAboutTheTimeUnderThePointerAndStaysWithinTheShow)
{
    struct Case {
        const char* name;
        TimeSpan span;
        double around;
        double factor;
        TimeSpan expected;
    };
    // Both sides shrink or grow by the factor: about 25, 0 to 100 halved becomes 25 - 12.5 and 25
    // + 37.5. A span of 4 s times 0.1 stops at 2 s. Zooming 10 to 30 out about 28 gives -44 to 36,
    // which is moved, not cut, to 0 to 80.
    const Case cases[] = {
        {"in, about the middle", {0.0, 100.0}, 50.0, 0.5, {25.0, 75.0}},
        {"in, about a quarter", {0.0, 100.0}, 25.0, 0.5, {12.5, 62.5}},
        {"in, as far as it goes", {40.0, 44.0}, 42.0, 0.1, {41.0, 43.0}},
        {"out", {10.0, 30.0}, 12.0, 4.0, {4.0, 84.0}},
        {"out, past the start", {10.0, 30.0}, 28.0, 4.0, {0.0, 80.0}},
        {"out, past both ends", {10.0, 30.0}, 20.0, 10.0, {0.0, 100.0}},
        {"in, at the end", {50.0, 100.0}, 100.0, 0.5, {75.0, 100.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TimeSpan zoomed = c.span.zoomed(c.around, c.factor, 100.0);
        EXPECT_DOUBLE_EQ(zoomed.from, c.expected.from);
        EXPECT_DOUBLE_EQ(zoomed.to, c.expected.to);
    }
    EXPECT_EQ((TimeSpan{20.0, 40.0}.scrolled(5.0, 100.0)), (TimeSpan{25.0, 45.0}));
    // The plain sum would be -30 to -10; the span keeps its 20 s and stops at the start.
    EXPECT_EQ((TimeSpan{20.0, 40.0}.scrolled(-50.0, 100.0)), (TimeSpan{0.0, 20.0}));
    EXPECT_EQ((TimeSpan{20.0, 40.0}.scrolled(90.0, 100.0)), (TimeSpan{80.0, 100.0}));
    EXPECT_EQ((TimeSpan{0.0, 100.0}.scrolled(0.0, 60.0)), (TimeSpan{0.0, 60.0})) << "a show grown shorter";
}

TEST(TimeSpan, ZoomedOutAsFarAsItWentInIsTheWholeShowAgain)
{
    constexpr double End = 241.8;
    for (const double around : {0.0, 0.37, 100.0, 241.8}) {
        TimeSpan span{0.0, End};
        for (int notch = 0; notch < 17; ++notch) {
            // Seventeen notches shrink 241.8 s to about 5.4 s, still above the 2 s limit, so the
            // zoom in is not cut short and the same number of notches out can undo it.
            span = span.zoomed(around, 1.0 / 1.25, End);
        }
        for (int notch = 0; notch < 17; ++notch) {
            span = span.zoomed(around, 1.25, End);
        }
        EXPECT_EQ(span, (TimeSpan{0.0, End})) << "about " << around;
    }
}

} // namespace
