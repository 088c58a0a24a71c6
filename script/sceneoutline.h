#pragma once

#include "script/scriptrows.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class SceneObject;

// One object of the scene as the outline lists it.
struct OutlineEntry {
    SceneObject* object = nullptr;
    int depth = 0; // 0 for the scene root's own children
    bool hasChildren = false;
    // The rows (see scriptRows) of the members that select it: its keyframes and its clip
    // schedule; none where the script has no such track for it.
    std::optional<std::size_t> trackRow;
    std::optional<std::size_t> clipsRow;
    // It has clips to play: a skeleton below it (or it) has some.
    bool rigged = false;
};

// The objects below `root` in pre-order, each with what the script's `rows` give it. A row's
// member selects the first object whose name contains it, as the script is read.
std::vector<OutlineEntry> sceneOutline(SceneObject& root, const std::vector<ScriptRow>& rows);

// The member name that selects `object` in a script: its own name, unless an object before it
// (in pre-order from `root`) has a name containing that name, in which case none can.
std::optional<std::string> memberNameFor(SceneObject& root, const SceneObject& object);

// The object a member named after `object` drives, and so the one to give a track when
// `object` is picked: `object` itself, or an object above it (which carries it) whose name
// contains its name, as a model file's own node, named after the file, holds the object of
// the same name. Null when an object elsewhere before it has a name containing its name.
SceneObject* scriptTarget(SceneObject& root, SceneObject& object);

// What a click in the view on the drawn object `hit` means: the model brought in that holds
// it, placed whole, else `hit` itself.
SceneObject* pickedObject(SceneObject& hit);

// The clips the skeletons at and below `object` play, by name, each once, in name order.
std::vector<std::string> clipsBelow(SceneObject* object);
