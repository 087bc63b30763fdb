#pragma once
// When the driver counts a run as normal.

#include <algorithm>
#include <cmath>

#include "simulator/model/runend.h"

// The simulator's time at the end of the run is the finish time, within the
// rounding of summed steps: short of it the run stopped early, past it the
// method stepped beyond the run and its last states belong to no asked-for
// time. (The last recorded sample is no measure: with an output grid it is
// the first step after the last grid point.) The allowance is a small part
// of the run's span too, so a run too short to step through (a finish time
// of 1e-320) is not taken as one that ended at its finish time.
inline bool EndedAtFinish(double lastTime, double start, double finish)
{
    const double tolerance = std::min(1e-9 * std::max(1.0, std::fabs(finish)), 1e-3 * std::fabs(finish - start));
    return std::isfinite(lastTime) && std::fabs(lastTime - finish) <= tolerance;
}

// Only a run that the model reports finished, and whose time ended at the
// finish time: an error at the last step ends a run there too.
inline bool RunIsNormal(int runEnd, double lastTime, double start, double finish)
{
    return runEnd == RunEndFinished && EndedAtFinish(lastTime, start, finish);
}

// What ended a run that is not normal, for the driver's message.
inline const char* RunEndText(int runEnd)
{
    switch (runEnd) {
    case RunEndFinished: return "the run finished";
    case RunEndStopped: return "the model stopped the run";
    case RunEndFailed: return "the run ended in an error";
    case RunEndInterrupted: return "the run was interrupted";
    default: return "the run did not end";
    }
}
