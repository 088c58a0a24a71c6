#pragma once

#include <optional>

// Which music the show plays at any moment: the first track looping from the start of the
// show and fading out, a moment of silence, then the finale, whose end ends the show. Live
// playback, pausing, restarting, seeking and capture all ask this, so sound and picture
// never disagree about where the show is.
enum class MusicTrack { None, First, Second };

// The two tracks' files, below the asset root.
inline constexpr const char* FirstTrackFile = "music/Creepy-doll-music.mp3";
inline constexpr const char* SecondTrackFile = "music/12 Still Alive.mp3";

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
    // Lengths in seconds of the two files, none for a track that cannot be played.
    // `lastKeyTime` is the latest time the script names: without a finale to end it, the
    // show ends once that has passed (or a little after the finale would have started).
    MusicTimeline(std::optional<double> firstLength, std::optional<double> secondLength, double lastKeyTime = 0.0);

    MusicState at(double time) const;
    // When the show ends, in seconds.
    double end() const { return _end; }
    std::optional<double> firstLength() const { return _firstLength; }
    std::optional<double> secondLength() const { return _secondLength; }

    // Seconds the show runs on after the finale's start when there is no finale to hear.
    static constexpr double SilentFinale = 10.0;

private:
    std::optional<double> _firstLength;
    std::optional<double> _secondLength;
    double _end;
};
