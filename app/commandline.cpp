#include "app/commandline.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace {

std::optional<long long> wholeNumber(const std::string& text)
{
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> seconds(const std::string& text)
{
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// The two whole numbers of WIDTHxHEIGHT, whatever they are: what sizes are taken depends on
// what the size is for (a video or a storyboard), known only once every option is read.
struct Size {
    long long width = 0;
    long long height = 0;
};

std::optional<Size> parseSize(const std::string& text)
{
    const std::size_t x = text.find('x');
    if (x == std::string::npos) {
        return std::nullopt;
    }
    const auto width = wholeNumber(text.substr(0, x));
    const auto height = wholeNumber(text.substr(x + 1));
    if (!width || !height) {
        return std::nullopt;
    }
    return Size{*width, *height};
}

bool endsInPng(const std::string& file)
{
    const std::string extension = std::filesystem::path(file).extension().string();
    return extension.size() == 4 && std::tolower(static_cast<unsigned char>(extension[1])) == 'p'
           && std::tolower(static_cast<unsigned char>(extension[2])) == 'n'
           && std::tolower(static_cast<unsigned char>(extension[3])) == 'g';
}

CommandLine invalid(std::string error)
{
    CommandLine line;
    line.mode = CommandLine::Mode::Invalid;
    line.error = std::move(error);
    return line;
}

// Which mode an option goes with; one given without its mode is refused once every option
// is read, since the mode may come later on the line.
enum class Group { Mode, Capture, Storyboard, Drawing, NewShow, AddModel, Count };

// What the options say before the mode is settled.
struct Reading {
    CommandLine line;
    std::array<bool, static_cast<std::size_t>(Group::Count)> used{};
    std::optional<Size> size;
    std::string sizeText;
    // The part of the show to draw, for either mode.
    std::optional<double> from;
    std::optional<double> to;

    bool uses(Group group) const { return used[static_cast<std::size_t>(group)]; }
};

// What an option does with its value (empty for a flag): nothing when it is taken, else why not.
using Problem = std::optional<std::string>;
using Action = Problem (*)(Reading&, const std::string& option, const std::string& value);

struct Option {
    std::string_view name;
    Group group;
    // What the option's value is, in "needs ..." when it is missing; empty for a flag.
    std::string_view value;
    Action act;
};

Problem drawInto(Reading& reading, const std::string& option, const std::string& value)
{
    const bool storyboard = option == "--storyboard";
    const auto mode = storyboard ? CommandLine::Mode::Storyboard : CommandLine::Mode::Capture;
    CommandLine& line = reading.line;
    if (line.mode != CommandLine::Mode::Play && line.mode != mode) {
        return "--capture and --storyboard cannot go together";
    }
    if (value.empty()) {
        return option + " needs a file name";
    }
    if (storyboard && !endsInPng(value)) {
        return "--storyboard writes a PNG file: its name must end in .png, not " + value;
    }
    (storyboard ? line.storyboard.file : line.capture.file) = value;
    line.mode = mode;
    return std::nullopt;
}

Problem captureWhat(Reading& reading, const std::string& option, const std::string&)
{
    CaptureOptions& capture = reading.line.capture;
    capture.overlay = capture.overlay || option == "--overlay";
    capture.sound = capture.sound && option != "--video-only";
    capture.pictures = capture.pictures && option != "--sound-only";
    return std::nullopt;
}

Problem framesPerSecond(Reading& reading, const std::string&, const std::string& value)
{
    const auto fps = wholeNumber(value);
    if (!fps || *fps < 1 || *fps > MaximumCaptureFps) {
        return "--fps must be a whole number from 1 to " + std::to_string(MaximumCaptureFps) + ", not " + value;
    }
    reading.line.capture.fps = static_cast<int>(*fps);
    return std::nullopt;
}

Problem pictureSize(Reading& reading, const std::string&, const std::string& value)
{
    reading.size = parseSize(value);
    reading.sizeText = value;
    if (!reading.size) {
        return "--size must be WIDTHxHEIGHT, not " + value;
    }
    return std::nullopt;
}

// A show time or a span of one: a finite number of seconds, not negative.
Problem secondsInto(std::optional<double>& into, const std::string& option, const std::string& value)
{
    const auto time = seconds(value);
    if (!time) {
        return option + " must be a number of seconds, not " + value;
    }
    if (*time < 0.0) {
        return option + " must not be negative, not " + value;
    }
    into = *time;
    return std::nullopt;
}

Problem showTime(Reading& reading, const std::string& option, const std::string& value)
{
    return secondsInto(option == "--from" ? reading.from : reading.to, option, value);
}

Problem progressEvery(Reading& reading, const std::string& option, const std::string& value)
{
    std::optional<double> every;
    Problem problem = secondsInto(every, option, value);
    if (every) {
        reading.line.capture.progressEvery = *every;
    }
    return problem;
}

Problem progressFile(Reading& reading, const std::string&, const std::string& value)
{
    if (value.empty()) {
        return "--progress needs a file name, or - for standard output";
    }
    reading.line.capture.progressFile = value;
    return std::nullopt;
}

Problem storyboardEvery(Reading& reading, const std::string&, const std::string& value)
{
    const auto every = seconds(value);
    if (!every || *every < StoryboardOptions::ShortestEvery) {
        return "--every must be a number of seconds from 0.1 on, not " + value;
    }
    reading.line.storyboard.every = *every;
    return std::nullopt;
}

Problem newShow(Reading& reading, const std::string&, const std::string& value)
{
    if (value.empty()) {
        return "--new needs a folder";
    }
    if (!reading.line.newShow.empty()) {
        return "--new makes one show at a time";
    }
    reading.line.newShow = value;
    return std::nullopt;
}

Problem music(Reading& reading, const std::string&, const std::string& value)
{
    if (value.empty()) {
        return "--music needs a file";
    }
    reading.line.music.push_back(value);
    return std::nullopt;
}

Problem model(Reading& reading, const std::string& option, const std::string& value)
{
    const bool scale = option == "--scale";
    if (value.empty()) {
        return option + (scale ? " needs a number" : " needs a file");
    }
    std::string& into = scale ? reading.line.modelScale : reading.line.addModel;
    if (!into.empty()) {
        return option + " goes once";
    }
    into = value;
    return std::nullopt;
}

constexpr std::array options{
    Option{"--capture", Group::Mode, "a value", drawInto},
    Option{"--storyboard", Group::Mode, "a value", drawInto},
    Option{"--fps", Group::Capture, "a value", framesPerSecond},
    Option{"--overlay", Group::Capture, "", captureWhat},
    Option{"--video-only", Group::Capture, "", captureWhat},
    Option{"--sound-only", Group::Capture, "", captureWhat},
    Option{"--progress-every", Group::Capture, "a value", progressEvery},
    Option{"--progress", Group::Capture, "a value", progressFile},
    Option{"--every", Group::Storyboard, "a value", storyboardEvery},
    Option{"--size", Group::Drawing, "a value", pictureSize},
    Option{"--from", Group::Drawing, "a value", showTime},
    Option{"--to", Group::Drawing, "a value", showTime},
    Option{"--new", Group::NewShow, "a folder", newShow},
    Option{"--music", Group::NewShow, "a file", music},
    Option{"--add-model", Group::AddModel, "a file", model},
    Option{"--scale", Group::AddModel, "a number", model},
};

CommandLine settleAddModel(Reading& reading)
{
    CommandLine& line = reading.line;
    if (line.addModel.empty()) {
        return invalid("--scale goes with --add-model");
    }
    if (line.mode != CommandLine::Mode::Play || reading.uses(Group::Capture) || reading.uses(Group::Storyboard)
        || reading.uses(Group::Drawing) || reading.uses(Group::NewShow)) {
        return invalid("--add-model takes only --scale and the show's folder");
    }
    line.mode = CommandLine::Mode::AddModel;
    return line;
}

CommandLine settleNewShow(Reading& reading)
{
    CommandLine& line = reading.line;
    if (line.newShow.empty()) {
        return invalid("--music goes with --new");
    }
    if (line.mode != CommandLine::Mode::Play || reading.uses(Group::Capture) || reading.uses(Group::Storyboard)
        || reading.uses(Group::Drawing) || line.show) {
        return invalid("--new takes only --music");
    }
    if (line.music.size() > 2) {
        return invalid("--music goes at most twice: a show has a first track and a finale");
    }
    line.mode = CommandLine::Mode::NewShow;
    return line;
}

CommandLine settleStoryboard(Reading& reading)
{
    CommandLine& line = reading.line;
    if (reading.uses(Group::Capture)) {
        return invalid("--fps, --overlay, --video-only, --sound-only, --progress-every and --progress go "
                       "with --capture, not --storyboard");
    }
    line.storyboard.from = reading.from;
    line.storyboard.to = reading.to;
    if (const std::optional<Size>& size = reading.size) {
        const auto fits = [](long long side) { return side > 0 && side <= MaximumCaptureSide; };
        if (!fits(size->width) || !fits(size->height)) {
            return invalid("--size must be WIDTHxHEIGHT with sides from 1 to " + std::to_string(MaximumCaptureSide)
                           + ", not " + reading.sizeText);
        }
        line.storyboard.width = static_cast<int>(size->width);
        line.storyboard.height = static_cast<int>(size->height);
    }
    return line;
}

// Playing the show, or capturing it.
CommandLine settleShow(Reading& reading)
{
    CommandLine& line = reading.line;
    if (reading.uses(Group::Storyboard)) {
        return invalid("--every goes with --storyboard");
    }
    if ((reading.uses(Group::Capture) || reading.uses(Group::Drawing)) && line.mode != CommandLine::Mode::Capture) {
        return invalid("--fps, --overlay, --video-only, --sound-only, --progress-every and --progress go with "
                       "--capture; --size, --from and --to with --capture or --storyboard");
    }
    line.capture.from = reading.from;
    line.capture.to = reading.to;
    if (const std::optional<Size>& size = reading.size) {
        if (const auto problem = captureSizeProblem(size->width, size->height)) {
            return invalid("--size " + reading.sizeText + ": " + *problem);
        }
        line.capture.width = static_cast<int>(size->width);
        line.capture.height = static_cast<int>(size->height);
    }
    if (!line.capture.pictures && !line.capture.sound) {
        return invalid("--video-only and --sound-only leave nothing to capture together");
    }
    return line;
}

// The options read, the mode they settle on, or why they do not go together.
CommandLine settle(Reading reading)
{
    if (reading.uses(Group::AddModel)) {
        return settleAddModel(reading);
    }
    if (reading.uses(Group::NewShow)) {
        return settleNewShow(reading);
    }
    if (reading.from && reading.to && *reading.from >= *reading.to) {
        return invalid("--from must come before --to");
    }
    if (reading.line.mode == CommandLine::Mode::Storyboard) {
        return settleStoryboard(reading);
    }
    return settleShow(reading);
}

} // namespace

std::string usageLine()
{
    return "Usage: quillmoor [SHOW] [--capture FILE.mp4 [--fps N] [--size WxH] [--from SECONDS] [--to SECONDS] "
           "[--overlay] [--video-only | --sound-only] [--progress-every SECONDS] [--progress FILE|-]] "
           "[--storyboard FILE.png [--every SECONDS] [--size WxH] [--from SECONDS] [--to SECONDS]] "
           "[--new DIR [--music FILE]...] [--add-model FILE [--scale S]] [--help]";
}

std::string helpText()
{
    return usageLine()
           + "\n"
             "Plays the show in the folder SHOW (default ./assets/) in a window. With --capture, renders it\n"
             "into a video file instead:\n"
             "  --capture FILE   write H.264 video and AAC sound to FILE (.mp4, .mov); lossless FFV1\n"
             "                   video in a .mkv; sound alone in a .mka or .m4a\n"
             "  --fps N          frames per second of the video (default 30, at most 240)\n"
             "  --size WxH       size of the video in pixels (default: the settings' window size)\n"
             "  --from SECONDS   show time of the first frame (default: the settings' timeOffset)\n"
             "  --to SECONDS     show time where the video ends (default: the end of the show)\n"
             "  --overlay        draw the authoring overlay (F3) into the video too\n"
             "  --video-only     write the pictures without the sound\n"
             "  --sound-only     write the sound without the pictures (nothing is drawn)\n"
             "  --progress-every SECONDS  without a terminal, a progress line at least this often\n"
             "  --progress FILE  also write the progress and the outcome as key=value lines into\n"
             "                   FILE (- for standard output), for a program that follows the capture\n"
             "With --storyboard, draws the film every few seconds onto one picture instead:\n"
             "  --storyboard FILE.png  write the pictures, each labelled with its time, into FILE.png\n"
             "  --every SECONDS  show time between two pictures (default 5, at least 0.1)\n"
             "  --size WxH       size of each picture (default 320 wide, in the window's proportions)\n"
             "  --from SECONDS, --to SECONDS  the part of the show drawn, as for --capture\n"
             "With --new, makes a starter show in a new folder instead:\n"
             "  --new DIR        write a ground, a camera, a script and settings into DIR (new or empty)\n"
             "  --music FILE     copy FILE in as the show's music, its beat found; twice for a finale\n"
             "                   (default: a silent show of 30 s)\n"
             "With --add-model, brings a model file into the show instead (see docs/shows.md):\n"
             "  --add-model FILE copy FILE and the files it refers to into the show's models/ folder\n"
             "                   and convert it at once, printing what was adapted\n"
             "  --scale S        bring it in S times its size (kept in settings.ini, [Models])\n"
             "  --help           print this and exit\n";
}

CommandLine parseCommandLine(const std::vector<std::string>& arguments)
{
    Reading reading;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            CommandLine help;
            help.mode = CommandLine::Mode::Help;
            return help;
        }
        if (!argument.starts_with("-")) {
            if (reading.line.show) {
                return invalid("one show folder at a time: " + *reading.line.show + " and " + argument);
            }
            reading.line.show = argument;
            continue;
        }
        const auto option
            = std::find_if(options.begin(), options.end(), [&](const Option& known) { return known.name == argument; });
        if (option == options.end()) {
            return invalid("unknown option " + argument);
        }
        std::string value;
        if (!option->value.empty()) {
            if (i + 1 == arguments.size()) {
                return invalid(argument + " needs " + std::string(option->value));
            }
            value = arguments[++i];
        }
        if (const Problem problem = option->act(reading, argument, value)) {
            return invalid(*problem);
        }
        reading.used[static_cast<std::size_t>(option->group)] = true;
    }
    return settle(std::move(reading));
}
