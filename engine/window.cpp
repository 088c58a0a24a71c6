/*
 * Opens the GLFW window with its GL context and passes its input events on to registered handlers.
 * The constructor starts GLFW, and create then checks the size, makes the context, checks the size
 * again against the driver's own limit and installs the callbacks. An event enters through a
 * static callback, which finds its Window by the GLFW user pointer and offers the event to the
 * input filter first. What the filter leaves is translated by a dispatch method and given to the
 * handlers of its kind; characters go to the filter alone.
 */
#include "engine/window.h"

#include "engine/glcontext.h"
#include "engine/gldebug.h"
#include "log/check.h"
#include "log/log.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <algorithm>
#include <array>

namespace {

// One counter for both registries, so an id names exactly one handler.
unsigned nextHandlerId()
{
    // Counting starts at 1, so the first id handed out is not 0.
    static unsigned counter = 0;
    return ++counter;
}

Window* windowOf(GLFWwindow* window)
{
    return static_cast<Window*>(glfwGetWindowUserPointer(window));
}

// Before a context exists the driver cannot be asked how large it renders; no current
// driver renders less than this. GLFW asserts on sizes below 0, and drivers crash or
// swallow gigabytes on sizes far above what they render.
constexpr int LargestSideBeforeContext = 16384;

bool sidesWithin(const WindowParams& params, int largest)
{
    return params.width > 0 && params.height > 0 && params.width <= largest && params.height <= largest;
}

int largestRenderedSide()
{
    std::array<GLint, 2> viewport{};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport.data());
    // Width and height limits may differ, but sidesWithin holds both sides to one number, so the
    // smaller limit counts: 32768 by 16384 gives 16384.
    return std::min(viewport[0], viewport[1]);
}

} // namespace

Window::Window(WindowParams params) : _params(std::move(params))
{
    if (!glfwInit()) {
        Log::error(Log::Form::AsWritten) << "Failed to initialize GLFW.";
        return;
    }
    _glfwReady = true;
}

Window::~Window()
{
    // glfwTerminate also destroys the remaining window and its context, so neither is destroyed
    // separately.
    if (_window != nullptr) {
        glfwTerminate();
    }
}

bool Window::create(bool visible)
{
    if (!sidesWithin(_params, LargestSideBeforeContext)) {
        Log::error(Log::Form::AsWritten) << "Could not create window.";
        return false;
    }
    ContextFailure failure = ContextFailure::None;
    _window = makeGlContext({_params.width, _params.height, _params.title, _params.samples, visible, _params.fullscreen,
                             glDebugRequested()},
                            failure);
    if (failure == ContextFailure::Window) {
        Log::error(Log::Form::AsWritten) << "Could not create window.";
        return false;
    }
    if (failure == ContextFailure::Loader) {
        Log::error(Log::Form::AsWritten) << "Could not initialize GLEW.";
        return false;
    }
    // This query needs a current context, so it can only follow makeGlContext. On failure _window
    // is cleared, which keeps the destructor from terminating GLFW again and makes handle() return
    // null.
    if (!sidesWithin(_params, largestRenderedSide())) {
        glfwTerminate();
        _window = nullptr;
        Log::error(Log::Form::AsWritten) << "Could not create window.";
        return false;
    }
    if (_params.samples > 1) {
        glEnable(GL_MULTISAMPLE);
    }
    if (glDebugRequested()) {
        installDebugOutput();
    }
    // The callbacks use this pointer without a null check, so it is set before they are installed.
    // It holds this object's address, so the Window must stay in place; the deleted copy
    // operations help to keep it there.
    glfwSetWindowUserPointer(_window, this);
    glfwSetMouseButtonCallback(_window, mouseButtonCallback);
    glfwSetScrollCallback(_window, scrollCallback);
    glfwSetKeyCallback(_window, keyCallback);
    glfwSetCharCallback(_window, characterCallback);
    return true;
}

unsigned Window::addKeyHandler(KeyHandler handler)
{
    QM_CHECK(handler, "Window: a key handler cannot be empty");
    const unsigned id = nextHandlerId();
    _keyHandlers.emplace(id, std::move(handler));
    return id;
}

unsigned Window::addMouseHandler(MouseHandler handler)
{
    QM_CHECK(handler, "Window: a mouse handler cannot be empty");
    const unsigned id = nextHandlerId();
    _mouseHandlers.emplace(id, std::move(handler));
    return id;
}

void Window::removeMouseHandler(unsigned id)
{
    // An unknown id is ignored. A key handler's id removes nothing here, as both registries draw
    // from one counter.
    _mouseHandlers.erase(id);
}

std::string Window::fpsTitle(const std::string& title, int frames)
{
    // For example, "Show" and 60 give "Show - 60 FPS".
    return title + " - " + std::to_string(frames) + " FPS";
}

void Window::setTitleFps(int frames)
{
    if (_window != nullptr) {
        glfwSetWindowTitle(_window, fpsTitle(_params.title, frames).c_str());
    }
}

void Window::dispatchKey(int key, int glfwAction, int mods)
{
    // Repeated is the starting value, so it stands for every action that is neither a press nor a
    // release.
    KeyInput input{KeyAction::Repeated, key, mods};
    if (glfwAction == GLFW_PRESS) {
        input.action = KeyAction::Pressed;
    } else if (glfwAction == GLFW_RELEASE) {
        input.action = KeyAction::Released;
    }
    // The map sets no calling order. A handler must not add key handlers from here, since a rehash
    // would invalidate the loop's iterator.
    for (auto& [id, handler] : _keyHandlers) {
        handler(input);
    }
}

void Window::dispatchMouseButton(int glfwButton, int glfwAction)
{
    MouseInput input{glfwAction == GLFW_PRESS ? MouseAction::Pressed : MouseAction::Released};
    // GLFW numbers left, right and middle 0, 1 and 2, and the cast relies on MouseButton using the
    // same values. Further buttons still reach the handlers, with the button left at its default.
    if (glfwButton >= GLFW_MOUSE_BUTTON_LEFT && glfwButton <= GLFW_MOUSE_BUTTON_MIDDLE) {
        input.button = static_cast<MouseButton>(glfwButton);
    }
    for (auto& [id, handler] : _mouseHandlers) {
        handler(input);
    }
}

void Window::dispatchScroll(double yOffset)
{
    const MouseInput input{MouseAction::Scroll, MouseButton::None, static_cast<float>(yOffset)};
    for (auto& [id, handler] : _mouseHandlers) {
        handler(input);
    }
}

void Window::keyCallback(GLFWwindow* window, int key, int scancode, int action, int mods)
{
    Window* self = windowOf(window);
    // The filter sees the raw GLFW values, including the scancode, which handlers never get.
    // Without a filter the event goes straight to dispatchKey.
    if (self->_filter == nullptr || !self->_filter->takeKey(key, scancode, action, mods)) {
        self->dispatchKey(key, action, mods);
    }
}

void Window::mouseButtonCallback(GLFWwindow* window, int button, int action, int mods)
{
    Window* self = windowOf(window);
    if (self->_filter == nullptr || !self->_filter->takeMouseButton(button, action, mods)) {
        self->dispatchMouseButton(button, action);
    }
}

void Window::scrollCallback(GLFWwindow* window, double xOffset, double yOffset)
{
    Window* self = windowOf(window);
    if (self->_filter == nullptr || !self->_filter->takeScroll(xOffset, yOffset)) {
        // Only vertical scrolling reaches the handlers; the horizontal offset is shown to the
        // filter alone.
        self->dispatchScroll(yOffset);
    }
}

void Window::characterCallback(GLFWwindow* window, unsigned int codepoint)
{
    if (InputFilter* filter = windowOf(window)->_filter) {
        filter->character(codepoint);
    }
}
