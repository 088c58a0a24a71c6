#include "script/scriptfile.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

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

} // namespace
