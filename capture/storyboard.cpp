/*
 * Renders single moments of a film and gathers them on one PNG sheet. open() tests the picture
 * size and the output file first; run() then works out the times, lays out the sheet, and for each
 * time draws into an offscreen target, reads the pixels back and places them with a label. The
 * sheet exists only in memory until the last picture is done and writePng() stores it, so an early
 * return from run() leaves the output file alone. Both methods report failure through the log and
 * their result.
 */
#include "capture/storyboard.h"

#include "capture/captureoptions.h"
#include "capture/captureprogress.h"
#include "capture/film.h"
#include "capture/pixelfont.h"
#include "capture/pngfile.h"
#include "capture/rgbaimage.h"
#include "capture/storyboardlayout.h"
#include "engine/pixelreadback.h"
#include "engine/rendertarget.h"
#include "engine/stepgrid.h"
#include "log/log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include <unistd.h>

namespace {

constexpr Rgb Background{28, 28, 32};
constexpr Rgb LabelColour{235, 235, 235};

} // namespace

// A sample count of 0 or less is raised to 1, one sample per pixel.
Storyboard::Storyboard(StoryboardOptions options, int width, int height, int samples)
    : _options(std::move(options)), _width(width), _height(height), _samples(std::max(samples, 1))
{
}

bool Storyboard::open()
{
    if (_width < 1 || _height < 1 || _width > MaximumCaptureSide || _height > MaximumCaptureSide) {
        Log::error() << "Cannot draw a storyboard of " << _width << "x" << _height
                     << " pictures: give a --size with sides from 1 to " << MaximumCaptureSide << ".";
        return false;
    }
    std::error_code ignored;
    // Remembered before the probe, which creates the file when there is none: only such an empty
    // file is removed again below.
    const bool existed = std::filesystem::exists(_options.file, ignored);
    {
        // Appending to nothing tells whether the file can be written without emptying it.
        std::ofstream probe(_options.file, std::ios::binary | std::ios::app);
        if (!probe) {
            Log::error() << "Cannot write the storyboard " << _options.file << ": " << std::strerror(errno) << ".";
            return false;
        }
    }
    if (!existed) {
        std::filesystem::remove(_options.file, ignored);
    }
    return true;
}

int Storyboard::run(Film& film)
{
    const double start = _options.from.value_or(film.startTime());
    // An end asked for beyond the show's own is cut back to it.
    const double end = std::min(_options.to.value_or(film.endTime()), film.endTime());
    // Negated rather than written as `start >= end`, so that a time that is not a number is
    // refused as well.
    if (!(start < end)) {
        Log::error() << "Nothing to draw from " << start << " s to " << end << " s: the show ends at " << film.endTime()
                     << " s.";
        return 1;
    }
    const std::vector<double> times = storyboardTimes(start, end, _options.every);
    const StoryboardLayout layout(_width, _height, static_cast<int>(times.size()));
    // Compared in 64 bits, before the sizes are narrowed to int for the sheet.
    if (layout.sheetWidth() > StoryboardOptions::MaximumSheetSide
        || layout.sheetHeight() > StoryboardOptions::MaximumSheetSide) {
        Log::error() << "A storyboard of " << times.size() << " pictures of " << _width << "x" << _height
                     << " would be " << layout.sheetWidth() << "x" << layout.sheetHeight() << " pixels, more than "
                     << StoryboardOptions::MaximumSheetSide << " a side: give a longer --every or a smaller --size.";
        return 1;
    }
    Log::info() << "Drawing a storyboard of " << times.size() << " pictures, one every " << _options.every << " s from "
                << start << " s, into " << _options.file << ".";

    RgbaImage sheet(static_cast<int>(layout.sheetWidth()), static_cast<int>(layout.sheetHeight()), Background);
    RenderTarget target(_width, _height, _samples);
    target.setLabel("storyboard target");
    PixelReadback readback(_width, _height, 1);
    // The grid a capture of the whole film at its default rate draws on, so that each picture
    // is that capture's frame at the picture's time.
    const StepGrid grid = StepGrid::through(start, CaptureOptions{}.fps);
    CaptureProgress progress(static_cast<std::int64_t>(times.size()), isatty(STDOUT_FILENO) != 0);
    for (int i = 0; i < layout.count(); ++i) {
        const double time = times[static_cast<std::size_t>(i)];
        // drawAt() draws into whatever framebuffer is bound, so the target is bound anew for each
        // picture.
        target.bind();
        film.drawAt(grid, grid.stepAt(time));
        target.resolve();
        readback.start(target.resolvedFramebuffer());
        const StoryboardLayout::Point panel = layout.panel(i);
        // Each readback is finished in the same round that started it, so the pixels placed on
        // panel i are those of time i.
        sheet.placeFlipped(readback.finishOldest(), _width, _height, panel.x, panel.y);
        const StoryboardLayout::Point label = layout.label(i);
        PixelFont::draw(sheet, storyboardLabel(time), label.x, label.y, layout.labelScale(), LabelColour);
        progress.frameDone(i + 1, time);
    }

    std::string whyNot;
    if (!writePng(_options.file, sheet, whyNot)) {
        Log::error() << "Cannot write the storyboard " << _options.file << ": " << whyNot << ".";
        return 1;
    }
    Log::info() << "Wrote the storyboard " << _options.file << ": " << times.size() << " pictures on " << sheet.width()
                << "x" << sheet.height() << " pixels.";
    return 0;
}
