#include "app/commandline.h"

#include <charconv>
#include <cmath>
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

// The reason the size is refused, or nothing when it was taken.
std::optional<std::string> parseSize(const std::string& text, CaptureOptions& options)
{
    const std::string form = "--size must be WIDTHxHEIGHT, not " + text;
    const std::size_t x = text.find('x');
    if (x == std::string::npos) {
        return form;
    }
    const auto width = wholeNumber(text.substr(0, x));
    const auto height = wholeNumber(text.substr(x + 1));
    if (!width || !height) {
        return form;
    }
    if (const auto problem = captureSizeProblem(*width, *height)) {
        return "--size " + text + ": " + *problem;
    }
    options.width = static_cast<int>(*width);
    options.height = static_cast<int>(*height);
    return std::nullopt;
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
    return "Usage: quillmoor [--capture FILE.mp4 [--fps N] [--size WxH] [--from SECONDS] [--to SECONDS] [--overlay] "
           "[--video-only | --sound-only] [--progress-every SECONDS]] [--help]";
}

std::string helpText()
{
    return usageLine()
           + "\n"
             "Plays the show in a window. With --capture, renders it into a video file instead:\n"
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
             "  --help           print this and exit\n";
}

CommandLine parseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine line;
    bool captureOnly = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        if (option == "--help" || option == "-h") {
            line.mode = CommandLine::Mode::Help;
            return line;
        }
        if (option == "--overlay" || option == "--video-only" || option == "--sound-only") {
            line.capture.overlay = line.capture.overlay || option == "--overlay";
            line.capture.sound = line.capture.sound && option != "--video-only";
            line.capture.pictures = line.capture.pictures && option != "--sound-only";
            captureOnly = true;
            continue;
        }
        const bool takesValue = option == "--capture" || option == "--fps" || option == "--size" || option == "--from"
                                || option == "--to" || option == "--progress-every";
        if (!takesValue) {
            return invalid("unknown option " + option);
        }
        if (i + 1 == arguments.size()) {
            return invalid(option + " needs a value");
        }
        const std::string& value = arguments[++i];
        CaptureOptions& capture = line.capture;
        if (option == "--capture") {
            if (value.empty()) {
                return invalid("--capture needs a file name");
            }
            capture.file = value;
            line.mode = CommandLine::Mode::Capture;
            continue;
        }
        captureOnly = true;
        if (option == "--fps") {
            const auto fps = wholeNumber(value);
            if (!fps || *fps < 1 || *fps > MaximumCaptureFps) {
                return invalid("--fps must be a whole number from 1 to " + std::to_string(MaximumCaptureFps) + ", not "
                               + value);
            }
            capture.fps = static_cast<int>(*fps);
        } else if (option == "--size") {
            if (const auto problem = parseSize(value, capture)) {
                return invalid(*problem);
            }
        } else {
            const auto time = seconds(value);
            if (!time) {
                return invalid(option + " must be a number of seconds, not " + value);
            }
            if (*time < 0.0) {
                return invalid(option + " must not be negative, not " + value);
            }
            (option == "--from" ? capture.from : option == "--to" ? capture.to : capture.progressEvery) = *time;
        }
    }
    if (captureOnly && line.mode != CommandLine::Mode::Capture) {
        return invalid("--fps, --size, --from, --to, --overlay, --video-only, --sound-only and --progress-every go "
                       "with --capture");
    }
    if (!line.capture.pictures && !line.capture.sound) {
        return invalid("--video-only and --sound-only leave nothing to capture together");
    }
    if (line.capture.from && line.capture.to && *line.capture.from >= *line.capture.to) {
        return invalid("--from must come before --to");
    }
    return line;
}
