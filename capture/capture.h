#pragma once

#include "capture/captureoptions.h"
#include "capture/capturerun.h"
#include "time/offlinemix.h"

#include <memory>
#include <optional>

class CaptureProgressReport;
class Film;
class VideoEncoder;

// Renders a film into a video file: every frame at an exact step from one show time to
// another, drawn offscreen, with the music mixed from the same timeline. Ctrl+C (or SIGTERM)
// stops at the next frame with the file complete.
class Capture {
public:
    // `width` × `height` pictures drawn with `samples` per pixel.
    Capture(CaptureOptions options, int width, int height, int samples);
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    // Opens the video file before anything is drawn; false, with one line, when it cannot be
    // written or the encoder cannot take the size. Odd sides are rounded down, with one line.
    bool open();
    // The size of the pictures, once open() has rounded it.
    int width() const { return _width; }
    int height() const { return _height; }

    // run() writes its frames into `report` too, which must outlive the run.
    void reportProgressTo(CaptureProgressReport& report) { _report = &report; }

    // Films `film`, drawn on the current GL context, into the file `open` made. The process's
    // exit code: 0 when the file is complete, 1 when it could not be written (one line says
    // why, and no file is left), 130 or 143 when stopped by a signal (the file then holds what
    // was captured).
    int run(Film& film);

    // Seconds the last run took from its first frame to the file complete: the mix's start-up
    // (reading the music) is left out.
    double framesSeconds() const { return _framesSeconds; }

    // The sample rate of the video's sound.
    static constexpr int SampleRate = 44100;

private:
    // The show's mix, when the file holds sound or the overlay pictures it.
    std::optional<OfflineMix> musicFor(const Film& film) const;
    // The frames from the options' times, or nothing (said in one line) when none are left.
    std::optional<CaptureSpan> spanOf(const Film& film, double showEnd) const;
    // The exit code, and the lines that close a run.
    int finish(bool ok, const CaptureRun& run, int stopSignal) const;

    CaptureOptions _options;
    int _width;
    int _height;
    int _samples;
    std::unique_ptr<VideoEncoder> _encoder;
    double _framesSeconds = 0.0;
    CaptureProgressReport* _report = nullptr;
};
