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
    // Pictures or sound alone: the parts of a capture shared out over several processes.
    bool pictures = true;
    bool sound = true;
    // Without a terminal, a progress line at least this often, in seconds (by default every
    // tenth of the way): the lines a shared capture adds up into one.
    std::optional<double> progressEvery;
    // Where the progress and the outcome go as key=value lines ("-": standard output).
    std::optional<std::string> progressFile;
};

// The sides a capture may have: the video encoder takes even sides (odd ones are rounded
// down) of at most 16384 pixels, and fewer than about 268 million pixels counted with a
// margin of 128 on each side; this many keeps clear of that.
inline constexpr int MinimumCaptureSide = 2;
inline constexpr int MaximumCaptureSide = 16384;
inline constexpr long long MaximumCapturePixels = 256'000'000;
inline constexpr int MaximumCaptureFps = 240;

// Why the video encoder cannot take pictures of width × height, or nothing when it can.
std::optional<std::string> captureSizeProblem(long long width, long long height);
