#include "script/scriptsession.h"

#include "scriptfolder.h"
#include "support/logcapture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

using ScriptSessionTest = ScriptFolder;

TEST_F(ScriptSessionTest, ReloadSwapsInAGoodScriptWholeAndKeepsTheLastGoodOneOtherwise)
{
    write(R"({"Camera": {"ObjectAnimation": [[0, [0, 0, 0], [0, 0, 0], 10]]}})");
    ScriptSession session(assetRoot(), root, settingsFile());
    ASSERT_TRUE(session.load());
    EXPECT_EQ(session.cameraTrack().keys.size(), 1u);
    const std::uint64_t first = session.revision();

    write(TwoMembers);
    ASSERT_TRUE(session.reload());
    EXPECT_EQ(session.cameraTrack().keys.size(), 2u);
    EXPECT_EQ(session.rows().size(), 2u);
    EXPECT_FLOAT_EQ(session.end(), 2.0f);
    EXPECT_EQ(session.text(), TwoMembers);
    EXPECT_NE(session.revision(), first) << "a script put in place has a revision of its own";
    const std::uint64_t reloaded = session.revision();
    ASSERT_TRUE(session.placeCameraKey(0.0, "[0, [4, 5, 6], [0, 0, 0], 10]"));
    EXPECT_NE(session.revision(), reloaded) << "an edit is a script of its own";
    const std::string edited = session.text();
    const std::uint64_t second = session.revision();

    write(R"({"Camera": {"ObjectAnimation": [[0, [0, 0)");
    EXPECT_FALSE(session.reload());
    EXPECT_FALSE(session.reading());
    EXPECT_FALSE(session.update()) << "a failed read is reported once and not swapped in later";
    EXPECT_EQ(session.cameraTrack().keys.size(), 2u);
    EXPECT_EQ(session.rows().size(), 2u);
    EXPECT_EQ(session.text(), edited);
    EXPECT_EQ(session.revision(), second) << "the script kept keeps its revision";
}

// K in a script without a camera track makes the track, for the camera object, and undo takes
// it away byte for byte; a scene without a camera object gets one line saying what to add.
TEST_F(ScriptSessionTest, TheFirstCameraKeyMakesTheCamerasTrack)
{
    const std::string windmill = "{\n  \"Windmill\": {\n    \"ObjectAnimation\": [\n      [24, [0, 0, 0], [0, 0, 0]]\n"
                                 "    ]\n  }\n}\n";
    write(windmill);
    ScriptSession session(assetRoot(), root, settingsFile());
    ASSERT_TRUE(session.load());
    ASSERT_TRUE(session.cameraMember().empty());
    ASSERT_TRUE(session.placeCameraKey(48.0, "[48, [ 1, 2, 3 ], [ 30, 40, 0 ], 10]"));
    EXPECT_EQ(session.text(), "{\n  \"Windmill\": {\n    \"ObjectAnimation\": [\n      [24, [0, 0, 0], [0, 0, 0]]\n"
                              "    ]\n  },\n  \"Camera\": {\n    \"ObjectAnimation\": [\n"
                              "      [48, [ 1, 2, 3 ], [ 30, 40, 0 ], 10]\n    ]\n  }\n}\n");
    EXPECT_EQ(session.cameraMember(), "Camera");
    ASSERT_EQ(session.cameraTrack().keys.size(), 1u);
    EXPECT_EQ(session.cameraTrack().keys[0].position, glm::vec3(1, 2, 3));
    ASSERT_TRUE(session.undo());
    EXPECT_EQ(session.text(), windmill);

    SceneObject bare("Root", glm::mat4(1.0f), nullptr);
    new SceneObject("Windmill", glm::mat4(1.0f), &bare);
    ScriptSession without(assetRoot(), bare, settingsFile());
    ASSERT_TRUE(without.load());
    const LogCapture log;
    EXPECT_FALSE(without.placeCameraKey(48.0, "[48, [ 1, 2, 3 ], [ 30, 40, 0 ], 10]"));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_THAT(log.lines()[0], ::testing::HasSubstr("no object named \"Camera\""));
    EXPECT_EQ(without.text(), windmill);
}

// Each key of a row names its place in the track the show plays: the file's order is not the
// track's when keys are out of time order, share a time, or are placed at an earlier time.
TEST_F(ScriptSessionTest, EachKeyOfARowNamesItsPlaceInTheTrack)
{
    write(R"({"Camera": {"ObjectAnimation": [[48, [0, 0, 0], [0, 0, 0], 10], [0, [1, 0, 0], [0, 0, 0], 10],
              [48, [2, 0, 0], [0, 0, 0], 10], [24, [3, 0, 0], [0, 0, 0], 10]]}})");
    ScriptSession session(assetRoot(), root, settingsFile());
    ASSERT_TRUE(session.load());
    ASSERT_TRUE(session.placeCameraKey(12.0, "[12, [4, 0, 0], [0, 0, 0], 10]"));
    const ScriptRow& row = session.rows().front();
    const AnimationTrack& track = session.cameraTrack();
    ASSERT_EQ(row.trackIndex.size(), track.keys.size());
    std::vector<bool> taken(track.keys.size(), false);
    for (std::size_t key = 0; key < row.ticks.size(); ++key) {
        const std::size_t place = row.trackIndex[key];
        ASSERT_LT(place, track.keys.size());
        EXPECT_FALSE(taken[place]) << "two keys name one place";
        taken[place] = true;
        EXPECT_FLOAT_EQ(track.times[place], static_cast<float>(row.ticks[key] / session.ticksPerSecond()));
        // Each key's x tells it apart from a key at the same time.
        const std::optional<EntryChange> entry = readEntry(session.text(), row.track, key);
        ASSERT_TRUE(entry && entry->position);
        EXPECT_EQ(track.keys[place].position.x, static_cast<float>(entry->position->x)) << key;
    }
}

// The settings are read when the author's file is (the first load, F2, a save), never again
// for the show's own edits: a bad value is said once however many keys are placed.
TEST_F(ScriptSessionTest, TheSettingsAreReadForTheAuthorsFileNotForTheShowsOwnEdits)
{
    std::ofstream(folder / "settings.ini") << "[Animation]\nticksPerSecond = 24\nspeed = 2abc\n";
    write(TwoMembers);
    const LogCapture log;
    ScriptSession session(assetRoot(), root, settingsFile());
    ASSERT_TRUE(session.load());
    const auto speedLines = [&log] {
        const std::vector<LogCapture::Message> messages = log.messages();
        return std::count_if(messages.begin(), messages.end(), [](const LogCapture::Message& message) {
            return message.text.find("speed = 2abc") != std::string::npos;
        });
    };
    EXPECT_EQ(speedLines(), 1);
    EXPECT_EQ(settingsReadings, 1);
    for (int edit = 0; edit < 10; ++edit) {
        ASSERT_TRUE(session.placeCameraKey(24.0 * (edit + 3), "[0, [4, 5, 6], [0, 0, 0], 10]"));
    }
    ASSERT_TRUE(session.undo());
    ASSERT_TRUE(session.redo());
    EXPECT_EQ(speedLines(), 1) << "the show's own edits read no settings";
    EXPECT_EQ(settingsReadings, 1);
    EXPECT_EQ(session.settings().speed, 1.0f);

    ASSERT_TRUE(session.reload());
    EXPECT_EQ(speedLines(), 2) << "F2 reads them again";
    EXPECT_EQ(settingsReadings, 2);
}

TEST_F(ScriptSessionTest, AScriptReadOffTheFrameIsSwappedInByALaterFrame)
{
    write(TwoMembers);
    ScriptSession session(assetRoot(), root, settingsFile());
    ASSERT_TRUE(session.load());

    // Large enough that it may well not be read within reload's patience; either way it must
    // arrive whole, by reload or by a later frame.
    std::string large = R"({"Camera": {"ObjectAnimation": [)";
    constexpr int Keys = 200000;
    for (int key = 0; key < Keys; ++key) {
        large += (key ? ", [" : "[") + std::to_string(key) + ", [1, 2, 3], [10, 20, 30], 12]";
    }
    large += "]}}";
    write(large);
    bool swapped = session.reload();
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!swapped && std::chrono::steady_clock::now() < deadline) {
        EXPECT_EQ(session.cameraTrack().keys.size(), 2u) << "only a whole script is swapped in";
        std::this_thread::sleep_for(5ms);
        swapped = session.update();
    }
    ASSERT_TRUE(swapped);
    EXPECT_EQ(session.cameraTrack().keys.size(), static_cast<std::size_t>(Keys));
    EXPECT_EQ(session.rows().front().ticks.size(), static_cast<std::size_t>(Keys));

    // An edit made by the show itself is read at once and wins over a read still under way.
    write(large);
    session.reload();
    write(TwoMembers);
    ASSERT_TRUE(session.load());
    EXPECT_FALSE(session.reading());
    EXPECT_FALSE(session.update());
    EXPECT_EQ(session.cameraTrack().keys.size(), 2u);
}

} // namespace
