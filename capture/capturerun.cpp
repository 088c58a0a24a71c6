#include "capture/capturerun.h"

#include "capture/capture.h"
#include "capture/capturereadback.h"
#include "capture/film.h"
#include "capture/framewriter.h"
#include "capture/videoencoder.h"
#include "engine/rendertarget.h"
#include "time/offlinemix.h"

#include <chrono>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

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

CaptureRun::CaptureRun(VideoEncoder& encoder, const OfflineMix* mix, const CaptureSpan& span, int fps,
                       FrameDone frameDone, Stopped stopped)
    : _encoder(encoder),
      _mix(mix),
      _span(span),
      _fps(fps),
      _frameDone(std::move(frameDone)),
      _stopped(std::move(stopped))
{
}

bool CaptureRun::writeSound(std::int64_t frame)
{
    if (_mix == nullptr) {
        ++_written;
        return true;
    }
    const std::int64_t begin = firstSampleOf(frame, _span.startSample, _fps);
    const std::int64_t end = firstSampleOf(frame + 1, _span.startSample, _fps);
    _sound.resize(static_cast<std::size_t>(end - begin) * OfflineMix::Channels);
    auto t = Clock::now();
    _mix->render(begin, _sound);
    _stages.add(CaptureStages::Mixing, secondsSince(t));
    t = Clock::now();
    const bool encoded = _encoder.writeSound(_sound);
    _stages.add(CaptureStages::EncodingSound, secondsSince(t));
    _written += encoded ? 1 : 0;
    return encoded;
}

bool CaptureRun::writePicture(std::int64_t frame, std::span<const std::uint8_t> picture,
                              const CaptureReadback& readback)
{
    auto t = Clock::now();
    if (!readback.convert(_encoder, picture)) {
        return false;
    }
    _stages.add(CaptureStages::Converting, secondsSince(t));
    t = Clock::now();
    if (!_encoder.encodePicture()) {
        return false;
    }
    _stages.add(CaptureStages::Encoding, secondsSince(t));
    return writeSound(frame);
}

bool CaptureRun::soundOnly()
{
    bool ok = true;
    for (std::int64_t done = 0; ok && done < _span.frames && !_stopped();) {
        ok = writeSound(done);
        ++done;
        _frameDone(done, _span.grid.time(_span.firstStep + done - 1));
    }
    return ok;
}

bool CaptureRun::pictures(Film& film, RenderTarget& target, CaptureReadback& readback)
{
    ReadbackRing& reads = readback.ring();
    // While this thread draws frame n + 1 (and the GPU reads frames back), the writer
    // converts and encodes frame n and mixes its sound.
    FrameWriter writer(reads.bytes(), WriterDepth, [&](std::int64_t frame, std::span<const std::uint8_t> picture) {
        return writePicture(frame, picture, readback);
    });
    const auto handOverOldest = [&]() {
        // The frame's drawing ends where the GPU has finished it; what follows is the copy.
        auto t = Clock::now();
        reads.waitOldest();
        _stages.add(CaptureStages::Drawing, secondsSince(t));
        const std::span<std::uint8_t> picture = writer.take();
        if (picture.empty()) {
            return false;
        }
        t = Clock::now();
        reads.finishOldest(picture);
        _stages.add(CaptureStages::ReadingBack, secondsSince(t));
        writer.handOver();
        return true;
    };

    bool ok = true;
    for (std::int64_t drawn = 0; ok && drawn < _span.frames && !_stopped();) {
        const std::int64_t step = _span.firstStep + drawn;
        const auto t = Clock::now();
        target.bind();
        film.drawAt(_span.grid, step);
        readback.start();
        _stages.add(CaptureStages::Drawing, secondsSince(t));
        ++drawn;
        if (reads.full()) {
            ok = handOverOldest();
        }
        _frameDone(drawn, _span.grid.time(step));
    }
    while (ok && !reads.empty()) {
        ok = handOverOldest();
    }
    ok = writer.finish() && ok;
    _drawingWaited = writer.callerWaited();
    _writerWaited = writer.writerWaited();
    return ok;
}
