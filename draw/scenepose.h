#pragma once

#include "draw/objectrecord.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class SceneObject;

// A change of an object's place: turned `turn` about its own origin, then moved `by`, both in
// its parent's space (the world's, for an object whose parent neither turns nor scales it).
struct PoseChange {
    glm::vec3 by{0.0f};
    glm::quat turn{1.0f, 0.0f, 0.0f, 0.0f};
};

// `local` so changed.
glm::mat4 changedPose(const glm::mat4& local, const PoseChange& change);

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

    // From the next pose on, `node` is changed by `change` after the script has posed it, as
    // a drag shows it before it is written; until clearOverride or an override of another node.
    void setOverride(SceneObject& node, const PoseChange& change);
    // The overridden node back where the script posed it last, and posed by the script alone.
    void clearOverride();
    SceneObject* overridden() const { return _override ? _override->node : nullptr; }

private:
    struct Override {
        SceneObject* node;
        PoseChange change;
        // Where the script last posed the node: what the change is put on, and what the node
        // goes back to when the override goes.
        glm::mat4 scripted;
    };

    // The override's node posed by the script at `time` and then changed.
    void applyOverride(float time);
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
    std::optional<Override> _override;
};
