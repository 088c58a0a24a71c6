#pragma once

#include "capture/captureoptions.h"
#include "capture/storyboardoptions.h"

#include <optional>
#include <string>
#include <vector>

// What the program was asked to do on its command line.
struct CommandLine {
    enum class Mode { Play, Capture, Storyboard, NewShow, AddModel, Help, Invalid };
    Mode mode = Mode::Play;
    CaptureOptions capture;
    StoryboardOptions storyboard;
    // The show's folder, when one is named.
    std::optional<std::string> show;
    // NewShow: the folder to make, and the music to put in it.
    std::string newShow;
    std::vector<std::string> music;
    // AddModel: the model file to bring in, and its scale as written (empty: none given).
    std::string addModel;
    std::string modelScale;
    // What is wrong, for Invalid.
    std::string error;
};

// `arguments` without the program's name.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// One line: how to call the program.
std::string usageLine();
// The options, one a line, for --help.
std::string helpText();
