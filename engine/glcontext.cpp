/*
 * Sets GLFW's window hints, creates the window, makes its context current and loads GL's
 * functions, in that order because each step depends on the one before.
 */
#include "engine/glcontext.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

GLFWwindow* makeGlContext(const ContextParams& params, ContextFailure& failure)
{
    // Hints outlive the window they were set for, so leftovers from an earlier one are cleared
    // first.
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 6);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    glfwWindowHint(GLFW_SAMPLES, params.samples);
    glfwWindowHint(GLFW_OPENGL_DEBUG_CONTEXT, params.debug ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_VISIBLE, params.visible ? GLFW_TRUE : GLFW_FALSE);
    // A hidden window ignores `fullscreen`; a null monitor makes it windowed.
    GLFWmonitor* monitor = params.fullscreen && params.visible ? glfwGetPrimaryMonitor() : nullptr;
    GLFWwindow* window = glfwCreateWindow(params.width, params.height, params.title.c_str(), monitor, nullptr);
    if (window == nullptr) {
        failure = ContextFailure::Window;
        return nullptr;
    }
    // glewInit needs a current context to look functions up in.
    glfwMakeContextCurrent(window);
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK) {
        glfwMakeContextCurrent(nullptr);
        glfwDestroyWindow(window);
        failure = ContextFailure::Loader;
        return nullptr;
    }
    failure = ContextFailure::None;
    return window;
}
