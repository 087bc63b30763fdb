/*
 * Reads the texts held by two watches of the continuous system and returns them as one string,
 * leaving both watches unchanged.
 */
#include "kernel/run/runwarning.h"

#include "kernel/simulator.h"
#include "kernel/systems/continuoussystem.h"

namespace kernel {

std::string DoubtfulRunWarning(const Simulator& s)
{
    if (!s.continuousSystem) return std::string();
    const std::string& chatter = s.continuousSystem->chatter.Warning();
    const std::string& runaway = s.continuousSystem->runaway.Warning();
    // With at most one text present, plain concatenation gives that text without a stray
    // separator.
    if (chatter.empty() || runaway.empty()) return chatter + runaway;
    return chatter + "; " + runaway;
}

}  // namespace kernel
