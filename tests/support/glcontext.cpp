/*
 * Keeps one debug context for the process and gathers driver errors into a shared list, which each
 * test starts empty and has checked when it ends. The first SetUp creates the context; if that
 * fails the process exits, as no GL test could run.
 */
#include "support/glcontext.h"

#include "engine/glcontext.h"

#include <GLFW/glfw3.h>

#include <cstdlib>
#include <iostream>

namespace {

void GLAPIENTRY onDebugMessage(GLenum, GLenum type, GLuint, GLenum severity, GLsizei, const GLchar* message,
                               const void* errors)
{
    // Other messages, such as notes on performance, are dropped unless their severity is high.
    if (type == GL_DEBUG_TYPE_ERROR || severity == GL_DEBUG_SEVERITY_HIGH) {
        static_cast<std::vector<std::string>*>(const_cast<void*>(errors))->emplace_back(message);
    }
}

void onGlfwError(int code, const char* description)
{
    std::cerr << "GL tests: GLFW error " << code << ": " << description << std::endl;
}

GLFWwindow* createContext(std::vector<std::string>& errors)
{
    glfwSetErrorCallback(onGlfwError);
    if (!glfwInit()) {
        std::cerr << "GL tests: glfwInit failed (is there a display?)" << std::endl;
        std::exit(1);
    }
    ContextParams params;
    params.title = "gl_tests";
    params.debug = true;
    ContextFailure failure = ContextFailure::None;
    GLFWwindow* window = makeGlContext(params, failure);
    if (window == nullptr) {
        std::cerr << "GL tests: no GL 4.6 core context" << std::endl;
        std::exit(1);
    }
    if (!GLEW_ARB_bindless_texture) {
        std::cerr << "GL tests: GLEW failed or GL_ARB_bindless_texture is missing" << std::endl;
        std::exit(1);
    }
    glEnable(GL_DEBUG_OUTPUT);
    // Messages then arrive within the GL call that caused them, on its thread, so the list needs
    // no lock.
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    // The driver keeps this address, so the list must outlive the context's use; it is a function
    // static.
    glDebugMessageCallback(onDebugMessage, &errors);
    return window;
}

} // namespace

std::vector<std::string>& GLTest::errors()
{
    static std::vector<std::string> reported;
    return reported;
}

// One hidden window for the whole test process: creating a context per test
// costs far more than the tests themselves on a software driver.
GLFWwindow* GLTest::window()
{
    static GLFWwindow* context = createContext(errors());
    return context;
}

void GLTest::SetUp()
{
    glfwMakeContextCurrent(window());
    clearErrors();
}

void GLTest::TearDown()
{
    // Completes pending work first, so errors it raises are charged to this test.
    glFinish();
    for (const std::string& error : errors()) {
        ADD_FAILURE() << "GL error: " << error;
    }
    clearErrors();
}

// Rows run from the bottom up without padding: in an image 4 wide, pixel (1, 2) starts at byte (2
// * 4 + 1) * 4 = 36.
std::vector<unsigned char> readPixels(int width, int height)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}
