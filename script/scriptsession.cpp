#include "script/scriptsession.h"

#include "log/log.h"
#include "scene/sceneobject.h"
#include "script/sceneoutline.h"

#include <atomic>
#include <optional>
#include <set>
#include <utility>

namespace {

// Revisions are numbered across every session of the run, so one that replaces another (the
// scene made again) never hands out a number its predecessor's followers have already seen.
std::atomic<std::uint64_t> scriptsPutInPlace{0};

} // namespace

ScriptSession::ScriptSession(std::string assetRoot, SceneObject& sceneRoot, SettingsSource settings)
    : _assetRoot(std::move(assetRoot)), _sceneRoot(sceneRoot), _readSettings(std::move(settings))
{
}

ScriptSession::Source ScriptSession::source(Origin origin)
{
    if (origin == Origin::OwnEdit && _source) {
        return *_source;
    }
    Source source;
    source.settings = _readSettings();
    source.path = _assetRoot + source.settings.animationPath;
    _source = source;
    return source;
}

bool ScriptSession::load()
{
    return readNow(Origin::Outside);
}

bool ScriptSession::loadEdit()
{
    return readNow(Origin::OwnEdit);
}

bool ScriptSession::readNow(Origin origin)
{
    // Whatever is being read off the frame's thread is no newer than what is read here.
    _loader.cancel();
    const Source script = source(origin);
    watch(script.path);
    std::optional<ScriptRead> read = readScript(script.settings, script.path, membersMatchingNames(&_sceneRoot));
    return apply(std::move(*read), origin);
}

bool ScriptSession::reload()
{
    startReading();
    return swapInFinished(Patience);
}

bool ScriptSession::update()
{
    if (_watcher && _watcher->poll()) {
        startReading();
    }
    return swapInFinished(std::chrono::milliseconds(0));
}

void ScriptSession::startReading()
{
    Source script = source(Origin::Outside);
    // What the read will find is at least as new as the file is now; a save while it reads is
    // seen again and read anew.
    watch(script.path);
    _loader.request([script = std::move(script), matches = membersMatchingNames(&_sceneRoot)](std::stop_token stop) {
        return readScript(script.settings, script.path, matches, std::move(stop));
    });
}

bool ScriptSession::swapInFinished(std::chrono::milliseconds patience)
{
    std::optional<ScriptRead> read = _loader.take(patience);
    return read && apply(std::move(*read), Origin::Outside);
}

bool ScriptSession::apply(ScriptRead read, Origin origin)
{
    if (!read.loaded()) {
        Log::error() << "Could not load the animation script " << read.path << ": " << read.error;
        if (!_loaded) {
            _settings = read.settings;
        }
        return false;
    }
    _settings = read.settings;
    _loaded = true;
    _revision = ++scriptsPutInPlace;
    if (read.tracks.character) {
        _characterTrack = std::move(*read.tracks.character);
    }
    if (read.tracks.camera) {
        _cameraTrack = std::move(*read.tracks.camera);
    }
    _end = read.end;
    _file.loaded(read.path, std::move(read.text));
    _cameraMember = std::move(read.cameraMember);
    reportUnmatched(std::move(read.unmatched), read.path, origin);
    _rows = std::move(read.rows);
    _clipNames.clear();
    for (const ScriptRow& row : _rows) {
        if (row.clips()) {
            _clipNames[row.track.member] = clipsBelow(SceneObject::findByName(&_sceneRoot, row.track.member));
        }
    }
    _clipStarts.clear();
    for (const ScriptMember& member : read.members) {
        if (member.clips && isCharacterMember(member.fragment)) {
            _clipStarts.insert(_clipStarts.end(), member.clips->startTimes.begin(), member.clips->startTimes.end());
        }
    }
    applyAnimationScript(std::move(read.members), &_sceneRoot);
    return true;
}

void ScriptSession::reportUnmatched(std::vector<std::string> unmatched, const std::string& path, Origin origin)
{
    // The show's own edits load the script again and again without touching its members: said
    // on each, the lines would drown what the author is doing.
    for (const std::string& member : unmatched) {
        if (origin == Origin::Outside || !_unmatched.contains(member)) {
            Log::warning() << "The member \"" << member << "\" of " << path
                           << " names no object of the scene, so it drives nothing.";
        }
    }
    _unmatched = std::set<std::string>(unmatched.begin(), unmatched.end());
}

void ScriptSession::watch(const std::string& path)
{
    // Whatever this load reads counts as seen, so a save that F2 already loaded is not loaded twice.
    if (!_watcher || _watcher->path() != path) {
        _watcher.emplace(path);
    } else {
        _watcher->markSeen();
    }
}

bool ScriptSession::placeCameraKey(double ticks, const std::string& keyframe)
{
    std::string whyNot;
    // Without a camera track the first key makes one, for the member that names the camera.
    const ScriptTrack track{_cameraMember.empty() ? std::string(CameraName) : _cameraMember, KeyframesField};
    if (_cameraMember.empty() && SceneObject::findByName(&_sceneRoot, CameraName) == nullptr) {
        whyNot = std::string("the scene has no object named \"") + CameraName
                 + "\" for the camera's track; add one to a model file in objects/ (a speck will do)";
    } else if (_file.edit([&](std::string_view text) { return addEntry(text, track, ticks, keyframe); }, whyNot)) {
        Log::info() << "Camera keyframe at tick " << ticks << " written to " << _file.path().string() << ".";
        loadEdit();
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
    loadEdit();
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
    loadEdit();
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
    loadEdit();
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
