/*
 * Hands each key action or overlay request to the transport, the authoring or one of the show's
 * callbacks, and keeps no state of its own. A key brings one action at a time, while the overlay
 * can ask for several things in one frame, which are then done in the order written here. Both
 * ways end in the same calls, so a pause by key and one by mouse do the same.
 */
#include "app/showcontrols.h"

#include <utility>

// The transport and the authoring are held by reference and must outlive this object. Each
// function in `show` must be set, since calling an empty one throws.
ShowControls::ShowControls(Transport& transport, Authoring& authoring, Show show)
    : _transport(transport), _authoring(authoring), _show(std::move(show))
{
}

void ShowControls::act(ShowAction action)
{
    // Seeks count from this time: at 12 s, SeekBack asks for 7 s and LongSeekBack for -18 s, with
    // no limit applied here.
    const float time = _transport.time();
    switch (action) {
    case ShowAction::None:
        break;
    case ShowAction::ToggleOverlay:
        _show.toggleOverlay();
        break;
    case ShowAction::ToggleCamera:
        _show.toggleCamera();
        break;
    case ShowAction::StepOnce:
        _transport.stepOnce();
        break;
    case ShowAction::TogglePause:
        _transport.togglePause();
        break;
    case ShowAction::PrintTime:
        _authoring.printTime();
        break;
    case ShowAction::PrintCameraPose:
        _authoring.printPose();
        break;
    case ShowAction::PlaceKey:
    case ShowAction::PlaceKeyFreely:
        _authoring.placeKey(action == ShowAction::PlaceKeyFreely);
        break;
    case ShowAction::Undo:
        _authoring.undo();
        break;
    case ShowAction::Redo:
        _authoring.redo();
        break;
    case ShowAction::DeleteKeys:
        _authoring.deleteKeys();
        break;
    case ShowAction::Restart:
        _transport.restart();
        break;
    case ShowAction::SeekBack:
        _transport.seek(time - SeekStep);
        break;
    case ShowAction::SeekForward:
        _transport.seek(time + SeekStep);
        break;
    case ShowAction::LongSeekBack:
        _transport.seek(time - LongSeekStep);
        break;
    case ShowAction::LongSeekForward:
        _transport.seek(time + LongSeekStep);
        break;
    case ShowAction::ReloadScript:
        _show.reloadScript();
        break;
    case ShowAction::ReloadShaders:
        _show.reloadShaders();
        break;
    }
}

void ShowControls::follow(const OverlayRequests& requests)
{
    if (requests.togglePause) {
        _transport.togglePause();
    }
    if (requests.speed) {
        _transport.setSpeed(*requests.speed);
    }
    if (requests.seek) {
        _transport.seek(*requests.seek);
    }
    // The overlay's key is placed as plain K places it, never freely.
    if (requests.placeKey) {
        _authoring.placeKey(false);
    }
    if (requests.undo) {
        _authoring.undo();
    }
    if (requests.redo) {
        _authoring.redo();
    }
    // Comes after the general seek, so this one has the last word if both are asked for, and
    // before the authoring handles the rest of the track requests.
    if (requests.tracks.seek) {
        _transport.seek(*requests.tracks.seek);
    }
    _authoring.follow(requests.tracks);
    _authoring.follow(requests.outline);
}
