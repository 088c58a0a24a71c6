/*
 * Checks a plain Material: the values it keeps from its constructor, its shadow default, and that
 * asking it for fragment data logs an error and still appends one record.
 */
#include "scene/material.h"

#include "support/logcapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(Material, BaseReportsTheMistakeAndAppendsZeros)
{
    const Material base(nullptr, {0.2f, 0.9f, 1.6f}, 3.0f);
    std::vector<FragmentData> records{FragmentData{{1, 1, 1, 1}, 1.0f, 1, 7}};

    const LogCapture log;
    base.setFragmentData(records);
    EXPECT_EQ(log.text(), "Error: Cannot set fragment data of base material.\n");
    EXPECT_EQ(log.messages().at(0).level, Log::Level::Error);

    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1], FragmentData{});
    // Comparing the bytes as well covers any padding, which the comparison of the fields above
    // cannot see.
    const unsigned char zeros[sizeof(FragmentData)] = {};
    EXPECT_EQ(std::memcmp(&records[1], zeros, sizeof(FragmentData)), 0);
}

TEST(Material, StartsWithShadowsOn)
{
    const Material base(nullptr, {0.2f, 0.9f, 1.6f}, 3.0f);
    EXPECT_TRUE(base._shadow);
    EXPECT_EQ(base._materialCoefficients, glm::vec3(0.2f, 0.9f, 1.6f));
    EXPECT_EQ(base._specularAlpha, 3.0f);
}

} // namespace
