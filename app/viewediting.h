#pragma once

#include "engine/input.h"

#include <glm/glm.hpp>

#include <optional>

class Authoring;
class OrthoCamera;
class SceneObject;

// With the free camera, what the pointer does to the scene's objects: a left click (the button
// let go where it went down; a drag turns the camera) picks the object under the pointer, and a
// middle drag from an object moves it or turns it. The picks and moves go to the authoring,
// which selects and writes keys; this only works out which object and how far.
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
    };

    ViewEditing(Authoring& authoring, const OrthoCamera& camera) : _authoring(authoring), _camera(camera) {}

    // A button of the free camera's pointer went down or came up; `kind` says which modifier
    // keys were held, for a drag that ends here.
    void pointer(const MouseInput& input, const View& view, DragKind kind);
    // Selects the object drawn under the pointer, as a click does, and says which in one line;
    // false, with one line, when nothing is drawn there.
    bool pickAt(const View& view);

private:
    void dragTo(const glm::dvec2& from, const View& view, DragKind kind);

    Authoring& _authoring;
    const OrthoCamera& _camera;
    // Where the left button went down, until it comes up.
    std::optional<glm::dvec2> _pressedAt;
    // Where the middle button went down on an object, until it comes up.
    std::optional<glm::dvec2> _draggedFrom;
};
