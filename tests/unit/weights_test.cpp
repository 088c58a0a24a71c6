/*
 * Checks that weights are divided by their sum, so 1 and 1 become 0.5 each, and that a record
 * whose sum is zero or not a number becomes all zeros instead of spreading non-numbers.
 */
#include "draw/weights.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

TEST(Weights, NormalisesRecordsAndLeavesUnitSumsAlone)
{
    std::vector<BoneWeights> records{
        {{0.5f, 0.25f, 0.25f, 0, 0, 0, 0}},
        {{1, 1, 0, 0, 0, 0, 0}},
        {{0, 0, 0, 0, 0, 0, 0}},
        {{std::numeric_limits<float>::quiet_NaN(), 1, 0, 0, 0, 0, 0}},
    };
    normaliseWeights(records);
    EXPECT_EQ(records[0], (BoneWeights{{0.5f, 0.25f, 0.25f, 0, 0, 0, 0}}));
    EXPECT_EQ(records[1], (BoneWeights{{0.5f, 0.5f, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(records[2], BoneWeights{}) << "a vertex no bone moves keeps zeros, never non-numbers";
    EXPECT_EQ(records[3], BoneWeights{});
}

} // namespace
