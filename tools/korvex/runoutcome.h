#pragma once
// When the driver counts a run as normal.

#include <algorithm>
#include <cmath>

// Only a run whose last recorded time is the finish time, within the
// rounding of summed steps: short of it the run stopped on an error, past it
// the method stepped beyond the run and its last states belong to no asked-for
// time.
inline bool EndedAtFinish(double lastTime, double finish)
{
    const double tolerance = 1e-9 * std::max(1.0, std::fabs(finish));
    return std::isfinite(lastTime) && std::fabs(lastTime - finish) <= tolerance;
}
