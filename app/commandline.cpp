#include "app/commandline.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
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
    CommandLine line;
    // Options that belong to one of the two modes, to refuse them without it.
    bool captureOnly = false;
    bool storyboardOnly = false;
    std::optional<Size> size;
    std::string sizeText;
    // The part of the show to draw, for either mode.
    std::optional<double> from;
    std::optional<double> to;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        if (option == "--help" || option == "-h") {
            line.mode = CommandLine::Mode::Help;
            return line;
        }
        if (!option.starts_with("-")) {
            if (line.show) {
                return invalid("one show folder at a time: " + *line.show + " and " + option);
            }
            line.show = option;
            continue;
        }
        if (option == "--overlay" || option == "--video-only" || option == "--sound-only") {
            line.capture.overlay = line.capture.overlay || option == "--overlay";
            line.capture.sound = line.capture.sound && option != "--video-only";
            line.capture.pictures = line.capture.pictures && option != "--sound-only";
            captureOnly = true;
            continue;
        }
        if (option == "--add-model" || option == "--scale") {
            if (i + 1 == arguments.size() || arguments[i + 1].empty()) {
                return invalid(option + " needs a " + (option == "--scale" ? "number" : "file"));
            }
            std::string& target = option == "--scale" ? line.modelScale : line.addModel;
            if (!target.empty()) {
                return invalid(option + " goes once");
            }
            target = arguments[++i];
            continue;
        }
        if (option == "--new" || option == "--music") {
            if (i + 1 == arguments.size() || arguments[i + 1].empty()) {
                return invalid(option + " needs a " + (option == "--new" ? "folder" : "file"));
            }
            if (option == "--music") {
                line.music.push_back(arguments[++i]);
                continue;
            }
            if (!line.newShow.empty()) {
                return invalid("--new makes one show at a time");
            }
            line.newShow = arguments[++i];
            continue;
        }
        const bool takesValue = option == "--capture" || option == "--storyboard" || option == "--fps"
                                || option == "--size" || option == "--from" || option == "--to"
                                || option == "--progress-every" || option == "--progress" || option == "--every";
        if (!takesValue) {
            return invalid("unknown option " + option);
        }
        if (i + 1 == arguments.size()) {
            return invalid(option + " needs a value");
        }
        const std::string& value = arguments[++i];
        CaptureOptions& capture = line.capture;
        if (option == "--capture" || option == "--storyboard") {
            const bool storyboard = option == "--storyboard";
            const auto mode = storyboard ? CommandLine::Mode::Storyboard : CommandLine::Mode::Capture;
            if (line.mode != CommandLine::Mode::Play && line.mode != mode) {
                return invalid("--capture and --storyboard cannot go together");
            }
            if (value.empty()) {
                return invalid(option + " needs a file name");
            }
            if (storyboard && !endsInPng(value)) {
                return invalid("--storyboard writes a PNG file: its name must end in .png, not " + value);
            }
            (storyboard ? line.storyboard.file : capture.file) = value;
            line.mode = mode;
            continue;
        }
        if (option == "--size") {
            size = parseSize(value);
            sizeText = value;
            if (!size) {
                return invalid("--size must be WIDTHxHEIGHT, not " + value);
            }
            continue;
        }
        if (option == "--every") {
            const auto every = seconds(value);
            if (!every || *every < StoryboardOptions::ShortestEvery) {
                return invalid("--every must be a number of seconds from 0.1 on, not " + value);
            }
            line.storyboard.every = *every;
            storyboardOnly = true;
            continue;
        }
        if (option == "--from" || option == "--to") {
            const auto time = seconds(value);
            if (!time) {
                return invalid(option + " must be a number of seconds, not " + value);
            }
            if (*time < 0.0) {
                return invalid(option + " must not be negative, not " + value);
            }
            (option == "--from" ? from : to) = *time;
            continue;
        }
        captureOnly = true;
        if (option == "--progress") {
            if (value.empty()) {
                return invalid("--progress needs a file name, or - for standard output");
            }
            capture.progressFile = value;
        } else if (option == "--fps") {
            const auto fps = wholeNumber(value);
            if (!fps || *fps < 1 || *fps > MaximumCaptureFps) {
                return invalid("--fps must be a whole number from 1 to " + std::to_string(MaximumCaptureFps) + ", not "
                               + value);
            }
            capture.fps = static_cast<int>(*fps);
        } else {
            const auto time = seconds(value);
            if (!time) {
                return invalid(option + " must be a number of seconds, not " + value);
            }
            if (*time < 0.0) {
                return invalid(option + " must not be negative, not " + value);
            }
            capture.progressEvery = *time;
        }
    }
    if (!line.addModel.empty() || !line.modelScale.empty()) {
        if (line.addModel.empty()) {
            return invalid("--scale goes with --add-model");
        }
        if (line.mode != CommandLine::Mode::Play || captureOnly || storyboardOnly || size || from || to
            || !line.newShow.empty() || !line.music.empty()) {
            return invalid("--add-model takes only --scale and the show's folder");
        }
        line.mode = CommandLine::Mode::AddModel;
        return line;
    }
    if (!line.newShow.empty() || !line.music.empty()) {
        if (line.newShow.empty()) {
            return invalid("--music goes with --new");
        }
        if (line.mode != CommandLine::Mode::Play || captureOnly || storyboardOnly || size || from || to || line.show) {
            return invalid("--new takes only --music");
        }
        if (line.music.size() > 2) {
            return invalid("--music goes at most twice: a show has a first track and a finale");
        }
        line.mode = CommandLine::Mode::NewShow;
        return line;
    }
    if (from && to && *from >= *to) {
        return invalid("--from must come before --to");
    }
    if (line.mode == CommandLine::Mode::Storyboard) {
        if (captureOnly) {
            return invalid("--fps, --overlay, --video-only, --sound-only, --progress-every and --progress go "
                           "with --capture, not --storyboard");
        }
        line.storyboard.from = from;
        line.storyboard.to = to;
        if (size) {
            const auto fits = [](long long side) { return side > 0 && side <= MaximumCaptureSide; };
            if (!fits(size->width) || !fits(size->height)) {
                return invalid("--size must be WIDTHxHEIGHT with sides from 1 to " + std::to_string(MaximumCaptureSide)
                               + ", not " + sizeText);
            }
            line.storyboard.width = static_cast<int>(size->width);
            line.storyboard.height = static_cast<int>(size->height);
        }
        return line;
    }
    if (storyboardOnly) {
        return invalid("--every goes with --storyboard");
    }
    if ((captureOnly || size || from || to) && line.mode != CommandLine::Mode::Capture) {
        return invalid("--fps, --overlay, --video-only, --sound-only, --progress-every and --progress go with "
                       "--capture; --size, --from and --to with --capture or --storyboard");
    }
    line.capture.from = from;
    line.capture.to = to;
    if (size) {
        if (const auto problem = captureSizeProblem(size->width, size->height)) {
            return invalid("--size " + sizeText + ": " + *problem);
        }
        line.capture.width = static_cast<int>(size->width);
        line.capture.height = static_cast<int>(size->height);
    }
    if (!line.capture.pictures && !line.capture.sound) {
        return invalid("--video-only and --sound-only leave nothing to capture together");
    }
    return line;
}
