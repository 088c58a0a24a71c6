#include "script/scriptsession.h"

#include "log/log.h"
#include "scene/armatureobject.h"
#include "scene/sceneobject.h"

#include <exception>
#include <set>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace {

// Every clip the skeletons below `object` can play, in name order.
std::vector<std::string> clipsBelow(SceneObject* object)
{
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

} // namespace

ScriptSession::ScriptSession(std::string assetRoot, SceneObject& sceneRoot)
    : _assetRoot(std::move(assetRoot)), _sceneRoot(sceneRoot)
{
}

bool ScriptSession::load()
{
    const AnimationSettings settings = readAnimationSettings(_assetRoot + "settings.ini");
    const std::string path = _assetRoot + settings.animationPath;
    std::vector<ScriptMember> members;
    std::string text;
    try {
        if (!ScriptFile::read(path, text)) {
            throw std::runtime_error("the file cannot be opened");
        }
        std::istringstream file(text);
        members = parseAnimationScript(file, settings.ticksPerSecond, membersMatching(&_sceneRoot));
    } catch (const std::exception& error) {
        Log::error() << "Could not load the animation script " << path << ": " << error.what();
        if (!_loaded) {
            _settings = settings;
        }
        watch(path);
        return false;
    }
    _settings = settings;
    _loaded = true;
    applyAnimationScript(members, &_sceneRoot, _characterTrack, _cameraTrack);
    _end = lastScriptTime(members);
    _file.loaded(path, std::move(text));
    _cameraMember = ::cameraMember(members, &_sceneRoot);
    _rows = scriptRows(_file.text(), membersMatching(&_sceneRoot), _cameraMember);
    _clipNames.clear();
    for (const ScriptRow& row : _rows) {
        if (row.clips()) {
            _clipNames[row.track.member] = clipsBelow(SceneObject::findByName(&_sceneRoot, row.track.member));
        }
    }
    _clipStarts.clear();
    for (const ScriptMember& member : members) {
        if (member.clips && member.fragment.find("Orlo") != std::string::npos) {
            _clipStarts.insert(_clipStarts.end(), member.clips->startTimes.begin(), member.clips->startTimes.end());
        }
    }
    watch(path);
    return true;
}

void ScriptSession::watch(const std::string& path)
{
    // Whatever this load read counts as seen, so a save that F2 already loaded is not loaded twice.
    if (!_watcher || _watcher->path() != path) {
        _watcher.emplace(path);
    } else {
        _watcher->markSeen();
    }
}

bool ScriptSession::reloadIfSaved()
{
    if (_watcher && _watcher->poll()) {
        load();
        return true;
    }
    return false;
}

bool ScriptSession::placeCameraKey(double ticks, const std::string& keyframe)
{
    std::string whyNot;
    if (_cameraMember.empty()) {
        whyNot = "the script has no camera track (a member named like \"Camera\")";
    } else if (_file.insertKeyframe(_cameraMember, ticks, keyframe, whyNot)) {
        Log::info() << "Camera keyframe at tick " << ticks << " written to " << _file.path().string() << ".";
        load();
        return true;
    }
    Log::error() << "Cannot place the camera keyframe: " << whyNot << ".";
    return false;
}

bool ScriptSession::undo()
{
    std::string whyNot;
    if (!_file.undo(whyNot)) {
        Log::error() << "Cannot undo: " << whyNot << ".";
        return false;
    }
    Log::info() << "Restored " << _file.path().string() << " as it was before the last edit.";
    load();
    return true;
}

bool ScriptSession::redo()
{
    std::string whyNot;
    if (!_file.redo(whyNot)) {
        Log::error() << "Cannot redo: " << whyNot << ".";
        return false;
    }
    Log::info() << "Made the undone edit of " << _file.path().string() << " again.";
    load();
    return true;
}

bool ScriptSession::edit(const std::function<ScriptEdit(std::string_view text)>& change, const char* what)
{
    std::string whyNot;
    if (!_file.edit(change, whyNot)) {
        Log::error() << "Cannot " << what << ": " << whyNot << ".";
        return false;
    }
    Log::info() << "Edited " << _file.path().string() << " to " << what << ".";
    load();
    return true;
}

Keyframe ScriptSession::characterPose(float time) const
{
    if (const auto pose = _characterTrack.sample(time, false)) {
        return *pose;
    }
    Keyframe rest;
    rest.rotation = glm::quat(0.0f, 0.0f, 0.0f, 0.0f);
    return rest;
}
