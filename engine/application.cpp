/*
 * Runs an application through its window: run opens it, then repeats update, render, event polling
 * and buffer swap until GLFW reports that the window should close. open creates the window,
 * installs the Escape handler and calls init; only a Ready result sets _running and lets run enter
 * its loop. Escape and the destructor end things through the window's close flag, the same one the
 * loop and stillWanted test.
 */
#include "engine/application.h"

#include <GLFW/glfw3.h>

Application::Application(WindowParams params) : _window(std::move(params)) {}

Application::~Application()
{
    if (_running) {
        glfwSetWindowShouldClose(_window.handle(), GLFW_TRUE);
        _running = false;
    }
}

void Application::installEscapeHandler()
{
    _window.addKeyHandler([this](const KeyInput& input) {
        if (input.action == KeyAction::Released && input.key == GLFW_KEY_ESCAPE) {
            glfwSetWindowShouldClose(_window.handle(), GLFW_TRUE);
            _running = false;
        }
    });
}

bool Application::stillWanted()
{
    GLFWwindow* window = _window.handle();
    if (window == nullptr) {
        return true;
    }
    glfwPollEvents();
    return glfwWindowShouldClose(window) == GLFW_FALSE;
}

Application::Start Application::open(bool visible)
{
    if (!_window.glfwReady() || !_window.create(visible)) {
        return Start::NoWindow;
    }
    // Installed before init, so that Escape already works while init polls through stillWanted.
    installEscapeHandler();
    const Start start = init();
    _running = start == Start::Ready;
    return start;
}

Application::Start Application::run()
{
    if (const Start start = open(); start != Start::Ready) {
        return start;
    }

    GLFWwindow* window = _window.handle();
    float previous = static_cast<float>(glfwGetTime());
    float dt = 0.0f;
    while (!glfwWindowShouldClose(window)) {
        update(dt);
        render(dt);
        // Taken before the swap, so time spent waiting there counts in the next frame's dt; the
        // first update gets 0.
        const float now = static_cast<float>(glfwGetTime());
        dt = now - previous;
        if (const auto frames = _frameRate.frame(dt)) {
            _window.setTitleFps(*frames);
        }
        glfwPollEvents();
        glfwSwapBuffers(window);
        previous = now;
    }
    return Start::Ready;
}
