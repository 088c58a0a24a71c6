#include "script/scriptedit.h"
#include "script/scriptfile.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* Original
    = "{\r\n \"Camera\": {\"ObjectAnimation\": [\r\n  [0, [0, 0, 0], [0, 0, 0], 4]\r\n ]}\r\n}\r\n";
constexpr const char* Key = "[1200, [ 1, 2, 3 ], [ -10, 90, 0 ], 60]";

class ScriptFileTest : public ::testing::Test {
protected:
    ScriptFileTest() : folder(fs::temp_directory_path() / ("quillmoor-scriptfile-" + std::to_string(getpid())))
    {
        fs::create_directories(folder);
        path = folder / "animation.json";
        write(Original);
        script.loaded(path, Original);
    }
    ~ScriptFileTest() override { fs::remove_all(folder); }

    void write(const std::string& text) const { std::ofstream(path, std::ios::binary) << text; }
    std::string contents() const
    {
        std::string text;
        EXPECT_TRUE(ScriptFile::read(path, text));
        return text;
    }

    fs::path folder;
    fs::path path;
    ScriptFile script;
    std::string whyNot;
};

TEST_F(ScriptFileTest, WritesTheKeyAndUndoRestoresTheFileByteForByte)
{
    ASSERT_TRUE(script.insertKeyframe("Camera", 1200, Key, whyNot)) << whyNot;
    EXPECT_EQ(contents(), "{\r\n \"Camera\": {\"ObjectAnimation\": [\r\n  [0, [0, 0, 0], [0, 0, 0], 4],\r\n  "
                              + std::string(Key) + "\r\n ]}\r\n}\r\n");
    EXPECT_FALSE(fs::exists(path.string() + ".saving"));
    // The show reloads what it wrote; a second key goes on top.
    script.loaded(path, contents());
    ASSERT_TRUE(script.insertKeyframe("Camera", 2400, Key, whyNot)) << whyNot;
    ASSERT_TRUE(script.undo(whyNot)) << whyNot;
    ASSERT_TRUE(script.undo(whyNot)) << whyNot;
    EXPECT_EQ(contents(), Original);
    EXPECT_FALSE(script.undo(whyNot));
    EXPECT_THAT(whyNot, ::testing::HasSubstr("no edit"));
}

TEST_F(ScriptFileTest, AFileChangedOnDiskSinceLoadingIsLeftAlone)
{
    const std::string edited = std::string(Original) + " ";
    write(edited);
    EXPECT_FALSE(script.insertKeyframe("Camera", 1200, Key, whyNot));
    EXPECT_THAT(whyNot, ::testing::HasSubstr("was changed since the show loaded it"));
    EXPECT_EQ(contents(), edited);
}

TEST_F(ScriptFileTest, AScriptWithoutTheTrackIsLeftAlone)
{
    EXPECT_FALSE(script.insertKeyframe("Crane", 1200, Key, whyNot));
    EXPECT_THAT(whyNot, ::testing::HasSubstr("no \"Crane\" member"));
    EXPECT_EQ(contents(), Original);
}

TEST_F(ScriptFileTest, AFailureWhileWritingLeavesTheOldFileWhole)
{
    // Where the new text would be written aside stands a folder.
    fs::create_directory(path.string() + ".saving");
    EXPECT_FALSE(script.insertKeyframe("Camera", 1200, Key, whyNot));
    EXPECT_THAT(whyNot, ::testing::HasSubstr("cannot create"));
    EXPECT_EQ(contents(), Original);
    EXPECT_FALSE(script.canUndo());
}

TEST_F(ScriptFileTest, EveryKindOfEditIsUndoneAndRedoneByteForByte)
{
    const std::string start = "{\n  \"Orlo\": {\"RiggedAnimation\": [[0, \"Idle\"], [48, \"Walk\"]]},\n"
                              "  \"Windmill\": {\n    \"ObjectAnimation\": [\n      [0, [1, 2, 3], [0, 0, 0]],\n"
                              "      [48, [1, 2, 3], [0, 90, 0], 2, \"smooth\"]\n    ]\n  }\n}\n";
    write(start);
    script.loaded(path, start);
    const ScriptTrack windmill{"Windmill", KeyframesField};
    const ScriptTrack orlo{"Orlo", ClipsField};
    EntryChange angle;
    angle.rotation = glm::dvec3(0, 45, 0);
    angle.move = Interpolation::Step;
    EntryChange wave;
    wave.ticks = 24;
    wave.clip = "Wave";
    const std::vector<std::function<ScriptEdit(std::string_view)>> edits{
        [](std::string_view s) { return insertKeyframe(s, "Windmill", 24, Key); },
        [&](std::string_view s) {
            return moveEntries(s, windmill, {{0, 72}, {1, 96}});
        },
        [&](std::string_view s) { return changeEntry(s, windmill, 1, angle); },
        [&](std::string_view s) { return deleteEntries(s, windmill, {0}); },
        [&](std::string_view s) { return insertEntryLike(s, orlo, wave, ""); },
        [&](std::string_view s) {
            return moveEntries(s, orlo, {{2, 12}});
        },
    };
    std::vector<std::string> files{start};
    for (const auto& edit : edits) {
        ASSERT_TRUE(script.edit(edit, whyNot)) << whyNot;
        files.push_back(contents());
        EXPECT_NE(files.back(), files[files.size() - 2]);
        // The show reloads what it wrote.
        script.loaded(path, contents());
    }
    for (std::size_t i = files.size() - 1; i > 0; --i) {
        ASSERT_TRUE(script.undo(whyNot)) << whyNot;
        EXPECT_EQ(contents(), files[i - 1]) << "after undoing edit " << i;
    }
    EXPECT_FALSE(script.undo(whyNot));
    for (std::size_t i = 1; i < files.size(); ++i) {
        ASSERT_TRUE(script.redo(whyNot)) << whyNot;
        EXPECT_EQ(contents(), files[i]) << "after redoing edit " << i;
    }
    EXPECT_FALSE(script.redo(whyNot));
    EXPECT_THAT(whyNot, ::testing::HasSubstr("no undone edit"));

    // Undo twice, redo once, then a new edit: what was undone before it cannot come back.
    ASSERT_TRUE(script.undo(whyNot) && script.undo(whyNot) && script.redo(whyNot)) << whyNot;
    EXPECT_EQ(contents(), files[files.size() - 2]);
    ASSERT_TRUE(script.edit(edits[0], whyNot)) << whyNot;
    EXPECT_FALSE(script.canRedo());
    ASSERT_TRUE(script.undo(whyNot)) << whyNot;
    EXPECT_EQ(contents(), files[files.size() - 2]);
}

TEST_F(ScriptFileTest, UndoAndRedoLeaveAFileChangedOnDiskAlone)
{
    ASSERT_TRUE(script.insertKeyframe("Camera", 1200, Key, whyNot)) << whyNot;
    const std::string edited = contents() + "\n";
    write(edited);
    EXPECT_FALSE(script.undo(whyNot));
    EXPECT_THAT(whyNot, ::testing::HasSubstr("was changed since the show loaded it"));
    EXPECT_EQ(contents(), edited);

    // Back as the show wrote it, the undo goes through; then a change on disk stops the redo.
    write(edited.substr(0, edited.size() - 1));
    ASSERT_TRUE(script.undo(whyNot)) << whyNot;
    write(Original + std::string(" "));
    EXPECT_FALSE(script.redo(whyNot));
    EXPECT_THAT(whyNot, ::testing::HasSubstr("was changed since the show loaded it"));
    EXPECT_EQ(contents(), Original + std::string(" "));
    EXPECT_TRUE(script.canRedo());
}

} // namespace
