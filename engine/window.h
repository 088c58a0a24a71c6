#pragma once

#include "engine/input.h"

#include <string>
#include <unordered_map>

struct GLFWwindow;

struct WindowParams {
    int width = 1600;
    int height = 900;
    bool fullscreen = false;
    std::string title;
    int samples = 1;
};

// Sees every input event before the registered handlers and may keep it from them: an overlay
// under the pointer, or one being typed into.
class InputFilter {
public:
    virtual ~InputFilter() = default;
    // Each returns true when the event is taken and the handlers must not see it.
    virtual bool takeKey(int key, int scancode, int action, int mods) = 0;
    virtual bool takeMouseButton(int button, int action, int mods) = 0;
    virtual bool takeScroll(double xOffset, double yOffset) = 0;
    virtual void character(unsigned int codepoint) = 0;
};

// The one GLFW window with its settings and the registries of input handlers.
class Window {
public:
    explicit Window(WindowParams params);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Creates the GLFW window and its context, loads GL and installs the input
    // callbacks; prints the failure and returns false when any step fails. A window that is
    // not `visible` never appears: its context draws offscreen.
    bool create(bool visible = true);

    unsigned addKeyHandler(KeyHandler handler);
    unsigned addMouseHandler(MouseHandler handler);
    void removeMouseHandler(unsigned id);
    bool hasMouseHandler(unsigned id) const { return _mouseHandlers.contains(id); }

    // Null for none. The filter must outlive its place here.
    void setInputFilter(InputFilter* filter) { _filter = filter; }

    void setTitleFps(int frames);
    static std::string fpsTitle(const std::string& title, int frames);

    void dispatchKey(int key, int glfwAction, int mods = 0);
    void dispatchMouseButton(int glfwButton, int glfwAction);
    void dispatchScroll(double yOffset);

    // The GLFW callbacks; each finds its Window through the user pointer.
    static void keyCallback(GLFWwindow* window, int key, int scancode, int action, int mods);
    static void mouseButtonCallback(GLFWwindow* window, int button, int action, int mods);
    static void scrollCallback(GLFWwindow* window, double xOffset, double yOffset);
    static void characterCallback(GLFWwindow* window, unsigned int codepoint);

    GLFWwindow* handle() const { return _window; }
    bool glfwReady() const { return _glfwReady; }
    const WindowParams& params() const { return _params; }

private:
    WindowParams _params;
    GLFWwindow* _window = nullptr;
    bool _glfwReady = false;
    InputFilter* _filter = nullptr;
    std::unordered_map<unsigned, MouseHandler> _mouseHandlers;
    std::unordered_map<unsigned, KeyHandler> _keyHandlers;
};
