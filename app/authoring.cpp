#include "app/authoring.h"

#include "log/log.h"
#include "script/scriptedit.h"

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace {

constexpr float RadiansToNegativeDegrees = -57.29578f;

} // namespace

Authoring::Authoring(ScriptSession& script, const Transport& transport, const OrthoCamera& camera)
    : _script(script), _transport(transport), _camera(camera)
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
        placePoseKey(free);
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
}
