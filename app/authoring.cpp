#include "app/authoring.h"

#include "log/log.h"
#include "scene/sceneobject.h"
#include "script/scriptedit.h"

#include <glm/common.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace {

constexpr float RadiansToNegativeDegrees = -57.29578f;

} // namespace

Authoring::Authoring(ScriptSession& script, const Transport& transport, const OrthoCamera& camera,
                     SceneObject& sceneRoot)
    : _script(script), _transport(transport), _camera(camera), _sceneRoot(sceneRoot)
{
}

double Authoring::keyTicks(bool free) const
{
    double seconds = _transport.time();
    if (!free) {
        seconds = _beats.nearestBeat(seconds).value_or(seconds);
    }
    // Whole ticks, or the beat's own time where it falls between two.
    const double exact = seconds * _script.ticksPerSecond();
    return free || _beats.empty() ? std::round(exact) : std::round(exact * 100.0) / 100.0;
}

void Authoring::placeKey(bool free)
{
    const std::optional<std::pair<KeyRef, EntryChange>> inspected
        = overlayShown() ? _overlay->inspected() : std::nullopt;
    if (!inspected || !placesKeyInTrack(_script.rows(), inspected->first, _script.cameraMember())) {
        // An object picked in the view or the outline that no track drives yet gets its first key.
        if (SceneObject* object = chosen(); object != nullptr && !driven(*object)) {
            addTrack(*object, free);
        } else {
            placePoseKey(free);
        }
        return;
    }
    // A key of another object selected: its values, as the inspector holds them, at the current time.
    const ScriptTrack track = _script.rows()[inspected->first.row].track;
    EntryChange values = inspected->second;
    values.ticks = keyTicks(free);
    const auto insert = [&](std::string_view text) { return insertEntryLike(text, track, values, ""); };
    if (_script.edit(insert, "place the key")) {
        _overlay->selection().reselect(_script.rows(), {{track, *values.ticks}});
    }
}

void Authoring::placePoseKey(bool free)
{
    const double ticks = keyTicks(free);
    const std::string key = keyframeText(ticks, _camera._position, _camera._pitch * RadiansToNegativeDegrees,
                                         _camera._yaw * RadiansToNegativeDegrees, _camera._viewSize);
    _script.placeCameraKey(ticks, key);
}

void Authoring::printTime() const
{
    const float time = _transport.time();
    Log::info() << "Time: " << time << ", Ticks: " << _script.ticksPerSecond() * time;
}

void Authoring::printPose() const
{
    Log::info() << ",[\n"
                << "0,\n"
                << "[ " << _camera._position.x << ", " << _camera._position.y << ", " << _camera._position.z << " ],\n"
                << "[ " << _camera._pitch * RadiansToNegativeDegrees << ", " << _camera._yaw * RadiansToNegativeDegrees
                << ", 0 ],\n"
                << _camera._viewSize << "\n"
                << "]";
}

void Authoring::undo()
{
    _script.undo();
}

void Authoring::redo()
{
    _script.redo();
}

void Authoring::deleteKeys()
{
    if (overlayShown() && !_overlay->selection().empty()) {
        TracksRequests remove;
        remove.remove = true;
        follow(remove);
    }
}

void Authoring::follow(const TracksRequests& requests)
{
    // Asked every frame: the rows are copied only for an edit, a long script's every key.
    if (_overlay == nullptr || (!requests.move && !requests.remove && !requests.change)) {
        return;
    }
    KeySelection& selection = _overlay->selection();
    // The rows as they were when the keys were picked; a load replaces them.
    const std::vector<ScriptRow> rows = _script.rows();
    if (requests.move) {
        std::vector<std::pair<ScriptTrack, double>> landed;
        const auto move
            = [&](std::string_view text) { return moveSelected(text, rows, selection, *requests.move, landed); };
        if (_script.edit(move, "move the keys")) {
            selection.reselect(_script.rows(), landed);
        }
    }
    if (requests.remove) {
        const auto remove = [&](std::string_view text) { return deleteSelected(text, rows, selection); };
        if (_script.edit(remove, "delete the keys")) {
            selection.clear();
        }
    }
    if (requests.change && requests.change->first.row < rows.size()) {
        // Named apart, not bound: the lambda below captures them, which clang 14 refuses for bindings.
        const auto& key = requests.change->first;
        const auto& values = requests.change->second;
        const ScriptTrack track = rows[key.row].track;
        const auto change = [&](std::string_view text) { return changeEntry(text, track, key.index, values); };
        if (_script.edit(change, "change the key") && values.ticks) {
            selection.reselect(_script.rows(), {{track, *values.ticks}});
        }
    }
}

std::vector<std::size_t> Authoring::selectedCameraKeys() const
{
    std::vector<std::size_t> selected;
    if (_overlay == nullptr || _script.cameraMember().empty()) {
        return selected;
    }
    const std::vector<ScriptRow>& rows = _script.rows();
    for (const KeyRef key : _overlay->selection().keys()) {
        if (key.row < rows.size() && rows[key.row].track.member == _script.cameraMember()
            && key.index < rows[key.row].trackIndex.size()) {
            selected.push_back(rows[key.row].trackIndex[key.index]);
        }
    }
    return selected;
}

void Authoring::show(OverlayState& state) const
{
    state.canUndo = _script.canUndo();
    state.canRedo = _script.canRedo();
    state.rows = &_script.rows();
    state.grid = &_beats;
    state.script = _script.text();
    state.cameraMember = _script.cameraMember();
    state.clipNames = &_script.clipNames();
    state.outline = &_outline;
}

void Authoring::scriptChanged()
{
    _outline = sceneOutline(_sceneRoot, _script.rows());
}

void Authoring::follow(const OutlineRequests& requests)
{
    if (requests.select != nullptr) {
        select(requests.select);
    }
    if (requests.addTrack != nullptr) {
        addTrack(*requests.addTrack, requests.free);
    }
    if (requests.addClip) {
        addClip(*requests.addClip->first, requests.addClip->second, requests.free);
    }
}

bool Authoring::driven(const SceneObject& object) const
{
    return std::any_of(_outline.begin(), _outline.end(),
                       [&object](const OutlineEntry& e) { return e.object == &object && e.trackRow; });
}

void Authoring::select(SceneObject* picked)
{
    if (_overlay == nullptr) {
        return;
    }
    // What a member would drive: a model file's own node over the mesh of its name.
    SceneObject* object = picked != nullptr ? scriptTarget(_sceneRoot, *picked) : nullptr;
    object = object != nullptr ? object : picked;
    _overlay->outline().select(object);
    KeySelection& selection = _overlay->selection();
    selection.clear();
    const auto entry = std::find_if(_outline.begin(), _outline.end(),
                                    [object](const OutlineEntry& e) { return e.object == object; });
    if (entry == _outline.end() || !(entry->trackRow || entry->clipsRow)) {
        return;
    }
    const std::size_t row = entry->trackRow ? *entry->trackRow : *entry->clipsRow;
    const std::vector<double>& ticks = _script.rows()[row].ticks;
    if (ticks.empty()) {
        return;
    }
    // The key in force now: the latest at or before it, else the first.
    const double now = _transport.time() * _script.ticksPerSecond();
    std::size_t chosen = static_cast<std::size_t>(std::min_element(ticks.begin(), ticks.end()) - ticks.begin());
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        if (ticks[i] <= now && (ticks[chosen] > now || ticks[i] > ticks[chosen])) {
            chosen = i;
        }
    }
    selection.click(KeyRef{row, chosen}, false);
}

std::optional<std::string> Authoring::memberFor(SceneObject& object, const char* what) const
{
    for (const ScriptRow& row : _script.rows()) {
        if (SceneObject::findByName(&_sceneRoot, row.track.member) == &object) {
            return row.track.member;
        }
    }
    std::optional<std::string> member = memberNameFor(_sceneRoot, object);
    if (!member) {
        Log::error() << "Cannot " << what << " for " << object._name << ": an object before it has a name containing \""
                     << object._name << "\", so no member of the script can name it; rename one of them.";
    }
    return member;
}

void Authoring::addEntryAndSelect(const ScriptTrack& track, double ticks, const std::string& entry, const char* what)
{
    const auto add = [&](std::string_view text) { return addEntry(text, track, ticks, entry); };
    if (_script.edit(add, what) && _overlay != nullptr) {
        _overlay->selection().reselect(_script.rows(), {{track, ticks}});
    }
}

void Authoring::addTrack(SceneObject& object, bool free)
{
    const std::optional<std::string> member = memberFor(object, "add a track");
    if (!member) {
        return;
    }
    const auto [position, degrees] = poseOf(object, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    const double ticks = keyTicks(free);
    addEntryAndSelect({*member, KeyframesField}, ticks, keyEntryText(ticks, position, degrees, 1.0), "add a track");
}

std::pair<glm::dvec3, glm::dvec3> Authoring::poseOf(const SceneObject& object, const glm::quat& turn)
{
    // A key's scale moves no object: only the turn and the place are read.
    const glm::mat4& local = object._localTransform;
    const glm::quat turned
        = turn
          * glm::quat_cast(glm::mat3(glm::normalize(glm::vec3(local[0])), glm::normalize(glm::vec3(local[1])),
                                     glm::normalize(glm::vec3(local[2]))));
    // To a ten-thousandth, so that a turn of 90 degrees reads 90, not 89.99999.
    const auto neat = [](glm::dvec3 values) { return glm::round(values * 1e4) / 1e4; };
    return {neat(glm::vec3(local[3])), neat(glm::degrees(glm::dvec3(glm::eulerAngles(turned))))};
}

void Authoring::moveChosen(const PoseChange& change, bool free)
{
    SceneObject* object = chosen();
    if (object == nullptr) {
        return;
    }
    const std::optional<std::string> member = memberFor(*object, "move the object");
    if (!member) {
        return;
    }
    auto [position, degrees] = poseOf(*object, change.turn);
    position = glm::round((position + glm::dvec3(change.by)) * 1e4) / 1e4;
    const double ticks = keyTicks(free);
    const ScriptTrack track{*member, KeyframesField};
    if (!driven(*object)) {
        addEntryAndSelect(track, ticks, keyEntryText(ticks, position, degrees, 1.0), "move the object");
        return;
    }
    // A key like the one before it, as K writes one, at the object's new place.
    EntryChange values;
    values.ticks = ticks;
    values.position = position;
    values.rotation = degrees;
    const auto insert = [&](std::string_view text) { return insertEntryLike(text, track, values, ""); };
    if (_script.edit(insert, "move the object")) {
        _overlay->selection().reselect(_script.rows(), {{track, ticks}});
    }
}

void Authoring::addClip(SceneObject& object, const std::string& clip, bool free)
{
    const std::optional<std::string> member = memberFor(object, "add a clip entry");
    if (!member) {
        return;
    }
    const double ticks = keyTicks(free);
    addEntryAndSelect({*member, ClipsField}, ticks, clipEntryText(ticks, clip), "add a clip entry");
}
