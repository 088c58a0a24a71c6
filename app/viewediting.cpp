#include "app/viewediting.h"

#include "app/authoring.h"
#include "draw/scenepick.h"
#include "draw/scenerenderer.h"
#include "log/log.h"
#include "scene/orthocamera.h"
#include "scene/sceneobject.h"
#include "script/sceneoutline.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

namespace {

// A press let go no farther than this (pixels) is a click, not a turn of the free camera, nor
// a drag of a handle.
constexpr double ClickSlack = 3.0;
// Degrees an object turns for each pixel a Ctrl+middle drag goes to the right.
constexpr float TurnPerPixel = 0.5f;

} // namespace

ViewEditing::~ViewEditing()
{
    // The renderer outlives this: a drag under way leaves no override behind.
    if (_drag) {
        _renderer.clearOverride();
    }
}

bool ViewEditing::pointer(const MouseInput& input, const View& view)
{
    if (input.button == MouseButton::Middle) {
        if (input.action == MouseAction::Pressed && !_drag && pickAt(view) && _authoring.chosen() != nullptr) {
            _drag = Drag{_authoring.chosen(), view.pointer, std::nullopt, std::nullopt};
        } else if (input.action == MouseAction::Released && _drag && !_drag->handle) {
            finish(&view);
        }
        return false;
    }
    if (input.button != MouseButton::Left) {
        return false;
    }
    if (input.action == MouseAction::Pressed) {
        if (const std::optional<HandleLayout> handles = !_drag ? handlesOf(view) : std::nullopt) {
            if (const std::optional<Handle> handle = handles->hit(view.pointer)) {
                _drag = Drag{_authoring.chosen(), view.pointer, handle, handles};
                return true;
            }
        }
        _pressedAt = view.pointer;
        return false;
    }
    if (_drag && _drag->handle) {
        // A handle pressed and let go where it was taken moves nothing and writes nothing.
        const bool moved = glm::distance(_drag->from, view.pointer) > ClickSlack;
        finish(moved ? &view : nullptr);
        return false;
    }
    if (_pressedAt && glm::distance(*_pressedAt, view.pointer) <= ClickSlack) {
        pickAt(view);
    }
    _pressedAt.reset();
    return false;
}

void ViewEditing::finish(const View* view)
{
    const Drag drag = *_drag;
    _drag.reset();
    // Back to the script's pose first: the key is worked out from where the script has it.
    _renderer.clearOverride();
    if (view != nullptr && drag.object == _authoring.chosen()) {
        _authoring.moveChosen(changeOf(drag, *view), false);
    }
}

bool ViewEditing::preview(const std::optional<View>& view)
{
    if (!_drag) {
        return false;
    }
    if (!view || _drag->object != _authoring.chosen()) {
        finish(nullptr);
        return true;
    }
    _renderer.setOverride(*_drag->object, changeOf(*_drag, *view));
    return true;
}

std::optional<HandleLayout> ViewEditing::handlesOf(const View& view) const
{
    const SceneObject* object = _authoring.chosen();
    // A window folded away has no picture to put them on.
    if (object == nullptr || view.window.x <= 0.0 || view.window.y <= 0.0) {
        return std::nullopt;
    }
    return HandleLayout(_camera._projection * _camera._view, glm::vec2(view.window),
                        glm::vec3(object->_worldTransform[3]));
}

PoseChange ViewEditing::changeOf(const Drag& drag, const View& view) const
{
    if (drag.handle) {
        return drag.handles->drag(*drag.handle, glm::vec2(drag.from), glm::vec2(view.pointer));
    }
    const glm::dvec2 from = drag.from;
    const glm::dvec2 to = view.pointer;
    PoseChange change;
    if (view.kind == DragKind::Turn) {
        change.turn = glm::angleAxis(glm::radians(static_cast<float>(to.x - from.x) * TurnPerPixel),
                                     glm::vec3(0.0f, 1.0f, 0.0f));
        return change;
    }
    // The drag on the picture, as a move in the world: the view is orthographic, so a step on
    // the picture is the same step in the world wherever it is made.
    const glm::vec4 across(static_cast<float>(2.0 * (to.x - from.x) / view.window.x),
                           static_cast<float>(-2.0 * (to.y - from.y) / view.window.y), 0.0f, 0.0f);
    const glm::vec3 moved(glm::inverse(_camera._projection * _camera._view) * across);
    if (view.kind == DragKind::Plane) {
        change.by = glm::vec3(moved.x, 0.0f, moved.z);
        return change;
    }
    // Along the one axis the drag follows most.
    const glm::vec3 reach = glm::abs(moved);
    const int axis = reach.x >= reach.y && reach.x >= reach.z ? 0 : (reach.y >= reach.z ? 1 : 2);
    change.by[axis] = moved[axis];
    return change;
}

std::optional<SelectionMarks> ViewEditing::marks(float time, const std::optional<View>& view) const
{
    SceneObject* object = _authoring.chosen();
    if (object == nullptr) {
        return std::nullopt;
    }
    SelectionMarks marks{posedBounds(*object, time), std::nullopt, std::nullopt};
    if (view) {
        marks.handles = handlesOf(*view);
        if (_drag && _drag->handle) {
            marks.lit = _drag->handle;
        } else if (marks.handles) {
            marks.lit = marks.handles->hit(glm::vec2(view->pointer));
        }
    }
    return marks;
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
