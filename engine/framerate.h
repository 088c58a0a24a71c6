#pragma once

#include <optional>

// Counts frames towards the once-a-second title update. Time beyond a full
// second carries over, so one long frame can trigger several updates in a row.
class FrameRate {
public:
    // Adds one frame that took dt seconds; returns the frame count to show
    // when a second (or more) has gone by since the last update.
    std::optional<int> frame(float dt)
    {
        ++_frames;
        _timer += dt;
        if (_timer < 1.0f) {
            return std::nullopt;
        }
        const int frames = _frames;
        _timer -= 1.0f;
        _frames = 0;
        return frames;
    }

    float timer() const { return _timer; }

private:
    int _frames = 0;
    float _timer = 0.0f;
};
