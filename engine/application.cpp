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
        if (input.action == KeyAction::Released && input.key == GLFW_KEY_ESCAPE && _running) {
            glfwSetWindowShouldClose(_window.handle(), GLFW_TRUE);
            _running = false;
        }
    });
}

bool Application::open(bool visible)
{
    if (!_window.glfwReady() || !_window.create(visible)) {
        return false;
    }
    installEscapeHandler();
    init();
    _running = true;
    return true;
}

bool Application::run()
{
    if (!open()) {
        return false;
    }

    GLFWwindow* window = _window.handle();
    float previous = static_cast<float>(glfwGetTime());
    float dt = 0.0f;
    while (!glfwWindowShouldClose(window)) {
        update(dt);
        render(dt);
        const float now = static_cast<float>(glfwGetTime());
        dt = now - previous;
        if (const auto frames = _frameRate.frame(dt)) {
            _window.setTitleFps(*frames);
        }
        glfwPollEvents();
        glfwSwapBuffers(window);
        previous = now;
    }
    return true;
}
