#pragma once

#include "engine/input.h"
#include "scene/camera.h"
#include "scene/keyframe.h"

#include <cstdint>

// The base view volume of an orthographic camera, before the view size widens it.
struct ViewBounds {
    float left;
    float right;
    float bottom;
    float top;
};

// What the camera reads from the window each frame: the cursor and the W and S keys.
struct PointerState {
    double x = 0.0;
    double y = 0.0;
    bool keyW = false;
    bool keyS = false;
};

// A free-flying orthographic camera: the left button turns it, the right button pans,
// the wheel zooms, W and S move along the view direction, "]" and "/" double and
// halve the sensitivity.
class OrthoCamera : public Camera {
public:
    OrthoCamera(const glm::vec3& position, const ViewBounds& bounds, float zNear, float zFar, float viewSize);

    // Reads the window's cursor and keys; the frame time is not used.
    void update(Window& window, float dt) override;
    void update(const PointerState& pointer);
    // Installs one mouse handler and the key handler; nothing when already registered.
    void registerInput(Window& window) override;
    // Removes the mouse handler; the sensitivity keys stay with the window.
    void unregisterInput(Window& window) override;
    virtual void applyKeyframe(const Keyframe& key, bool refresh);

    // Widens the base bounds by half the size on each side (vertically scaled by the aspect).
    void setViewSize(float size);

    void handleMouse(const MouseInput& input);
    void handleKey(const KeyInput& input);

    static PointerState readPointer(const Window& window);

    bool _rotating = false;
    bool _panning = false;
    std::int32_t _lastCursorX = 0;
    std::int32_t _lastCursorY = 0;
    float _yaw = 1.5725416f;
    float _pitch = 0.0f;
    float _sensitivity = 0.005f;
    float _aspect;
    float _viewSize = 0.0f;
    ViewBounds _bounds;
    float _near;
    float _far;

private:
    // The window that holds the key handler: the handler is never removed, so a
    // second registration with the same window must not add another.
    const Window* _keyHandlerWindow = nullptr;
};
