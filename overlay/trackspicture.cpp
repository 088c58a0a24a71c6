/*
 * Does the arithmetic between time and columns for a zoomable span and paints the rows of tracks
 * into a pixel picture. The zoom and scroll methods return new spans, and zoomed() ends in
 * scrolled(), which holds the result within the show. drawTrackRows takes its row positions from
 * rowTops and its columns from the span, and paints in layers: stripes, grid lines, keys, then
 * selected keys.
 */
#include "overlay/trackspicture.h"

#include "script/animationscript.h"

#include <algorithm>
#include <cmath>

namespace {

// Pixels a second of the timeline must have for its beats to be drawn besides its bars.
constexpr double BeatsApart = 12.0;

} // namespace

// An empty span gives 0 instead of dividing by zero. Times outside clamp to an edge, so callers
// test contains() first where that matters.
double TimeSpan::share(double time) const
{
    return to > from ? std::clamp((time - from) / (to - from), 0.0, 1.0) : 0.0;
}

// Runs from 0 to width inclusive: over 0 to 10 s and 600 columns, 5 s gives 300 and 10 s gives
// 600.
int TimeSpan::column(double time, int width) const
{
    return static_cast<int>(std::lround(share(time) * width));
}

TimeSpan TimeSpan::zoomed(double around, double factor, double end) const
{
    // The lower bound drops to end for a show under two seconds, since std::clamp needs its bounds
    // in order.
    const double length = std::clamp((to - from) * factor, std::min(ShortestSeconds, end), end);
    // Zoomed back out by as many notches as it went in, a span is the whole show again, not
    // one a rounding error short of it and a hair off 0.
    if (length >= end * (1.0 - 1e-9)) {
        return {0.0, end};
    }
    // Zooming 0 to 100 s by 0.8 around 25 keeps 25 a quarter of the way across: length 80, from 5
    // to 85.
    const double at = to > from ? (around - from) / (to - from) : 0.0;
    return TimeSpan{around - at * length, around - at * length + length}.scrolled(0.0, end);
}

TimeSpan TimeSpan::scrolled(double seconds, double end) const
{
    // Capping the length keeps end - length from going negative. In a 100 s show, 85 to 95 moved
    // by 10 stops at 90 to 100.
    const double length = std::min(to - from, end);
    const double start = std::clamp(from + seconds, 0.0, end - length);
    return {start, start + length};
}

// Open, folded, open gives tops 0, 14 and 19 and a height of 33.
std::vector<int> TrackLayout::rowTops(const std::vector<bool>& folded, int& height)
{
    std::vector<int> tops;
    height = 0;
    for (const bool isFolded : folded) {
        tops.push_back(height);
        height += isFolded ? FoldedHeight : RowHeight;
    }
    return tops;
}

void drawTrackRows(Picture& picture, const std::vector<ScriptRow>& rows, const std::vector<bool>& folded,
                   const KeySelection& selection, const BeatGrid& grid, double ticksPerSecond, const TimeSpan& span,
                   int width, const std::string& cameraMember)
{
    int height = 0;
    const std::vector<int> tops = TrackLayout::rowTops(folded, height);
    picture.reset(width, height);
    for (std::size_t row = 0; row < rows.size() && row < tops.size(); ++row) {
        const int top = tops[row];
        const int bottom = top + (folded[row] ? TrackLayout::FoldedHeight : TrackLayout::RowHeight);
        picture.fill(0, top, width, bottom, row % 2 == 0 ? overlaycolour::RowLight : overlaycolour::RowDark);
    }
    // Bars always; beats only where they stand far enough apart to be told from one another.
    const double pixelsPerSecond = span.to > span.from ? width / (span.to - span.from) : 0.0;
    grid.beats(span.from, span.to, [&](double time, bool barStart) {
        const int x = span.column(time, width);
        if (barStart) {
            picture.fill(x, 0, x + 1, height, overlaycolour::BarLine);
        } else if (pixelsPerSecond >= BeatsApart) {
            picture.fill(x, 0, x + 1, height, overlaycolour::BeatLine);
        }
    });
    for (std::size_t row = 0; row < rows.size() && row < tops.size(); ++row) {
        const int top = tops[row] + 2;
        const int bottom = tops[row] + (folded[row] ? TrackLayout::FoldedHeight : TrackLayout::RowHeight) - 2;
        // Clips are tested first, so a clip row keeps its colour whatever its member.
        const std::uint32_t colour = rows[row].clips()                           ? overlaycolour::ClipStart
                                     : rows[row].track.member == cameraMember    ? overlaycolour::CameraKey
                                     : isCharacterMember(rows[row].track.member) ? overlaycolour::CharacterKey
                                                                                 : overlaycolour::ObjectKey;
        for (const double ticks : rows[row].ticks) {
            // Without this test, keys outside the span would pile up at the edges, where column()
            // clamps them.
            if (span.contains(ticks / ticksPerSecond)) {
                const int x = span.column(ticks / ticksPerSecond, width);
                picture.fill(x - 1, top, x + 2, bottom, colour);
            }
        }
    }
    // Selected keys over the others, so none hides one.
    for (const KeyRef key : selection.keys()) {
        if (key.row < rows.size() && key.row < tops.size() && key.index < rows[key.row].ticks.size()
            && span.contains(rows[key.row].ticks[key.index] / ticksPerSecond)) {
            const int x = span.column(rows[key.row].ticks[key.index] / ticksPerSecond, width);
            const int bottom = tops[key.row] + (folded[key.row] ? TrackLayout::FoldedHeight : TrackLayout::RowHeight);
            // Inset by 1 pixel, not 2, so a selected mark also stands taller: 12 pixels against 10
            // in an open row, 3 against 1 in a folded one.
            picture.fill(x - 1, tops[key.row] + 1, x + 2, bottom - 1, overlaycolour::SelectedKey);
        }
    }
}
