#include "app/viewediting.h"

#include "app/authoring.h"
#include "draw/scenepick.h"
#include "log/log.h"
#include "scene/orthocamera.h"
#include "scene/sceneobject.h"
#include "script/sceneoutline.h"

#include <glm/geometric.hpp>

namespace {

// A press let go no farther than this (pixels) is a click, not a turn of the free camera.
constexpr double ClickSlack = 3.0;
// Degrees an object turns for each pixel a Ctrl+middle drag goes to the right.
constexpr float TurnPerPixel = 0.5f;

} // namespace

void ViewEditing::pointer(const MouseInput& input, const View& view, DragKind kind)
{
    if (input.button == MouseButton::Middle) {
        if (input.action == MouseAction::Pressed) {
            _draggedFrom = pickAt(view) ? std::optional<glm::dvec2>(view.pointer) : std::nullopt;
        } else if (input.action == MouseAction::Released && _draggedFrom) {
            dragTo(*_draggedFrom, view, kind);
            _draggedFrom.reset();
        }
        return;
    }
    if (input.button != MouseButton::Left) {
        return;
    }
    if (input.action == MouseAction::Pressed) {
        _pressedAt = view.pointer;
        return;
    }
    if (_pressedAt && glm::distance(*_pressedAt, view.pointer) <= ClickSlack) {
        pickAt(view);
    }
    _pressedAt.reset();
}

void ViewEditing::dragTo(const glm::dvec2& from, const View& view, DragKind kind)
{
    const glm::dvec2 to = view.pointer;
    if (kind == DragKind::Turn) {
        _authoring.moveChosen(glm::vec3(0.0f), static_cast<float>(to.x - from.x) * TurnPerPixel, false);
        return;
    }
    // The drag on the picture, as a move in the world: the view is orthographic, so a step on
    // the picture is the same step in the world wherever it is made.
    const glm::vec4 across(static_cast<float>(2.0 * (to.x - from.x) / view.window.x),
                           static_cast<float>(-2.0 * (to.y - from.y) / view.window.y), 0.0f, 0.0f);
    const glm::vec3 moved(glm::inverse(_camera._projection * _camera._view) * across);
    glm::vec3 by = moved;
    if (kind == DragKind::Plane) {
        by.y = 0.0f;
    } else {
        // Along the one axis the drag follows most.
        const glm::vec3 reach = glm::abs(moved);
        const int axis = reach.x >= reach.y && reach.x >= reach.z ? 0 : (reach.y >= reach.z ? 1 : 2);
        by = glm::vec3(0.0f);
        by[axis] = moved[axis];
    }
    _authoring.moveChosen(by, 0.0f, false);
}

bool ViewEditing::pickAt(const View& view)
{
    const glm::vec2 point(2.0 * view.pointer.x / view.window.x - 1.0, 1.0 - 2.0 * view.pointer.y / view.window.y);
    const Ray ray = rayThrough(_camera._projection * _camera._view, point);
    const std::optional<ScenePick> pick = pickScene(view.scene, ray, view.time);
    if (!pick) {
        _authoring.select(nullptr);
        Log::info() << "Nothing is drawn at (" << view.pointer.x << ", " << view.pointer.y << ") to pick.";
        return false;
    }
    SceneObject* picked = pickedObject(*pick->node);
    _authoring.select(picked);
    Log::info() << "Picked " << picked->_name << ".";
    return true;
}
