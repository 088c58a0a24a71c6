#pragma once

#include "sound/devicechoice.h"
#include "sound/held.h"
#include "sound/sound.h"
#include "sound/soundengine.h"
#include "time/musictimeline.h"

#include <optional>
#include <string>

// The show's music: the sound engine and the two tracks, played as the music timeline says
// for the show's time. It holds its own references and drops them when it goes.
class Soundtrack {
public:
    static constexpr const char* NoEngineMessage = "Could not startup irrklang Sound Engine";

    // Starts the engine and opens the tracks the plan names, paused. A track that cannot be
    // played is reported on one line by the engine, and the timeline goes on without it. An
    // engine that does not start is reported when `reportNoEngine`.
    Soundtrack(DeviceChoice device, const std::string& assetRoot, MusicPlan plan = {}, bool reportNoEngine = true);

    bool hasEngine() const { return static_cast<bool>(_engine); }
    const MusicTimeline& timeline() const { return _timeline; }
    // The script's latest time, which ends a show whose finale cannot be heard.
    void setLastKeyTime(double time);

    // Plays what belongs to `time` from where it belongs, unless paused.
    void seek(double time);
    // Follows the timeline as the show moves on: changes track when it says so and sets the
    // fading volume, but leaves a track playing at its own pace.
    void update(double time);
    void setPaused(bool paused);
    bool paused() const { return _paused; }

    // Where the music is heard to be now, in show time (the looping first track counted in
    // the loop nearest to `near`); nothing when no music is playing.
    std::optional<double> heardTime(double near) const;
    // True once the show is over at `time`. Without an engine the show never ends by itself.
    bool ended(double time) const;

    Sound* sound(MusicTrack track) const;

private:
    void apply(const MusicState& state, bool jump);

    Held<SoundEngine> _engine;
    Held<Sound> _first;
    Held<Sound> _second;
    std::optional<double> _firstLength;
    std::optional<double> _secondLength;
    MusicPlan _plan;
    MusicTimeline _timeline;
    MusicTrack _current = MusicTrack::None;
    bool _paused = true;
};
