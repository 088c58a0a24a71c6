/*
 * Reads the pointer and the modifier keys straight from GLFW at the moment of the call, so the
 * result describes that moment only and is made afresh for each use.
 */
#include "app/pointerview.h"

#include <GLFW/glfw3.h>

std::optional<ViewEditing::View> pointerView(const Window& window, SceneObject& scene, float time)
{
    GLFWwindow* handle = window.handle();
    if (handle == nullptr) {
        return std::nullopt;
    }
    const WindowParams& size = window.params();
    ViewEditing::View view{glm::dvec2(0.0), glm::dvec2(size.width, size.height), scene, time};
    glfwGetCursorPos(handle, &view.pointer.x, &view.pointer.y);
    const auto held = [handle](int left, int right) {
        return glfwGetKey(handle, left) == GLFW_PRESS || glfwGetKey(handle, right) == GLFW_PRESS;
    };
    // Control is tested first, so it wins when both are held: Control and Shift together give
    // Turn.
    view.kind = held(GLFW_KEY_LEFT_CONTROL, GLFW_KEY_RIGHT_CONTROL) ? ViewEditing::DragKind::Turn
                : held(GLFW_KEY_LEFT_SHIFT, GLFW_KEY_RIGHT_SHIFT)   ? ViewEditing::DragKind::Plane
                                                                    : ViewEditing::DragKind::Axis;
    return view;
}
