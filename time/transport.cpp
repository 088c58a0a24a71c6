/*
 * Moves the clock first, then brings the music to the clock's time. Seeks and restarts reach both
 * at once but also leave a flag, which the next advance reports as a jump with step 0.
 */
#include "time/transport.h"

#include "log/check.h"

#include <algorithm>
#include <utility>

Transport::Transport(std::unique_ptr<Soundtrack> soundtrack) : _soundtrack(std::move(soundtrack))
{
    QM_CHECK(_soundtrack != nullptr, "Transport: needs a soundtrack");
}

void Transport::applySettings(float speed, float timeOffset, bool followMusic)
{
    // Empty until the first call, so the first speed is always taken. After settings of 1 and
    // setSpeed(2), settings of 1 again leave 2.
    if (_settingsSpeed != speed) {
        _clock.setSpeed(speed);
        _settingsSpeed = speed;
    }
    _clock.setTimeOffset(timeOffset);
    _clock.setFollowMusic(followMusic);
}

std::optional<Transport::Step> Transport::advance(float dt)
{
    std::optional<double> heard;
    if (_clock.followsMusic()) {
        heard = _soundtrack->heardTime(_clock.time());
    }
    const std::optional<float> step = _clock.advance(dt, heard);
    if (step) {
        if (_clock.stepped()) {
            // The paused music waits where the picture now is.
            _soundtrack->seek(_clock.time());
        }
        _soundtrack->update(_clock.time());
    }
    // Cleared before the test below, whose short circuit after a seek would leave it set and
    // report a second jump on a later paused frame.
    const bool reposed = std::exchange(_reposed, false);
    if (std::exchange(_jumped, false) || (reposed && !step)) {
        return Step{_clock.time(), 0.0f, true};
    }
    if (!step) {
        return std::nullopt;
    }
    return Step{_clock.time(), *step, false};
}

void Transport::seek(float time)
{
    const auto end = static_cast<float>(_soundtrack->timeline().end());
    _clock.seek(std::clamp(time, 0.0f, end));
    jumped();
}

void Transport::restart()
{
    _clock.restart();
    _soundtrack->setPaused(false);
    jumped();
}

void Transport::togglePause()
{
    _clock.togglePause();
    _soundtrack->setPaused(_clock.paused());
}

void Transport::jumped()
{
    _soundtrack->seek(_clock.time());
    _jumped = true;
}
