#pragma once

#include <optional>
#include <string>
#include <vector>

// What the program was asked to do on its command line.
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

struct CommandLine {
    enum class Mode { Play, Capture, Help, Invalid };
    Mode mode = Mode::Play;
    CaptureOptions capture;
    // What is wrong, for Invalid.
    std::string error;
};

// `arguments` without the program's name.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// One line: how to call the program.
std::string usageLine();
// The options, one a line, for --help.
std::string helpText();

// The largest side a capture may have.
inline constexpr int MaximumCaptureSide = 16384;
inline constexpr int MaximumCaptureFps = 240;
