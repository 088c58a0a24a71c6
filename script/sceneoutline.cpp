/*
 * Relates scene objects to script members by the script's own lookup, findByName, comparing the
 * object it gives with the one in hand. sceneOutline first flattens the tree, then marks what has
 * clips, then attaches the rows; the last two passes find their entries through the positions the
 * first one stored.
 */
#include "script/sceneoutline.h"

#include "scene/armatureobject.h"
#include "scene/sceneobject.h"

#include <map>
#include <set>

std::vector<OutlineEntry> sceneOutline(SceneObject& root, const std::vector<ScriptRow>& rows)
{
    std::vector<OutlineEntry> entries;
    std::map<const SceneObject*, std::size_t> place;
    // The root counts as -1 so that its children come out at 0. Each parent must be visited before
    // its children, whose depth builds on it.
    std::map<const SceneObject*, int> depth{{&root, -1}};
    root.traverse([&](SceneObject* node) {
        if (node == &root) {
            return;
        }
        const int level = depth[node->_parent] + 1;
        depth[node] = level;
        // Stores an index, since a pointer into entries would dangle when the list grows.
        place[node] = entries.size();
        entries.push_back(OutlineEntry{node, level, !node->_children.empty(), std::nullopt, std::nullopt, false});
    });
    for (OutlineEntry& entry : entries) {
        const auto* armature = dynamic_cast<const ArmatureObject*>(entry.object);
        if (armature == nullptr || armature->_animations.empty()) {
            continue;
        }
        // Up to the first object already marked: everything above it is too.
        for (SceneObject* node = entry.object; node != nullptr && node != &root; node = node->_parent) {
            OutlineEntry& above = entries[place.at(node)];
            if (above.rigged) {
                break;
            }
            above.rigged = true;
        }
    }
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const auto found = place.find(SceneObject::findByName(&root, rows[row].track.member));
        // A member that selects no object, or the root itself, has no entry and is passed over.
        if (found == place.end()) {
            continue;
        }
        OutlineEntry& entry = entries[found->second];
        (rows[row].clips() ? entry.clipsRow : entry.trackRow) = row;
    }
    return entries;
}

std::optional<std::string> memberNameFor(SceneObject& root, const SceneObject& object)
{
    if (SceneObject::findByName(&root, object._name) != &object) {
        return std::nullopt;
    }
    return object._name;
}

SceneObject* scriptTarget(SceneObject& root, SceneObject& object)
{
    SceneObject* named = SceneObject::findByName(&root, object._name);
    // Starts at the object itself, so its own match and one above it are found alike.
    for (SceneObject* node = &object; node != nullptr; node = node->_parent) {
        if (node == named) {
            return named;
        }
    }
    return nullptr;
}

SceneObject* pickedObject(SceneObject& hit)
{
    SceneObject* picked = &hit;
    // The walk goes on to the top, so the outermost of nested whole models wins.
    for (SceneObject* node = &hit; node != nullptr; node = node->_parent) {
        if (node->_wholeModel) {
            picked = node;
        }
    }
    return picked;
}

std::vector<std::string> clipsBelow(SceneObject* object)
{
    // The set merges a clip name that several skeletons share.
    std::set<std::string> names;
    if (object != nullptr) {
        object->traverse([&names](SceneObject* node) {
            if (const auto* armature = dynamic_cast<const ArmatureObject*>(node)) {
                for (const auto& clip : armature->_animations) {
                    names.insert(clip.first);
                }
            }
        });
    }
    return {names.begin(), names.end()};
}
