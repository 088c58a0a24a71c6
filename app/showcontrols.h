#pragma once

#include "app/authoring.h"
#include "app/showkeys.h"
#include "overlay/overlay.h"
#include "time/transport.h"

#include <functional>

// The show's controls: what the author asks of the show, by a key or on the overlay, done by
// whichever unit does it: the transport (pause, step, restart, seeks, speed), the authoring
// (keys placed, deleted, undone and redone) or the show itself (what it shows and reads again).
class ShowControls {
public:
    // Seconds a seek key jumps: Left and Right, and with Shift.
    static constexpr float SeekStep = 5.0f;
    static constexpr float LongSeekStep = 30.0f;

    // What the show does itself when asked.
    struct Show {
        std::function<void()> toggleOverlay; // F3
        std::function<void()> toggleCamera;  // C
        std::function<void()> reloadScript;  // F2
        std::function<void()> reloadShaders; // F5
    };

    ShowControls(Transport& transport, Authoring& authoring, Show show);

    // A key's action.
    void act(ShowAction action);
    // What the overlay asked for while it was drawn.
    void follow(const OverlayRequests& requests);

private:
    Transport& _transport;
    Authoring& _authoring;
    Show _show;
};
