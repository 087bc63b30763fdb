#pragma once
// The warning a run gave that makes its result doubtful, for a caller that
// judges the run (the command-line driver repeats it in its verdict): chatter
// (chatterwatch.h) and a runaway (runawaywatch.h), joined by "; " where the
// run gave both. "" where the run gave none.

#include <string>

#include "kernel/export.h"

class Simulator;

namespace kernel {

KVX_KERNEL_API std::string DoubtfulRunWarning(const Simulator& s);

}  // namespace kernel
