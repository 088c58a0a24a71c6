#pragma once

#include "overlay/trackspicture.h"
#include "time/beatgrid.h"

#include <string>
#include <vector>

// A labelled mark of the ruler above the rows of tracks, at a column of the rows' width.
struct RulerMark {
    int column = 0;
    std::string label;

    bool operator==(const RulerMark&) const = default;
};

// The ruler's two lines: seconds, at the shortest of a few round steps (0.1 s up to 10 min)
// that leaves `labelGap` pixels between labels, and the bars where the music has a tempo,
// every bar or every second, fourth, ... bar so that their labels keep the same room. At any
// zoom both lines have labels; the seconds read "m:ss", with tenths below a second a step.
struct RulerMarks {
    std::vector<RulerMark> seconds;
    std::vector<RulerMark> bars;
};

RulerMarks rulerMarks(const TimeSpan& span, int width, const BeatGrid& grid, int labelGap);

// "m:ss", or "m:ss.t" when `tenths`.
std::string rulerLabel(double seconds, bool tenths);
