#include "engine/gldebug.h"

#include "log/log.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// The objects whose calls are under way, innermost last; only the main thread makes GL calls.
std::vector<std::string_view>& scopes()
{
    static std::vector<std::string_view> open;
    return open;
}

// Every implementation takes labels this long (GL_MAX_LABEL_LENGTH is at least 256).
constexpr std::size_t LongestLabel = 255;

std::string_view sourceName(GLenum source)
{
    switch (source) {
    case GL_DEBUG_SOURCE_API:
        return "API";
    case GL_DEBUG_SOURCE_WINDOW_SYSTEM:
        return "window system";
    case GL_DEBUG_SOURCE_SHADER_COMPILER:
        return "shader compiler";
    case GL_DEBUG_SOURCE_THIRD_PARTY:
        return "third party";
    case GL_DEBUG_SOURCE_APPLICATION:
        return "application";
    default:
        return "other";
    }
}

std::string_view typeName(GLenum type)
{
    switch (type) {
    case GL_DEBUG_TYPE_ERROR:
        return "error";
    case GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR:
        return "deprecated";
    case GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR:
        return "undefined behaviour";
    case GL_DEBUG_TYPE_PORTABILITY:
        return "portability";
    case GL_DEBUG_TYPE_PERFORMANCE:
        return "performance";
    default:
        return "other";
    }
}

// Errors always; the kinds of warning that point at a fault unless they are mere notes;
// performance and other remarks only when the driver calls them severe.
bool printed(GLenum type, GLenum severity)
{
    switch (type) {
    case GL_DEBUG_TYPE_ERROR:
        return true;
    case GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR:
    case GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR:
    case GL_DEBUG_TYPE_PORTABILITY:
        return severity != GL_DEBUG_SEVERITY_NOTIFICATION;
    case GL_DEBUG_TYPE_PERFORMANCE:
    case GL_DEBUG_TYPE_OTHER:
        return severity == GL_DEBUG_SEVERITY_HIGH;
    default:
        return false;
    }
}

void GLAPIENTRY onDebugMessage(GLenum source, GLenum type, GLuint, GLenum severity, GLsizei length,
                               const GLchar* message, const void*)
{
    const std::string_view text
        = length < 0 ? std::string_view(message) : std::string_view(message, static_cast<std::size_t>(length));
    const std::string line
        = debugLine(source, type, severity, text, scopes().empty() ? std::string_view() : scopes().back());
    if (!line.empty()) {
        Log::write(type == GL_DEBUG_TYPE_ERROR ? Log::Level::Error : Log::Level::Warning, line);
    }
}

} // namespace

void labelObject(GLenum identifier, GLuint name, std::string_view label)
{
    if (name != 0 && !label.empty()) {
        const std::size_t length = std::min(label.size(), LongestLabel);
        glObjectLabel(identifier, name, static_cast<GLsizei>(length), label.data());
    }
}

DebugScope::DebugScope(std::string_view label)
{
    if (label.empty()) {
        return;
    }
    scopes().push_back(label);
    glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 0, static_cast<GLsizei>(std::min(label.size(), LongestLabel)),
                     label.data());
    _pushed = true;
}

DebugScope::~DebugScope()
{
    if (_pushed) {
        glPopDebugGroup();
        scopes().pop_back();
    }
}

bool glDebugRequested()
{
    const char* value = std::getenv("QUILLMOOR_GL_DEBUG");
    return value != nullptr && std::string_view(value) == "1";
}

void installDebugOutput()
{
    glEnable(GL_DEBUG_OUTPUT);
    // The line must come while the call that caused it is still on the stack, inside its scope.
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    glDebugMessageCallback(onDebugMessage, nullptr);
    // Notes are never printed, and the group pushes among them are many.
    glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DEBUG_SEVERITY_NOTIFICATION, 0, nullptr, GL_FALSE);
}

std::string debugLine(GLenum source, GLenum type, GLenum severity, std::string_view message, std::string_view object)
{
    if (!printed(type, severity)) {
        return {};
    }
    std::string line = type == GL_DEBUG_TYPE_ERROR ? "GL error (" : "GL warning (";
    line.append(sourceName(source)).append(", ").append(typeName(type)).append(")");
    if (!object.empty()) {
        line.append(" on \"").append(object).append("\"");
    }
    line.append(": ").append(message);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    return line;
}
