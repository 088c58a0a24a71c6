#include "draw/scenepose.h"

#include "draw/scenerecords.h"
#include "scene/sceneobject.h"
#include "scene/specialobject.h"

#include <functional>

glm::mat4 changedPose(const glm::mat4& local, const PoseChange& change)
{
    const glm::mat3 turned = glm::mat3_cast(change.turn) * glm::mat3(local);
    glm::mat4 changed(turned);
    changed[3] = local[3] + glm::vec4(change.by, 0.0f);
    return changed;
}

ScenePose::ScenePose(SceneObject& root) : _root(root) {}

void ScenePose::setOverride(SceneObject& node, const PoseChange& change)
{
    if (_override && _override->node == &node) {
        _override->change = change;
        return;
    }
    clearOverride();
    _override = Override{&node, change, node._localTransform};
    // The node may be one that never moves: the next pose finds it among what does.
    _stale = true;
}

void ScenePose::clearOverride()
{
    if (!_override) {
        return;
    }
    _override->node->placeLocalTransform(_override->scripted);
    _override.reset();
    // Its records, and those below it, go back to the script's pose, even where nothing moves.
    _stale = true;
}

void ScenePose::applyOverride(float time)
{
    SceneObject& node = *_override->node;
    // A node without a track keeps whatever was last placed on it: the script's pose is put
    // back first, so that the change is never put on itself.
    node.placeLocalTransform(_override->scripted);
    node.updateAnimation(time);
    _override->scripted = node._localTransform;
    node.placeLocalTransform(changedPose(_override->scripted, _override->change));
}

void ScenePose::findMoving()
{
    _animated.clear();
    _moving.clear();
    _changed.clear();
    std::int64_t records = 0;
    const std::function<void(SceneObject*, bool)> visit = [&](SceneObject* node, bool belowAnimated) {
        const bool animated = node->animated() || (_override && node == _override->node);
        if (animated) {
            _animated.push_back(node);
        }
        const bool moves = belowAnimated || animated;
        const std::int64_t record = node->_hasMesh ? records++ : -1;
        if (moves || (record >= 0 && isSpecialObject(node->_name))) {
            _moving.push_back({node, record});
            if (record >= 0) {
                _changed.push_back(static_cast<std::uint32_t>(record));
            }
        }
        for (const std::unique_ptr<SceneObject>& child : node->_children) {
            visit(child.get(), moves);
        }
    };
    visit(&_root, false);
}

bool ScenePose::pose(float time, std::vector<ObjectRecord>& objects, std::vector<glm::mat4>& bones)
{
    if (_stale) {
        _stale = false;
        findMoving();
        _root.traverse([time](SceneObject* object) { object->updateAnimation(time); });
        if (_override) {
            applyOverride(time);
        }
        collectFrameRecords(_root, time, objects, bones);
        return true;
    }
    for (SceneObject* object : _animated) {
        object->updateAnimation(time);
    }
    if (_override) {
        applyOverride(time);
    }
    // Bones that do not move keep the matrices the last whole pose wrote.
    for (const Moving& moving : _moving) {
        if (moving.record >= 0) {
            objects[static_cast<std::size_t>(moving.record)] = frameRecordOf(*moving.node, time);
        }
        moving.node->writeBoneMatrix(bones);
    }
    return false;
}
