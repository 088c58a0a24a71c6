#pragma once

#include "log/log.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

// A capture's progress and outcome as key=value lines, for a program that follows it (a
// shared capture adds its parts up this way): the human lines may change their words, these
// keys do not. As FFmpeg's -progress writes them, each frame is a block ended by
// progress=continue and the outcome is the last block, ended by progress=end:
//   frames=240 fps=30 from=12 to=20                      once, before the first frame
//   frame=12 out_time=0.4 show_time=12.4 progress=continue  after each frame
//   progress=end result=ok|stopped|error [error=TEXT]    once, at the end
// (one key a line). The report notices the program's first error line itself, so every way
// a capture can fail ends in result=error with its reason.
class CaptureProgressReport {
public:
    // Writes to `path`, or to standard output among the human lines for "-".
    explicit CaptureProgressReport(std::string path);
    ~CaptureProgressReport();
    CaptureProgressReport(const CaptureProgressReport&) = delete;
    CaptureProgressReport& operator=(const CaptureProgressReport&) = delete;

    // False, with one line naming the file and the system's reason, when it cannot be written.
    bool open();

    void started(std::int64_t frames, int fps, double from, double to);
    void frameDone(std::int64_t done, int fps, double showTime);
    // `exitCode` is the capture's: 0 complete, 128 + the signal when stopped, else failed.
    void finished(int exitCode);

    // A number written so that reading it back gives the very same double.
    static std::string number(double value);

private:
    void write(const std::string& block);

    std::string _path;
    std::ofstream _file;
    bool _opened = false;
    bool _finished = false;
    std::string _firstError;
    Log::Sink _previousSink;
};
