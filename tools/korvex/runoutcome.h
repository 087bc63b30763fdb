#pragma once
// When the driver counts a run as normal.

#include "simulator/model/runend.h"

// The run loop's own report: a run is finished when the run loop ended it at
// its finish time by its own rule (at it, or short of it by no more than a
// step the time cannot resolve), with no stop and no error. The driver has
// no rule of its own for the time a run ended at, so that it never counts a
// run the run loop ended a hair short as finished, nor refuses one the run
// loop finished.
inline bool RunIsNormal(int runEnd) { return runEnd == RunEndFinished; }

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
