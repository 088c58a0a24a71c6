#pragma once

#include <optional>
#include <string>

// What a capture was asked for on the command line.
struct CaptureOptions {
    std::string file;
    int fps = 30;
    // Width and height; the settings' window size when not given.
    std::optional<int> width;
    std::optional<int> height;
    // Show times in seconds; the time offset and the end of the show when not given.
    std::optional<double> from;
    std::optional<double> to;
    // Draws the authoring overlay into the video too.
    bool overlay = false;
};

// The largest side a capture may have.
inline constexpr int MaximumCaptureSide = 16384;
inline constexpr int MaximumCaptureFps = 240;
