#pragma once

#include <optional>
#include <string>

// The "WindowParams" section of the settings file, with its defaults.
struct WindowSettings {
    int width = 1600;
    int height = 900;
    bool fullscreen = false;
    int samples = 1;
};

// The settings file's text as read from `path` (which the lines name). A missing file, section
// or key gives the default, silently; a value that is not a whole
// decimal number (or, for fullscreen, true or false) gives it with one line naming the
// setting and its value. Values beyond what 32 bits hold become the nearest one they hold.
WindowSettings windowSettingsIn(const std::string& text, const std::string& path);

// For after "Could not create window.": the line naming the setting that can make no window
// (a side below 1), or nothing when the settings are not why.
std::optional<std::string> windowSizeProblem(const WindowSettings& settings, const std::string& path);
