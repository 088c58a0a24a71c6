/*
 * Turns musical tempos into spans of time with evenly spaced beats and answers questions about
 * them: the bar and beat at a time, the nearest beat, and the beats within a range. The
 * constructor lays down one span for each pass of the looped first piece and one for the second,
 * and the queries only read them. snappedDelta uses the nearest beat to pull a dragged distance,
 * given in ticks, onto the grid.
 */
#include "time/beatgrid.h"

#include <algorithm>
#include <cmath>

namespace {

// Beats counted from a time computed as a beat's (a snapped time) land on that beat, not a
// rounding error before it.
constexpr double BeatSlack = 1e-9;

// Rounds down where C++ division rounds towards zero, so beats before the first one fall in the
// bar before: -1 / 4 gives -1, not 0.
long long floorDivide(long long a, long long b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

} // namespace

BeatGrid::BeatGrid(const MusicTimeline& timeline, const MusicTempos& tempos)
{
    if (tempos.first && timeline.firstLength()) {
        const Tempo& tempo = *tempos.first;
        const double length = *timeline.firstLength();
        const double secondsPerBeat = 60.0 / tempo.beatsPerMinute;
        // Bars go on counting through the loop; a loop of whole bars keeps the count exact.
        const auto beatsPerLoop = static_cast<long long>(std::llround(length / secondsPerBeat));
        // The passes stop at the end of the fade or of the timeline, whichever is earlier, and the
        // last may be cut short.
        const double end = std::min<double>(timeline.plan().fadeEnd, timeline.end());
        for (long long pass = 0; static_cast<double>(pass) * length < end; ++pass) {
            const double start = static_cast<double>(pass) * length;
            // Each pass has its own origin but a running index: with 8 beats a loop, the third
            // pass starts at index 16, which is bar 5 in 4/4.
            _spans.push_back(Span{start, std::min(start + length, end), start + tempo.firstBeat, pass * beatsPerLoop,
                                  secondsPerBeat, tempo.beatsPerBar});
        }
    }
    if (tempos.second && timeline.secondLength()) {
        const Tempo& tempo = *tempos.second;
        const double start = timeline.plan().finaleStart;
        _spans.push_back(
            Span{start, timeline.end(), start + tempo.firstBeat, 0, 60.0 / tempo.beatsPerMinute, tempo.beatsPerBar});
    }
}

const BeatGrid::Span* BeatGrid::spanAt(double time) const
{
    // The end is exclusive, so a time where two passes meet belongs to the later one. Where spans
    // overlap, the one added first answers.
    for (const Span& span : _spans) {
        if (time >= span.start && time < span.end) {
            return &span;
        }
    }
    return nullptr;
}

std::optional<BarBeat> BeatGrid::at(double time) const
{
    const Span* span = spanAt(time);
    if (span == nullptr) {
        return std::nullopt;
    }
    const double beats = (time - span->origin) / span->secondsPerBeat + BeatSlack;
    const double whole = std::floor(beats);
    const long long index = span->firstIndex + static_cast<long long>(whole);
    BarBeat result;
    result.bar = static_cast<int>(floorDivide(index, span->beatsPerBar) + 1);
    // In 4/4, index -1, a beat before the first, gives bar 0, beat 4.
    result.beat = static_cast<int>(index - floorDivide(index, span->beatsPerBar) * span->beatsPerBar + 1);
    // The slack is taken out again, which can leave a tiny negative number, hence the floor at 0.
    result.fraction = std::max(0.0, beats - BeatSlack - whole);
    return result;
}

std::optional<double> BeatGrid::nearestBeat(double time) const
{
    std::optional<double> best;
    for (const Span& span : _spans) {
        // The beats of a span lie in [start, end); the nearest of them to the time.
        const double first
            = span.origin
              + std::ceil((span.start - span.origin) / span.secondsPerBeat - BeatSlack) * span.secondsPerBeat;
        // Rounding up and stepping back one leaves out a beat exactly at the end: beats of 1 s in
        // 0 to 8 end with 7.
        const double last
            = span.origin
              + (std::ceil((span.end - span.origin) / span.secondsPerBeat - BeatSlack) - 1.0) * span.secondsPerBeat;
        // A span too short to hold a beat is skipped; the clamp below also needs first <= last.
        if (last < first) {
            continue;
        }
        double beat = span.origin + std::round((time - span.origin) / span.secondsPerBeat) * span.secondsPerBeat;
        beat = std::clamp(beat, first, last);
        if (!best || std::abs(beat - time) < std::abs(*best - time)) {
            best = beat;
        }
    }
    return best;
}

std::string BeatGrid::text(double time) const
{
    const std::optional<BarBeat> position = at(time);
    if (!position) {
        return {};
    }
    return std::to_string(position->bar) + "." + std::to_string(position->beat);
}

void BeatGrid::beats(double from, double to, const std::function<void(double time, bool barStart)>& visit) const
{
    for (const Span& span : _spans) {
        const double low = std::max(from, span.start);
        const double high = std::min(to, span.end);
        if (high < low) {
            continue;
        }
        // The slack keeps a beat that lies on the lower edge from being lost to rounding.
        for (auto i = static_cast<long long>(std::ceil((low - span.origin) / span.secondsPerBeat - BeatSlack));; ++i) {
            const double time = span.origin + static_cast<double>(i) * span.secondsPerBeat;
            // A beat at the range's upper end is visited, but one at the span's end belongs to
            // what follows.
            if (time > high || time >= span.end - BeatSlack) {
                break;
            }
            const long long index = span.firstIndex + i;
            visit(time, index - floorDivide(index, span.beatsPerBar) * span.beatsPerBar == 0);
        }
    }
}

double snappedDelta(double anchor, double delta, double earliest, double ticksPerSecond, const BeatGrid& grid,
                    bool free)
{
    double result = delta;
    if (!free) {
        // Without any beat the distance stays as it was. With beats every second and 24 ticks a
        // second, anchor 10 and delta 10 give tick 20, the nearest beat is tick 24, and the result
        // is 14.
        if (const std::optional<double> beat = grid.nearestBeat((anchor + delta) / ticksPerSecond)) {
            result = *beat * ticksPerSecond - anchor;
        }
    }
    // Applied after the snapping, so the earliest tick cannot go below 0, even if that leaves the
    // anchor off the beat.
    return std::max(result, -earliest);
}
