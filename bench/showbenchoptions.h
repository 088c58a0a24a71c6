#pragma once

#include "drawoptions.h"

#include <string>

// What the show benchmark is asked to measure on its command line.
struct ShowBenchOptions : DrawOptions {
    ShowBenchOptions() : DrawOptions{.frames = 300} {}

    int points = 1;
    std::string label;
    bool overlay = false;
    // The overlay's outline of the scene's objects is open in the frames with the overlay.
    bool outline = false;
    // The scene's fragment program with parts taken out, over the same frames.
    bool variants = false;
    // A folder of the scene's programs (phongPhong.vert and .frag and what they include) to
    // take turns with the shipped ones.
    std::string against;
    // Frames of a capture run from --from (none without --capture).
    int captureFrames = 0;
};

// The options of `argv`; a bad one ends the program with one line and exit code 2.
ShowBenchOptions parseShowBenchOptions(int argc, char** argv);

// Ends the program as a bad option does: "show_bench: " and `fault` on one line, exit code 2.
[[noreturn]] void refuseShowBenchOption(const std::string& fault);
