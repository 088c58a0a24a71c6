/*
 * Checks the picture size and opens the encoder, then turns the requested times into a span of
 * whole frames and hands it to a CaptureRun, which draws, encodes and mixes them. open() must
 * succeed before run(), which works with the encoder it made. run() settles the music first
 * because the show's end comes from the mix when there is one, then the span, then the render
 * target and its readback. A process-wide signal flag, set by handlers installed for the length of
 * the loop, ends it early, and finish() turns the outcome and that signal into the exit code.
 */
#include "capture/capture.h"

#include "capture/captureprogress.h"
#include "capture/captureprogressreport.h"
#include "capture/capturereadback.h"
#include "capture/capturerun.h"
#include "capture/film.h"
#include "capture/videoencoder.h"
#include "engine/assetroot.h"
#include "engine/rendertarget.h"
#include "log/check.h"
#include "log/log.h"
#include "time/offlinemix.h"

#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <optional>

#include <unistd.h>

namespace {

// The one kind of variable a signal handler may portably write while the loop reads it. Zero means
// that no signal came, since signal numbers are positive.
volatile std::sig_atomic_t stopSignal = 0;

void requestStop(int signal)
{
    stopSignal = signal;
}

// Ctrl+C and SIGTERM only ask the loop to stop, so the file is still completed.
class StopOnSignal {
public:
    // The flag is cleared before the handlers go in: a signal left from an earlier capture must
    // not stop this one, and clearing it afterwards could lose one that had just arrived.
    StopOnSignal()
    {
        stopSignal = 0;
        struct sigaction action = {};
        action.sa_handler = requestStop;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &_previousInterrupt);
        sigaction(SIGTERM, &action, &_previousTerminate);
    }
    // Puts back whatever handled the signals before, so Ctrl+C after the loop acts as it did
    // earlier.
    ~StopOnSignal()
    {
        sigaction(SIGINT, &_previousInterrupt, nullptr);
        sigaction(SIGTERM, &_previousTerminate, nullptr);
    }
    // A copy would restore the old handlers a second time, possibly while the other object still
    // relies on its own.
    StopOnSignal(const StopOnSignal&) = delete;
    StopOnSignal& operator=(const StopOnSignal&) = delete;

    int signal() const { return stopSignal; }

private:
    struct sigaction _previousInterrupt = {};
    struct sigaction _previousTerminate = {};
};

using Clock = std::chrono::steady_clock;

// Frames on their way back from the GPU.
constexpr std::size_t ReadbackDepth = 3;

} // namespace

// A sample count below 1 is taken as 1. The sides are kept as given until open() has checked and
// rounded them.
Capture::Capture(CaptureOptions options, int width, int height, int samples)
    : _options(std::move(options)), _width(width), _height(height), _samples(std::max(samples, 1))
{
}

Capture::~Capture() = default;

bool Capture::open()
{
    // Checked before the rounding below, which cannot bring a side under the minimum of 2: the
    // smallest odd side let through is 3, and it becomes 2.
    if (const auto problem = captureSizeProblem(_width, _height)) {
        Log::error() << "Cannot capture at " << _width << "x" << _height << ": " << *problem << ".";
        return false;
    }
    // 4:2:0 pictures have even sides.
    if ((_width % 2 != 0 || _height % 2 != 0) && _options.pictures && !VideoEncoder::keepsOddSides(_options.file)) {
        // Logged before the sides change, so the line can show both sizes.
        Log::warning() << "The video's sides must be even: " << _width << "x" << _height << " is captured as "
                       << (_width & ~1) << "x" << (_height & ~1) << ".";
        // Clearing the lowest bit rounds down: 1921 becomes 1920, and an even side stays as it is.
        _width &= ~1;
        _height &= ~1;
    }
    std::string whyNot;
    _encoder = VideoEncoder::open({_options.file, _width, _height, _options.fps, SampleRate, _options.pictures,
                                   _options.sound},
                                  whyNot);
    if (!_encoder) {
        Log::error() << "Cannot capture to " << _options.file << ": " << whyNot << ".";
        return false;
    }
    return true;
}

std::optional<OfflineMix> Capture::musicFor(const Film& film) const
{
    // The music is decoded only for a file that holds sound or an overlay that pictures it
    // (so that every part of a shared capture draws the waveform as one capture does):
    // pictures alone need just the show's end, which the film knows from the files' lengths.
    // A track that cannot be read is said by the run that writes the sound.
    if (!_options.sound && !_options.overlay) {
        return std::nullopt;
    }
    return std::make_optional<OfflineMix>(assetRoot(), film.musicPlan(), film.lastKeyTime(), SampleRate,
                                          _options.sound);
}

std::optional<CaptureSpan> Capture::spanOf(const Film& film, double showEnd) const
{
    CaptureSpan span;
    span.from = _options.from.value_or(film.startTime());
    // An end past the show is cut back to it: 100 s asked of a 60 s show gives 60 s.
    span.to = std::min(_options.to.value_or(showEnd), showEnd);
    // The negated comparison refuses a NaN among the asked times as well as an empty or reversed
    // span.
    if (!(span.from < span.to)) {
        Log::error() << "Nothing to capture from " << span.from << " s to " << span.to << " s: the show ends at "
                     << showEnd << " s.";
        return std::nullopt;
    }
    // Rounded to the nearest frame, but at least one: 12 s to 20 s at 30 frames a second gives
    // 240, while a span of 0.01 s would round to 0 and gives 1.
    span.frames = std::max<std::int64_t>(1, std::llround((span.to - span.from) * _options.fps));
    // Counted from show time 0, not from the start of the file: a capture from 12 s begins at
    // sample 529200.
    span.startSample = std::llround(span.from * SampleRate);
    // Frames on the grid through show time 0 whenever `from` lies on it, so that a capture
    // started at any whole frame draws the very frames of one started earlier.
    span.grid = StepGrid::through(span.from, _options.fps);
    span.firstStep = span.grid.stepAt(span.from);
    return span;
}

int Capture::run(Film& film)
{
    QM_CHECK(_encoder != nullptr, "Capture: run needs a file that open() made");
    const std::optional<OfflineMix> mix = musicFor(film);
    if (mix) {
        film.useMusic(*mix);
    }
    // The film has been given the mix by now, and the end must come from the same timeline as the
    // sound. Without a mix the film's own end serves.
    const std::optional<CaptureSpan> span = spanOf(film, mix ? mix->timeline().end() : film.endTime());
    if (!span) {
        return 1;
    }

    // Declared before the readback, which keeps a reference to it and so must be destroyed first.
    RenderTarget target(_width, _height, _samples);
    target.setLabel("capture target");
    CaptureReadback readback(*_encoder, target, ReadbackDepth);
    if (!readback.built()) {
        Log::error() << "Cannot capture to " << _options.file << ": the pictures' conversion does not build.";
        return 1;
    }
    const int fps = _options.fps;
    Log::info() << "Capturing " << span->frames << " frames (" << span->from << " s to " << span->to
                << " s of the show) at " << fps << " frames a second into " << _options.file << ".";
    CaptureProgress progress(span->frames, isatty(STDOUT_FILENO) != 0, _options.progressEvery);
    if (_report != nullptr) {
        _report->started(span->frames, fps, span->from, span->to);
    }
    const auto frameDone = [&](std::int64_t done, double showTime) {
        progress.frameDone(done, showTime);
        if (_report != nullptr) {
            _report->frameDone(done, fps, showTime);
        }
    };
    // The handlers go in only after the set-up, so a Ctrl+C while the music is being read still
    // acts as before. The object precedes the run because the run's stop test refers to it.
    StopOnSignal stop;
    CaptureRun run(*_encoder, mix ? &*mix : nullptr, *span, fps, frameDone, [&stop] { return stop.signal() != 0; });
    const auto started = Clock::now();
    bool ok = _options.pictures ? run.pictures(film, target, readback) : run.soundOnly();
    // A stopped loop still returns true, so its file is completed too. After a failed stage the
    // encoder's finish is skipped, and its error is reported instead.
    ok = ok && _encoder->finish();
    // Taken after the encoder has finished, so the stages' shares are measured against the closing
    // of the file as well.
    _framesSeconds = std::chrono::duration<double>(Clock::now() - started).count();
    return finish(ok, run, stop.signal());
}

int Capture::finish(bool ok, const CaptureRun& run, int stopSignal) const
{
    // Failure comes before the signal: a run that was stopped but could not complete its file
    // returns 1.
    if (!ok) {
        Log::error() << "Cannot capture to " << _options.file << ": " << _encoder->error() << ".";
        return 1;
    }
    const double seconds = static_cast<double>(run.written()) / _options.fps;
    Log::info() << run.stages().describe(_framesSeconds, run.drawingWaited(), run.writerWaited());
    if (stopSignal != 0) {
        Log::info() << "Capture stopped: " << _options.file << " holds the first " << run.written() << " frames ("
                    << seconds << " s).";
        // The shell's convention for a signal: SIGINT is 2 and gives 130, SIGTERM is 15 and gives
        // 143.
        return 128 + stopSignal;
    }
    Log::info() << "Captured " << run.written() << " frames (" << seconds << " s) into " << _options.file << ".";
    return 0;
}
