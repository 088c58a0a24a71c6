/*
 * Runs ScriptFile against a real file in a temporary folder: edits, undos and redos are judged by
 * the bytes on disk afterwards and by the reason left in whyNot when they are refused. loaded()
 * tells the object which text the show holds; it writes only while the file still has the bytes it
 * knows, and loading a text it didn't write ends the history. So the tests play two parts, calling
 * loaded() after a write as the show would and changing the file behind its back.
 */
#include "script/scriptedit.h"
#include "script/scriptfile.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// CRLF line ends and an uneven layout, so an edit or undo that normalised the file would differ
// from it.
constexpr const char* Original
    = "{\r\n \"Camera\": {\"ObjectAnimation\": [\r\n  [0, [0, 0, 0], [0, 0, 0], 4]\r\n ]}\r\n}\r\n";
constexpr const char* Key = "[1200, [ 1, 2, 3 ], [ -10, 90, 0 ], 60]";

class ScriptFileTest : public ::testing::Test {
protected:
    // The folder is named after the process alone: tests in one process reuse it one after
    // another, each starting from a fresh file because the destructor removes the folder, while
    // test programs run side by side stay apart.
    ScriptFileTest() : folder(fs::temp_directory_path() / ("quillmoor-scriptfile-" + std::to_string(getpid())))
    {
        fs::create_directories(folder);
        path = folder / "animation.json";
        write(Original);
        // Must follow the write with the same text, since edits are refused when the file differs
        // from what was loaded.
        script.loaded(path, Original);
    }
    ~ScriptFileTest() override { fs::remove_all(folder); }

    // Binary mode keeps the line ends as given, and the stream is closed at the end of the
    // statement, so the bytes are written out before the next call reads them.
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
    // The new text goes through a neighbouring file of this name, which has to be gone after a
    // success.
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
    // The folder blocks the side file, so the write fails before the script itself is touched. A
    // failed edit must not enter the history either.
    EXPECT_FALSE(script.insertKeyframe("Camera", 1200, Key, whyNot));
    EXPECT_THAT(whyNot, ::testing::HasSubstr("cannot create"));
    EXPECT_EQ(contents(), Original);
    EXPECT_FALSE(script.canUndo());
}

TEST_F(ScriptFileTest, ANumberTheScriptCouldNotReadBackIsNeverWritten)
{
    // A clock gone NaN or infinite, as a key's time or inside the key K prints.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double ticks;
        std::string key;
    };
    // The time and the key's text are separate arguments, so each can carry the bad number: the
    // first two cases have it in the time, the last two in the text alone. Either message will do,
    // depending on where it is caught.
    for (const Case& c : {Case{nan, keyframeText(nan, {1, 2, 3}, 0, 0, 4)}, Case{-inf, Key},
                          Case{1200, keyframeText(1200, {nan, 2, 3}, 0, 0, 4)},
                          Case{1200, keyframeText(1200, {1, 2, 3}, 0, 0, static_cast<float>(inf))}}) {
        EXPECT_FALSE(script.insertKeyframe("Camera", c.ticks, c.key, whyNot)) << c.key;
        EXPECT_THAT(whyNot, ::testing::AnyOf(::testing::HasSubstr("finite"), ::testing::HasSubstr("read back")))
            << c.key;
        EXPECT_EQ(contents(), Original) << c.key;
        EXPECT_FALSE(script.canUndo()) << c.key;
    }
}

// After a keyframe (and, for a redo, its undo), whatever else touches the file: Ctrl+Z and
// Ctrl+Shift+Z write only while the file holds exactly what the show last wrote; otherwise
// the file stays as it is, and a change the show has loaded starts the history afresh.
struct UndoCase {
    const char* name;
    bool redo;          // the step asked for is a redo of the keyframe, after its undo
    bool loadTheChange; // the show picked the change up (F2, or the watcher)
    bool backToTheKey;  // the change was then undone in the editor, before the step
    bool restores;
    const char* whyNot;
};

void PrintTo(const UndoCase& c, std::ostream* os)
{
    *os << c.name;
}

// Takes the parameter from WithParamInterface because ScriptFileTest is a Test already; deriving
// from TestWithParam as well would bring in a second Test base.
class UndoAfterOtherWork : public ScriptFileTest, public ::testing::WithParamInterface<UndoCase> {};

TEST_P(UndoAfterOtherWork, NeverThrowsItAway)
{
    const UndoCase& c = GetParam();
    ASSERT_TRUE(script.insertKeyframe("Camera", 1200, Key, whyNot)) << whyNot;
    const std::string keyed = contents();
    script.loaded(path, keyed);
    if (c.redo) {
        ASSERT_TRUE(script.undo(whyNot)) << whyNot;
        script.loaded(path, contents());
    }
    // The bytes the object wrote last: the keyed file, or after the undo the original one. The
    // foreign change below is one more line end on top.
    const std::string written = contents();
    const std::string edited = written + "\n";
    write(edited);
    if (c.loadTheChange) {
        script.loaded(path, edited);
    }
    if (c.backToTheKey) {
        write(written);
    }
    // Taken after the optional restore, so a refused step is checked against whatever the file
    // holds at that moment.
    const std::string before = contents();
    EXPECT_EQ(c.redo ? script.redo(whyNot) : script.undo(whyNot), c.restores);
    if (c.restores) {
        EXPECT_EQ(contents(), c.redo ? keyed : std::string(Original));
    } else {
        EXPECT_EQ(contents(), before) << "the file was touched";
        EXPECT_THAT(whyNot, ::testing::HasSubstr(c.whyNot));
    }
    // Loading the foreign text clears both directions, and putting the old bytes back afterwards
    // doesn't bring them back.
    if (c.loadTheChange) {
        EXPECT_FALSE(script.canUndo() || script.canRedo()) << "the history outlived the change";
    }
    EXPECT_FALSE(fs::exists(path.string() + ".saving"));
}

// The flags are redo, loadTheChange, backToTheKey and restores. A step goes through only when the
// bytes are back and the change was never loaded: content is compared, so a file rewritten with
// the same text counts as unchanged. The names have no blanks because GoogleTest allows only
// letters, digits and underscores in them.
INSTANTIATE_TEST_SUITE_P(
    Cases, UndoAfterOtherWork,
    ::testing::Values(
        UndoCase{"UndoSavedNotYetLoaded", false, false, false, false, "is no longer what the last edit wrote"},
        UndoCase{"UndoSavedAndLoaded", false, true, false, false, "its undo history starts afresh"},
        UndoCase{"UndoSavedLoadedAndPutBack", false, true, true, false, "its undo history starts afresh"},
        UndoCase{"UndoSavedAndPutBackUnloaded", false, false, true, true, ""},
        UndoCase{"RedoSavedNotYetLoaded", true, false, false, false, "is no longer what the last undo wrote"},
        UndoCase{"RedoSavedAndLoaded", true, true, false, false, "its undo history starts afresh"},
        UndoCase{"RedoSavedLoadedAndPutBack", true, true, true, false, "its undo history starts afresh"},
        UndoCase{"RedoSavedAndPutBackUnloaded", true, false, true, true, ""}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(ScriptFileTest, AKeyAfterAChangeOnDiskStartsANewHistory)
{
    ASSERT_TRUE(script.insertKeyframe("Camera", 1200, Key, whyNot)) << whyNot;
    const std::string changed = contents() + "\n";
    write(changed);
    script.loaded(path, changed);
    ASSERT_TRUE(script.insertKeyframe("Camera", 2400, Key, whyNot)) << whyNot;
    script.loaded(path, contents());
    ASSERT_TRUE(script.undo(whyNot)) << whyNot;
    // The undo goes back to the text with the foreign line end, not to Original; the first key
    // belongs to the history that ended when the change was loaded.
    EXPECT_EQ(contents(), changed);
    EXPECT_FALSE(script.undo(whyNot)) << "the history ends at the change";
    EXPECT_EQ(contents(), changed);
}

// The file's identity survives a keyframe and its undo: the link stays a link to the file
// it named, which gets the text; the mode stays; a read-only file is refused, untouched.
struct IdentityCase {
    const char* name;
    bool throughLink;
    fs::perms mode;
    bool written;
};

void PrintTo(const IdentityCase& c, std::ostream* os)
{
    *os << c.name;
}

class EditIdentity : public ScriptFileTest, public ::testing::WithParamInterface<IdentityCase> {};

TEST_P(EditIdentity, KeepsTheLinkTheModeAndReadOnlyFiles)
{
    const IdentityCase& c = GetParam();
    const fs::path target = folder / "real" / "script.json";
    fs::create_directories(target.parent_path());
    fs::rename(path, target);
    if (c.throughLink) {
        // The target is relative, and a relative link is resolved from the link's own folder.
        fs::create_symlink(fs::path("real") / "script.json", path);
    } else {
        fs::rename(target, path);
    }
    // The file that holds the bytes. Modes are checked here, while the check for a link has to
    // look at path itself.
    const fs::path file = c.throughLink ? target : path;
    fs::permissions(file, c.mode);

    const bool written = script.insertKeyframe("Camera", 1200, Key, whyNot);
    EXPECT_EQ(written, c.written) << whyNot;
    EXPECT_EQ(fs::is_symlink(path), c.throughLink);
    EXPECT_EQ(fs::status(file).permissions(), c.mode);
    EXPECT_EQ(fs::directory_iterator(file.parent_path())->path(), file) << "something was left beside the file";
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    if (!c.written) {
        EXPECT_THAT(whyNot, ::testing::HasSubstr(file.string() + " is read-only; it is left as it is"));
        EXPECT_EQ(contents(), Original);
        return;
    }
    EXPECT_NE(contents(), Original);
    // Back to the case's mode before the undo, so the last check shows that the undo keeps it too.
    fs::permissions(file, c.mode);
    script.loaded(path, contents());
    ASSERT_TRUE(script.undo(whyNot)) << whyNot;
    EXPECT_EQ(contents(), Original);
    EXPECT_EQ(fs::is_symlink(path), c.throughLink);
    EXPECT_EQ(fs::status(file).permissions(), c.mode);
}

constexpr fs::perms ReadWriteOwner = fs::perms::owner_read | fs::perms::owner_write;
constexpr fs::perms ReadWriteAll = ReadWriteOwner | fs::perms::group_read | fs::perms::group_write
                                   | fs::perms::others_read | fs::perms::others_write;
constexpr fs::perms ReadOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

INSTANTIATE_TEST_SUITE_P(Cases, EditIdentity,
                         ::testing::Values(IdentityCase{"PrivateFile", false, ReadWriteOwner, true},
                                           IdentityCase{"SharedFile", false, ReadWriteAll, true},
                                           IdentityCase{"ReadOnlyFile", false, ReadOnly, false},
                                           IdentityCase{"PrivateFileThroughALink", true, ReadWriteOwner, true},
                                           IdentityCase{"ReadOnlyFileThroughALink", true, ReadOnly, false}),
                         [](const auto& param) { return std::string(param.param.name); });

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
    // Each edit works on the result of the one before, so indexes refer to that state. Windmill's
    // keys at 0 and 48 gain one between them; the moves leave 48, 72 and 96, the key at 72 is
    // changed and the one at 48 deleted. Orlo gains Wave at 24, then Walk, now index 2, goes from
    // 48 to 12.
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
        // An edit that changed nothing would let the undo checks below pass without proving
        // anything.
        EXPECT_NE(files.back(), files[files.size() - 2]);
        // The show reloads what it wrote.
        script.loaded(path, contents());
    }
    // files holds seven texts for six edits, so undoing edit i must give text i - 1. No loaded()
    // is needed between the steps: the object knows what it wrote itself.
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
    // From text 6 the steps go to 5, 4 and back to 5, which leaves one undone edit for the new one
    // to discard.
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
    // A refused redo stays in the history, so it can be asked for again once the file is put back.
    EXPECT_TRUE(script.canRedo());
}

} // namespace
