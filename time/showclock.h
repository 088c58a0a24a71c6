#pragma once

#include <optional>

// The show's clock: where the show is, in seconds, and how it moves on from frame to frame.
// It runs on the frame time (at most a thirtieth of a second a frame, times the speed), or,
// while following the music, on how far the music was heard to play.
class ShowClock {
public:
    float time() const { return _time; }
    float timeOffset() const { return _timeOffset; }
    float speed() const { return _speed; }
    bool paused() const { return _paused; }

    void setTimeOffset(float offset) { _timeOffset = offset; }
    void setSpeed(float speed) { _speed = speed; }
    void setFollowMusic(bool follow) { _followMusic = follow; }
    // The music sets the pace only at normal speed: it cannot follow any other.
    bool followsMusic() const { return _followMusic && _speed == 1.0f; }

    // Back to the time offset, running.
    void restart();
    void togglePause() { _paused = !_paused; }
    // The next advance runs one frame although paused.
    void stepOnce() { _stepOnce = true; }
    // Jumps to `time`; paused or not stays as it was.
    void seek(float time) { _time = time; }

    // Moves the clock on for a frame of `dt` seconds. `heardTime` is where the music was heard
    // to be, in show time, when it sets the pace. Returns how far the show moved, as the time
    // step for what simulates (the particles); nothing while paused.
    std::optional<float> advance(float dt, std::optional<double> heardTime = std::nullopt);
    // True when the last advance was a single step of a paused show.
    bool stepped() const { return _stepped; }

private:
    float _time = 0.0f;
    float _timeOffset = 0.0f;
    float _speed = 1.0f;
    bool _followMusic = false;
    bool _paused = false;
    bool _stepOnce = false;
    bool _stepped = false;
};
