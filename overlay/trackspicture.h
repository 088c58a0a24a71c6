#pragma once

#include "time/beatgrid.h"
#include "overlay/overlaypictures.h"
#include "script/scriptrows.h"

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

// The rows of tracks: stripes with the bars (and, where they stand apart, the beats) of the
// grid, each key a mark three pixels wide at its time's column, selected keys in white;
// folded rows show their keys in a thin strip.
void drawTrackRows(Picture& picture, const std::vector<ScriptRow>& rows, const std::vector<bool>& folded,
                   const KeySelection& selection, const BeatGrid& grid, double ticksPerSecond, double end, int width,
                   const std::string& cameraMember);
