#pragma once

#include "overlay/overlaypictures.h"
#include "script/scriptrows.h"
#include "time/beatgrid.h"

#include <vector>

namespace overlaycolour {
constexpr std::uint32_t RowLight = rgba(34, 44, 60);
constexpr std::uint32_t RowDark = rgba(26, 34, 48);
constexpr std::uint32_t BarLine = rgba(70, 84, 110);
constexpr std::uint32_t BeatLine = rgba(44, 56, 76);
constexpr std::uint32_t ObjectKey = rgba(150, 200, 120);
constexpr std::uint32_t SelectedKey = rgba(255, 255, 255);
} // namespace overlaycolour

// How the rows of tracks stand on the timeline: a row is `RowHeight` pixels high, a folded
// one `FoldedHeight`.
struct TrackLayout {
    static constexpr int RowHeight = 14;
    static constexpr int FoldedHeight = 5;

    // Top pixel of each row, and the height of them all, for rows folded as `folded` says.
    static std::vector<int> rowTops(const std::vector<bool>& folded, int& height);
};

// The part of the show the rows of tracks show, in seconds: all of it, or less once zoomed.
struct TimeSpan {
    double from = 0.0;
    double to = 1.0;

    // The shortest span a zoom comes to.
    static constexpr double ShortestSeconds = 2.0;

    // Where `time` lies across the span, from 0 to 1, clamped.
    double share(double time) const;
    // The column of a `width`-pixel row where `time` lies.
    int column(double time, int width) const;
    bool contains(double time) const { return time >= from && time <= to; }
    // The time at `share` of the way across.
    double timeAt(double share) const { return from + share * (to - from); }
    // `factor` times as long (below 1: zoomed in), `around` staying where it is across it;
    // never shorter than ShortestSeconds and kept within a show `end` seconds long.
    TimeSpan zoomed(double around, double factor, double end) const;
    // Moved `seconds` later (earlier when negative), kept within the show.
    TimeSpan scrolled(double seconds, double end) const;

    bool operator==(const TimeSpan&) const = default;
};

// The rows of tracks: stripes with the bars (and, where they stand apart, the beats) of the
// grid, each key a mark three pixels wide at its time's column, selected keys in white;
// folded rows show their keys in a thin strip. The row spans `span` of the show; keys
// outside it are not drawn.
void drawTrackRows(Picture& picture, const std::vector<ScriptRow>& rows, const std::vector<bool>& folded,
                   const KeySelection& selection, const BeatGrid& grid, double ticksPerSecond, const TimeSpan& span,
                   int width, const std::string& cameraMember);
