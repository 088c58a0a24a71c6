#include "engine/basegeometry.h"

#include <gtest/gtest.h>

// The attribute layout's arithmetic, without a GL context.
namespace {

TEST(ComponentSize, IsFourForThirtyTwoBitTypesAndZeroOtherwise)
{
    EXPECT_EQ(componentSize(GL_FLOAT), 4u);
    EXPECT_EQ(componentSize(GL_INT), 4u);
    EXPECT_EQ(componentSize(GL_UNSIGNED_INT), 4u);
    EXPECT_EQ(componentSize(GL_SHORT), 0u);
    EXPECT_EQ(componentSize(GL_DOUBLE), 0u);
    EXPECT_EQ(componentSize(GL_UNSIGNED_BYTE), 0u);
}

} // namespace
