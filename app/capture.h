#pragma once

#include "app/commandline.h"

// Renders the show into a video file: every frame at an exact step from one show time to
// another, drawn offscreen in a window that never appears, with the music mixed from the
// same timeline. Ctrl+C (or SIGTERM) stops at the next frame with the file complete.
class Capture {
public:
    explicit Capture(CaptureOptions options);

    // The process's exit code: 0 when the file is complete, 1 when it could not be written
    // (one line says why, and no file is left), 130 or 143 when stopped by a signal (the
    // file then holds what was captured).
    int run();

    // The sample rate of the video's sound.
    static constexpr int SampleRate = 44100;

private:
    CaptureOptions _options;
};
