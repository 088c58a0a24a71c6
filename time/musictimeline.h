#pragma once

#include "time/musicplan.h"

#include <optional>

// Which music the show plays at any moment: the first track looping from the start of the
// show and fading out, a moment of silence, then the finale, whose end ends the show. A show
// without a finale plays its first track once, or loops it to the end the plan gives. Live
// playback, pausing, restarting, seeking and capture all ask this, so sound and picture
// never disagree about where the show is.
enum class MusicTrack { None, First, Second };

struct MusicState {
    MusicTrack track = MusicTrack::None;
    // Seconds from the start of the track's file.
    double position = 0.0;
    float volume = 1.0f;
    // The show is over.
    bool ended = false;
};

class MusicTimeline {
public:
    // Lengths in seconds of the two files, none for a track that cannot be played or that the
    // plan does not name. Without an end in the plan, the show ends with the finale; with no
    // finale named, with the first track's one play; and when the track named cannot be
    // played, once `lastKeyTime`, the latest time the script names, has passed (or a little
    // after the finale would have started; for a show without music, SilentShow after its
    // start).
    MusicTimeline(std::optional<double> firstLength, std::optional<double> secondLength, double lastKeyTime = 0.0,
                  MusicPlan plan = {});

    MusicState at(double time) const;
    // When the show ends, in seconds.
    double end() const { return _end; }
    std::optional<double> firstLength() const { return _firstLength; }
    std::optional<double> secondLength() const { return _secondLength; }
    const MusicPlan& plan() const { return _plan; }

    // Seconds the show runs on after the finale's start when there is no finale to hear.
    static constexpr double SilentFinale = 10.0;
    // Seconds a show runs without music, an end or a script that says longer.
    static constexpr double SilentShow = 30.0;

private:
    double naturalEnd(double lastKeyTime) const;

    MusicPlan _plan;
    std::optional<double> _firstLength;
    std::optional<double> _secondLength;
    double _end;
};
