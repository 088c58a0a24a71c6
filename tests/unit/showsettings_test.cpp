#include "app/settingsfollower.h"
#include "app/showsettings.h"

#include "support/logcapture.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class SettingsFile : public ::testing::Test {
protected:
    void write(const std::string& text) const { std::ofstream(path) << text; }
    void TearDown() override { fs::remove(path); }

    // The lines said that name `setting`.
    static std::vector<std::string> about(const LogCapture& log, const std::string& setting)
    {
        std::vector<std::string> said;
        for (const std::string& line : log.lines()) {
            if (line.find(setting) != std::string::npos) {
                said.push_back(line);
            }
        }
        return said;
    }

    const fs::path path = fs::temp_directory_path() / ("quillmoor_showsettings_" + std::to_string(getpid()) + ".ini");
};

// One bad value in each part of the file, the animation's `speed` as given.
std::string badInEveryPart(const std::string& speed)
{
    return "[WindowParams]\nwidth = wide\n[Timeline]\nfadeStart = soon\n[Animation]\nspeed = " + speed
           + "\n[FirstTrack]\nbeatsPerMinute = 90\nbeatsPerBar = many\n";
}

// The start-up reading says each bad value once; a reading while the show plays takes, and
// says, only what the playing show follows, so the window's and the music's lines are not
// said again.
TEST_F(SettingsFile, EachReadingTakesItsPartsOnceAndSaysTheirBadValuesOnce)
{
    write(badInEveryPart("2abc"));
    const LogCapture log;
    ShowSettings settings(path.string());
    for (const char* setting : {"width = wide", "fadeStart = soon", "speed = 2abc", "beatsPerBar = many"}) {
        EXPECT_THAT(about(log, setting), ::testing::ElementsAre(::testing::HasSubstr(path.string()))) << setting;
    }
    EXPECT_EQ(settings.window().width, WindowSettings{}.width);
    EXPECT_EQ(settings.animation().speed, 1.0f);
    ASSERT_TRUE(settings.tempos().first);
    EXPECT_EQ(settings.tempos().first->beatsPerMinute, 90.0);
    EXPECT_TRUE(settings.namesTempo("FirstTrack"));
    EXPECT_FALSE(settings.namesTempo("SecondTrack"));

    write(badInEveryPart("3") + "[SecondTrack]\nbeatsPerMinute = 120\n");
    const std::uint64_t started = settings.reading();
    settings.readAgain();
    EXPECT_NE(settings.reading(), started);
    EXPECT_EQ(settings.animation().speed, 3.0f) << "the file as it is now";
    EXPECT_TRUE(settings.tempos().second);
    EXPECT_EQ(about(log, "width = wide").size(), 1u);
    EXPECT_EQ(about(log, "fadeStart = soon").size(), 1u);
    EXPECT_EQ(about(log, "beatsPerBar = many").size(), 2u);

    const std::uint64_t again = settings.reading();
    settings.readTempos();
    EXPECT_EQ(settings.reading(), again) << "the tempos alone are no reading to follow";
    EXPECT_EQ(about(log, "beatsPerBar = many").size(), 3u);
    EXPECT_EQ(about(log, "speed = 2abc").size(), 1u);
}

// A transport over the music plan of `settings`, whose files cannot be played.
std::unique_ptr<Transport> silentTransport(const ShowSettings& settings)
{
    return std::make_unique<Transport>(
        std::make_unique<Soundtrack>(DeviceChoice::None, "/nonexistent/", settings.music(), false));
}

// A time offset at or past the end of the show is one line, and the show starts at 0.
TEST_F(SettingsFile, ATimeOffsetPastTheEndStartsTheShowAtZero)
{
    struct Case {
        const char* offset;
        float starts;
        bool said;
    };
    for (const Case& c :
         {Case{"0", 0.0f, false}, Case{"9.5", 9.5f, false}, Case{"10", 0.0f, true}, Case{"25", 0.0f, true}}) {
        write(std::string("[Timeline]\nend = 10\n[Animation]\ntimeOffset = ") + c.offset + "\n");
        const LogCapture log;
        SettingsFollower follower{ShowSettings(path.string())};
        const std::unique_ptr<Transport> transport = silentTransport(follower.settings());
        follower.read();
        follower.follow(*transport);
        EXPECT_EQ(transport->clock().timeOffset(), c.starts) << c.offset;
        const std::vector<std::string> said = about(log, "past the end");
        EXPECT_EQ(said,
                  c.said ? std::vector<std::string>{"Error: timeOffset = " + std::string(c.offset) + " in "
                                                    + path.string() + " is past the end of the show (10 s); using 0."}
                         : std::vector<std::string>{})
            << c.offset;
    }
}

// The script followed again and again (the show's own edits) reads no settings and says no
// bad value again; the file read again (F2, a save) says each once more, and the transport
// takes what it says now.
TEST_F(SettingsFile, ABadSettingIsSaidOnceAcrossTenEditsAndAgainForAReadingAgain)
{
    write("[Timeline]\nend = 10\n[Animation]\ntimeOffset = 30\nspeed = 2abc\n"
          "[FirstTrack]\nbeatsPerMinute = 90abc\n");
    const LogCapture log;
    SettingsFollower follower{ShowSettings(path.string())};
    const std::unique_ptr<Transport> transport = silentTransport(follower.settings());
    follower.read();
    for (int edit = 0; edit < 10; ++edit) {
        follower.follow(*transport);
        EXPECT_TRUE(follower.beats(transport->timeline()).empty()) << edit;
    }
    for (const char* setting : {"timeOffset = 30", "speed = 2abc", "beatsPerMinute = 90abc"}) {
        EXPECT_EQ(about(log, setting).size(), 1u) << setting << "\n" << log.text();
    }
    EXPECT_EQ(transport->clock().speed(), 1.0f);

    write("[Timeline]\nend = 10\n[Animation]\ntimeOffset = 30\nspeed = 2\n[FirstTrack]\nbeatsPerMinute = 90abc\n");
    EXPECT_EQ(follower.read().speed, 2.0f);
    follower.follow(*transport);
    EXPECT_EQ(transport->clock().speed(), 2.0f);
    for (const char* setting : {"timeOffset = 30", "beatsPerMinute = 90abc"}) {
        EXPECT_EQ(about(log, setting).size(), 2u) << setting << "\n" << log.text();
    }
}

} // namespace
