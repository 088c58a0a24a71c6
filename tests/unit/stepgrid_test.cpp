/*
 * Checks that step grids made for different start times agree frame by frame when the starts fall
 * on whole frames.
 */
#include "engine/stepgrid.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(StepGrid, RunsStartedOnWholeFramesShareTheGridThroughZero)
{
    const StepGrid from95 = StepGrid::through(95.0, 30.0);
    const StepGrid from100 = StepGrid::through(100.0, 30.0);
    EXPECT_EQ(from95.origin, 0.0);
    EXPECT_EQ(from100.origin, 0.0);
    const std::int64_t first95 = from95.stepAt(95.0);
    const std::int64_t first100 = from100.stepAt(100.0);
    // At 30 steps a second, 95 s is step 2850 and 100 s is step 3000.
    EXPECT_EQ(first100 - first95, 150);
    for (std::int64_t k = 0; k < 300; ++k) {
        EXPECT_EQ(from95.time(first95 + 150 + k), from100.time(first100 + k)) << "frame " << k;
    }

    // 100.01 * 30 is 3000.3, no whole step, so the origin stays at the start.
    const StepGrid between = StepGrid::through(100.01, 30.0);
    EXPECT_EQ(between.origin, 100.01) << "a start between frames keeps its own grid";
    EXPECT_EQ(between.stepAt(100.01), 0);
    EXPECT_EQ(between.time(0), 100.01f);
}

} // namespace
