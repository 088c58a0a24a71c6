#pragma once

#include <istream>
#include <optional>
#include <string>

// The options of the benchmarks that play the show's frames: from when, how many, at what
// step, and the target they draw into.
struct DrawOptions {
    float from = 60.0f;
    int frames = 60;
    int width = 1600;
    int height = 900;
    int samples = 4;
    float step = 1.0f / 30.0f;
};

// The value of option `name` read from `in` into `options`: nothing when `name` is not one of
// the drawing options, else whether the value was good.
inline std::optional<bool> readDrawOption(const std::string& name, std::istream& in, DrawOptions& options)
{
    char by = 0;
    if (name == "--from") {
        return static_cast<bool>(in >> options.from);
    }
    if (name == "--frames") {
        return static_cast<bool>(in >> options.frames) && options.frames > 0;
    }
    if (name == "--size") {
        return static_cast<bool>(in >> options.width >> by >> options.height) && by == 'x' && options.width > 0
               && options.height > 0;
    }
    if (name == "--samples") {
        return static_cast<bool>(in >> options.samples) && options.samples >= 0;
    }
    if (name == "--step") {
        return static_cast<bool>(in >> options.step) && options.step > 0.0f;
    }
    return std::nullopt;
}
