#include "capture/pngfile.h"
#include "engine/filereplace.h"
#include "script/scriptfile.h"

#include <gmock/gmock.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string contents(const fs::path& path)
{
    std::string text;
    EXPECT_TRUE(ScriptFile::read(path, text)) << path;
    return text;
}

// While it lives, no file this process writes may grow past `bytes`: a disk that fills up
// part way through a write. The signal the kernel sends then is ignored, so that the write
// fails with EFBIG as it would with ENOSPC.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : _previousHandler(std::signal(SIGXFSZ, SIG_IGN))
    {
        getrlimit(RLIMIT_FSIZE, &_previous);
        const rlimit limit{bytes, _previous.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &_previous);
        std::signal(SIGXFSZ, _previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit _previous{};
    void (*_previousHandler)(int);
};

// Every kind of file the program writes, each by the program's own writer.
struct Writer {
    const char* kind;
    const char* file;
    // Writes a new version of `path`, bigger than any limit below; false with the reason.
    std::function<bool(const fs::path& path, std::string& whyNot)> write;
};

const Writer Writers[] = {
    {"script", "animation.json",
     [](const fs::path& path, std::string& whyNot) {
         ScriptFile script;
         script.loaded(path, contents(path));
         return script.insertKeyframe("Camera", 1200,
                                      "[1200, [ 1, 2, 3 ], [ -10, 90, 0." + std::string(3000, '0') + " ], 60]", whyNot);
     }},
    {"storyboard", "board.png",
     [](const fs::path& path, std::string& whyNot) {
         RgbaImage sheet(256, 256, {10, 200, 30});
         for (int y = 0; y < 16; ++y) {
             for (int x = 0; x < 256; ++x) {
                 sheet.set(x, y, {static_cast<std::uint8_t>(x * y * 31), static_cast<std::uint8_t>(x ^ y), 0});
             }
         }
         return writePng(path.string(), sheet, whyNot);
     }},
};

// The last good file each kind starts from.
constexpr const char* LastGood = "{\"Camera\": {\"ObjectAnimation\": [[0, [0, 0, 0], [0, 0, 0], 4]]}}";

struct Failure {
    const char* name;
    // The most a file may grow to.
    rlim_t room;
    // Sets the folder up so the write fails; gives the system's words the line must carry.
    std::function<const char*(const fs::path& target)> arrange;
};

const Failure Failures[] = {
    {"disk full part way", 200, [](const fs::path&) { return "File too large"; }},
    {"folder where the new file goes", RLIM_INFINITY,
     [](const fs::path& target) {
         fs::create_directory(target.string() + ".saving");
         return "Is a directory";
     }},
};

class FailedWrite : public ::testing::Test {
protected:
    FailedWrite() : folder(fs::temp_directory_path() / ("quillmoor-filereplace-" + std::to_string(getpid())))
    {
        fs::create_directories(folder);
    }
    ~FailedWrite() override { fs::remove_all(folder); }
    fs::path folder;
};

TEST_F(FailedWrite, KeepsTheLastGoodFileOfEveryKindAndSaysWhy)
{
    for (const Writer& writer : Writers) {
        for (const Failure& failure : Failures) {
            const std::string label = std::string(writer.kind) + ", " + failure.name;
            const fs::path target = folder / writer.file;
            std::ofstream(target, std::ios::binary) << LastGood;
            const char* reason = failure.arrange(target);
            std::string whyNot;
            bool written = false;
            {
                const FileSizeLimit limit(failure.room);
                written = writer.write(target, whyNot);
            }
            EXPECT_FALSE(written) << label;
            EXPECT_THAT(whyNot, ::testing::HasSubstr(reason)) << label;
            EXPECT_EQ(contents(target), LastGood) << label;
            // What stood where the new file goes is not the write's to take away; what it made is.
            EXPECT_EQ(fs::is_directory(target.string() + ".saving"), failure.room == RLIM_INFINITY) << label;
            fs::remove_all(target.string() + ".saving");
            EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
                << label << ": nothing but the file left";
            fs::remove(target);
        }
        // And without a failure, the new file is all there.
        const fs::path target = folder / writer.file;
        std::ofstream(target, std::ios::binary) << LastGood;
        std::string whyNot;
        EXPECT_TRUE(writer.write(target, whyNot)) << writer.kind << ": " << whyNot;
        EXPECT_GT(fs::file_size(target), 200u) << writer.kind;
        fs::remove(target);
    }
}

TEST_F(FailedWrite, WhereNoPlainFileCanBeWrittenNothingIsTouched)
{
    const fs::path plain = folder / "plain";
    std::ofstream(plain) << "kept";
    const fs::path fifo = folder / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path readOnly = folder / "readonly";
    std::ofstream(readOnly) << "kept";
    fs::permissions(readOnly, fs::perms::owner_read);
    struct Case {
        fs::path target;
        const char* reason;
    };
    for (const Case& c : {Case{plain / "board.png", "Not a directory"}, Case{folder, "not a plain file"},
                          Case{fifo, "not a plain file"}, Case{readOnly, "read-only"}}) {
        std::string whyNot;
        EXPECT_FALSE(replaceFile(c.target, "new", whyNot)) << c.target;
        EXPECT_THAT(whyNot, ::testing::HasSubstr(c.reason)) << c.target;
    }
    EXPECT_EQ(contents(plain), "kept");
    EXPECT_EQ(contents(readOnly), "kept");
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(FailedWrite, ANewFileIsMadeAndAnOldOneReplacedWhole)
{
    const fs::path target = folder / "new.png";
    std::string whyNot;
    ASSERT_TRUE(replaceFile(target, "first", whyNot)) << whyNot;
    EXPECT_EQ(contents(target), "first");
    ASSERT_TRUE(replaceFile(target, "second, longer", whyNot)) << whyNot;
    EXPECT_EQ(contents(target), "second, longer");
    EXPECT_FALSE(fs::exists(target.string() + ".saving"));
}

} // namespace
