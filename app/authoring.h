#pragma once

#include "overlay/overlay.h"
#include "scene/orthocamera.h"
#include "script/scriptsession.h"
#include "time/beatgrid.h"
#include "time/transport.h"

#include <cstddef>
#include <vector>

// The author's edits of the script from inside the show: keys placed with K (on the nearest
// beat unless free), the overlay's moves, deletions and inspector changes, undo and redo, and
// the selection they leave. Each edit that is written puts a new script in place in the
// session; the show follows it from there, so nothing here tells anyone else of it.
class Authoring {
public:
    // `camera` is the free camera whose pose K writes; `transport` tells the current time.
    Authoring(ScriptSession& script, const Transport& transport, const OrthoCamera& camera);

    // The overlay whose selection and inspector the edits read and keep; none for a show
    // without a window.
    void setOverlay(Overlay* overlay) { _overlay = overlay; }

    // The music's beats, from the settings' tempos, that keys snap to and the overlay shows.
    void setBeats(BeatGrid beats) { _beats = std::move(beats); }
    const BeatGrid& beats() const { return _beats; }

    // K: with one key of a track other than the camera's selected on the shown overlay, a key
    // of that track with the inspector's values; otherwise the free camera's pose as a camera
    // key. At the current time, on the nearest beat unless `free`.
    void placeKey(bool free);
    void undo();
    void redo();
    // Delete: takes the keys selected on the shown overlay out of the script.
    void deleteKeys();
    // The overlay's edits of the tracks' keys.
    void follow(const TracksRequests& requests);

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

    ScriptSession& _script;
    const Transport& _transport;
    const OrthoCamera& _camera;
    Overlay* _overlay = nullptr;
    BeatGrid _beats;
};
