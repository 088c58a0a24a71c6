#include "overlay/trackspicture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Four rows over a 240-pixel timeline of a 10 s show at 24 ticks a second: a column is 1 tick.
struct TracksPictureTest : ::testing::Test {
    std::vector<ScriptRow> rows{{{"Camera", KeyframesField}, {24.0, 120.0}},
                                {{"Orlo", ClipsField}, {48.0}},
                                {{"Windmill", KeyframesField}, {72.0, 200.0}},
                                {{"Cart", KeyframesField}, {96.0}}};
    std::vector<bool> folded{false, false, true, false};
    KeySelection selection;
    Picture picture;

    void draw(const BeatGrid& grid = BeatGrid())
    {
        drawTrackRows(picture, rows, folded, selection, grid, 24.0, 10.0, 240, "Camera");
    }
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
    EXPECT_EQ(picture.at(24, 1), overlaycolour::BeatLine);
    drawTrackRows(picture, rows, folded, selection, BeatGrid(music, {Tempo{60.0, 2, 0.0}, std::nullopt}), 24.0, 100.0,
                  240, "Camera");
    // 2.4 pixels a second: bars only.
    EXPECT_EQ(picture.at(5, 1), overlaycolour::BarLine);
    EXPECT_EQ(picture.at(2, 1), overlaycolour::RowLight);
}

} // namespace
