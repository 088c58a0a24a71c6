#pragma once

#include "capture/capturestages.h"
#include "engine/stepgrid.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class CaptureReadback;
class Film;
class OfflineMix;
class RenderTarget;
class VideoEncoder;

// The frames one capture films: `frames` of them on `grid` from step `firstStep`, their sound
// from sample `startSample` of the show's mix.
struct CaptureSpan {
    double from = 0.0;
    double to = 0.0;
    std::int64_t frames = 0;
    std::int64_t startSample = 0;
    StepGrid grid;
    std::int64_t firstStep = 0;
};

// The loop of one capture: frames drawn, read back, converted and encoded with their sound,
// until the span is done, a stage fails or `stopped` says so. It keeps the count of frames
// written and where their time went.
class CaptureRun {
public:
    // Called after each frame drawn (or mixed, without pictures): frames done, and its show time.
    using FrameDone = std::function<void(std::int64_t done, double showTime)>;
    using Stopped = std::function<bool()>;

    // `mix` may be null for a file without sound; everything must outlive the run.
    CaptureRun(VideoEncoder& encoder, const OfflineMix* mix, const CaptureSpan& span, int fps, FrameDone frameDone,
               Stopped stopped);

    // The pictures drawn from `film` into `target`; false when a stage failed.
    bool pictures(Film& film, RenderTarget& target, CaptureReadback& readback);
    // Sound alone: nothing is drawn, the mix is written frame by frame all the same.
    bool soundOnly();

    std::int64_t written() const { return _written; }
    const CaptureStages& stages() const { return _stages; }
    // Seconds the drawing waited for a free picture, and the writer for a picture to write.
    double drawingWaited() const { return _drawingWaited; }
    double writerWaited() const { return _writerWaited; }

private:
    // On the writer's thread: the sound of frame k is mixed and encoded right after its
    // picture, so the file interleaves them.
    bool writeSound(std::int64_t frame);
    bool writePicture(std::int64_t frame, std::span<const std::uint8_t> picture, const CaptureReadback& readback);

    VideoEncoder& _encoder;
    const OfflineMix* _mix;
    CaptureSpan _span;
    int _fps;
    FrameDone _frameDone;
    Stopped _stopped;
    CaptureStages _stages;
    std::vector<float> _sound;
    std::int64_t _written = 0;
    double _drawingWaited = 0.0;
    double _writerWaited = 0.0;
};
