#include "engine/shader.h"

#include "engine/assetroot.h"
#include "engine/gldebug.h"
#include "engine/shadersource.h"
#include "log/check.h"
#include "log/log.h"

#include <GLFW/glfw3.h>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <utility>
#include <vector>

const std::unordered_map<GLenum, std::string> _stageExtensions = {
    {GL_VERTEX_SHADER, ".vert"},       {GL_FRAGMENT_SHADER, ".frag"},         {GL_GEOMETRY_SHADER, ".geom"},
    {GL_TESS_CONTROL_SHADER, ".tcon"}, {GL_TESS_EVALUATION_SHADER, ".teval"}, {GL_COMPUTE_SHADER, ".comp"},
};

namespace {

// Shaders and programs keep their logs alike; only the two query functions differ.
std::string infoLog(GLuint name, PFNGLGETSHADERIVPROC getLength, PFNGLGETSHADERINFOLOGPROC getLog)
{
    GLint length = 0;
    getLength(name, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    getLog(name, static_cast<GLsizei>(log.size()), nullptr, log.data());
    return log.c_str();
}

// The compiled stage object, or 0 with the reason, the compiler's own lines included, in `problem`.
GLuint compileStage(const std::string& path, GLenum type, std::string_view defines, std::string& problem)
{
    std::string whyNot;
    std::vector<std::string> files;
    const std::optional<std::string> source = shaderSource(path, defines, whyNot, &files);
    if (!source) {
        problem = "Couldn't open shader file: " + path + (whyNot.empty() ? "" : "\n") + whyNot;
        return 0;
    }
    const GLuint shader = glCreateShader(type);
    if (shader == 0) {
        problem = "Failed to create " + std::to_string(type);
        return 0;
    }
    const GLchar* text = source->c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE || glIsShader(shader) != GL_TRUE) {
        problem = "Failed to compile shader: " + path + '\n' + infoLog(shader, glGetShaderiv, glGetShaderInfoLog);
        // The compiler names each file by its number, before the line's.
        if (files.size() > 1) {
            if (!problem.ends_with('\n')) {
                problem += '\n';
            }
            problem += "Files by number:";
            for (std::size_t i = 0; i < files.size(); ++i) {
                problem += " " + std::to_string(i) + " " + files[i] + (i + 1 < files.size() ? "," : "");
            }
        }
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

void deleteStages(const std::vector<GLuint>& shaders)
{
    for (const GLuint shader : shaders) {
        glDeleteShader(shader);
    }
}

} // namespace

Shader::Shader(std::string basePath, std::unordered_set<GLenum> stages) : _stages(std::move(stages))
{
    _label = std::filesystem::path(basePath).filename().string();
    for (const GLenum type : _stages) {
        const auto extension = _stageExtensions.find(type);
        QM_CHECK(extension != _stageExtensions.end(), "Shader: unknown stage type");
        _stagePaths[type] = basePath + extension->second;
    }
    _program = link();
    if (!built()) {
        Log::error(Log::Form::AsWritten) << _problem;
    }
}

Shader::Shader(std::unordered_map<GLenum, std::string> stagePaths, std::string defines)
    : _stagePaths(std::move(stagePaths)), _defines(std::move(defines))
{
    for (const auto& [type, path] : _stagePaths) {
        QM_CHECK(_stageExtensions.contains(type), "Shader: unknown stage type");
        _stages.insert(type);
    }
    _program = link();
    if (!built()) {
        Log::error(Log::Form::AsWritten) << _problem;
    }
}

// Programs of the program cache outlive the window: the cache is destroyed at process
// exit, after the GL context is gone. With no current context there is nothing left to
// delete (the context took its programs with it) and no GL call may be made, so the
// deletion is skipped then.
Shader::~Shader()
{
    if (_program != 0 && glfwGetCurrentContext() != nullptr) {
        glDeleteProgram(_program);
    }
}

GLuint Shader::link()
{
    std::vector<GLuint> shaders;
    for (const GLenum type : _stages) {
        const GLuint shader = compileStage(_stagePaths.at(type), type, _defines, _problem);
        if (shader == 0) {
            deleteStages(shaders);
            return 0;
        }
        shaders.push_back(shader);
    }
    const GLuint program = glCreateProgram();
    for (const GLuint shader : shaders) {
        glAttachShader(program, shader);
    }
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        _problem = "Failed to link shader program:\n" + infoLog(program, glGetProgramiv, glGetProgramInfoLog);
        glDeleteProgram(program);
        deleteStages(shaders);
        return 0;
    }
    for (const GLuint shader : shaders) {
        glDetachShader(program, shader);
        glDeleteShader(shader);
    }
    labelObject(GL_PROGRAM, program, _label);
    _problem.clear();
    return program;
}

GLint Shader::getUniformLocation(const std::string& name)
{
    if (!built()) {
        return -1;
    }
    const auto [entry, added] = _uniformLocations.try_emplace(name, -1);
    if (added) {
        entry->second = glGetUniformLocation(_program, name.c_str());
    }
    return entry->second;
}

void Shader::setUniform(const std::string& name, GLuint value)
{
    apply(name, _uniformValues[name] = value);
}

void Shader::setUniform(const std::string& name, float value)
{
    apply(name, _uniformValues[name] = value);
}

void Shader::setUniform(const std::string& name, const glm::vec3& value)
{
    apply(name, _uniformValues[name] = value);
}

void Shader::setUniform(const std::string& name, const glm::vec4& value)
{
    apply(name, _uniformValues[name] = value);
}

void Shader::setUniform(const std::string& name, const glm::mat4& value)
{
    apply(name, _uniformValues[name] = value);
}

void Shader::apply(const std::string& name, const UniformValue& value)
{
    const GLint location = getUniformLocation(name);
    if (location == -1) {
        return;
    }
    struct Setter {
        GLuint program;
        GLint location;
        void operator()(GLuint v) const { glProgramUniform1ui(program, location, v); }
        void operator()(float v) const { glProgramUniform1f(program, location, v); }
        void operator()(const glm::vec3& v) const { glProgramUniform3f(program, location, v.x, v.y, v.z); }
        void operator()(const glm::vec4& v) const { glProgramUniform4f(program, location, v.x, v.y, v.z, v.w); }
        void operator()(const glm::mat4& v) const
        {
            glProgramUniformMatrix4fv(program, location, 1, GL_FALSE, glm::value_ptr(v));
        }
    };
    std::visit(Setter{_program, location}, value);
}

// A new program starts with every uniform at zero and may place its uniforms elsewhere
// (an edit that adds or reorders them), so its locations are asked afresh and every
// remembered value is set on it again: F5 must show the same picture for the same
// sources. The old program is deleted only once the new one has linked: sources broken
// while the show runs must not stop it drawing.
bool Shader::reload(Failure failure)
{
    const GLuint rebuilt = link();
    if (rebuilt == 0) {
        if (failure == Failure::Printed) {
            Log::error(Log::Form::AsWritten) << _problem;
            if (built()) {
                Log::error() << notRebuiltLine();
            }
        }
        return false;
    }
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    const bool wasCurrent = built() && static_cast<GLuint>(current) == _program;
    if (built()) {
        glDeleteProgram(_program);
    }
    _program = rebuilt;
    _uniformLocations.clear();
    for (const auto& [name, value] : _uniformValues) {
        apply(name, value);
    }
    if (wasCurrent) {
        glUseProgram(_program);
    }
    return true;
}

std::string Shader::notRebuiltLine() const
{
    return "The program " + _label + " was not rebuilt; the last good one draws on.";
}

std::shared_ptr<Shader> getShader(const std::string& name)
{
    static std::map<std::string, std::shared_ptr<Shader>> programs;
    std::shared_ptr<Shader>& entry = programs[name];
    if (!entry) {
        entry = std::make_shared<Shader>(shaderFolder() + name,
                                         std::unordered_set<GLenum>{GL_VERTEX_SHADER, GL_FRAGMENT_SHADER});
    }
    return entry;
}

void Shader::setLabel(std::string_view label)
{
    _label = label;
    if (built()) {
        labelObject(GL_PROGRAM, _program, _label);
    }
}
