/*
 * Checks how a shader's text is put together from its own file and the files it includes, and what
 * is said when that cannot be done. shaderSource takes a path, lines to put after #version, a
 * string for the reason and, if wanted, a list for the files used; it returns the text or nothing.
 * The fixture gives each test a scratch folder, where write makes the small files that the
 * includes name.
 */
#include "engine/shadersource.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class ShaderSource : public ::testing::Test {
protected:
    // The process id keeps test programs that run at once out of each other's folder.
    ShaderSource() : _folder(fs::temp_directory_path() / ("quillmoor-shadersource-" + std::to_string(getpid())))
    {
        fs::create_directories(_folder);
    }
    ~ShaderSource() override { fs::remove_all(_folder); }

    std::string write(const std::string& name, const std::string& text) const
    {
        // The unnamed stream closes when the statement ends, so the file is complete when its path
        // is returned. A file of the same name is overwritten.
        std::ofstream(_folder / name) << text;
        return (_folder / name).string();
    }

    std::string path(const std::string& name) const { return (_folder / name).string(); }

    fs::path _folder;
};

TEST_F(ShaderSource, IncludesFilesBesideItAndPutsDefinesRightAfterTheVersion)
{
    write("shared.h", "#define QM_CUT 0.35\n");
    write("inner.glsl", "#include \"shared.h\"\nfloat inner;\n");
    const std::string path = write("stage.frag", "#version 460 core\n#include \"inner.glsl\"\nvoid main() {}\n");
    std::string whyNot;

    // Each file's lines keep their numbers, the file named by its place in the list.
    const std::string joined = "#line 1 1\n#line 1 2\n#define QM_CUT 0.35\n#line 2 1\nfloat inner;\n#line 3 0\n";
    std::vector<std::string> files;
    const auto plain = shaderSource(path, "", whyNot, &files);
    ASSERT_TRUE(plain) << whyNot;
    EXPECT_EQ(*plain, "#version 460 core\n" + joined + "void main() {}\n");
    EXPECT_EQ(files,
              (std::vector<std::string>{path, (_folder / "inner.glsl").string(), (_folder / "shared.h").string()}));

    const auto defined = shaderSource(path, "#define ALPHA_TEST", whyNot);
    ASSERT_TRUE(defined) << whyNot;
    EXPECT_EQ(*defined, "#version 460 core\n#define ALPHA_TEST\n#line 2\n" + joined + "void main() {}\n");
}

TEST_F(ShaderSource, ALongChainAndTheSameFileTwiceAreNoCycle)
{
    // stage includes level1, which includes level2 ... level9: nine deep, as legitimate as one.
    for (int level = 1; level <= 9; ++level) {
        write("level" + std::to_string(level) + ".glsl",
              level < 9 ? "#include \"level" + std::to_string(level + 1) + ".glsl\"\n" : "float deepest;\n");
    }
    write("shared.h", "float shared;\n");
    const std::string path
        = write("stage.frag", "#version 460 core\n#include \"level1.glsl\"\n#include \"shared.h\"\n#include "
                              "\"shared.h\"\nvoid main() {}\n");
    std::string whyNot;
    const auto text = shaderSource(path, "", whyNot);
    ASSERT_TRUE(text) << whyNot;
    EXPECT_NE(text->find("float deepest;\n"), std::string::npos);
    EXPECT_NE(text->find("#line 5 0\nvoid main() {}"), std::string::npos) << *text;
}

TEST_F(ShaderSource, ASourceThatCannotBeMadeSaysWhy)
{
    // Opening a FIFO to read waits for a writer, and there is none here: the kind of file has to
    // be checked before opening, or the test would hang.
    ASSERT_EQ(mkfifo((_folder / "pipe.h").c_str(), 0600), 0);
    fs::create_directory(_folder / "folder.h");
    write("a.glsl", "float a;\n#include \"b.glsl\"\n");
    write("b.glsl", "\n\n#include \"a.glsl\"\n");
    write("lost.glsl", "\n#include \"gone.h\"\n");
    const std::map<std::string, std::pair<std::string, std::string>> cases = {
        // name: (what the stage's file holds, what whyNot says)
        {"missing include",
         {"#version 460 core\n#include \"gone.h\"\n", "which " + path("stage.frag") + ":2 includes"}},
        {"missing include of an include",
         {"#version 460 core\n#include \"lost.glsl\"\n", "gone.h, which " + path("lost.glsl") + ":2 includes"}},
        {"itself", {"#version 460 core\n#include \"stage.frag\"\n", "stage.frag is included within itself"}},
        {"a cycle further down",
         {"#version 460 core\n#include \"a.glsl\"\n", "a.glsl is included within itself, by " + path("b.glsl") + ":3"}},
        {"a FIFO", {"#version 460 core\n#include \"pipe.h\"\n", "pipe.h is not a plain file"}},
        {"a folder", {"#version 460 core\n#include \"folder.h\"\n", "folder.h is not a plain file"}},
    };
    for (const auto& [what, file] : cases) {
        // Each case overwrites the same stage.frag, so the paths built into the expected messages
        // fit them all.
        const std::string stage = write("stage.frag", file.first);
        std::string whyNot;
        EXPECT_FALSE(shaderSource(stage, "", whyNot)) << what;
        EXPECT_NE(whyNot.find(file.second), std::string::npos) << what << ": " << whyNot;
    }
    std::string fifo;
    EXPECT_FALSE(shaderSource(path("pipe.h"), "", fifo));
    EXPECT_NE(fifo.find("not a plain file"), std::string::npos) << "the stage's own file a FIFO: " << fifo;
    // Starting from a text that is not empty shows that the call clears whyNot itself.
    std::string whyNot = "untouched";
    EXPECT_FALSE(shaderSource((_folder / "nothing.frag").string(), "", whyNot));
    EXPECT_EQ(whyNot, "") << "the file asked for is named by the caller";
}

} // namespace
