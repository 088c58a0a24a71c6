/*
 * Writes a capture's start, frames and outcome as key=value blocks, to a file or through the log,
 * while listening to the log for the error that explains a failure. open() comes first, as write()
 * drops blocks until it has succeeded. It puts a sink in front of the previous one that refers to
 * this object, and the destructor hands the previous one back.
 */
#include "capture/captureprogressreport.h"

#include "log/check.h"

#include <cerrno>
#include <charconv>
#include <cstring>

CaptureProgressReport::CaptureProgressReport(std::string path) : _path(std::move(path)) {}

CaptureProgressReport::~CaptureProgressReport()
{
    // Only a successful open() replaced the sink; otherwise there is nothing to give back.
    if (_opened) {
        Log::setSink(std::move(_previousSink));
    }
}

bool CaptureProgressReport::open()
{
    QM_CHECK(!_opened, "CaptureProgressReport: open is called once");
    if (_path != "-") {
        // Cleared so that an older error is not reported as the reason: the stream need not set
        // errno itself.
        errno = 0;
        _file.open(_path, std::ios::out | std::ios::trunc);
        if (!_file) {
            Log::error() << "Cannot write the capture's progress to " << _path << ": "
                         << (errno != 0 ? std::strerror(errno) : "the file cannot be opened") << ".";
            return false;
        }
    }
    _opened = true;
    // Errors reach the log from wherever they happen (the encoder, the show's assets, GL);
    // the first one is the capture's reason.
    _previousSink = Log::setSink([this](Log::Level level, std::string_view text) {
        if (level == Log::Level::Error && _firstError.empty()) {
            constexpr std::string_view prefix = "Error: ";
            _firstError = text.substr(text.starts_with(prefix) ? prefix.size() : 0);
            // A value must stay on one line, or the rest of the message would read as further
            // keys.
            for (char& c : _firstError) {
                c = c == '\n' ? ' ' : c;
            }
        }
        // The text goes on unchanged, so the log's usual output is kept.
        _previousSink(level, text);
    });
    return true;
}

std::string CaptureProgressReport::number(double value)
{
    char text[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same double.
    // It adds no terminating zero, hence the string built up to `end`.
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    QM_CHECK(error == std::errc(), "CaptureProgressReport: a double fits in 32 characters");
    return std::string(text, end);
}

void CaptureProgressReport::started(std::int64_t frames, int fps, double from, double to)
{
    write("frames=" + std::to_string(frames) + "\nfps=" + std::to_string(fps) + "\nfrom=" + number(from)
          + "\nto=" + number(to));
}

void CaptureProgressReport::frameDone(std::int64_t done, int fps, double showTime)
{
    // out_time counts from the start of the file, show_time from the show's. The cast matters: 12
    // / 30 in integers would be 0, not 0.4.
    write("frame=" + std::to_string(done) + "\nout_time=" + number(static_cast<double>(done) / fps)
          + "\nshow_time=" + number(showTime) + "\nprogress=continue");
}

void CaptureProgressReport::finished(int exitCode)
{
    QM_CHECK(!_finished, "CaptureProgressReport: finished is called once");
    _finished = true;
    std::string block = "progress=end\nresult=";
    if (exitCode == 0) {
        block += "ok";
    } else if (exitCode > 128) {
        block += "stopped";
    } else {
        // A failure that logged no error still gets a reason.
        block += "error\nerror=" + (_firstError.empty() ? "the capture failed" : _firstError);
    }
    write(block);
}

void CaptureProgressReport::write(const std::string& block)
{
    if (!_opened) {
        return;
    }
    if (_path == "-") {
        // Through the log, so a block never lands inside one of its lines.
        Log::info() << block;
        return;
    }
    // Flushed block by block, so a program following the file sees each frame as it is done.
    _file << block << '\n' << std::flush;
}
