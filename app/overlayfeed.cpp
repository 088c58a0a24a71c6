/*
 * Copies the state of the show's units into one OverlayState, which Overlay::build and the tests
 * of the show can read without knowing those units. It holds only references, so the transport,
 * script, authoring, plan and timer must outlive it; Quillmoor makes a new feed whenever it
 * replaces the script session.
 */
#include "app/overlayfeed.h"

OverlayFeed::OverlayFeed(const Transport& transport, const ScriptSession& script, const Authoring& authoring,
                         const MusicPlan& music, const FrameTimer& frames)
    : _transport(transport), _script(script), _authoring(authoring), _music(music), _frames(frames)
{
}

OverlayState OverlayFeed::state(const Waveform* waveform, const std::string& shaderProblem) const
{
    const ShowClock& clock = _transport.clock();
    OverlayState state;
    state.time = clock.time();
    state.ticksPerSecond = _script.ticksPerSecond();
    state.end = _transport.timeline().end();
    state.fadeStart = _music.fadeStart;
    state.finaleStart = _music.finaleStart;
    state.paused = clock.paused();
    state.speed = clock.speed();
    state.maximumSpeed = MaximumSpeed;
    state.cameraKeys = _script.cameraTrack().times;
    state.characterKeys = _script.characterTrack().times;
    state.clipStarts = _script.clipStarts();
    // Without a waveform both fields keep their defaults, and the timeline leaves the wave out.
    if (waveform != nullptr) {
        state.waveform = waveform->peaks();
        state.waveformBucket = Waveform::BucketSeconds;
    }
    // A pointer, not a copy: the state must not be used after the timer is gone.
    state.frames = &_frames.times();
    _authoring.show(state);
    state.shaderProblem = shaderProblem;
    return state;
}
