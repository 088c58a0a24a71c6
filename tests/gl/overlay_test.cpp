/*
 * Checks the overlay's timeline from two sides. The static functions that turn a time into a
 * column and into clock text are compared with exact values; then an overlay is built, drawn into
 * an offscreen target, and the pixels are searched for the marker colours. Expected marker
 * positions come from timelineX, so the pixel test rests on the arithmetic pinned down by the
 * first test. The fixture gives the window the target's size beforehand, and build comes before
 * draw.
 */
#include "offscreen.h"
#include "overlay/overlay.h"
#include "support/glcontext.h"

#include <GLFW/glfw3.h>

#include <gmock/gmock.h>

#include <cmath>
#include <vector>

namespace {

constexpr int Width = 400;
constexpr int Height = 300;

class OverlayTest : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        glfwSetWindowSize(window(), Width, Height);
        glfwPollEvents();
    }
    void TearDown() override
    {
        glfwSetWindowSize(window(), 64, 64);
        GLTest::TearDown();
    }
};

// Centres of the runs of pixels of exactly `colour` along a row counted from the top.
std::vector<float> columnsOf(const Offscreen& target, int rowFromTop, std::array<unsigned char, 3> colour)
{
    std::vector<float> centres;
    int runStart = -1;
    // Goes one step past the last column so that a run touching the right edge is closed too; the
    // x < Width tests keep that extra step from reading a pixel or matching black.
    for (int x = 0; x <= Width; ++x) {
        const auto pixel = x < Width ? target.pixel(x, Height - 1 - rowFromTop) : std::array<unsigned char, 4>{};
        const bool match = x < Width && pixel[0] == colour[0] && pixel[1] == colour[1] && pixel[2] == colour[2];
        if (match && runStart < 0) {
            runStart = x;
        } else if (!match && runStart >= 0) {
            // Here x is one past the run, so columns 199 and 200 give (199 + 201) / 2 = 200, a
            // position in pixel edges like timelineX's.
            centres.push_back((static_cast<float>(runStart) + static_cast<float>(x)) / 2.0f);
            runStart = -1;
        }
    }
    return centres;
}

TEST(OverlayPlacement, TimesLieAlongTheTimelineInProportion)
{
    EXPECT_EQ(Overlay::timelineX(0.0, 300.0, 8.0f, 384.0f), 8.0f);
    // Half of the duration is half of the width past the left edge: 8 + 384 * 150 / 300 = 200.
    EXPECT_EQ(Overlay::timelineX(150.0, 300.0, 8.0f, 384.0f), 200.0f);
    EXPECT_EQ(Overlay::timelineX(300.0, 300.0, 8.0f, 384.0f), 392.0f);
    EXPECT_EQ(Overlay::timelineX(-5.0, 300.0, 8.0f, 384.0f), 8.0f) << "clamped";
    EXPECT_EQ(Overlay::timelineX(400.0, 300.0, 8.0f, 384.0f), 392.0f) << "clamped";
    EXPECT_EQ(Overlay::clockText(0.0), "0:00.00");
    EXPECT_EQ(Overlay::clockText(303.83), "5:03.83");
    // Hundredths are cut off, not rounded; rounding would carry this into the next minute.
    EXPECT_EQ(Overlay::clockText(59.999), "0:59.99");
}

TEST_F(OverlayTest, DrawsTheCurrentTimeAndTheFinaleWhereTheyLieOnTheTimeline)
{
    Overlay overlay(window());
    overlay.setShown(true);
    const Offscreen target(Width, Height);
    OverlayState state;
    state.time = 100.0f;
    state.end = 300.0;
    state.fadeStart = 226.611;
    state.finaleStart = 231.83333;
    const std::vector<float> cameraKeys{50.0f};
    state.cameraKeys = cameraKeys;
    overlay.build(state);
    overlay.draw();

    const Overlay::Area& area = overlay.timelineArea();
    ASSERT_GT(area.width, Width * 0.9f);
    ASSERT_GT(area.bottom, area.top + 30.0f);
    ASSERT_LE(area.bottom, static_cast<float>(Height));
    // Through the middle of the timeline, above the rows of keys.
    const int row = static_cast<int>(area.top + 10.0f);
    const auto now = columnsOf(target, row, {255, 255, 255});
    const auto finale = columnsOf(target, row, {255, 64, 64});
    // A marker must be one unbroken run, and the element reads below need a non-empty vector.
    ASSERT_EQ(now.size(), 1u);
    ASSERT_EQ(finale.size(), 1u);
    EXPECT_NEAR(now[0], Overlay::timelineX(100.0, 300.0, area.left, area.width), 1.5);
    EXPECT_NEAR(finale[0], Overlay::timelineX(231.83333, 300.0, area.left, area.width), 1.5);
    EXPECT_NEAR(finale[0] - now[0], area.width * (231.83333f - 100.0f) / 300.0f, 2.0);

    // The keys come from a picture of the timeline: upright, in their row at the bottom.
    const auto cameraKey = columnsOf(target, static_cast<int>(area.bottom) - KeyRows + 2, {250, 220, 60});
    ASSERT_EQ(cameraKey.size(), 1u);
    EXPECT_NEAR(cameraKey[0], Overlay::timelineX(50.0, 300.0, area.left, area.width), 1.5);
    EXPECT_TRUE(columnsOf(target, row, {250, 220, 60}).empty()) << "no key above its row";
}

} // namespace
