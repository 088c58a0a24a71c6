/*
 * Writes small settings files, reads them back through settingsText and windowSettingsIn, and
 * checks the values together with the lines logged about bad ones. A value that cannot be used
 * leaves its default standing and costs one logged line, while absent values fall back silently.
 * The last test covers the separate check that explains why a size can make no window.
 */
#include "app/windowsettings.h"
#include "script/animationscript.h"
#include "support/logcapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>

namespace {

// Numbers too large for an int are expected to stop at these limits, not to wrap round.
constexpr int Largest = std::numeric_limits<int>::max();
constexpr int Smallest = std::numeric_limits<int>::min();

struct SettingsCase {
    const char* name;
    const char* text; // nullptr: no settings file at all
    WindowSettings expected;
    // Values that are not what they must be, each said on one line.
    int lines = 0;
};

void PrintTo(const SettingsCase& c, std::ostream* os)
{
    *os << c.name;
}

class WindowSettingsTest : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(WindowSettingsTest, ReadsValuesAndFallsBackToDefaults)
{
    const SettingsCase& c = GetParam();
    // The case's name is part of the file name, so cases do not write over each other's files.
    const auto path = std::filesystem::temp_directory_path() / (std::string("quillmoor_settings_") + c.name + ".ini");
    // A file left by an earlier run would otherwise be read by the case that needs none.
    std::filesystem::remove(path);
    if (c.text != nullptr) {
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before it is read.
        std::ofstream(path) << c.text;
    }

    // Must exist before the settings are read, or their messages would be missed.
    const LogCapture log;
    const WindowSettings s = windowSettingsIn(settingsText(path.string()), path.string());

    EXPECT_EQ(s.width, c.expected.width);
    EXPECT_EQ(s.height, c.expected.height);
    EXPECT_EQ(s.fullscreen, c.expected.fullscreen);
    EXPECT_EQ(s.samples, c.expected.samples);
    // Rows that give no count expect 0, so a needless complaint fails the test as well.
    ASSERT_EQ(log.messages().size(), static_cast<std::size_t>(c.lines)) << log.text();
    for (const LogCapture::Message& message : log.messages()) {
        EXPECT_NE(message.text.find(" in " + path.string() + " is not "), std::string::npos) << message.text;
        EXPECT_NE(message.text.find("; using "), std::string::npos) << message.text;
    }
    std::filesystem::remove(path);
}

// Of a key given twice the first counts, and the bad second one is not even reported. 4294967297
// is 2^32 + 1 and would wrap to 1 if merely cut to 32 bits; 0x100000004 would likewise become 4. A
// line that is no key is skipped without a message. GoogleTest allows only letters, digits and
// underscores in the names built from these rows.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowSettingsTest,
    ::testing::Values(
        SettingsCase{"missing", nullptr, {1600, 900, false, 1}},
        // A number is the whole value, read as C's strtol with base 0 reads it.
        SettingsCase{"hex", "[WindowParams]\nwidth = 0x400\n", {1024, 900, false, 1}},
        SettingsCase{"octal", "[WindowParams]\nwidth = 010\n", {8, 900, false, 1}},
        SettingsCase{"garbage", "[WindowParams]\nwidth = abc\n", {1600, 900, false, 1}, 1},
        SettingsCase{"trailing_letters", "[WindowParams]\nwidth = 800px\nheight = 600.5\n", {1600, 900, false, 1}, 2},
        SettingsCase{"given_twice", "[WindowParams]\nwidth = 320\nwidth = 320px\n", {320, 900, false, 1}},
        SettingsCase{"comment", "[WindowParams]\nwidth = 1280 ; wide enough\n", {1280, 900, false, 1}},
        SettingsCase{"case", "[windowparams]\nWidth = 800\nHEIGHT: 600\nSamples = 4\n", {800, 600, false, 4}},
        SettingsCase{"yes", "[WindowParams]\nfullscreen = Yes\n", {1600, 900, true, 1}},
        SettingsCase{"on", "[WindowParams]\nfullscreen = ON\n", {1600, 900, true, 1}},
        SettingsCase{"two", "[WindowParams]\nfullscreen = 2\n", {1600, 900, false, 1}, 1},
        SettingsCase{"broken_line", "[WindowParams]\nthis line is not a key\nheight = 720\n", {1600, 720, false, 1}},
        SettingsCase{"other_section", "[Animation]\nwidth = 10\n", {1600, 900, false, 1}},
        SettingsCase{"beyond_32_bits",
                     "[WindowParams]\nwidth = 4294967297\nheight = -4294967297\nsamples = 0x100000004\n",
                     {Largest, Smallest, false, Largest}},
        SettingsCase{"beyond_64_bits", "[WindowParams]\nwidth = 99999999999999999999999\n", {Largest, 900, false, 1}}),
    [](const auto& param) { return std::string(param.param.name); });

// The line after "Could not create window." names the side that can make no window; sizes
// that could make one (too large ones fail for the driver's reasons, not the setting's) say nothing.
TEST(WindowSizeProblem, NamesTheSideBelowOne)
{
    const std::string path = "./assets/settings.ini";
    const struct {
        int width;
        int height;
        // Null where no problem may be reported.
        const char* says;
    } cases[] = {
        {0, 900, "width = 0 in ./assets/settings.ini can make no window: its sides must be at least 1 pixel."},
        {1600, 0, "height = 0 in ./assets/settings.ini can make no window: its sides must be at least 1 pixel."},
        {-1, 900, "width = -1 in ./assets/settings.ini can make no window: its sides must be at least 1 pixel."},
        {1600, -900, "height = -900 in ./assets/settings.ini can make no window: its sides must be at least 1 pixel."},
        {1, 1, nullptr},
        {100000, 100000, nullptr},
    };
    for (const auto& c : cases) {
        WindowSettings settings;
        settings.width = c.width;
        settings.height = c.height;
        const std::optional<std::string> problem = windowSizeProblem(settings, path);
        if (c.says == nullptr) {
            EXPECT_FALSE(problem) << c.width << "x" << c.height;
        } else {
            // Comparing optionals lets a missing message fail the test without being dereferenced.
            EXPECT_EQ(problem, std::optional<std::string>(c.says)) << c.width << "x" << c.height;
        }
    }
}

} // namespace
