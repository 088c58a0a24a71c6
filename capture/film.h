#pragma once

#include "engine/stepgrid.h"
#include "time/musicplan.h"

#include <cstdint>

class OfflineMix;

// What a capture films: a show that can be posed and drawn at any moment of it.
class Film {
public:
    virtual ~Film() = default;

    // Where the film starts unless told otherwise, in seconds of show time.
    virtual float startTime() const = 0;
    // The latest time its script names, which ends a show whose finale cannot be heard.
    virtual float lastKeyTime() const = 0;
    // Which music it plays and when.
    virtual const MusicPlan& musicPlan() const = 0;
    // Where the film ends, in seconds of show time.
    virtual double endTime() const = 0;
    // Poses everything at exactly the time of `step` on `grid` and draws into the bound
    // framebuffer: no input, no music, no pacing. What simulates is one step on from the
    // grid's previous step, or rebuilt for the time when the last frame drawn was not that
    // step, so the picture depends on the step alone.
    virtual void drawAt(const StepGrid& grid, std::int64_t step) = 0;
    // The music the capture mixed, before the first frame is drawn: a film that pictures its
    // music (the overlay's waveform) takes it from here rather than decode the files again.
    virtual void useMusic(const OfflineMix&) {}
};
