#pragma once

// What a capture films: a show that can be posed and drawn at any moment of it.
class Film {
public:
    virtual ~Film() = default;

    // Where the film starts unless told otherwise, in seconds of show time.
    virtual float startTime() const = 0;
    // The latest time its script names, which ends a show whose finale cannot be heard.
    virtual float lastKeyTime() const = 0;
    // Poses everything at exactly `time`, moves what simulates by `step` and draws into the
    // bound framebuffer: no input, no music, no pacing.
    virtual void drawAt(float time, float step) = 0;
};
