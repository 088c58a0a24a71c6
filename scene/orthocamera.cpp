/*
 * Turns cursor, button and key input into the camera's position, direction and orthographic
 * projection. The handlers store flags, sensitivity and view size between frames; update then
 * combines the flags with the cursor's movement since the last call, moves the camera and finishes
 * with updateView. Zooming does not wait for update, since setViewSize rebuilds the projection at
 * once. The window overload of update only polls and forwards, so the other one can be driven
 * without a window.
 */
#include "scene/orthocamera.h"

#include "engine/window.h"
#include "log/check.h"

#include <GLFW/glfw3.h>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace {

ProjectionParams orthographic(const ViewBounds& bounds, float zNear, float zFar)
{
    ProjectionParams params;
    params.left = bounds.left;
    params.right = bounds.right;
    params.bottom = bounds.bottom;
    params.top = bounds.top;
    params.orthoNear = zNear;
    params.orthoFar = zFar;
    params.perspective = false;
    return params;
}

// Height over width, the inverse of the usual ratio: bounds of ±8 by ±4.5 give 9 / 16 = 0.5625.
float aspectOf(const ViewBounds& b)
{
    const double height = std::abs(double{b.bottom}) + std::abs(double{b.top});
    const double width = std::abs(double{b.left}) + std::abs(double{b.right});
    return static_cast<float>(height / width);
}

} // namespace

OrthoCamera::OrthoCamera(const glm::vec3& position, const ViewBounds& bounds, float zNear, float zFar, float viewSize)
    : Camera(orthographic(bounds, zNear, zFar)), _aspect(aspectOf(bounds)), _bounds(bounds), _near(zNear), _far(zFar)
{
    _position = position;
    // Reads _bounds, _aspect, _near and _far, so it has to follow the initialiser list.
    setViewSize(viewSize);
}

PointerState OrthoCamera::readPointer(const Window& window)
{
    GLFWwindow* handle = window.handle();
    QM_CHECK(handle != nullptr, "OrthoCamera: the window must exist before the camera reads it");
    PointerState pointer;
    glfwGetCursorPos(handle, &pointer.x, &pointer.y);
    pointer.keyW = glfwGetKey(handle, GLFW_KEY_W) == GLFW_PRESS;
    pointer.keyS = glfwGetKey(handle, GLFW_KEY_S) == GLFW_PRESS;
    pointer.faster = glfwGetKey(handle, GLFW_KEY_LEFT_SHIFT) == GLFW_PRESS
                     || glfwGetKey(handle, GLFW_KEY_RIGHT_SHIFT) == GLFW_PRESS;
    pointer.slower = glfwGetKey(handle, GLFW_KEY_LEFT_CONTROL) == GLFW_PRESS
                     || glfwGetKey(handle, GLFW_KEY_RIGHT_CONTROL) == GLFW_PRESS;
    return pointer;
}

void OrthoCamera::update(Window& window, float dt)
{
    update(readPointer(window), dt);
}

void OrthoCamera::update(const PointerState& pointer, float dt)
{
    const auto x = static_cast<std::int32_t>(pointer.x);
    const auto y = static_cast<std::int32_t>(pointer.y);
    const auto dx = static_cast<float>(x - _lastCursorX);
    const auto dy = static_cast<float>(y - _lastCursorY);
    // Stored on every update, even with no button down, so that a drag starts from the latest
    // cursor position instead of jumping.
    _lastCursorX = x;
    _lastCursorY = y;

    if (_rotating) {
        _pitch += _sensitivity * dy;
        _yaw -= _sensitivity * dx;
    }
    if (_pitch > 1.5707964f) {
        _pitch -= 3.1415927f;
    }
    // Yaw 0 and pitch 0 look along +z; raising the yaw swings the view towards -x.
    _direction = glm::normalize(
        glm::vec3(-std::sin(_yaw) * std::cos(_pitch), std::sin(_pitch), std::cos(_yaw) * std::cos(_pitch)));

    // Shift and Ctrl held together cancel out: 4 × 0.25 = 1.
    const float pace = (pointer.faster ? 4.0f : 1.0f) * (pointer.slower ? 0.25f : 1.0f);
    // At the default speed and sensitivity a 0.5 s stall counts as 0.1 s and flies 3 units; a
    // negative dt flies none.
    const float step = _flySpeed * (_sensitivity / StartSensitivity) * pace * std::clamp(dt, 0.0f, MaximumFlight);
    if (pointer.keyW) {
        _position += _direction * step;
    } else if (pointer.keyS) {
        _position -= _direction * step;
    }

    if (_panning) {
        const glm::vec3 d = _direction;
        // side is horizontal and at right angles to the direction, and up is the cross product of
        // the direction and side. Both are as long as the direction's horizontal part, so panning
        // slows as the view gets steeper.
        const glm::vec3 side(d.z, 0.0f, -d.x);
        const glm::vec3 up(-d.x * d.y, d.x * d.x + d.z * d.z, -d.y * d.z);
        _position += side * (dx * _sensitivity);
        _position += up * (dy * _sensitivity);
    }
    updateView();
}

void OrthoCamera::registerInput(Window& window)
{
    // The stored id doubles as the mark of being registered.
    if (!_mouseHandlerIds.empty()) {
        return;
    }
    // The handlers capture this, so the camera must stay alive for as long as the window can call
    // them.
    _mouseHandlerIds.push_back(window.addMouseHandler([this](const MouseInput& input) { handleMouse(input); }));
    if (_keyHandlerWindow != &window) {
        window.addKeyHandler([this](const KeyInput& input) { handleKey(input); });
        _keyHandlerWindow = &window;
    }
}

void OrthoCamera::unregisterInput(Window& window)
{
    if (_mouseHandlerIds.empty()) {
        return;
    }
    if (window.hasMouseHandler(_mouseHandlerIds.front())) {
        window.removeMouseHandler(_mouseHandlerIds.front());
    }
    // Cleared even if the window no longer had the handler, so that registerInput can add a new
    // one.
    _mouseHandlerIds.clear();
}

// Keyframes leave this camera where it is.
void OrthoCamera::applyKeyframe(const Keyframe&, bool) {}

void OrthoCamera::setViewSize(float size)
{
    _viewSize = size;
    // With bounds of ±8 by ±4.5, size 2 gives h = 1: the sides move to ±9, top and bottom to
    // ±5.0625, and the ratio stays 0.5625.
    const float h = size * 0.5f;
    _projectionParams.left = _bounds.left - h;
    _projectionParams.right = _bounds.right + h;
    _projectionParams.bottom = _bounds.bottom - h * _aspect;
    _projectionParams.top = _bounds.top + h * _aspect;
    _projectionParams.orthoNear = _near;
    _projectionParams.orthoFar = _far;
    _projectionParams.perspective = false;
    _projection = _projectionParams.toMatrix();
}

void OrthoCamera::handleMouse(const MouseInput& input)
{
    if (input.button == MouseButton::Left) {
        // A press while _turnHeld is set starts no turn; the release clears both flags, so the
        // next press turns again.
        _rotating = input.action == MouseAction::Pressed && !_turnHeld;
        if (input.action == MouseAction::Released) {
            _turnHeld = false;
        }
    } else if (input.button == MouseButton::Right) {
        _panning = input.action == MouseAction::Pressed;
    }
    if (input.action == MouseAction::Scroll) {
        setViewSize(_viewSize + input.scroll);
    }
}

void OrthoCamera::handleKey(const KeyInput& input)
{
    // Acting on release changes the sensitivity once per stroke, however long the key is held.
    if (input.action != KeyAction::Released) {
        return;
    }
    if (input.key == GLFW_KEY_RIGHT_BRACKET) {
        _sensitivity *= 2.0f;
    } else if (input.key == GLFW_KEY_SLASH) {
        _sensitivity *= 0.5f;
    }
}
