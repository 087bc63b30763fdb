#pragma once
// When the driver counts a run as normal.

#include <algorithm>
#include <cmath>

#include "simulator/model/runend.h"

// The simulator's time at the end of the run is the finish time, within the
// rounding of summed steps: short of it the run stopped early, past it the
// method stepped beyond the run and its last states belong to no asked-for
// time. (The last recorded sample is no measure: with an output grid it is
// the first step after the last grid point.)
inline bool EndedAtFinish(double lastTime, double finish)
{
    const double tolerance = 1e-9 * std::max(1.0, std::fabs(finish));
    return std::isfinite(lastTime) && std::fabs(lastTime - finish) <= tolerance;
}

// Only a run that the model reports finished, and whose time ended at the
// finish time: an error at the last step ends a run there too.
inline bool RunIsNormal(int runEnd, double lastTime, double finish)
{
    return runEnd == RunEndFinished && EndedAtFinish(lastTime, finish);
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
