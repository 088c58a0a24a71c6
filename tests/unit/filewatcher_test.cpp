/*
 * Drives FileWatcher through saves, removals and renames of real files in the temporary folder,
 * with made-up poll times instead of waiting. A change has to be seen by one poll and found
 * unchanged by a later one before it is reported, and then it is reported once. The fixture covers
 * a single file and the last test a whole folder.
 */
#include "script/filewatcher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class FileWatcherTest : public ::testing::Test {
protected:
    FileWatcherTest() : path(fs::temp_directory_path() / ("quillmoor-watch-" + std::to_string(getpid()) + ".json"))
    {
        write("{}");
    }
    ~FileWatcherTest() override { fs::remove(path); }

    void write(const std::string& text)
    {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the time is moved.
        std::ofstream(path) << text;
        // Modification times can be coarser than the steps of a test.
        fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(++edits));
    }

    fs::path path;
    // Grows with each write, so later versions are pushed further ahead: the constructor's write
    // by one second, the next by two. Two writes within one tick of the file system's clock still
    // differ.
    int edits = 0;
    FileWatcher::Clock::time_point start = FileWatcher::Clock::now();
};

TEST_F(FileWatcherTest, ReportsASaveOnceItHasSettled)
{
    FileWatcher watcher(path, start);
    EXPECT_FALSE(watcher.poll(start + 1s)) << "nothing changed";
    write("{\"a\": 1}");
    EXPECT_FALSE(watcher.poll(start + 2s)) << "just changed: it may still be being written";
    // Exactly Interval after the last look is still too early. The next poll, a full second after
    // that look, must count, so these steps need an Interval shorter than one second.
    EXPECT_FALSE(watcher.poll(start + 2s + FileWatcher::Interval)) << "looked at too soon";
    EXPECT_TRUE(watcher.poll(start + 3s));
    EXPECT_FALSE(watcher.poll(start + 4s)) << "reported once";
}

TEST_F(FileWatcherTest, AFileStillBeingWrittenWaitsUntilItHoldsStill)
{
    FileWatcher watcher(path, start);
    write("{\"a\":");
    EXPECT_FALSE(watcher.poll(start + 1s));
    write("{\"a\": 2}");
    // The second version replaces the one seen at 1s, so the wait starts again here and ends at
    // 3s.
    EXPECT_FALSE(watcher.poll(start + 2s)) << "changed again since the last look";
    EXPECT_TRUE(watcher.poll(start + 3s));
}

TEST_F(FileWatcherTest, AFileThatGoesAwayIsNoEditToLoad)
{
    FileWatcher watcher(path, start);
    fs::remove(path);
    EXPECT_FALSE(watcher.poll(start + 1s));
    // The file is missing at both looks, which is a settled state but still not reported. Its
    // return counts as a fresh change and needs two looks of its own.
    EXPECT_FALSE(watcher.poll(start + 2s));
    write("{}");
    EXPECT_FALSE(watcher.poll(start + 3s));
    EXPECT_TRUE(watcher.poll(start + 4s)) << "it came back";
}

TEST_F(FileWatcherTest, ASaveAlreadyReadIsNotReportedAgain)
{
    FileWatcher watcher(path, start);
    write("{\"a\": 3}");
    EXPECT_FALSE(watcher.poll(start + 1s));
    // Comes between the look that noticed the save and the one that would report it, so the
    // pending change is dropped.
    watcher.markSeen();
    EXPECT_FALSE(watcher.poll(start + 2s));
    EXPECT_FALSE(watcher.poll(start + 3s));
}

// A folder is watched as its files: whatever an editor does to one of them is one change,
// reported once it has settled; looking at it unchanged reports nothing.
TEST(FolderWatcher, EveryWayAFileOfTheFolderChangesIsOneChange)
{
    const fs::path folder = fs::temp_directory_path() / ("quillmoor-watch-folder-" + std::to_string(getpid()));
    struct Case {
        const char* name;
        void (*change)(const fs::path& folder);
    };
    const Case cases[] = {
        {"a file saved",
         [](const fs::path& f) {
             std::ofstream(f / "scene.frag") << "void main() { }";
             fs::last_write_time(f / "scene.frag", fs::last_write_time(f / "scene.frag") + 10s);
         }},
        {"a file renamed, its size and time kept",
         [](const fs::path& f) { fs::rename(f / "scene.frag", f / "other.frag"); }},
        {"a file added", [](const fs::path& f) { std::ofstream(f / "added.h") << "//"; }},
        {"a file removed", [](const fs::path& f) { fs::remove(f / "scene.vert"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The changes rename and remove files, so each case starts from a fresh folder and a new
        // watcher. The rename keeps size and time, so only the names can give it away.
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::ofstream(folder / "scene.frag") << "void main() {}";
        std::ofstream(folder / "scene.vert") << "void main() {}";
        const FileWatcher::Clock::time_point start = FileWatcher::Clock::now();
        FileWatcher watcher(folder, start);
        EXPECT_FALSE(watcher.poll(start + 1s)) << "nothing changed";
        c.change(folder);
        EXPECT_FALSE(watcher.poll(start + 2s)) << "just changed";
        EXPECT_TRUE(watcher.poll(start + 3s));
        EXPECT_FALSE(watcher.poll(start + 4s)) << "reported once";
    }
    fs::remove_all(folder);
}

} // namespace
