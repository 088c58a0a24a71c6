#include "app/capture.h"

#include "app/captureprogress.h"
#include "app/offlinemix.h"
#include "app/quillmoor.h"
#include "app/videoencoder.h"
#include "app/windowsettings.h"
#include "engine/assetroot.h"
#include "engine/log.h"
#include "engine/pixelreadback.h"
#include "engine/rendertarget.h"

#include <GL/glew.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdint>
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

// Sound sample where picture `frame` begins, counted from show time 0: whole samples, so
// the sound of consecutive pictures joins without a gap or an overlap.
std::int64_t firstSampleOf(std::int64_t frame, std::int64_t startSample, int fps)
{
    return startSample + frame * Capture::SampleRate / fps;
}

} // namespace

Capture::Capture(CaptureOptions options) : _options(std::move(options)) {}

int Capture::run()
{
    const WindowSettings settings = readWindowSettings(assetRoot + "settings.ini");
    const int width = _options.width.value_or(settings.width);
    const int height = _options.height.value_or(settings.height);
    if (width < 1 || height < 1 || width > MaximumCaptureSide || height > MaximumCaptureSide) {
        Log::error() << "Error: Cannot capture at " << width << "x" << height << ": give a --size with sides from 1 to "
                     << MaximumCaptureSide << ".";
        return 1;
    }

    std::string whyNot;
    const int fps = _options.fps;
    auto encoder = VideoEncoder::open({_options.file, width, height, fps, SampleRate}, whyNot);
    if (!encoder) {
        Log::error() << "Error: Cannot capture to " << _options.file << ": " << whyNot << ".";
        return 1;
    }

    Quillmoor show(width, height, false, 1, DeviceChoice::None, Quillmoor::Playback::Offline);
    if (!show.open(false)) {
        return 1;
    }
    show.setOverlayShown(_options.overlay);
    const OfflineMix mix(assetRoot, show.scriptEnd(), SampleRate);
    const double from = _options.from.value_or(show.clock().timeOffset());
    const double to = std::min(_options.to.value_or(mix.timeline().end()), mix.timeline().end());
    if (!(from < to)) {
        Log::error() << "Error: Nothing to capture from " << from << " s to " << to << " s: the show ends at "
                     << mix.timeline().end() << " s.";
        return 1;
    }
    const auto frames = std::max<std::int64_t>(1, std::llround((to - from) * fps));
    const auto startSample = std::llround(from * SampleRate);

    const int samples = std::max(settings.samples, 1);
    RenderTarget target(width, height, samples);
    target.setLabel("capture target");
    PixelReadback readback(width, height);
    std::vector<float> sound;
    Log::info() << "Capturing " << frames << " frames (" << from << " s to " << to << " s of the show) at " << fps
                << " frames a second into " << _options.file << ".";
    CaptureProgress progress(frames, isatty(STDOUT_FILENO) != 0);
    StopOnSignal stop;

    std::int64_t drawn = 0;
    std::int64_t written = 0;
    const auto writeOldest = [&]() {
        if (!encoder->writePicture(readback.finishOldest())) {
            return false;
        }
        const std::int64_t begin = firstSampleOf(written, startSample, fps);
        const std::int64_t end = firstSampleOf(written + 1, startSample, fps);
        sound.resize(static_cast<std::size_t>(end - begin) * OfflineMix::Channels);
        mix.render(begin, sound);
        ++written;
        return encoder->writeSound(sound);
    };

    bool ok = true;
    const float step = 1.0f / static_cast<float>(fps);
    while (ok && drawn < frames && stop.signal() == 0) {
        const double time = from + static_cast<double>(drawn) / fps;
        target.bind();
        show.renderFrameAt(static_cast<float>(time), step);
        target.resolve();
        readback.start(target.resolvedFramebuffer());
        ++drawn;
        if (readback.full()) {
            ok = writeOldest();
        }
        progress.frameDone(drawn, time);
    }
    while (ok && !readback.empty()) {
        ok = writeOldest();
    }
    progress.finish();
    ok = ok && encoder->finish();
    if (!ok) {
        Log::error() << "Error: Cannot capture to " << _options.file << ": " << encoder->error() << ".";
        return 1;
    }
    const double seconds = static_cast<double>(written) / fps;
    if (stop.signal() != 0) {
        Log::info() << "Capture stopped: " << _options.file << " holds the first " << written << " frames (" << seconds
                    << " s).";
        return 128 + stop.signal();
    }
    Log::info() << "Captured " << written << " frames (" << seconds << " s) into " << _options.file << ".";
    return 0;
}
