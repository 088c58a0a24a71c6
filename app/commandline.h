#pragma once

#include "capture/captureoptions.h"
#include "capture/storyboardoptions.h"

#include <optional>
#include <string>
#include <vector>

// What the program was asked to do on its command line.
struct CommandLine {
    enum class Mode { Play, Capture, Storyboard, Help, Invalid };
    Mode mode = Mode::Play;
    CaptureOptions capture;
    StoryboardOptions storyboard;
    // The show's folder, when one is named.
    std::optional<std::string> show;
    // What is wrong, for Invalid.
    std::string error;
};

// `arguments` without the program's name.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// One line: how to call the program.
std::string usageLine();
// The options, one a line, for --help.
std::string helpText();
