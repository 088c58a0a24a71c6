#include "capture/capture.h"

#include "capture/captureprogress.h"
#include "capture/captureprogressreport.h"
#include "capture/capturereadback.h"
#include "capture/capturestages.h"
#include "capture/film.h"
#include "capture/framewriter.h"
#include "capture/videoencoder.h"
#include "engine/assetroot.h"
#include "engine/rendertarget.h"
#include "engine/stepgrid.h"
#include "log/check.h"
#include "log/log.h"
#include "time/offlinemix.h"

#include <GL/glew.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <optional>
#include <vector>

#include <unistd.h>

namespace {

volatile std::sig_atomic_t stopSignal = 0;

void requestStop(int signal)
{
    stopSignal = signal;
}

// Ctrl+C and SIGTERM only ask the loop to stop, so the file is still completed.
class StopOnSignal {
public:
    StopOnSignal()
    {
        stopSignal = 0;
        struct sigaction action = {};
        action.sa_handler = requestStop;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &_previousInterrupt);
        sigaction(SIGTERM, &action, &_previousTerminate);
    }
    ~StopOnSignal()
    {
        sigaction(SIGINT, &_previousInterrupt, nullptr);
        sigaction(SIGTERM, &_previousTerminate, nullptr);
    }
    StopOnSignal(const StopOnSignal&) = delete;
    StopOnSignal& operator=(const StopOnSignal&) = delete;

    int signal() const { return stopSignal; }

private:
    struct sigaction _previousInterrupt = {};
    struct sigaction _previousTerminate = {};
};

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Frames on their way back from the GPU.
constexpr std::size_t ReadbackDepth = 3;

// Pictures read back and waiting for the writer: enough to ride out a slow encoder frame
// (a key frame) without holding up the drawing.
constexpr std::size_t WriterDepth = 3;

// Sound sample where picture `frame` begins, counted from show time 0: whole samples, so
// the sound of consecutive pictures joins without a gap or an overlap.
std::int64_t firstSampleOf(std::int64_t frame, std::int64_t startSample, int fps)
{
    return startSample + frame * Capture::SampleRate / fps;
}

} // namespace

Capture::Capture(CaptureOptions options, int width, int height, int samples)
    : _options(std::move(options)), _width(width), _height(height), _samples(std::max(samples, 1))
{
}

Capture::~Capture() = default;

bool Capture::open()
{
    if (const auto problem = captureSizeProblem(_width, _height)) {
        Log::error() << "Cannot capture at " << _width << "x" << _height << ": " << *problem << ".";
        return false;
    }
    // 4:2:0 pictures have even sides.
    if ((_width % 2 != 0 || _height % 2 != 0) && _options.pictures && !VideoEncoder::keepsOddSides(_options.file)) {
        Log::warning() << "The video's sides must be even: " << _width << "x" << _height << " is captured as "
                       << (_width & ~1) << "x" << (_height & ~1) << ".";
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

int Capture::run(Film& film)
{
    QM_CHECK(_encoder != nullptr, "Capture: run needs a file that open() made");
    VideoEncoder& encoder = *_encoder;
    const int fps = _options.fps;
    // The music is decoded only for a file that holds sound or an overlay that pictures it
    // (so that every part of a shared capture draws the waveform as one capture does):
    // pictures alone need just the show's end, which the film knows from the files' lengths.
    // A track that cannot be read is said by the run that writes the sound.
    const auto mix = _options.sound || _options.overlay
                         ? std::make_optional<OfflineMix>(assetRoot(), film.musicPlan(), film.lastKeyTime(), SampleRate,
                                                          _options.sound)
                         : std::nullopt;
    if (mix) {
        film.useMusic(*mix);
    }
    const double showEnd = mix ? mix->timeline().end() : film.endTime();
    const double from = _options.from.value_or(film.startTime());
    const double to = std::min(_options.to.value_or(showEnd), showEnd);
    if (!(from < to)) {
        Log::error() << "Nothing to capture from " << from << " s to " << to << " s: the show ends at " << showEnd
                     << " s.";
        return 1;
    }
    const auto frames = std::max<std::int64_t>(1, std::llround((to - from) * fps));
    const auto startSample = std::llround(from * SampleRate);

    RenderTarget target(_width, _height, _samples);
    target.setLabel("capture target");
    CaptureReadback readback(encoder, target, ReadbackDepth);
    ReadbackRing& reads = readback.ring();
    if (!readback.built()) {
        Log::error() << "Cannot capture to " << _options.file << ": the pictures' conversion does not build.";
        return 1;
    }
    Log::info() << "Capturing " << frames << " frames (" << from << " s to " << to << " s of the show) at " << fps
                << " frames a second into " << _options.file << ".";
    CaptureProgress progress(frames, isatty(STDOUT_FILENO) != 0, _options.progressEvery);
    if (_report != nullptr) {
        _report->started(frames, fps, from, to);
    }
    const auto frameDone = [&](std::int64_t done, double showTime) {
        progress.frameDone(done, showTime);
        if (_report != nullptr) {
            _report->frameDone(done, fps, showTime);
        }
    };
    StopOnSignal stop;
    const auto started = Clock::now();
    CaptureStages stages;

    // The writer's own: the sound of frame k is mixed and encoded right after its picture, so
    // the file interleaves them as it always did.
    std::vector<float> sound;
    std::int64_t written = 0;
    const auto writeSound = [&](std::int64_t frame) {
        if (!mix) {
            ++written;
            return true;
        }
        const std::int64_t begin = firstSampleOf(frame, startSample, fps);
        const std::int64_t end = firstSampleOf(frame + 1, startSample, fps);
        sound.resize(static_cast<std::size_t>(end - begin) * OfflineMix::Channels);
        auto t = Clock::now();
        mix->render(begin, sound);
        stages.add(CaptureStages::Mixing, secondsSince(t));
        t = Clock::now();
        const bool encoded = encoder.writeSound(sound);
        stages.add(CaptureStages::EncodingSound, secondsSince(t));
        written += encoded ? 1 : 0;
        return encoded;
    };

    std::int64_t drawn = 0;
    bool ok = true;
    double drawingWaited = 0.0;
    double writerWaited = 0.0;
    // Frames on the grid through show time 0 whenever `from` lies on it, so that a capture
    // started at any whole frame draws the very frames of one started earlier.
    const StepGrid grid = StepGrid::through(from, fps);
    const std::int64_t firstStep = grid.stepAt(from);
    if (!_options.pictures) {
        // Sound alone: nothing is drawn, the mix is written frame by frame all the same.
        while (ok && drawn < frames && stop.signal() == 0) {
            ok = writeSound(drawn);
            ++drawn;
            frameDone(drawn, grid.time(firstStep + drawn - 1));
        }
    } else {
        // While this thread draws frame n + 1 (and the GPU reads frames back), the writer
        // converts and encodes frame n and mixes its sound.
        FrameWriter writer(reads.bytes(), WriterDepth, [&](std::int64_t frame, std::span<const std::uint8_t> picture) {
            auto t = Clock::now();
            if (!readback.convert(encoder, picture)) {
                return false;
            }
            stages.add(CaptureStages::Converting, secondsSince(t));
            t = Clock::now();
            if (!encoder.encodePicture()) {
                return false;
            }
            stages.add(CaptureStages::Encoding, secondsSince(t));
            return writeSound(frame);
        });
        const auto handOverOldest = [&]() {
            // The frame's drawing ends where the GPU has finished it; what follows is the copy.
            auto t = Clock::now();
            reads.waitOldest();
            stages.add(CaptureStages::Drawing, secondsSince(t));
            const std::span<std::uint8_t> picture = writer.take();
            if (picture.empty()) {
                return false;
            }
            t = Clock::now();
            reads.finishOldest(picture);
            stages.add(CaptureStages::ReadingBack, secondsSince(t));
            writer.handOver();
            return true;
        };
        while (ok && drawn < frames && stop.signal() == 0) {
            const double time = grid.time(firstStep + drawn);
            const auto t = Clock::now();
            target.bind();
            film.drawAt(grid, firstStep + drawn);
            readback.start();
            stages.add(CaptureStages::Drawing, secondsSince(t));
            ++drawn;
            if (reads.full()) {
                ok = handOverOldest();
            }
            frameDone(drawn, time);
        }
        while (ok && !reads.empty()) {
            ok = handOverOldest();
        }
        ok = writer.finish() && ok;
        drawingWaited = writer.callerWaited();
        writerWaited = writer.writerWaited();
    }
    ok = ok && encoder.finish();
    _framesSeconds = secondsSince(started);
    if (!ok) {
        Log::error() << "Cannot capture to " << _options.file << ": " << encoder.error() << ".";
        return 1;
    }
    const double seconds = static_cast<double>(written) / fps;
    Log::info() << stages.describe(_framesSeconds, drawingWaited, writerWaited);
    if (stop.signal() != 0) {
        Log::info() << "Capture stopped: " << _options.file << " holds the first " << written << " frames (" << seconds
                    << " s).";
        return 128 + stop.signal();
    }
    Log::info() << "Captured " << written << " frames (" << seconds << " s) into " << _options.file << ".";
    return 0;
}
