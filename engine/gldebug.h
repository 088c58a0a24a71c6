#pragma once

#include <GL/glew.h>

#include <string>
#include <string_view>

// Gives a GL object a name that GL debuggers and the debug output show. An empty label
// leaves the object unnamed.
void labelObject(GLenum identifier, GLuint name, std::string_view label);

// While it lives, the GL calls made concern the object named `label`: a GL debugger groups
// them under it, and the debug output names it in the lines those calls cause. The label
// must outlive the scope.
class DebugScope {
public:
    explicit DebugScope(std::string_view label);
    ~DebugScope();
    DebugScope(const DebugScope&) = delete;
    DebugScope& operator=(const DebugScope&) = delete;

private:
    bool _pushed = false;
};

// QUILLMOOR_GL_DEBUG=1 in the environment asks for a debug context and its output.
bool glDebugRequested();

// Prints the current context's errors and warnings (and its severe performance warnings)
// on standard output, one line each, as the GL call that causes them is made.
void installDebugOutput();

// The line printed for one message, naming `object` when there is one; empty for a message
// that is not printed.
std::string debugLine(GLenum source, GLenum type, GLenum severity, std::string_view message, std::string_view object);
