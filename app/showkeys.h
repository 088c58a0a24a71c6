#pragma once

#include "engine/input.h"

#include <unordered_map>

// What the show's keys ask for.
enum class ShowAction {
    None,
    ToggleOverlay,   // F3
    ToggleCamera,    // C
    StepOnce,        // N
    TogglePause,     // P
    PrintTime,       // T
    PrintCameraPose, // X
    PlaceKey,        // K
    PlaceKeyFreely,  // Alt+K: off the beat
    Undo,            // Ctrl+Z
    Redo,            // Ctrl+Shift+Z, Ctrl+Y
    DeleteKeys,      // Delete: the keys selected on the overlay
    Restart,         // F1, Home
    SeekBack,        // Left
    SeekForward,     // Right
    LongSeekBack,    // Shift+Left
    LongSeekForward, // Shift+Right
    ReloadScript,    // F2
    ReloadShaders,   // F5
};

// The show's key map. Keys act when released, but a modifier counts as held when it was held
// at the press: fingers often let go of Shift or Ctrl first.
class ShowKeys {
public:
    ShowAction action(const KeyInput& input);

private:
    // The modifiers held when each key now down was pressed.
    std::unordered_map<int, int> _modsAtPress;
};
