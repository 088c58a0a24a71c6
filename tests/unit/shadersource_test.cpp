#include "engine/shadersource.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class ShaderSource : public ::testing::Test {
protected:
    ShaderSource() : _folder(fs::temp_directory_path() / ("quillmoor-shadersource-" + std::to_string(getpid())))
    {
        fs::create_directories(_folder);
    }
    ~ShaderSource() override { fs::remove_all(_folder); }

    std::string write(const std::string& name, const std::string& text) const
    {
        std::ofstream(_folder / name) << text;
        return (_folder / name).string();
    }

    fs::path _folder;
};

TEST_F(ShaderSource, IncludesFilesBesideItAndPutsDefinesRightAfterTheVersion)
{
    write("shared.h", "#define QM_CUT 0.35\n");
    write("inner.glsl", "#include \"shared.h\"\nfloat inner;\n");
    const std::string path = write("stage.frag", "#version 460 core\n#include \"inner.glsl\"\nvoid main() {}\n");
    std::string whyNot;

    const auto plain = shaderSource(path, "", whyNot);
    ASSERT_TRUE(plain) << whyNot;
    EXPECT_EQ(*plain, "#version 460 core\n#define QM_CUT 0.35\nfloat inner;\nvoid main() {}\n");

    const auto defined = shaderSource(path, "#define ALPHA_TEST", whyNot);
    ASSERT_TRUE(defined) << whyNot;
    EXPECT_EQ(*defined,
              "#version 460 core\n#define ALPHA_TEST\n#line 2\n#define QM_CUT 0.35\nfloat inner;\nvoid main() {}\n");
}

TEST_F(ShaderSource, ASourceThatCannotBeMadeSaysWhy)
{
    const std::map<std::string, std::pair<std::string, std::string>> cases = {
        // name: (what the file holds, what whyNot says)
        {"missing include", {"#version 460 core\n#include \"gone.h\"\n", "cannot open"}},
        {"itself", {"#version 460 core\n#include \"self.frag\"\n", "is included within itself"}},
    };
    for (const auto& [what, file] : cases) {
        const std::string path = write(what == "itself" ? "self.frag" : "stage.frag", file.first);
        std::string whyNot;
        EXPECT_FALSE(shaderSource(path, "", whyNot)) << what;
        EXPECT_NE(whyNot.find(file.second), std::string::npos) << what << ": " << whyNot;
    }
    std::string whyNot = "untouched";
    EXPECT_FALSE(shaderSource((_folder / "nothing.frag").string(), "", whyNot));
    EXPECT_EQ(whyNot, "") << "the file asked for is named by the caller";
}

} // namespace
