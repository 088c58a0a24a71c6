/*
 * Exercises the shader wrapper against a real GL context: building from stage files, uniforms,
 * reloads, the shared cache, and what is logged on failure. The fixture writes working sources to
 * a scratch folder before each test; a test builds a Shader from that base path, often rewrites a
 * file and reloads, then asks GL directly what the program holds. Hooks on GLEW's function
 * pointers count calls or make them fail, and LogCapture collects the messages. A compiler
 * complaint also arrives as a GL error, so tests that break a source either match those errors
 * against the log or clear them.
 */
#include "engine/shader.h"

#include "engine/programreload.h"

#include "support/glcontext.h"
#include "support/logcapture.h"
#include "support/workingdirectory.h"

#include <GLFW/glfw3.h>
#include <glm/mat4x4.hpp>
#include <gmock/gmock.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Ends in a slash so that a fixture's base name can be appended directly.
const std::string data = QUILLMOOR_TEST_DATA "/shader/";

// transform has to feed gl_Position: a uniform that does not affect the output may be dropped by
// the compiler and would then have no location.
const char* const vertexSource = R"(#version 460 core
layout(location = 0) in vec3 position;
uniform mat4 transform;
void main() { gl_Position = transform * vec4(position, 1.0); }
)";

// index, scale, tint and base all reach colour, which keeps them active. unused is declared but
// never read, so it stands for a uniform that the source names and the linked program lacks.
const char* const fragmentSource = R"(#version 460 core
uniform uint index;
uniform float scale;
uniform vec3 tint;
uniform vec4 base;
uniform float unused;
out vec4 colour;
void main() { colour = base + vec4(tint * scale, float(index)); }
)";

// The fragment source after an edit: a uniform of another name.
const char* const editedFragmentSource = R"(#version 460 core
uniform vec4 edited;
out vec4 colour;
void main() { colour = edited; }
)";

// The fragment source after an edit that adds a uniform and moves the others to
// locations of their own choosing.
const char* const reorderedFragmentSource = R"(#version 460 core
layout(location = 9) uniform uint index;
layout(location = 1) uniform vec3 added;
layout(location = 7) uniform float scale;
layout(location = 3) uniform vec4 base;
layout(location = 0) uniform vec3 tint;
out vec4 colour;
void main() { colour = base + vec4(tint * scale + added, float(index)); }
)";

// With a local size of 1 and a single work group it runs exactly once, and writes the one uint at
// binding 0.
const char* const computeSource = R"(#version 460 core
layout(local_size_x = 1) in;
layout(std430, binding = 0) buffer Result { uint value; };
void main() { value = 1234u; }
)";

// A scratch folder for shader files the tests write and edit.
class ScratchFolder {
public:
    ScratchFolder()
    {
        // mkdtemp overwrites the six X's in place, so it needs a writable buffer, and gives every
        // ScratchFolder a directory of its own.
        std::string pattern = (fs::temp_directory_path() / "quillmoor-shader-XXXXXX").string();
        _path = mkdtemp(pattern.data());
    }
    // The object owns the directory and everything in it. Copying is disabled because the first
    // copy to be destroyed would delete the files under the other.
    ~ScratchFolder() { fs::remove_all(_path); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Writing a name again truncates the old file, which is how the tests edit a source. The
    // returned path can be handed straight to the code that reads it.
    std::string write(const std::string& name, const char* text) const
    {
        const fs::path file = _path / name;
        // Lets a name carry folders, such as "assets/shader/cached.vert"; an output stream does
        // not create them.
        fs::create_directories(file.parent_path());
        // The temporary stream is flushed and closed at the end of this statement, so a reload
        // right after it reads the whole new text.
        std::ofstream(file) << text;
        return file.string();
    }
    const fs::path& path() const { return _path; }

private:
    fs::path _path;
};

// Replaces a GLEW entry point for the life of the hook, so a test can see how often the
// code asks GL for something, or make GL fail.
template <typename Function>
class EntryPointHook {
public:
    // entry is a reference to GLEW's global function pointer, so assigning to it diverts every
    // later call made through GLEW. The old pointer is saved in the initializer list, before the
    // body overwrites it.
    EntryPointHook(Function& entry, Function replacement) : _entry(entry), _original(entry) { entry = replacement; }
    ~EntryPointHook() { _entry = _original; }
    EntryPointHook(const EntryPointHook&) = delete;
    EntryPointHook& operator=(const EntryPointHook&) = delete;
    Function original() const { return _original; }

private:
    Function& _entry;
    Function _original;
};

// These are globals because a GL entry point is a plain function pointer and cannot carry state. A
// test resets the counter itself before counting.
int uniformQueries = 0;
// Must be filled before the hook goes in. Copied afterwards it would point at
// countingGetUniformLocation, which would then call itself without end.
PFNGLGETUNIFORMLOCATIONPROC realGetUniformLocation = nullptr;

GLint GLAPIENTRY countingGetUniformLocation(GLuint program, const GLchar* name)
{
    ++uniformQueries;
    return realGetUniformLocation(program, name);
}

// 0 is what glCreateShader returns on failure. As the driver is never called, no GL error is
// recorded either.
GLuint GLAPIENTRY failingCreateShader(GLenum)
{
    return 0;
}

// Returns 0 when no program is in use.
GLuint currentProgram()
{
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    return static_cast<GLuint>(program);
}

class ShaderTest : public GLTest {
protected:
    // The driver also reports a compiler's complaint through KHR_debug: each GL error must be
    // one of the compiler's lines that `logged` holds, and any other is a fault.
    static void expectOnlyCompilerErrors(const std::string& logged)
    {
        // The driver may end its message with a newline or a space that the logged line lacks, so
        // the tail is trimmed before looking for the text in the log.
        for (std::string error : errors()) {
            while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) {
                error.pop_back();
            }
            EXPECT_THAT(logged, ::testing::HasSubstr(error));
        }
        // The errors have been accounted for; clearing them means a later call judges new ones
        // only.
        clearErrors();
    }

    void SetUp() override
    {
        GLTest::SetUp(); // first: it ends the process when there is no GL context
        _scratch.emplace();
        // A path without extension: the stage's own, such as ".vert", is added to it. Its last
        // part, "program", is also the name that the reload messages show.
        _base = (folder().path() / "program").string();
        folder().write("program.vert", vertexSource);
        folder().write("program.frag", fragmentSource);
    }

    void TearDown() override
    {
        // GL only marks a program for deletion while it is current. Letting go of it here frees
        // one that a test left in use, and gives the next test the program 0 it may expect.
        glUseProgram(0);
        GLTest::TearDown();
    }

    // Valid only after SetUp has filled the optional.
    const ScratchFolder& folder() const { return *_scratch; }

    // An optional, so that the folder is made in SetUp and not with the fixture: were the process
    // to end for want of a GL context, a folder made earlier would be left on disk.
    std::optional<ScratchFolder> _scratch;
    std::string _base;
};

using ShaderDeathTest = GLTest;

TEST_F(ShaderTest, LinksTheStageFilesOfTheBasePath)
{
    const Shader shader(_base, {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER});
    ASSERT_TRUE(glIsProgram(shader._program));
    // Both start at values that fail the checks, so a query GL does not answer cannot look like a
    // linked program with nothing attached.
    GLint linked = GL_FALSE, attached = -1;
    glGetProgramiv(shader._program, GL_LINK_STATUS, &linked);
    glGetProgramiv(shader._program, GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(linked, GL_TRUE);
    EXPECT_EQ(attached, 0) << "stage objects are detached and deleted after linking";
    EXPECT_EQ(shader._stagePaths.at(GL_VERTEX_SHADER), _base + ".vert");
    EXPECT_EQ(shader._stagePaths.at(GL_FRAGMENT_SHADER), _base + ".frag");
}

TEST_F(ShaderTest, ComputeProgramReadsOnlyItsComputeFileAndRuns)
{
    const std::string base = (folder().path() / "compute").string();
    // Only the .comp file exists under this base, so an attempt to read any other stage would fail
    // the build.
    folder().write("compute.comp", computeSource);
    const Shader shader(base, {GL_COMPUTE_SHADER});

    GLuint result = 0;
    glCreateBuffers(1, &result);
    // Room for the single uint. No flags are needed, since only the shader writes it and
    // glGetNamedBufferSubData may read any buffer that is not mapped.
    glNamedBufferStorage(result, 4, nullptr, 0);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, result);
    glUseProgram(shader._program);
    glDispatchCompute(1, 1, 1);
    // Shader writes to a storage buffer are not ordered against later reads by themselves. This
    // bit covers glGetNamedBufferSubData; without it the read could miss the 1234.
    glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
    GLuint value = 0;
    glGetNamedBufferSubData(result, 0, 4, &value);
    glDeleteBuffers(1, &result);
    EXPECT_EQ(value, 1234u);
}

// The values the tests give "index", "scale", "tint" and "base", read back from `program`.
void expectScalarAndVectorUniforms(GLuint program)
{
    // Locations come from GL and not from the Shader, so a value written to an outdated location
    // shows up as a mismatch. Uniform values belong to the program, which therefore need not be
    // current.
    GLuint index = 0;
    glGetUniformuiv(program, glGetUniformLocation(program, "index"), &index);
    EXPECT_EQ(index, 7u);
    float scale = 0.0f;
    glGetUniformfv(program, glGetUniformLocation(program, "scale"), &scale);
    EXPECT_EQ(scale, 0.5f);
    std::array<float, 3> tint{};
    glGetUniformfv(program, glGetUniformLocation(program, "tint"), tint.data());
    EXPECT_EQ(tint, (std::array<float, 3>{1.0f, 2.0f, 3.0f}));
    std::array<float, 4> base{};
    glGetUniformfv(program, glGetUniformLocation(program, "base"), base.data());
    EXPECT_EQ(base, (std::array<float, 4>{4.0f, 5.0f, 6.0f, 7.0f}));
}

TEST_F(ShaderTest, SetsEachUniformTypeWithoutBindingTheProgram)
{
    Shader shader(_base, {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER});
    // Sixteen different values, 1 to 16 in column-major order, expose a transposed upload: element
    // 1 would then read 5 instead of 2.
    const glm::mat4 transform(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f, 11.0f, 12.0f, 13.0f, 14.0f,
                              15.0f, 16.0f);
    shader.setUniform("index", 7u);
    shader.setUniform("scale", 0.5f);
    shader.setUniform("tint", glm::vec3(1.0f, 2.0f, 3.0f));
    shader.setUniform("base", glm::vec4(4.0f, 5.0f, 6.0f, 7.0f));
    shader.setUniform("transform", transform);
    // No program was in use before, so a setter that bound this one to write its value would leave
    // it current here.
    EXPECT_EQ(currentProgram(), 0u);

    const GLuint program = shader._program;
    expectScalarAndVectorUniforms(program);
    std::array<float, 16> matrix{};
    glGetUniformfv(program, glGetUniformLocation(program, "transform"), matrix.data());
    for (std::size_t i = 0; i < matrix.size(); ++i) {
        EXPECT_EQ(matrix[i], static_cast<float>(i + 1)) << "column-major element " << i;
    }
}

TEST_F(ShaderTest, AsksGLOncePerUniformNameIncludingAbsentOnes)
{
    Shader shader(_base, {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER});
    // The real function is taken before the hook replaces it, and the counter restarts from 0.
    realGetUniformLocation = __glewGetUniformLocation;
    uniformQueries = 0;
    {
        const EntryPointHook hook(__glewGetUniformLocation, &countingGetUniformLocation);
        for (int i = 0; i < 3; ++i) {
            shader.setUniform("scale", 2.0f);
            shader.setUniform("missing", 1.0f); // not declared
            shader.setUniform("unused", 1.0f);  // declared, removed by the compiler
            EXPECT_EQ(shader.getUniformLocation("missing"), -1);
        }
        EXPECT_NE(shader.getUniformLocation("scale"), -1);
        // Three rounds look up "scale", "missing" and "unused" again and again, yet GL is asked
        // once for each name. A location of -1 has to be remembered like any other, or the two
        // absent names would add a query at each use.
        EXPECT_EQ(uniformQueries, 3);

        shader.reload();
        // The new program may place its uniforms elsewhere, so old locations cannot be kept: 3
        // queries before and 3 for the rebuild make 6. The setter after it must find its location
        // already known.
        EXPECT_EQ(uniformQueries, 6) << "a rebuilt program is asked once for each name set before";
        shader.setUniform("scale", 3.0f);
        EXPECT_EQ(uniformQueries, 6);
    }
    // The hook is gone by now, so the test's own lookup reaches GL directly and leaves the count
    // alone.
    float scale = 0.0f;
    glGetUniformfv(shader._program, glGetUniformLocation(shader._program, "scale"), &scale);
    EXPECT_EQ(scale, 3.0f);
}

TEST_F(ShaderTest, ReloadReadsTheFilesAgainAndKeepsTheCurrentProgramCurrent)
{
    Shader shader(_base, {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER});
    // Making the program current first matters: reload replaces it, and has to put the new one in
    // use in its place.
    glUseProgram(shader._program);
    folder().write("program.frag", editedFragmentSource);

    shader.reload();
    EXPECT_EQ(currentProgram(), shader._program);
    EXPECT_NE(glGetUniformLocation(shader._program, "edited"), -1);
}

TEST_F(ShaderTest, ReloadGivesTheNewProgramEveryValueSetBeforeWhereverItPutsTheUniform)
{
    Shader shader(_base, {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER});
    shader.setUniform("index", 7u);
    shader.setUniform("scale", 0.25f);
    shader.setUniform("scale", 0.5f); // the last value counts
    shader.setUniform("tint", glm::vec3(1.0f, 2.0f, 3.0f));
    shader.setUniform("base", glm::vec4(4.0f, 5.0f, 6.0f, 7.0f));
    // No version of the source declares this name, so the reload has to get past a remembered
    // value that has nowhere to go.
    shader.setUniform("missing", 9.0f);
    const std::array<GLint, 4> before{shader.getUniformLocation("index"), shader.getUniformLocation("scale"),
                                      shader.getUniformLocation("tint"), shader.getUniformLocation("base")};

    // The first pass rebuilds the same text; the second forces new locations, such as 9 for index
    // and 7 for scale. Replaying values to remembered locations could pass the first but would put
    // them in the wrong uniforms in the second.
    for (const char* source : {fragmentSource, reorderedFragmentSource}) {
        SCOPED_TRACE(source == fragmentSource ? "unchanged sources" : "uniforms added and moved");
        folder().write("program.frag", source);
        shader.reload();
        const GLuint program = shader._program;
        // The wrapper's remembered location must agree with the one GL gives for the new program.
        EXPECT_EQ(shader.getUniformLocation("scale"), glGetUniformLocation(program, "scale"));
        expectScalarAndVectorUniforms(program);
    }
    const std::array<GLint, 4> after{shader.getUniformLocation("index"), shader.getUniformLocation("scale"),
                                     shader.getUniformLocation("tint"), shader.getUniformLocation("base")};
    // Guards the test itself: if the compiler had happened to choose the same locations for the
    // first source, the second pass would prove nothing.
    EXPECT_NE(after, before) << "the edit was meant to move the uniforms";
}

TEST_F(ShaderTest, ReloadLeavesAnotherCurrentProgramCurrent)
{
    Shader shader(_base, {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER});
    // Built from the same files, yet a program of its own, so a reload that always bound its
    // result would be noticed.
    const Shader other(_base, {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER});
    glUseProgram(other._program);

    shader.reload();
    EXPECT_EQ(currentProgram(), other._program);
}

TEST_F(ShaderTest, ReloadRebuildsFromTheEditedFilesAndTheProgramStaysCurrent)
{
    Shader shader(_base, {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER});
    glUseProgram(shader._program);
    folder().write("program.frag", editedFragmentSource);
    // Saving a file changes nothing by itself; the running program keeps its old uniforms until
    // reload is called.
    EXPECT_EQ(glGetUniformLocation(shader._program, "edited"), -1) << "nothing rebuilt yet";

    EXPECT_TRUE(shader.reload());
    EXPECT_NE(glGetUniformLocation(shader._program, "edited"), -1);
    EXPECT_EQ(currentProgram(), shader._program);
}

TEST_F(ShaderTest, CacheBuildsOneProgramPerNameFromTheAssetFolder)
{
    // The cache looks for files under "./assets/shader/", relative to the working directory, so
    // the scratch folder takes that place for this test.
    const WorkingDirectory inFolder(folder().path());
    folder().write("assets/shader/cached.vert", vertexSource);
    folder().write("assets/shader/cached.frag", fragmentSource);

    const std::shared_ptr<Shader> first = getShader("cached");
    EXPECT_EQ(first->_stagePaths.at(GL_FRAGMENT_SHADER), "./assets/shader/cached.frag");
    // With the files gone, a second build could not succeed, so the working program below must
    // come from memory.
    fs::remove_all(folder().path() / "assets");
    const std::shared_ptr<Shader> second = getShader("cached");
    EXPECT_EQ(first, second) << "the second request reads no file";
    EXPECT_TRUE(glIsProgram(second->_program));
}

TEST_F(ShaderTest, DestructionDeletesTheProgram)
{
    GLuint program = 0;
    {
        const Shader shader(_base, {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER});
        // The name is copied out because the Shader no longer exists when it is checked. The
        // program was never made current, so its deletion takes effect at once.
        program = shader._program;
    }
    EXPECT_FALSE(glIsProgram(program));
}

// Every shader error is reported once, with the compiler's lines, and costs only the
// program: no pause, no end of the process, no GL error, nothing asked of GL by its setters.
struct FailureCase {
    // Used as the test's suffix, so it may hold only letters, digits and underscores and must be
    // unique.
    std::string name;
    // A function and not a finished Shader, because the failure happens during construction: that
    // has to run inside the test, with a GL context and the log capture in place.
    std::function<std::unique_ptr<Shader>()> build;
    // A regular expression. Each begins with ^, so nothing may be logged ahead of the expected
    // message.
    std::string output; // everything logged, from its start
};

// GoogleTest calls this to print the parameter; the case's name says more than the bytes of a
// std::function.
void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class ShaderFailureTest : public ShaderTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ShaderFailureTest, IsReportedOnceAndLeavesNoProgram)
{
    const FailureCase& c = GetParam();
    const LogCapture log;
    // The capture has to be in place before this call, since the message is logged while the
    // Shader is being built.
    const std::unique_ptr<Shader> shader = c.build();
    ASSERT_NE(shader, nullptr);
    EXPECT_FALSE(shader->built());
    EXPECT_EQ(shader->_program, 0u);
    // Setting and looking up a uniform on a failed program must do nothing. If either passed
    // program 0 on to GL, the resulting error would not be among the logged compiler lines and the
    // last check would fail.
    shader->setUniform("transform", glm::mat4(1.0f));
    EXPECT_EQ(shader->getUniformLocation("transform"), -1);
    EXPECT_THAT(log.text(), ::testing::ContainsRegex(c.output));
    // One message, though it may span several lines when it carries the compiler's log.
    EXPECT_EQ(log.messages().size(), 1u) << log.text();
    EXPECT_THAT(log.text(), ::testing::Not(::testing::HasSubstr("Press Enter")));
    expectOnlyCompilerErrors(log.text());
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ShaderFailureTest,
    ::testing::Values(FailureCase{"MissingFragmentFileOfACachedProgram",
                                  [] {
                                      // The relative path is resolved inside the fixture's root
                                      // folder. The object lives until the lambda returns, so the
                                      // previous directory is back as soon as the Shader is built.
                                      const WorkingDirectory inRoot(data + "root");
                                      return std::make_unique<Shader>("./assets/shader/vertexonly",
                                                                      std::unordered_set<GLenum>{GL_VERTEX_SHADER,
                                                                                                 GL_FRAGMENT_SHADER});
                                  },
                                  "^Couldn't open shader file: \\./assets/shader/vertexonly\\.frag\n$"},
                      FailureCase{"CompileErrorPrintsThePathAndTheLog",
                                  [] {
                                      return std::make_unique<Shader>(data + "broken",
                                                                      std::unordered_set<GLenum>{GL_VERTEX_SHADER});
                                  },
                                  "^Failed to compile shader: [^\n]*/broken\\.vert\n(.|\n)*error"},
                      FailureCase{"LinkErrorPrintsTheLog",
                                  [] {
                                      // A vertex stage without a main function compiles by itself,
                                      // so the fault appears only at link time.
                                      return std::make_unique<Shader>(data + "nomain",
                                                                      std::unordered_set<GLenum>{GL_VERTEX_SHADER});
                                  },
                                  "^Failed to link shader program:\n(.|\n)*main"},
                      FailureCase{"StageObjectGLCannotCreate",
                                  [] {
                                      // Only this build sees the failing entry point, as the hook
                                      // ends with the lambda. The number in the expected message
                                      // is GL_VERTEX_SHADER in decimal.
                                      const EntryPointHook hook(__glewCreateShader, &failingCreateShader);
                                      return std::make_unique<Shader>(data + "solid",
                                                                      std::unordered_set<GLenum>{GL_VERTEX_SHADER});
                                  },
                                  "^Failed to create 35633\n$"}),
    [](const ::testing::TestParamInfo<FailureCase>& param) { return param.param.name; });

// A fault in an included file, after lines of the stage's own file and of the include: the
// compiler names that file by its number and the line as the file counts it.
TEST_F(ShaderTest, AFaultInAnIncludedFileIsReportedAtItsOwnLine)
{
    folder().write("shared.h", "// shared\n#define LIFTED 1.0\n");
    folder().write("faulty.h", "#include \"shared.h\"\nfloat fine = 2.0;\n\nfloat broken = oops;\n");
    folder().write("program.frag", "#version 460 core\n#include \"shared.h\"\n#include \"faulty.h\"\nout vec4 "
                                   "colour;\nvoid main() { colour = vec4(LIFTED + fine + broken); }\n");
    const LogCapture log;
    Shader shader(_base, {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER});
    EXPECT_FALSE(shader.built());
    expectOnlyCompilerErrors(log.text());
    // Files: 0 the stage, 1 shared.h, 2 faulty.h, 3 shared.h again; the fault is line 4 of 2.
    EXPECT_THAT(log.text(), ::testing::ContainsRegex("2:4\\([0-9]+\\): error"));
    // The compiler names files by number only, so the message must also carry the list that turns
    // those numbers back into paths.
    EXPECT_THAT(log.text(), ::testing::HasSubstr("Files by number: 0 " + _base + ".frag, 1 "));
    EXPECT_THAT(log.text(), ::testing::HasSubstr("2 " + (folder().path() / "faulty.h").string()));
}

// The cache keeps a program that failed, so its files are read and reported once however
// often it is asked for.
TEST_F(ShaderTest, CachedProgramThatFailedIsReportedOnce)
{
    const WorkingDirectory inRoot(data + "root");
    const LogCapture log;
    const std::shared_ptr<Shader> first = getShader("vertexonly");
    const std::shared_ptr<Shader> second = getShader("vertexonly");
    EXPECT_EQ(first, second);
    EXPECT_FALSE(first->built());
    // Compares the whole log: two requests, one line.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Couldn't open shader file: ./assets/shader/vertexonly.frag"});
}

// Sources broken while the show runs: each rebuild that fails says why once, and the last
// good program stays, current and with every value it had, until sources that build come.
TEST_F(ShaderTest, FailedReloadKeepsTheLastGoodProgramDrawing)
{
    // Each pair holds an edit, which also selects the branch below, and the start of the message
    // it must cause.
    const std::vector<std::pair<std::string, std::string>> brokenEdits = {
        {"does not compile", "Failed to compile shader: "},
        {"does not link", "Failed to link shader program:"},
        {"is gone", "Couldn't open shader file: "},
    };
    Shader shader(_base, {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER});
    shader.setUniform("index", 7u);
    shader.setUniform("scale", 0.5f);
    shader.setUniform("tint", glm::vec3(1.0f, 2.0f, 3.0f));
    shader.setUniform("base", glm::vec4(4.0f, 5.0f, 6.0f, 7.0f));
    glUseProgram(shader._program);
    // Kept to tell the surviving program from a rebuilt one.
    const GLuint good = shader._program;

    for (const auto& [edit, message] : brokenEdits) {
        SCOPED_TRACE("the fragment file " + edit);
        const fs::path fragment = folder().path() / "program.frag";
        if (edit == "does not compile") {
            folder().write("program.frag", "#version 460 core\nvoid main() { oops }\n");
        } else if (edit == "does not link") {
            // Valid GLSL that compiles, but without a main function, so the failure is left to the
            // linker.
            folder().write("program.frag",
                           "#version 460 core\nout vec4 colour;\nvoid paint() { colour = vec4(1.0); }\n");
        } else {
            fs::remove(fragment);
        }
        const LogCapture log;
        // Reloading twice shows that a failed attempt leaves the Shader able to try again, and
        // that each attempt reports for itself.
        EXPECT_FALSE(shader.reload());
        EXPECT_FALSE(shader.reload());
        expectOnlyCompilerErrors(log.text());
        const std::vector<LogCapture::Message> messages = log.messages();
        // Each of the two reloads logs a reason and then a notice, so the reasons are messages 0
        // and 2 and the notices 1 and 3.
        ASSERT_EQ(messages.size(), 4u) << log.text();
        for (std::size_t press = 0; press < 2; ++press) {
            EXPECT_THAT(messages[2 * press].text, ::testing::StartsWith(message));
            EXPECT_EQ(messages[2 * press + 1].text,
                      "Error: The program program was not rebuilt; the last good one draws on.");
        }
        EXPECT_EQ(shader._program, good);
        EXPECT_TRUE(glIsProgram(good));
        EXPECT_EQ(currentProgram(), good);
        expectScalarAndVectorUniforms(good);
    }

    folder().write("program.frag", fragmentSource);
    EXPECT_TRUE(shader.reload());
    // The names differ because the old program still exists while its replacement is being built;
    // GL does not hand out a name that is in use.
    EXPECT_NE(shader._program, good);
    EXPECT_FALSE(glIsProgram(good)) << "the old program goes once the new one is in place";
    EXPECT_EQ(currentProgram(), shader._program);
    // These values were set before any of the failures and never again, so they must have been
    // remembered through all six failed reloads.
    expectScalarAndVectorUniforms(shader._program);
}

TEST_F(ShaderDeathTest, UnknownStageTypeIsRefused)
{
    // In this style the child process starts the test program afresh instead of going on from a
    // bare fork, which is unreliable once a graphics driver may have started threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Any GLenum compiles here, so a value that is no shader stage can only be caught at run time.
    // This one ends the process, unlike the errors above, which only cost the program.
    EXPECT_DEATH(Shader(data + "solid", {GL_TEXTURE_2D}), "Shader: unknown stage type");
}

// The show's programs rebuilt as one, as on F5 or a save: two programs made from one broken
// file (as the scene's two are) say the compiler's lines once, each says it draws on, and a
// reload that fails the same way again says nothing more; the lines stay until all build.
TEST_F(ShaderTest, AReloadOfSeveralProgramsSaysAFailureOnceAndKeepsItUntilAllBuild)
{
    Shader plain(_base, {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER});
    // The other way to build a Shader: explicit stage paths plus a line of source text. Both
    // programs read the same two files, so one broken file fails both.
    Shader cutout({{GL_VERTEX_SHADER, _base + ".vert"}, {GL_FRAGMENT_SHADER, _base + ".frag"}}, "#define CUTOUT\n");
    // Without a label of its own, this program could not be told from the first in the messages.
    cutout.setLabel("cutout");
    const std::array<Shader*, 2> programs{&plain, &cutout};
    const GLuint plainBefore = plain._program;
    const GLuint cutoutBefore = cutout._program;
    // One object serves all three reloads, because it has to remember the last failure to know
    // whether the next is the same.
    ProgramReload reload;

    folder().write("program.frag", "#version 460 core\nvoid main() { oops }\n");
    {
        const LogCapture log;
        EXPECT_FALSE(reload.reload(programs));
        expectOnlyCompilerErrors(log.text());
        const std::vector<LogCapture::Message> messages = log.messages();
        // The compiler's lines once, then one notice for each of the two programs: three messages,
        // not four.
        ASSERT_EQ(messages.size(), 3u) << log.text();
        EXPECT_THAT(messages[0].text, ::testing::StartsWith("Failed to compile shader: " + _base + ".frag\n"));
        EXPECT_EQ(messages[1].text, "Error: The program program was not rebuilt; the last good one draws on.");
        EXPECT_EQ(messages[2].text, "Error: The program cutout was not rebuilt; the last good one draws on.");
        // The remembered problem is the compiler's message alone, without the notices.
        EXPECT_EQ(reload.problem(), messages[0].text);
    }
    EXPECT_EQ(plain._program, plainBefore);
    EXPECT_EQ(cutout._program, cutoutBefore);
    {
        const LogCapture log;
        EXPECT_FALSE(reload.reload(programs));
        // Cleared without matching: the log is meant to be empty this time, so there are no lines
        // to hold the driver's errors against.
        clearErrors();
        EXPECT_EQ(log.text(), "") << "the same failure again";
        // Staying silent must not mean forgetting; the problem is still there to be shown.
        EXPECT_THAT(reload.problem(), ::testing::StartsWith("Failed to compile shader: "));
    }

    folder().write("program.frag", fragmentSource);
    const LogCapture log;
    EXPECT_TRUE(reload.reload(programs));
    EXPECT_EQ(log.text(), "");
    // Once all programs build, the remembered failure is dropped.
    EXPECT_EQ(reload.problem(), "");
    EXPECT_NE(plain._program, plainBefore);
    EXPECT_NE(cutout._program, cutoutBefore);
}

} // namespace
