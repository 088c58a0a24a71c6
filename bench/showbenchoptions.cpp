/*
 * Reads the command line in one pass, left to right, over the defaults of ShowBenchOptions. Flags
 * are matched first; any other name takes the next argument as its value, offered to the shared
 * draw options before the benchmark's own. A fault ends the process, so no error ever comes back
 * to the caller.
 */
#include "showbenchoptions.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>

// One line naming the option and its value, as the program's own options are refused.
void refuseShowBenchOption(const std::string& fault)
{
    std::cerr << "show_bench: " << fault << std::endl;
    std::exit(2);
}

namespace {

// For a command line of the wrong shape, a missing value or an unknown name, where the list of
// options helps; a bad value gets the one-line refusal instead.
[[noreturn]] void usage(const std::string& fault)
{
    std::cerr << "show_bench: " << fault << "\n"
              << "usage: show_bench [--from SECONDS] [--frames N] [--points P] [--size WxH] [--samples K]"
                 " [--step SECONDS] [--label TEXT] [--overlay] [--outline] [--variants] [--against DIR] [--capture N]"
              << std::endl;
    std::exit(2);
}

} // namespace

ShowBenchOptions parseShowBenchOptions(int argc, char** argv)
{
    ShowBenchOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--overlay" || name == "--variants") {
            (name == "--overlay" ? options.overlay : options.variants) = true;
            continue;
        }
        if (name == "--outline") {
            options.overlay = options.outline = true;
            continue;
        }
        if (i + 1 >= argc) {
            usage(name + " needs a value");
        }
        const std::string value = argv[++i];
        std::string bounds;
        // A result means the name was a draw option, and its text is the bounds the value broke,
        // empty when it was accepted. No result sends the name down the chain.
        if (const std::optional<std::string> drawn = readDrawOption(name, value, options)) {
            bounds = *drawn;
        } else if (name == "--points") {
            const std::optional<int> points = wholeOption(value, 1, MostFrames);
            bounds = points ? "" : "a whole number from 1 to 100000";
            options.points = points.value_or(options.points);
        } else if (name == "--capture") {
            const std::optional<int> frames = wholeOption(value, 1, MostFrames);
            bounds = frames ? "" : "a whole number from 1 to 100000";
            options.captureFrames = frames.value_or(options.captureFrames);
        } else if (name == "--against") {
            // Programs that cannot be read would leave the shipped ones measured under its name.
            options.against = value;
            for (const char* stage : {"phongPhong.vert", "phongPhong.frag"}) {
                if (!std::filesystem::is_regular_file(std::filesystem::path(value) / stage)) {
                    bounds = "a folder holding phongPhong.vert and phongPhong.frag";
                }
            }
        } else if (name == "--label") {
            options.label = value;
        } else {
            usage("unknown option " + name);
        }
        if (!bounds.empty()) {
            refuseShowBenchOption("bad value for " + name + ": " + value + " (" + bounds + ")");
        }
    }
    // Capped after the loop because --frames may follow --points: 8 points over 5 frames become 5,
    // so the frames per point do not round down to 0.
    options.points = std::min(options.points, options.frames);
    return options;
}
