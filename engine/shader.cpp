#include "engine/shader.h"

#include "engine/assetroot.h"
#include "engine/check.h"
#include "engine/console.h"

#include <GLFW/glfw3.h>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

const std::unordered_map<GLenum, std::string> _stageExtensions = {
    {GL_VERTEX_SHADER, ".vert"},          {GL_FRAGMENT_SHADER, ".frag"},
    {GL_GEOMETRY_SHADER, ".geom"},        {GL_TESS_CONTROL_SHADER, ".tcon"},
    {GL_TESS_EVALUATION_SHADER, ".teval"}, {GL_COMPUTE_SHADER, ".comp"},
};

namespace {

// Shader errors cannot be recovered from: the sources on disk are wrong.
[[noreturn]] void fail()
{
    console::pause();
    std::exit(1);
}

std::string readFile(const std::string& path)
{
    std::ifstream file(path);
    if (!file.is_open()) {
        std::cout << "Couldn't open shader file: " << path << std::endl;
        fail();
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Shaders and programs keep their logs alike; only the two query functions differ.
std::string infoLog(GLuint name, PFNGLGETSHADERIVPROC getLength, PFNGLGETSHADERINFOLOGPROC getLog)
{
    GLint length = 0;
    getLength(name, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    getLog(name, static_cast<GLsizei>(log.size()), nullptr, log.data());
    return log.c_str();
}

GLuint compileStage(const std::string& path, GLenum type)
{
    const std::string source = readFile(path);
    const GLuint shader = glCreateShader(type);
    if (shader == 0) {
        std::cout << "Failed to create " << type << std::endl;
        fail();
    }
    const GLchar* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE || glIsShader(shader) != GL_TRUE) {
        std::cout << "Failed to compile shader: " << path << std::endl
                  << infoLog(shader, glGetShaderiv, glGetShaderInfoLog) << std::endl;
        glDeleteShader(shader);
        fail();
    }
    return shader;
}

} // namespace

Shader::Shader(std::string basePath, std::unordered_set<GLenum> stages) : _stages(std::move(stages))
{
    for (const GLenum type : _stages) {
        const auto extension = _stageExtensions.find(type);
        QM_CHECK(extension != _stageExtensions.end(), "Shader: unknown stage type");
        _stagePaths[type] = basePath + extension->second;
    }
    _program = link();
}

Shader::Shader(std::unordered_map<GLenum, std::string> stagePaths) : _stagePaths(std::move(stagePaths))
{
    for (const auto& [type, path] : _stagePaths) {
        QM_CHECK(_stageExtensions.contains(type), "Shader: unknown stage type");
        _stages.insert(type);
    }
    _program = link();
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
        shaders.push_back(compileStage(_stagePaths.at(type), type));
    }
    const GLuint program = glCreateProgram();
    for (const GLuint shader : shaders) {
        glAttachShader(program, shader);
    }
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        std::cout << "Failed to link shader program:" << std::endl
                  << infoLog(program, glGetProgramiv, glGetProgramInfoLog) << std::endl;
        glDeleteProgram(program);
        for (const GLuint shader : shaders) {
            glDeleteShader(shader);
        }
        fail();
    }
    for (const GLuint shader : shaders) {
        glDetachShader(program, shader);
        glDeleteShader(shader);
    }
    return program;
}

GLint Shader::getUniformLocation(const std::string& name)
{
    const auto [entry, added] = _uniformLocations.try_emplace(name, -1);
    if (added) {
        entry->second = glGetUniformLocation(_program, name.c_str());
    }
    return entry->second;
}

void Shader::setUniform(const std::string& name, GLuint value)
{
    if (const GLint location = getUniformLocation(name); location != -1) {
        glProgramUniform1ui(_program, location, value);
    }
}

void Shader::setUniform(const std::string& name, float value)
{
    if (const GLint location = getUniformLocation(name); location != -1) {
        glProgramUniform1f(_program, location, value);
    }
}

void Shader::setUniform(const std::string& name, const glm::vec3& value)
{
    if (const GLint location = getUniformLocation(name); location != -1) {
        glProgramUniform3f(_program, location, value.x, value.y, value.z);
    }
}

void Shader::setUniform(const std::string& name, const glm::vec4& value)
{
    if (const GLint location = getUniformLocation(name); location != -1) {
        glProgramUniform4f(_program, location, value.x, value.y, value.z, value.w);
    }
}

void Shader::setUniform(const std::string& name, const glm::mat4& value)
{
    if (const GLint location = getUniformLocation(name); location != -1) {
        glProgramUniformMatrix4fv(_program, location, 1, GL_FALSE, glm::value_ptr(value));
    }
}

// The cached uniform locations are kept: they stay valid as long as the edited sources
// keep their uniforms' locations. `_program` is cleared before linking so that a fatal
// error in the new sources never leaves a stale name behind for the destructor.
void Shader::reload()
{
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    const bool wasCurrent = static_cast<GLuint>(current) == _program;
    glDeleteProgram(std::exchange(_program, 0));
    _program = link();
    if (wasCurrent) {
        glUseProgram(_program);
    }
}

KeyHandler Shader::makeReloadHandler()
{
    return [this](const KeyInput& input) {
        if (input.action == KeyAction::Released && input.key == GLFW_KEY_F5) {
            reload();
        }
    };
}

std::shared_ptr<Shader> getShader(const std::string& name)
{
    static std::map<std::string, std::shared_ptr<Shader>> programs;
    std::shared_ptr<Shader>& entry = programs[name];
    if (!entry) {
        entry = std::make_shared<Shader>(assetRoot + "shader/" + name,
                                         std::unordered_set<GLenum>{GL_VERTEX_SHADER, GL_FRAGMENT_SHADER});
    }
    return entry;
}
