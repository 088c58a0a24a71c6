#pragma once

#include <cstdint>
#include <functional>

enum class KeyAction : std::int32_t {
    Pressed = 0,
    Released = 1,
    // Held keys repeat with this action of their own, so handlers that act on
    // Released (all of them in this program) never fire twice for one press.
    Repeated = 2,
};

struct KeyInput {
    KeyAction action;
    std::int32_t key;
    // GLFW's modifier bits (GLFW_MOD_SHIFT, ...) held with the key.
    std::int32_t mods = 0;
};

enum class MouseAction : std::int32_t { Pressed = 0, Released = 1, Scroll = 2 };

// Wheel events and buttons above Middle carry None, so a handler that tests
// the button never mistakes them for a real button.
enum class MouseButton : std::int32_t { None = -1, Left = 0, Right = 1, Middle = 2 };

struct MouseInput {
    MouseAction action;
    MouseButton button = MouseButton::None;
    float scroll = 0.0f;
};

using KeyHandler = std::function<void(const KeyInput&)>;
using MouseHandler = std::function<void(const MouseInput&)>;
