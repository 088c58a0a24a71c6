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

// What the camera reads from the window each frame: the cursor, the W and S keys, and Shift
// and Ctrl, which make W and S fly faster or slower.
struct PointerState {
    double x = 0.0;
    double y = 0.0;
    bool keyW = false;
    bool keyS = false;
    bool faster = false;
    bool slower = false;
};

// A free-flying orthographic camera: the left button turns it, the right button pans,
// the wheel zooms, W and S fly along the view direction (at flySpeed() units a second, four
// times that with Shift, a quarter with Ctrl), "]" and "/" double and halve the sensitivity
// and the flying speed with it.
class OrthoCamera : public Camera {
public:
    OrthoCamera(const glm::vec3& position, const ViewBounds& bounds, float zNear, float zFar, float viewSize);

    // Reads the window's cursor and keys; W and S fly for `dt` seconds (at most MaximumFlight).
    void update(Window& window, float dt) override;
    void update(const PointerState& pointer, float dt);

    // Units a second W and S fly at the starting sensitivity; the show sets it from the size
    // of its scene, so that a village and a valley are crossed in about the same time.
    void setFlySpeed(float unitsPerSecond) { _flySpeed = unitsPerSecond; }
    float flySpeed() const { return _flySpeed; }
    static constexpr float StartSensitivity = 0.005f;
    static constexpr float DefaultFlySpeed = 30.0f;
    // A stalled frame does not fling the camera away.
    static constexpr float MaximumFlight = 0.1f;
    // Installs one mouse handler and the key handler; nothing when already registered.
    void registerInput(Window& window) override;
    // Removes the mouse handler; the sensitivity keys stay with the window.
    void unregisterInput(Window& window) override;
    virtual void applyKeyframe(const Keyframe& key, bool refresh);

    // Widens the base bounds by half the size on each side (vertically scaled by the aspect).
    void setViewSize(float size);

    void handleMouse(const MouseInput& input);
    // The left button that is down was taken by something else (a handle in the view): the
    // camera does not turn with it until it comes up, whichever of the two heard the press first.
    void holdTurning()
    {
        _turnHeld = true;
        _rotating = false;
    }
    void handleKey(const KeyInput& input);

    static PointerState readPointer(const Window& window);

    bool _rotating = false;
    bool _turnHeld = false;
    bool _panning = false;
    std::int32_t _lastCursorX = 0;
    std::int32_t _lastCursorY = 0;
    float _yaw = 1.5725416f;
    float _pitch = 0.0f;
    float _sensitivity = StartSensitivity;
    float _flySpeed = DefaultFlySpeed;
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
