/*
 * Checks that the default height follows the window's proportions and stays at least 1 for
 * extremely wide windows.
 */
#include "capture/storyboardoptions.h"

#include <gtest/gtest.h>

namespace {

TEST(StoryboardOptions, DefaultPicturesKeepTheWindowsProportions)
{
    EXPECT_EQ(StoryboardOptions::defaultHeight(1600, 900), 180);
    EXPECT_EQ(StoryboardOptions::defaultHeight(1000, 1000), StoryboardOptions::DefaultWidth);
    EXPECT_EQ(StoryboardOptions::defaultHeight(16384, 1), 1);
}

} // namespace
