#pragma once

#include "draw/sceneculling.h"
#include "draw/scenerenderer.h"
#include "scene/scenefiles.h"
#include "scene/sceneobject.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// The show's scene made from its model files: its objects and their renderer, made once at
// start-up and again when models are brought in, and how fast the free camera crosses it.

// The objects of `files`: nothing when the wait for them was given up (`stillWanted` said no),
// an empty scene, in one line, when their folder cannot be read.
std::unique_ptr<SceneObject> importScene(SceneFiles& files, const std::function<bool()>& stillWanted);

// A scene's objects with the renderer that draws them, swapped into the show together.
struct MadeScene {
    std::unique_ptr<SceneObject> root;
    std::unique_ptr<SceneRenderer> renderer;
};

// The scene made again from the model files in `folder`; none, in one line, when it cannot be
// made, so that the last one plays on with its bones numbered as they were.
std::optional<MadeScene> makeSceneAgain(const std::string& folder, const std::function<bool()>& stillWanted);

// The free camera's fly speed for a scene within `bounds`.
float flySpeedFor(const Box& bounds);
