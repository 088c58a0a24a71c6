#pragma once

#include <GL/glew.h>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>

// GL stage type -> extension of its source file (".vert", ".frag", ...).
extern const std::unordered_map<GLenum, std::string> _stageExtensions;

// One linked GL program built from the files basePath + extension of each stage.
// A file that cannot be read, a stage that does not compile or a program that does not link
// is reported once, with the compiler's own lines, and never ends the process: a Shader built
// from such files has no program (see built()), and a failed rebuild keeps the last good one.
class Shader {
public:
    Shader(std::string basePath, std::unordered_set<GLenum> stages);
    // Each stage from a file of its own choosing, so that two programs can share a stage's file;
    // `defines` (lines of #define) go into every stage, after its #version line.
    explicit Shader(std::unordered_map<GLenum, std::string> stagePaths, std::string defines = {});
    ~Shader();
    // Neither copied nor moved: reload handlers keep the address of the Shader they rebuild.
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    // False when the sources did not give a program; it was reported when they were read.
    bool built() const { return _program != 0; }

    // Compiles every stage file afresh and links a new program from them; 0 when they do not
    // give one, with the reason in problem().
    GLuint link();
    // Why the last build of the program failed, with the compiler's own lines, as it is
    // printed; empty once a build succeeded.
    const std::string& problem() const { return _problem; }

    // -1 when the program has no active uniform of that name; GL is asked once per name.
    GLint getUniformLocation(const std::string& name);

    // Each setter does nothing when the program lacks the uniform. The value is remembered
    // by name all the same, so a rebuilt program gets it too.
    void setUniform(const std::string& name, GLuint value);
    void setUniform(const std::string& name, float value);
    void setUniform(const std::string& name, const glm::vec3& value);
    void setUniform(const std::string& name, const glm::vec4& value);
    void setUniform(const std::string& name, const glm::mat4& value);

    // Rebuilds the program from its files; a program that was current stays current. The
    // new program gets every value set through this Shader before, each uniform at the
    // location the new program gives it. Files that do not give a program are reported and
    // leave the last good program in place, drawing as before: false then. Printed, the
    // failure is reported at once; Kept, it is only left in problem() for the caller to report.
    enum class Failure { Printed, Kept };
    bool reload(Failure failure = Failure::Printed);
    // "The program <label> was not rebuilt; the last good one draws on."
    std::string notRebuiltLine() const;

    // The name GL debuggers show for the program, kept across rebuilds; at first the file
    // name of the base path ("phongPhong").
    void setLabel(std::string_view label);
    const std::string& label() const { return _label; }

    GLuint _program = 0;
    std::unordered_map<GLenum, std::string> _stagePaths;
    std::unordered_set<GLenum> _stages;
    std::string _defines;
    std::unordered_map<std::string, GLint> _uniformLocations;

    using UniformValue = std::variant<GLuint, float, glm::vec3, glm::vec4, glm::mat4>;
    // The last value set under each name.
    std::unordered_map<std::string, UniformValue> _uniformValues;

private:
    std::string _label;
    std::string _problem;

    void apply(const std::string& name, const UniformValue& value);
};

// The process-wide program cache: one shared vertex-plus-fragment program per name,
// built from shaderFolder() + name on first request and kept until exit. A program
// whose files failed is kept too (not built()), so the failure is reported once.
std::shared_ptr<Shader> getShader(const std::string& name);
