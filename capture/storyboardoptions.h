#pragma once

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

// What a storyboard was asked for on the command line.
struct StoryboardOptions {
    std::string file;
    // Seconds of show time between two pictures.
    double every = 5.0;
    // The size of each picture; by default StoryboardOptions::DefaultWidth wide, in the
    // settings' proportions.
    std::optional<int> width;
    std::optional<int> height;
    // Show times in seconds; the time offset and the end of the show when not given.
    std::optional<double> from;
    std::optional<double> to;

    static constexpr int DefaultWidth = 320;
    // The pictures' height when only the window's size is known: its proportions at
    // DefaultWidth.
    static int defaultHeight(int windowWidth, int windowHeight)
    {
        const double height = static_cast<double>(DefaultWidth) * windowHeight / std::max(windowWidth, 1);
        return std::clamp(static_cast<int>(std::lround(height)), 1, DefaultWidth * 4);
    }
    // The shortest time between pictures: a storyboard is for pacing, a capture for motion.
    static constexpr double ShortestEvery = 0.1;
    // The largest side of the whole sheet: beyond it, the sheet is no longer seen at a glance.
    static constexpr int MaximumSheetSide = 8192;
};
