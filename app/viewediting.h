#pragma once

#include "draw/handles.h"
#include "draw/scenepose.h"
#include "draw/selectionrenderer.h"
#include "engine/input.h"

#include <glm/glm.hpp>

#include <optional>

class Authoring;
class OrthoCamera;
class SceneObject;
class SceneRenderer;

// With the free camera, what the pointer does to the scene's objects: a left click (the button
// let go where it went down; a drag turns the camera) picks the object under the pointer, a
// left drag from one of the selected object's handles moves or turns it as the handle does, and
// a middle drag from an object moves it or turns it. While a drag goes on, its object is shown
// where the pointer has taken it (an override of its pose, nothing written); when the button
// comes up, the move goes to the authoring, which writes its key. This only works out which
// object and how far.
class ViewEditing {
public:
    // How a middle drag moves its object: along the world axis the drag follows most, in the
    // ground's plane (Shift), or turning it about the vertical (Ctrl).
    enum class DragKind { Axis, Plane, Turn };

    // What the pointer event needs to know of the show as it stands.
    struct View {
        // The pointer and the window's size, in window pixels.
        glm::dvec2 pointer;
        glm::dvec2 window;
        SceneObject& scene;
        float time;
        // What a middle drag does, from the modifier keys held now.
        DragKind kind = DragKind::Axis;
    };

    ViewEditing(Authoring& authoring, const OrthoCamera& camera, SceneRenderer& renderer)
        : _authoring(authoring), _camera(camera), _renderer(renderer)
    {
    }
    ~ViewEditing();
    ViewEditing(const ViewEditing&) = delete;
    ViewEditing& operator=(const ViewEditing&) = delete;

    // A button of the free camera's pointer went down or came up. True when a left press took
    // a handle: the camera must not turn while that button is down.
    bool pointer(const MouseInput& input, const View& view);
    // Selects the object drawn under the pointer, as a click does, and says which in one line;
    // false, with one line, when nothing is drawn there.
    bool pickAt(const View& view);
    // Once a frame, with the free camera's `view`: a drag under way shows its object where the
    // pointer has taken it from the next pose on. Without the free camera (none), or once its
    // object is no longer the one selected, a drag under way is dropped and its object goes
    // back to the script's pose. True when the scene must be posed again, paused or not.
    bool preview(const std::optional<View>& view);
    // What marks the selected object at `time`: its box and, with the free camera's `view`, its
    // handles (the one dragged, else the one under the pointer, lit); none when nothing is
    // selected.
    std::optional<SelectionMarks> marks(float time, const std::optional<View>& view) const;

private:
    // A drag of the selected object: by a handle (left button), else by the middle button.
    struct Drag {
        SceneObject* object;
        glm::dvec2 from;
        std::optional<Handle> handle;
        // The handles as they stood when the drag began: the drag is measured on them.
        std::optional<HandleLayout> handles;
    };

    // The selected object's handles as the free camera sees them now; none without one.
    std::optional<HandleLayout> handlesOf(const View& view) const;
    // What `drag` does to its object with the pointer where `view` has it.
    PoseChange changeOf(const Drag& drag, const View& view) const;
    // The drag ends: its object back to the script's pose and its key written where the
    // pointer in `view` has taken it; with no view (abandoned), nothing written.
    void finish(const View* view);

    Authoring& _authoring;
    const OrthoCamera& _camera;
    SceneRenderer& _renderer;
    // Where the left button went down, until it comes up, unless it took a handle.
    std::optional<glm::dvec2> _pressedAt;
    std::optional<Drag> _drag;
};
