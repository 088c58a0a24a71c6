/*
 * Checks the one-line summary of where a capture's time went: seconds are summed per stage, then
 * printed as whole percentages of the total.
 */
#include "capture/capturestages.h"

#include <gtest/gtest.h>

namespace {

TEST(CaptureStages, SaysEachStagesShareAndTheWaitsOnOneLine)
{
    CaptureStages stages;
    stages.add(CaptureStages::Drawing, 6.0);
    stages.add(CaptureStages::Drawing, 2.0);
    stages.add(CaptureStages::ReadingBack, 1.0);
    stages.add(CaptureStages::Encoding, 2.5);
    stages.add(CaptureStages::Mixing, 0.04);
    // Drawing adds up to 8 of 10 s, so 80 %. Mixing's 0.04 s is 0.4 % and prints as 0 %.
    EXPECT_EQ(stages.describe(10.0, 0.5, 7.0),
              "Capture stages, share of its 10.0 s: drawing 80 %, reading back 10 %, converting 0 %, encoding "
              "pictures 25 %, mixing sound 0 %, encoding sound 0 %; drawing waited 5 % for the writer, the writer "
              "70 % for pictures.");
}

} // namespace
