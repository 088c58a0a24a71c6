#pragma once

#include "app/viewediting.h"
#include "engine/window.h"

#include <optional>

class SceneObject;

// What the view's editing sees of `window` now: where its pointer is, its size, and the drag
// the modifier keys held ask for, on `scene` at show time `time`. None without a window.
std::optional<ViewEditing::View> pointerView(const Window& window, SceneObject& scene, float time);
