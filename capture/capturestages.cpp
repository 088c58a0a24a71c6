/*
 * Words the seconds gathered for each stage as whole percentages of the run. The shares need not
 * add up to 100, because drawing and writing overlap on two threads and each share is rounded.
 */
#include "capture/capturestages.h"

#include <cmath>
#include <sstream>

namespace {

// Indexed by stage alongside `_seconds`, so the order here must follow the stages' own.
constexpr std::array<const char*, CaptureStages::Count> Names
    = {"drawing", "reading back", "converting", "encoding pictures", "mixing sound", "encoding sound"};

// 3 s of 12 s gives 25; a run of no length gives 0 instead of a division by zero.
long percent(double part, double whole)
{
    return whole > 0.0 ? std::lround(100.0 * part / whole) : 0L;
}

} // namespace

std::string CaptureStages::describe(double wholeSeconds, double drawingWaited, double writerWaited) const
{
    std::ostringstream line;
    line.precision(1);
    line << "Capture stages, share of its " << std::fixed << wholeSeconds << " s:";
    for (std::size_t stage = 0; stage < Count; ++stage) {
        line << (stage == 0 ? " " : ", ") << Names[stage] << " " << percent(_seconds[stage], wholeSeconds) << " %";
    }
    line << "; drawing waited " << percent(drawingWaited, wholeSeconds) << " % for the writer, the writer "
         << percent(writerWaited, wholeSeconds) << " % for pictures.";
    return line.str();
}
