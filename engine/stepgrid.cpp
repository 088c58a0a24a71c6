/*
 * Picks the origin of a fixed-step time grid and turns show times back into step numbers.
 */
#include "engine/stepgrid.h"

#include <cmath>

StepGrid StepGrid::through(double time, double rate)
{
    const double steps = time * rate;
    if (std::abs(steps - std::round(steps)) <= 1e-6) {
        return {0.0, rate};
    }
    return {time, rate};
}

std::int64_t StepGrid::stepAt(double time) const
{
    return std::llround((time - origin) * rate);
}
