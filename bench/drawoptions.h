#pragma once

#include "engine/numbertext.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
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

// The bounds every benchmark keeps its options in; a value beyond them is refused, not cut.
inline constexpr double LatestFrom = 3600.0;
inline constexpr long long MostFrames = 100000;
inline constexpr long long LargestSide = 16384;
inline constexpr long long MostSamples = 64;
inline constexpr double LongestStep = 60.0;

// A whole number from `least` to `most`, all of `value`: "5abc" and "1e9" are none.
inline std::optional<int> wholeOption(const std::string& value, long long least, long long most)
{
    const std::optional<long long> number = wholeNumber(value);
    if (!number || *number < least || *number > most) {
        return std::nullopt;
    }
    return static_cast<int>(*number);
}

inline std::optional<float> numberOption(const std::string& value, double least, double most)
{
    const std::optional<double> number = finiteNumber(value);
    if (!number || *number < least || *number > most) {
        return std::nullopt;
    }
    return static_cast<float>(*number);
}

// The value of option `name` into `options`: nothing when `name` is not one of the drawing
// options, else the bounds it must keep, empty when it was taken.
inline std::optional<std::string> readDrawOption(const std::string& name, const std::string& value,
                                                 DrawOptions& options)
{
    const auto take = [](auto read, auto& into, const char* bounds) -> std::string {
        if (!read) {
            return bounds;
        }
        into = *read;
        return {};
    };
    if (name == "--from") {
        return take(numberOption(value, 0.0, LatestFrom), options.from, "seconds from 0 to 3600");
    }
    if (name == "--frames") {
        return take(wholeOption(value, 1, MostFrames), options.frames, "a whole number from 1 to 100000");
    }
    if (name == "--size") {
        const auto by = value.find('x');
        const std::optional<int> width = wholeOption(value.substr(0, by), 1, LargestSide);
        const std::optional<int> height
            = by == std::string::npos ? std::nullopt : wholeOption(value.substr(by + 1), 1, LargestSide);
        if (!width || !height) {
            return "WIDTHxHEIGHT, each a whole number from 1 to 16384";
        }
        options.width = *width;
        options.height = *height;
        return std::string();
    }
    if (name == "--samples") {
        return take(wholeOption(value, 0, MostSamples), options.samples, "a whole number from 0 to 64");
    }
    if (name == "--step") {
        const std::optional<float> step = numberOption(value, 0.0, LongestStep);
        return take(step && *step > 0.0f ? step : std::nullopt, options.step, "seconds above 0, at most 60");
    }
    return std::nullopt;
}

// Once there is a context: the target must be one the driver can make, or the benchmark would
// stop on an assertion part way. One line naming the option and the driver's bound, then exit 2.
inline void requireDriverCanDraw(const char* program, const DrawOptions& options)
{
    GLint samples = 0;
    GLint renderbuffer = 0;
    GLint texture = 0;
    GLint framebufferWidth = 0;
    GLint framebufferHeight = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &samples);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    glGetIntegerv(GL_MAX_FRAMEBUFFER_WIDTH, &framebufferWidth);
    glGetIntegerv(GL_MAX_FRAMEBUFFER_HEIGHT, &framebufferHeight);
    const int widest = std::min({renderbuffer, texture, framebufferWidth});
    const int tallest = std::min({renderbuffer, texture, framebufferHeight});
    if (options.width > widest || options.height > tallest) {
        std::cerr << program << ": bad value for --size: " << options.width << "x" << options.height
                  << ": this driver draws at most " << widest << "x" << tallest << std::endl;
        std::exit(2);
    }
    if (options.samples > samples) {
        std::cerr << program << ": bad value for --samples: " << options.samples << ": this driver takes at most "
                  << samples << std::endl;
        std::exit(2);
    }
}
