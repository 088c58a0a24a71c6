#pragma once

#include "time/musictimeline.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The tempo and meter of one music track.
struct Tempo {
    double beatsPerMinute = 120.0;
    int beatsPerBar = 4;
    // Seconds from the start of the track's file to the first beat of its first bar.
    double firstBeat = 0.0;
};

// The tempos of the two tracks; a track without one has no beat grid.
struct MusicTempos {
    std::optional<Tempo> first;
    std::optional<Tempo> second;
};

// Where a time falls in the music's bars: beat `beat` (from 1) of bar `bar` (from 1; a beat
// before the first bar's is in bar 0), `fraction` of the way on to the next beat.
struct BarBeat {
    int bar = 0;
    int beat = 0;
    double fraction = 0.0;
};

// The music's beats in show time, where a track with a tempo is heard: the first track's
// from the start of the show to the end of its fade (its bars counted on through its loops),
// the finale's from its start to the end of the show. Elsewhere there is no grid.
class BeatGrid {
public:
    BeatGrid() = default;
    BeatGrid(const MusicTimeline& timeline, const MusicTempos& tempos);

    bool empty() const { return _spans.empty(); }
    std::optional<BarBeat> at(double time) const;
    // The beat nearest to `time` anywhere on the grid; nothing without a grid.
    std::optional<double> nearestBeat(double time) const;
    // "bar.beat", as "12.3"; empty where there is no grid.
    std::string text(double time) const;
    // Calls `visit` for every beat in [from, to], in time order, saying whether it starts a bar.
    void beats(double from, double to, const std::function<void(double time, bool barStart)>& visit) const;

private:
    // A stretch of show time over which one track plays at one tempo without a jump.
    struct Span {
        double start;
        double end;
        // The show time of beat number `firstIndex`, counted from the first beat of bar 1.
        double origin;
        long long firstIndex;
        double secondsPerBeat;
        int beatsPerBar;
    };
    const Span* spanAt(double time) const;
    std::vector<Span> _spans;
};

// How far (ticks) a drag of `delta` ticks moves keys when the key it holds is at `anchor`
// ticks: so that key lands on the beat nearest to where it would, unless `free` or there is
// no grid. No key goes before tick 0: `earliest` is the earliest key moved.
double snappedDelta(double anchor, double delta, double earliest, double ticksPerSecond, const BeatGrid& grid,
                    bool free);
