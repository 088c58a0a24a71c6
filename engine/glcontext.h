#pragma once

#include <string>

struct GLFWwindow;

// How a GL context is asked for: always OpenGL 4.6 core, in a GLFW window of its own.
struct ContextParams {
    int width = 64;
    int height = 64;
    std::string title;
    int samples = 1;
    // A window that is not visible never appears: its context draws offscreen.
    bool visible = false;
    bool fullscreen = false;
    // A debug context, whose driver reports through KHR_debug.
    bool debug = false;
};

// What kept a context from being made.
enum class ContextFailure { None, Window, Loader };

// The one way the program, the tests and the benchmarks make a GL context: a GLFW window
// with a current 4.6 core context, GL's functions loaded through GLEW. Null when it cannot be
// made, with `failure` saying which step failed (the window is then gone again). GLFW must
// have been initialised.
GLFWwindow* makeGlContext(const ContextParams& params, ContextFailure& failure);
