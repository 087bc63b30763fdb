#pragma once
// How a model's last run ended, as the model saw it end.

#include "simulator/export.h"

enum RunEnd : int {
    RunEndNone = 0,      // no run has ended since the model was made
    RunEndFinished = 1,  // it reached its finish time
    // The model stopped it: a stop instruction, or an instruction or the
    // integration method that reported an error in the log.
    RunEndStopped = 2,
    // An error ended it: the run could not start, the engine caught an
    // error, or a variable became infinite or NaN.
    RunEndFailed = 3,
    RunEndInterrupted = 4,  // a stop request or a breakpoint ended it
};

// The RunEnd of the model's last run; RunEndNone for an unknown model.
KVX_SIMULATOR_API int GetModelRunEnd(int model);
