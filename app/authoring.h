#pragma once

#include "draw/scenepose.h"
#include "overlay/overlay.h"
#include "scene/orthocamera.h"
#include "script/sceneoutline.h"
#include "script/scriptsession.h"
#include "time/beatgrid.h"
#include "time/transport.h"

#include <cstddef>
#include <string>
#include <vector>

class SceneObject;

// The author's edits of the script from inside the show: keys placed with K (on the nearest
// beat unless free), the overlay's moves, deletions and inspector changes, undo and redo, and
// the selection they leave. Each edit that is written puts a new script in place in the
// session; the show follows it from there, so nothing here tells anyone else of it.
class Authoring {
public:
    // `camera` is the free camera whose pose K writes; `transport` tells the current time;
    // `sceneRoot` holds the objects the outline lists and new tracks are made for.
    Authoring(ScriptSession& script, const Transport& transport, const OrthoCamera& camera, SceneObject& sceneRoot);

    // The overlay whose selection and inspector the edits read and keep; none for a show
    // without a window.
    void setOverlay(Overlay* overlay) { _overlay = overlay; }

    // The music's beats, from the settings' tempos, that keys snap to and the overlay shows.
    void setBeats(BeatGrid beats) { _beats = std::move(beats); }
    const BeatGrid& beats() const { return _beats; }

    // K: with one key of a track other than the camera's selected on the shown overlay, a key
    // of that track with the inspector's values; else, with an object selected (picked in the
    // view or the outline) that has no track, its first key (addTrack); otherwise the free
    // camera's pose as a camera key. At the current time, on the nearest beat unless `free`.
    void placeKey(bool free);
    void undo();
    void redo();
    // Delete: takes the keys selected on the shown overlay out of the script.
    void deleteKeys();
    // The overlay's edits of the tracks' keys.
    void follow(const TracksRequests& requests);
    // The outline's: an object selected, a track or a clip entry added.
    void follow(const OutlineRequests& requests);

    // A script was put in place: the outline is made again from its rows.
    void scriptChanged();
    // Selects `picked` in the outline (or the object above it that a member of its name
    // drives, see scriptTarget) and, where that has a track (else clips), the key of its row at
    // or before the current time, so that K places keys of it; null selects nothing.
    void select(SceneObject* picked);
    // A track for `object`, which has none: its first key at the current time (on the nearest
    // beat unless `free`), where the object stands now. One edit; the new key is selected.
    void addTrack(SceneObject& object, bool free);
    // An entry of `clip` in the clips of `object` at the current time (on the nearest beat
    // unless `free`), its clips made when it has none. One edit; the new entry is selected.
    void addClip(SceneObject& object, const std::string& clip, bool free);
    // The object selected (picked in the view or the outline); null when none is.
    SceneObject* chosen() const { return _overlay != nullptr ? _overlay->outline().selected() : nullptr; }
    // The selected object changed by `change` (in world terms: its parent neither turns nor
    // scales it): a key of its track at the current time (on the nearest beat unless `free`),
    // its first when it has none, where it now stands. One edit; the key is selected.
    void moveChosen(const PoseChange& change, bool free);

    // The current time in seconds and in ticks, and the free camera's pose as a camera key of
    // the script's form, printed for an author who writes the script by hand.
    void printTime() const;
    void printPose() const;

    // The camera's keys selected on the overlay, as indices into the camera's track.
    std::vector<std::size_t> selectedCameraKeys() const;
    // What the overlay shows of the script and its edits.
    void show(OverlayState& state) const;

private:
    void placePoseKey(bool free);
    // The current time in ticks: on the nearest beat unless `free`.
    double keyTicks(bool free) const;
    bool overlayShown() const { return _overlay != nullptr && _overlay->shown(); }
    // A track of the script drives `object`.
    bool driven(const SceneObject& object) const;
    // The member that drives `object` already, else the one that would select it; none, with
    // one line saying why, when no member name can.
    std::optional<std::string> memberFor(SceneObject& object, const char* what) const;
    // Where `object` stands now, as a key gives it: position and degrees about x, y and z.
    // With it turned `turn` more about its origin.
    static std::pair<glm::dvec3, glm::dvec3> poseOf(const SceneObject& object, const glm::quat& turn);
    // Writes `entry` at `ticks` into `track` (made if need be) and selects it.
    void addEntryAndSelect(const ScriptTrack& track, double ticks, const std::string& entry, const char* what);

    ScriptSession& _script;
    const Transport& _transport;
    const OrthoCamera& _camera;
    SceneObject& _sceneRoot;
    Overlay* _overlay = nullptr;
    BeatGrid _beats;
    std::vector<OutlineEntry> _outline;
};
