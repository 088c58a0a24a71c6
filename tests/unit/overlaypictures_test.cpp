#include "overlay/overlaypictures.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int Width = 300;
constexpr int Height = 100;

// The rows of the timeline picture, from drawTimeline's layout.
constexpr int CameraRow = Height - KeyRows;
constexpr int CharacterRow = Height - KeyRows / 2;
constexpr int WaveMiddle = (4 + (Height - KeyRows - 4)) / 2;

std::vector<int> columnsWith(const Picture& picture, int row, std::uint32_t colour)
{
    std::vector<int> columns;
    for (int x = 0; x < picture.width; ++x) {
        if (picture.at(x, row) == colour) {
            columns.push_back(x);
        }
    }
    return columns;
}

TEST(OverlayPictures, KeysAreTwoPixelMarksInTheirOwnRows)
{
    const std::vector<float> camera{0.0f, 150.0f};
    const std::vector<float> character{75.0f, 300.0f};
    const std::vector<float> clips{75.0f};
    TimelineMarks marks;
    marks.end = 300.0;
    marks.cameraKeys = camera;
    marks.characterKeys = character;
    marks.clipStarts = clips;
    Picture picture;
    drawTimeline(picture, marks, Width, Height);
    ASSERT_EQ(picture.width, Width);
    ASSERT_EQ(picture.height, Height);

    EXPECT_EQ(columnsWith(picture, CameraRow, overlaycolour::CameraKey), (std::vector<int>{0, 149, 150}))
        << "marks at either end are cut at the edge";
    EXPECT_EQ(columnsWith(picture, CharacterRow, overlaycolour::CharacterKey), (std::vector<int>{74, 75, 299}));
    // A clip start is drawn over the character's key at the same time, lower in the row.
    EXPECT_EQ(columnsWith(picture, Height - 1, overlaycolour::ClipStart), (std::vector<int>{74, 75}));
    EXPECT_EQ(columnsWith(picture, CharacterRow, overlaycolour::CameraKey), std::vector<int>{});
    EXPECT_EQ(columnsWith(picture, CameraRow, overlaycolour::CharacterKey), std::vector<int>{});
    EXPECT_EQ(picture.at(10, 10), 0u) << "transparent where nothing is drawn";
}

TEST(OverlayPictures, EachColumnOfTheWaveformShowsTheLoudestPeakItCovers)
{
    // Three peaks a column: the middle column holds the loudest of all.
    std::vector<float> peaks(3 * Width, 0.0f);
    peaks[3 * 150 + 1] = 1.0f;
    peaks[3 * 20] = 0.5f;
    TimelineMarks marks;
    marks.end = 300.0;
    marks.waveform = peaks;
    marks.waveformBucket = 300.0 / (3 * Width);
    Picture picture;
    drawTimeline(picture, marks, Width, Height);

    const auto height = [&picture](int column) {
        int filled = 0;
        for (int y = 0; y < Height; ++y) {
            filled += picture.at(column, y) == overlaycolour::Wave ? 1 : 0;
        }
        return filled;
    };
    const int band = Height - KeyRows - 8;
    EXPECT_EQ(height(150), band + 1) << "a full peak fills the band";
    EXPECT_NEAR(height(20), band / 2 + 1, 1);
    EXPECT_EQ(height(100), 1) << "silence is one row through the middle";
    EXPECT_EQ(picture.at(100, WaveMiddle), overlaycolour::Wave);
}

TEST(OverlayPictures, TheTimelineIsDrawnAgainOnlyWhenWhatItShowsChanges)
{
    std::vector<float> camera{1.0f, 2.0f};
    const std::vector<float> peaks(10, 0.5f);
    TimelineMarks marks;
    marks.end = 300.0;
    marks.cameraKeys = camera;
    DrawnMarks drawn;
    EXPECT_TRUE(drawn.changedBy(marks, Width, Height)) << "nothing drawn yet";
    drawn.remember(marks, Width, Height);
    EXPECT_FALSE(drawn.changedBy(marks, Width, Height));

    struct Case {
        const char* what;
        TimelineMarks marks;
        int width;
    };
    TimelineMarks withPeaks = marks;
    withPeaks.waveform = peaks;
    TimelineMarks longer = marks;
    longer.end = 310.0;
    for (const Case& c : {Case{"the peaks arrived", withPeaks, Width}, Case{"the show got longer", longer, Width},
                          Case{"the window got wider", marks, Width + 1}}) {
        EXPECT_TRUE(drawn.changedBy(c.marks, c.width, Height)) << c.what;
    }
    // The keys are not looked at, however many: a script put in place is told.
    const std::vector<float> moved{1.0f, 2.5f};
    TimelineMarks movedKey = marks;
    movedKey.cameraKeys = moved;
    EXPECT_FALSE(drawn.changedBy(movedKey, Width, Height));
    drawn.scriptChanged();
    EXPECT_TRUE(drawn.changedBy(movedKey, Width, Height));
    drawn.remember(movedKey, Width, Height);
    EXPECT_FALSE(drawn.changedBy(movedKey, Width, Height));
}

TEST(OverlayPictures, FrameGraphsPutTheNewestFrameAtTheRightAndTheHighestAtTheTop)
{
    FrameTimes frames;
    for (int i = 0; i < 10; ++i) {
        frames.add({1.0f, static_cast<float>(i) * 10.0f, 90.0f});
    }
    constexpr int GraphWidth = 150;
    constexpr int Gap = 4;
    constexpr int GraphHeight = 20;
    Picture picture;
    drawFrameGraphs(picture, frames, GraphWidth, GraphHeight, Gap);
    ASSERT_EQ(picture.width, 3 * GraphWidth + 2 * Gap);
    ASSERT_EQ(picture.height, GraphHeight);

    const auto line = [&picture](int column) {
        std::vector<int> rows;
        for (int y = 0; y < GraphHeight; ++y) {
            if (picture.at(column, y) == overlaycolour::GraphLine) {
                rows.push_back(y);
            }
        }
        return rows;
    };
    // Whole frames (the first graph) are all 90 ms, the highest: one line along the top, in
    // the columns of the last ten of 300 slots only.
    const int right = GraphWidth - 1;
    EXPECT_EQ(line(right), std::vector<int>{0});
    EXPECT_EQ(line(0), std::vector<int>{});
    EXPECT_EQ(picture.at(0, 0), overlaycolour::GraphBackground);
    EXPECT_EQ(picture.at(GraphWidth, 0), 0u) << "the gap is left transparent";
    // Update times (the second graph) are 1 ms against a floor of 1: the top too.
    EXPECT_EQ(line(GraphWidth + Gap + right), std::vector<int>{0});
    // Render times rise to 90 ms in the newest frame: the last column reaches the top.
    const std::vector<int> newest = line(2 * (GraphWidth + Gap) + right);
    ASSERT_FALSE(newest.empty());
    EXPECT_EQ(newest.front(), 0);
}

} // namespace
