/*
 * Works out the geometry of a storyboard sheet and the times and labels of its pictures, by
 * arithmetic alone. The constructor fixes gap, label scale, columns and rows; the methods for
 * positions and sizes only derive from them, so panels, labels and the sheet's edges agree.
 */
#include "capture/storyboardlayout.h"

#include "capture/pixelfont.h"
#include "log/check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The sheet's shape aimed at: a screen's.
constexpr double SheetAspect = 16.0 / 9.0;

} // namespace

StoryboardLayout::StoryboardLayout(int panelWidth, int panelHeight, int count)
    : _panelWidth(panelWidth), _panelHeight(panelHeight), _count(count)
{
    QM_CHECK(panelWidth > 0 && panelHeight > 0 && count > 0, "StoryboardLayout: needs pictures with pixels");
    // Labels and gaps grow with the pictures, so they read alike at any size.
    _gap = std::max(2, panelHeight / 30);
    // Pictures 180 high get a gap of 6 and a label scale of 2, so a label strip of 6 + 10 = 16.
    // Both must be set before labelHeight() is called below.
    _labelScale = std::max(1, panelHeight / 80);
    const double cellWidth = panelWidth + _gap;
    const double cellHeight = panelHeight + labelHeight() + _gap;
    // Solves columns * cellWidth = SheetAspect * (count / columns) * cellHeight. 40 pictures of
    // 320 × 180 have cells of 326 × 202, which gives 6.6, so 7 columns and 6 rows.
    const double columns = std::round(std::sqrt(count * cellHeight * SheetAspect / cellWidth));
    _columns = std::clamp(static_cast<int>(columns), 1, count);
    _rows = (count + _columns - 1) / _columns;
}

int StoryboardLayout::labelHeight() const
{
    return _gap + PixelFont::height(_labelScale);
}

std::int64_t StoryboardLayout::sheetWidth() const
{
    return _gap + static_cast<std::int64_t>(_columns) * (_panelWidth + _gap);
}

std::int64_t StoryboardLayout::sheetHeight() const
{
    return _gap + static_cast<std::int64_t>(_rows) * (_panelHeight + labelHeight() + _gap);
}

StoryboardLayout::Point StoryboardLayout::panel(int index) const
{
    QM_CHECK(index >= 0 && index < _count, "StoryboardLayout: no such picture");
    const int column = index % _columns;
    const int row = index / _columns;
    return {_gap + column * (_panelWidth + _gap), _gap + row * (_panelHeight + labelHeight() + _gap)};
}

StoryboardLayout::Point StoryboardLayout::label(int index) const
{
    const Point corner = panel(index);
    return {corner.x, corner.y + _panelHeight + _gap};
}

std::vector<double> storyboardTimes(double start, double end, double every)
{
    QM_CHECK(every > 0.0, "storyboardTimes: the pictures need a time between them");
    std::vector<double> times{start};
    // Counted, not summed, so that the hundredth picture lies on its time exactly.
    for (std::int64_t i = 1;; ++i) {
        const double time = start + static_cast<double>(i) * every;
        // The tolerance keeps rounding from adding a picture at `end` itself: 0 to 10 every 5
        // gives 0 and 5.
        if (time >= end - 1e-9) {
            break;
        }
        times.push_back(time);
    }
    return times;
}

std::string storyboardLabel(double seconds)
{
    // Rounded before it is split, so that 59.999 reads 1:00 and not 0:60.
    const long long hundredths = std::llround(std::max(seconds, 0.0) * 100.0);
    const long long whole = hundredths / 100;
    const long long fraction = hundredths % 100;
    char text[48];
    if (fraction == 0) {
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    } else if (fraction % 10 == 0) {
        std::snprintf(text, sizeof text, "%lld:%02lld.%lld", whole / 60, whole % 60, fraction / 10);
    } else {
        // The zero in front matters: 62.05 s has a fraction of 5 and reads 1:02.05.
        std::snprintf(text, sizeof text, "%lld:%02lld.%02lld", whole / 60, whole % 60, fraction);
    }
    return text;
}
