/*
 * Draws the overlay's timeline and frame-time graphs into CPU pixel buffers. Both drawing
 * functions first reset the picture they are given, then paint through one clipped rectangle fill,
 * so later shapes cover earlier ones. Times become columns through one shared mapping, which keeps
 * the three kinds of key marks aligned. A small record of the last drawing's inputs tells whether
 * the timeline must be drawn again; it has to be updated after a drawing, since drawing does not
 * touch it.
 */
#include "overlay/overlaypictures.h"

#include <algorithm>
#include <cmath>

void Picture::reset(int newWidth, int newHeight)
{
    // Negative sizes become 0 before the casts below, which would otherwise turn them into huge
    // unsigned counts.
    width = std::max(newWidth, 0);
    height = std::max(newHeight, 0);
    // Every pixel is overwritten even when the size stays the same, so nothing of the previous
    // drawing shows through.
    pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0u);
}

void Picture::fill(int x0, int y0, int x1, int y1, std::uint32_t colour)
{
    x0 = std::clamp(x0, 0, width);
    x1 = std::clamp(x1, 0, width);
    y0 = std::clamp(y0, 0, height);
    y1 = std::clamp(y1, 0, height);
    for (int y = y0; y < y1; ++y) {
        const auto row = pixels.begin() + static_cast<std::ptrdiff_t>(y) * width;
        // The larger of the two ends keeps the range from running backwards when x1 lies left of
        // x0; such a rectangle fills nothing.
        std::fill(row + x0, row + std::max(x0, x1), colour);
    }
}

bool DrawnMarks::changedBy(const TimelineMarks& marks, int width, int height) const
{
    // The waveform is compared by address and length, never by its samples, so peaks rewritten in
    // place would not count as a change.
    return !_drawn || width != _width || height != _height || marks.end != _end
           || marks.waveformBucket != _waveformBucket || marks.waveform.data() != _waveform
           || marks.waveform.size() != _waveformSize;
}

void DrawnMarks::remember(const TimelineMarks& marks, int width, int height)
{
    _drawn = true;
    _width = width;
    _height = height;
    _end = marks.end;
    _waveformBucket = marks.waveformBucket;
    _waveform = marks.waveform.data();
    _waveformSize = marks.waveform.size();
}

double timelineShare(double time, double end)
{
    // Times outside the show stick to its ends, and a show without length puts everything at 0
    // instead of dividing by zero.
    return end > 0.0 ? std::clamp(time / end, 0.0, 1.0) : 0.0;
}

int timelineColumn(double time, double end, int width)
{
    // The result runs from 0 to `width` inclusive: 30 s of 120 s on 400 pixels gives 100, while
    // the end gives 400, one past the last column, where clipping leaves a mark one pixel wide.
    return static_cast<int>(std::lround(timelineShare(time, end) * width));
}

namespace {

void keyMarks(Picture& picture, std::span<const float> times, double end, int top, int bottom, std::uint32_t colour)
{
    for (const float time : times) {
        const int x = timelineColumn(time, end, picture.width);
        picture.fill(x - 1, top, x + 1, bottom, colour);
    }
}

} // namespace

void drawTimeline(Picture& picture, const TimelineMarks& marks, int width, int height)
{
    picture.reset(width, height);
    const int waveTop = 4;
    const int waveBottom = height - KeyRows - 4;
    const double middle = (waveTop + waveBottom) / 2.0;
    if (!marks.waveform.empty() && marks.waveformBucket > 0.0 && waveBottom > waveTop) {
        for (int column = 0; column < width; ++column) {
            const double from = static_cast<double>(column) / width * marks.end;
            const double to = static_cast<double>(column + 1) / width * marks.end;
            auto first = static_cast<std::size_t>(from / marks.waveformBucket);
            // The bucket holding the column's right edge is included, so neighbouring columns may
            // share one. With 2 s per column and 0.5 s buckets, column 0 reads buckets 0 to 4.
            // Past the last peak the loop is empty and the peak stays 0.
            const auto last = std::min(static_cast<std::size_t>(to / marks.waveformBucket) + 1, marks.waveform.size());
            float peak = 0.0f;
            for (; first < last; ++first) {
                peak = std::max(peak, marks.waveform[first]);
            }
            const double half = static_cast<double>(std::clamp(peak, 0.0f, 1.0f)) * (waveBottom - waveTop) / 2.0;
            // The extra row at the bottom keeps silence visible as a line one pixel high. At
            // height 100 the middle is 40, and a peak of 0.5 covers rows 22 to 58.
            picture.fill(column, static_cast<int>(std::lround(middle - half)), column + 1,
                         static_cast<int>(std::lround(middle + half)) + 1, overlaycolour::Wave);
        }
    }
    const int cameraRow = height - KeyRows;
    const int characterRow = height - KeyRows / 2;
    keyMarks(picture, marks.cameraKeys, marks.end, cameraRow, characterRow - 1, overlaycolour::CameraKey);
    keyMarks(picture, marks.characterKeys, marks.end, characterRow, height, overlaycolour::CharacterKey);
    // Drawn last and four rows lower, so a character key at the same time still shows above the
    // clip start.
    keyMarks(picture, marks.clipStarts, marks.end, characterRow + 4, height, overlaycolour::ClipStart);
}

void drawFrameGraphs(Picture& picture, const FrameTimes& frames, int graphWidth, int height, int gap)
{
    picture.reset(3 * graphWidth + 2 * gap, height);
    constexpr float FrameTimes::Frame::*Fields[]
        = {&FrameTimes::Frame::whole, &FrameTimes::Frame::update, &FrameTimes::Frame::render};
    // Slot s of the last Count frames holds frame s - empty; the oldest slots may hold none yet.
    const std::size_t slots = FrameTimes::Count;
    const std::size_t empty = slots - frames.size();
    for (int graph = 0; graph < 3; ++graph) {
        const auto field = Fields[graph];
        const int left = graph * (graphWidth + gap);
        picture.fill(left, 0, left + graphWidth, height, overlaycolour::GraphBackground);
        // Starting from 1 keeps the division below away from zero and stops graphs of tiny values
        // from being stretched to full height.
        float highest = 1.0f;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            highest = std::max(highest, frames[i].*field);
        }
        int previous = -1;
        for (int column = 0; column < graphWidth; ++column) {
            const std::size_t from = static_cast<std::size_t>(column) * slots / static_cast<std::size_t>(graphWidth);
            // At least one slot is read per column, even when the graph has more columns than
            // slots; with fewer columns, each shows the highest of its slots.
            const std::size_t to = std::max(from + 1, static_cast<std::size_t>(column + 1) * slots
                                                          / static_cast<std::size_t>(graphWidth));
            float value = -1.0f;
            for (std::size_t slot = std::max(from, empty); slot < std::min(to, slots); ++slot) {
                value = std::max(value, frames[slot - empty].*field);
            }
            if (value < 0.0f) {
                // Columns without a frame break the line, so the next value starts afresh rather
                // than being joined to an old height.
                previous = -1;
                continue;
            }
            const int y
                = (height - 1) - static_cast<int>(std::lround(value / highest * static_cast<float>(height - 1)));
            // A step from the last column's height keeps the line unbroken.
            const int top = previous < 0 ? y : std::min(previous, y);
            const int bottom = previous < 0 ? y : std::max(previous, y);
            picture.fill(left + column, top, left + column + 1, bottom + 1, overlaycolour::GraphLine);
            previous = y;
        }
    }
}
