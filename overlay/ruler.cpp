#include "overlay/ruler.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

constexpr std::array<double, 14> SecondSteps = {0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 1200};

std::vector<RulerMark> secondMarks(const TimeSpan& span, int width, double pixelsPerSecond, int labelGap)
{
    double step = SecondSteps.back();
    for (const double candidate : SecondSteps) {
        if (candidate * pixelsPerSecond >= labelGap) {
            step = candidate;
            break;
        }
    }
    std::vector<RulerMark> marks;
    // Counted in whole steps, so that no sum of tenths drifts off the round numbers.
    const auto first = static_cast<long long>(std::ceil(span.from / step - 1e-9));
    const auto last = static_cast<long long>(std::floor(span.to / step + 1e-9));
    for (long long k = first; k <= last; ++k) {
        const double time = static_cast<double>(k) * step;
        marks.push_back({span.column(time, width), rulerLabel(time, step < 1.0)});
    }
    return marks;
}

std::vector<RulerMark> barMarks(const TimeSpan& span, int width, const BeatGrid& grid, int labelGap)
{
    std::vector<std::pair<int, long long>> starts;
    grid.beats(span.from, span.to, [&](double time, bool barStart) {
        if (const auto at = grid.at(time); barStart && at) {
            starts.emplace_back(span.column(time, width), at->bar);
        }
    });
    // Every `every`-th bar, the fewest that keep the labels apart: bars are counted from 1,
    // so the marks stay on bars 1, 5, 9, ... however the span moves. Where the finale's count
    // starts again close after the first track's last mark, its bar 1 takes that place.
    for (long long every = 1;; every *= 2) {
        std::vector<RulerMark> marks;
        long long previousBar = 0;
        bool apart = true;
        for (const auto& [column, bar] : starts) {
            if ((bar - 1) % every != 0) {
                continue;
            }
            if (!marks.empty() && column - marks.back().column < labelGap) {
                if (bar > previousBar) {
                    apart = false;
                } else {
                    marks.pop_back();
                }
            }
            marks.push_back({column, std::to_string(bar)});
            previousBar = bar;
        }
        if (apart) {
            return marks;
        }
    }
}

} // namespace

std::string rulerLabel(double seconds, bool tenths)
{
    const long long totalTenths = std::llround(seconds * 10.0);
    const long long minutes = totalTenths / 600;
    const long long wholeSeconds = totalTenths / 10 % 60;
    char text[32];
    if (tenths) {
        std::snprintf(text, sizeof text, "%lld:%02lld.%lld", minutes, wholeSeconds, totalTenths % 10);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", minutes, wholeSeconds);
    }
    return text;
}

RulerMarks rulerMarks(const TimeSpan& span, int width, const BeatGrid& grid, int labelGap)
{
    RulerMarks marks;
    if (width <= 0 || !(span.to > span.from)) {
        return marks;
    }
    marks.seconds = secondMarks(span, width, width / (span.to - span.from), labelGap);
    if (!grid.empty()) {
        marks.bars = barMarks(span, width, grid, labelGap);
    }
    return marks;
}
