#include "draw/scenepose.h"

#include "draw/scenerecords.h"
#include "scene/sceneobject.h"
#include "scene/specialobject.h"

#include <functional>

ScenePose::ScenePose(SceneObject& root) : _root(root) {}

void ScenePose::findMoving()
{
    _animated.clear();
    _moving.clear();
    _changed.clear();
    std::int64_t records = 0;
    const std::function<void(SceneObject*, bool)> visit = [&](SceneObject* node, bool belowAnimated) {
        const bool animated = node->animated();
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
        collectFrameRecords(_root, time, objects, bones);
        return true;
    }
    for (SceneObject* object : _animated) {
        object->updateAnimation(time);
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
