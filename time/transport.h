#pragma once

#include "time/showclock.h"
#include "time/soundtrack.h"

#include <memory>
#include <optional>

// Where the show is and how it moves: the clock and the music kept in step. Play, pause, a
// single step, seeks and restarts go through here, and the music always plays what belongs
// to the clock's time.
class Transport {
public:
    // How far the show moved in one frame.
    struct Step {
        // The show's time now.
        float time = 0.0f;
        // How far it moved, for what simulates; 0 after a jump.
        float step = 0.0f;
        // The show jumped here (a seek or a restart) rather than played here: what carries
        // state from frame to frame must be rebuilt for `time`.
        bool jumped = false;
    };

    // `soundtrack` plays the music, and is never null: a show whose music is mixed elsewhere
    // (capture) gives one without a sound device, which still keeps the music's timeline.
    explicit Transport(std::unique_ptr<Soundtrack> soundtrack);

    const ShowClock& clock() const { return _clock; }
    float time() const { return _clock.time(); }
    const MusicTimeline& timeline() const { return _soundtrack->timeline(); }
    const Soundtrack& soundtrack() const { return *_soundtrack; }

    // The settings' pace. A speed is taken only when it differs from the one the settings
    // gave last, so reloading unchanged settings keeps a speed chosen while playing.
    void applySettings(float speed, float timeOffset, bool followMusic);
    void setSpeed(float speed) { _clock.setSpeed(speed); }
    // The script's latest time, which ends a show whose finale cannot be heard.
    void setLastKeyTime(float time) { _soundtrack->setLastKeyTime(time); }

    // The show moved on by a frame of `dt` seconds (or by the music heard): nothing while
    // paused and nothing asked for, else where it now is.
    std::optional<Step> advance(float dt);
    // Jumps to `time`, clamped to the show; paused or not stays as it was.
    void seek(float time);
    // Offline rendering: the show stands at exactly `time`, reached by a step of `step`.
    Step stepTo(float time, float step)
    {
        _clock.seek(time);
        return Step{time, step, false};
    }
    // Back to the time offset, playing.
    void restart();
    void togglePause();
    // While paused: the next advance moves one frame.
    void stepOnce() { _clock.stepOnce(); }
    // What the picture of this time shows has changed (the script was edited or read again):
    // while paused, the next advance gives this time afresh, as a seek to it would; playing,
    // the next frame shows the change anyway.
    void repose() { _reposed = _clock.paused(); }
    // True once the music says the show is over.
    bool ended() const { return _soundtrack->ended(_clock.time()); }

private:
    void jumped();

    ShowClock _clock;
    std::unique_ptr<Soundtrack> _soundtrack;
    std::optional<float> _settingsSpeed;
    bool _jumped = false;
    bool _reposed = false;
};
