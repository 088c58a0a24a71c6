#pragma once

#include "draw/objectrecord.h"

#include <glm/mat4x4.hpp>

#include <cstdint>
#include <span>
#include <vector>

class SceneObject;

// Poses the scene tree at a show time and keeps its per-frame records, touching only what can
// move: the objects that play a track or clips and everything below them, and the nodes the
// show twists or waves by name. The rest is posed once, on the first frame after the tracks
// changed (tracksChanged), so a scene of thousands of still objects costs nothing per frame.
class ScenePose {
public:
    explicit ScenePose(SceneObject& root);

    // The tracks of some objects were set or changed (a script was loaded): the next pose
    // finds again what moves and poses everything.
    void tracksChanged() { _stale = true; }

    // Poses the tree at `time` into `objects` (one record per mesh node, in traversal order)
    // and `bones`. Returns true when every record was written, false when only changed().
    bool pose(float time, std::vector<ObjectRecord>& objects, std::vector<glm::mat4>& bones);

    // The records the last pose that was not a whole one rewrote, ascending.
    std::span<const std::uint32_t> changed() const { return _changed; }

private:
    struct Moving {
        SceneObject* node;
        std::int64_t record; // -1: the node has no mesh
    };

    void findMoving();

    SceneObject& _root;
    bool _stale = true;
    // In pre-order, so a parent is posed before its children.
    std::vector<SceneObject*> _animated;
    std::vector<Moving> _moving;
    std::vector<std::uint32_t> _changed;
};
