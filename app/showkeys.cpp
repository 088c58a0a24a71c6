/*
 * Turns key events into actions. A press only notes its modifiers and the release gives the
 * action, so the same object has to receive both events of a key.
 */
#include "app/showkeys.h"

#include <GLFW/glfw3.h>

#include <utility>

ShowAction ShowKeys::action(const KeyInput& input)
{
    if (input.action == KeyAction::Pressed) {
        _modsAtPress[input.key] = input.mods;
    }
    if (input.action != KeyAction::Released) {
        return ShowAction::None;
    }
    // Modifiers held at either end count. When Ctrl is let go before Z, the release carries no
    // modifier but the noted press still makes it Undo. The note is cleared as it is read, so it
    // cannot colour a later release; a release whose press was not seen finds 0.
    const int mods = input.mods | std::exchange(_modsAtPress[input.key], 0);
    const bool shift = (mods & GLFW_MOD_SHIFT) != 0;
    switch (input.key) {
    case GLFW_KEY_F3:
        return ShowAction::ToggleOverlay;
    case GLFW_KEY_C:
        return ShowAction::ToggleCamera;
    case GLFW_KEY_N:
        return ShowAction::StepOnce;
    case GLFW_KEY_P:
        return ShowAction::TogglePause;
    case GLFW_KEY_T:
        return ShowAction::PrintTime;
    case GLFW_KEY_X:
        return ShowAction::PrintCameraPose;
    case GLFW_KEY_K:
        return (mods & GLFW_MOD_ALT) != 0 ? ShowAction::PlaceKeyFreely : ShowAction::PlaceKey;
    case GLFW_KEY_Z:
        // Z without Ctrl does nothing, and Shift turns Undo into Redo only along with Ctrl.
        if ((mods & GLFW_MOD_CONTROL) == 0) {
            return ShowAction::None;
        }
        return shift ? ShowAction::Redo : ShowAction::Undo;
    case GLFW_KEY_Y:
        return (mods & GLFW_MOD_CONTROL) != 0 ? ShowAction::Redo : ShowAction::None;
    case GLFW_KEY_DELETE:
        return ShowAction::DeleteKeys;
    case GLFW_KEY_F1:
    case GLFW_KEY_HOME:
        return ShowAction::Restart;
    case GLFW_KEY_LEFT:
        return shift ? ShowAction::LongSeekBack : ShowAction::SeekBack;
    case GLFW_KEY_RIGHT:
        return shift ? ShowAction::LongSeekForward : ShowAction::SeekForward;
    case GLFW_KEY_F2:
        return ShowAction::ReloadScript;
    case GLFW_KEY_F5:
        return ShowAction::ReloadShaders;
    default:
        return ShowAction::None;
    }
}
