/*
 * Checks that writing values into one section of a settings text changes those values and nothing
 * else. The first test works on strings alone: withSettings returns the new text, which is
 * compared byte for byte. The second goes through setSettings, which does the same to a file on
 * disk and gives the reason through whyNot when it fails.
 */
#include "app/settingsedit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using Values = std::vector<std::pair<std::string, std::string>>;

// The order counts: values that the section lacks are added in this order.
const Values tempo = {{"beatsPerMinute", "120"}, {"beatsPerBar", "4"}, {"firstBeat", "0.25"}};

TEST(SettingsEdit, SetsValuesAndKeepsEveryOtherByte)
{
    struct Case {
        const char* what;
        std::string before;
        std::string after;
    };
    // In the second case beatsPerBar and firstBeat are rewritten on their own lines, even the one
    // written with a colon, while beatsPerMinute is new and goes after the section's last value.
    // The 99 in SecondTrack stays, because a name is looked for only within the section asked for.
    const Case cases[] = {
        {"values added after the section's last one, before its comments and the next section",
         "; mine\n[FirstTrack]\nfile = music/a.mp3 ; the waltz\n\n; tempo below\n[Timeline]\nend = 25\n",
         "; mine\n[FirstTrack]\nfile = music/a.mp3 ; the waltz\nbeatsPerMinute = 120\nbeatsPerBar = 4\n"
         "firstBeat = 0.25\n\n; tempo below\n[Timeline]\nend = 25\n"},
        {"values replaced on their own lines, others and their spacing kept",
         "[FirstTrack]\nbeatsPerBar=3\n  file  =  x.mp3\nfirstBeat : 9\n[SecondTrack]\nbeatsPerMinute = 99\n",
         "[FirstTrack]\nbeatsPerBar = 4\n  file  =  x.mp3\nfirstBeat = 0.25\nbeatsPerMinute = 120\n[SecondTrack]\n"
         "beatsPerMinute = 99\n"},
        {"a missing section added at the end", "[Animation]\nspeed = 1",
         "[Animation]\nspeed = 1\n\n[FirstTrack]\nbeatsPerMinute = 120\nbeatsPerBar = 4\nfirstBeat = 0.25\n"},
        {"an empty file", "", "[FirstTrack]\nbeatsPerMinute = 120\nbeatsPerBar = 4\nfirstBeat = 0.25\n"},
        {"the file's own line ends", "[FirstTrack]\r\nfile = a.mp3\r\nfirstBeat = 1\r\n",
         "[FirstTrack]\r\nfile = a.mp3\r\nfirstBeat = 0.25\r\nbeatsPerMinute = 120\r\nbeatsPerBar = 4\r\n"},
        {"a last line without its line end", "[FirstTrack]\nfile = a.mp3",
         "[FirstTrack]\nfile = a.mp3\nbeatsPerMinute = 120\nbeatsPerBar = 4\nfirstBeat = 0.25\n"},
        {"a commented-out value is left as it is; a section without values gets them first",
         "[FirstTrack]\n; beatsPerMinute = 60\n",
         "[FirstTrack]\nbeatsPerMinute = 120\nbeatsPerBar = 4\nfirstBeat = 0.25\n; beatsPerMinute = 60\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(withSettings(c.before, "FirstTrack", tempo), c.after) << c.what;
    }
}

TEST(SettingsEdit, TheFileIsReplacedWholeAndNothingIsLeftBeside)
{
    const auto folder = std::filesystem::temp_directory_path() / ("quillmoor_settingsedit_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto path = folder / "settings.ini";
    // The unnamed stream closes when the statement ends, so the text is on disk before setSettings
    // reads it.
    std::ofstream(path) << "[FirstTrack]\nfile = a.mp3\n";
    std::string whyNot;
    ASSERT_TRUE(setSettings(path.string(), "FirstTrack", tempo, whyNot)) << whyNot;
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    EXPECT_EQ(text.str(), "[FirstTrack]\nfile = a.mp3\nbeatsPerMinute = 120\nbeatsPerBar = 4\nfirstBeat = 0.25\n");
    // The one entry is settings.ini itself; a helper file left over from the replacing would make
    // it two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);

    // The folder "missing" was not made, so there is nowhere to write and the call has to fail
    // with a reason.
    EXPECT_FALSE(setSettings((folder / "missing" / "settings.ini").string(), "FirstTrack", tempo, whyNot));
    EXPECT_NE(whyNot.find("cannot write"), std::string::npos) << whyNot;
    std::filesystem::remove_all(folder);
}

} // namespace
