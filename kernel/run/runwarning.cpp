#include "kernel/run/runwarning.h"

#include "kernel/simulator.h"
#include "kernel/systems/continuoussystem.h"

namespace kernel {

std::string DoubtfulRunWarning(const Simulator& s)
{
    return s.continuousSystem ? s.continuousSystem->chatter.Warning() : std::string();
}

}  // namespace kernel
