// Inputs the fuzz targets (fuzz/) found faults with, kept so the faults stay fixed.
#include "script/animationscript.h"

#include "support/logcapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct AnimationSettingsCase {
    const char* name;
    const char* text;
    AnimationSettings expected;
    bool reported;
};

void PrintTo(const AnimationSettingsCase& c, std::ostream* os)
{
    *os << c.name;
}

class NonFiniteAnimationSettings : public ::testing::TestWithParam<AnimationSettingsCase> {};

// "nan", "inf" and values beyond a float's range read as numbers; taken as they were, the
// clock became an infinity (or a NaN at a zero frame time) and the show stalled.
TEST_P(NonFiniteAnimationSettings, FallBackToTheDefaults)
{
    const AnimationSettingsCase& c = GetParam();
    const auto path
        = std::filesystem::temp_directory_path() / (std::string("quillmoor_fuzzregression_") + c.name + ".ini");
    std::ofstream(path) << c.text;

    const LogCapture log;
    const AnimationSettings settings = animationSettingsIn(settingsText(path.string()), path.string());
    const std::string output = log.text();
    std::filesystem::remove(path);

    EXPECT_EQ(settings.speed, c.expected.speed);
    EXPECT_EQ(settings.timeOffset, c.expected.timeOffset);
    EXPECT_EQ(settings.ticksPerSecond, c.expected.ticksPerSecond);
    EXPECT_EQ(output.find("ticksPerSecond") != std::string::npos, c.reported) << output;
}

INSTANTIATE_TEST_SUITE_P(
    Fuzzed, NonFiniteAnimationSettings,
    ::testing::Values(
        AnimationSettingsCase{"infinite_speed", "[Animation]\nspeed=inf", {1.0f, 0.0f, 24.0f}, false},
        AnimationSettingsCase{"nan_speed", "[Animation]\nspeed = nan\ntimeOffset = 5\n", {1.0f, 5.0f, 24.0f}, false},
        AnimationSettingsCase{"infinite_offset", "[Animation]\ntimeOffset = -inf\n", {1.0f, 0.0f, 24.0f}, false},
        AnimationSettingsCase{"offset_beyond_float", "[Animation]\ntimeOffset = 1e39\n", {1.0f, 0.0f, 24.0f}, false},
        AnimationSettingsCase{"largest_float_speed",
                              "[Animation]\nspeed = 3.4e38\n",
                              {MaximumSpeed, 0.0f, 24.0f},
                              false},
        AnimationSettingsCase{"ticks_beyond_float", "[Animation]\nticksPerSecond = 1e39\n", {1.0f, 0.0f, 24.0f}, true}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
