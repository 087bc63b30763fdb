#pragma once
// The handler of a public run member that caught a model error: the error is
// reported and the run is marked as failed.

#include "kernel/engineoutput.h"
#include "kernel/simulator.h"

namespace kernel {

inline void ReportRunFailure(Simulator& simulator)
{
    ReportCaughtException();
    simulator.everythingOk = 0;
}

}  // namespace kernel
