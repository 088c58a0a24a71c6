/*
 * Checks what a run of key events asks the show to do. A table gives each case its inputs and the
 * action expected from the last one; the test feeds them in order to a ShowKeys, which has to
 * remember the modifiers of a press until the key's release.
 */
#include "app/showkeys.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

struct Case {
    const char* name;
    std::vector<KeyInput> inputs;
    // What the last input asks for; a press or a repeat never asks for anything.
    ShowAction last;
};

// For the arrow case, the press carries Shift and the release carries no modifiers, yet the answer
// is LongSeekBack and not SeekBack: the modifiers come from the press. The last case makes sure
// that this memory is replaced by the next press.
const Case cases[] = {
    {"F5 acts when released, not when pressed or repeated",
     {{KeyAction::Pressed, GLFW_KEY_F5}, {KeyAction::Repeated, GLFW_KEY_F5}, {KeyAction::Released, GLFW_KEY_F5}},
     ShowAction::ReloadShaders},
    {"another key's release is not F5",
     {{KeyAction::Pressed, GLFW_KEY_F4}, {KeyAction::Released, GLFW_KEY_F4}},
     ShowAction::None},
    {"F2", {{KeyAction::Pressed, GLFW_KEY_F2}, {KeyAction::Released, GLFW_KEY_F2}}, ShowAction::ReloadScript},
    {"Shift let go of before the key still counts",
     {{KeyAction::Pressed, GLFW_KEY_LEFT, GLFW_MOD_SHIFT}, {KeyAction::Released, GLFW_KEY_LEFT}},
     ShowAction::LongSeekBack},
    {"Ctrl+Shift+Z with Ctrl let go of first",
     {{KeyAction::Pressed, GLFW_KEY_Z, GLFW_MOD_CONTROL | GLFW_MOD_SHIFT},
      {KeyAction::Released, GLFW_KEY_Z, GLFW_MOD_SHIFT}},
     ShowAction::Redo},
    {"Z alone is no undo", {{KeyAction::Pressed, GLFW_KEY_Z}, {KeyAction::Released, GLFW_KEY_Z}}, ShowAction::None},
    {"a modifier held at one press does not carry to the next",
     {{KeyAction::Pressed, GLFW_KEY_LEFT, GLFW_MOD_SHIFT},
      {KeyAction::Released, GLFW_KEY_LEFT},
      {KeyAction::Pressed, GLFW_KEY_LEFT},
      {KeyAction::Released, GLFW_KEY_LEFT}},
     ShowAction::SeekBack},
};

TEST(ShowKeys, KeysActWhenReleasedWithTheModifiersHeldAtThePress)
{
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A new one for each case, so that no remembered press reaches the next case.
        ShowKeys keys;
        ShowAction asked = ShowAction::None;
        for (const KeyInput& input : test.inputs) {
            asked = keys.action(input);
            if (input.action != KeyAction::Released) {
                EXPECT_EQ(asked, ShowAction::None) << "key " << input.key;
            }
        }
        // Each list ends with a release, so this holds what that release asked for.
        EXPECT_EQ(asked, test.last);
    }
}

} // namespace
