// The Simulator's warp switch.

#include <cfenv>

#include "kernel/simulator.h"
#include "kernel/systems/continuoussystem.h"
#include "kernel/systems/discretesystem.h"

namespace {

void CompileAllLists(Simulator& simulator)
{
    if (simulator.continuousSystem) simulator.continuousSystem->CompileInstructions();
    for (int i = 0; i < simulator.discreteSystems.count; ++i)
        if (simulator.discreteSystems[i]) simulator.discreteSystems[i]->CompileInstructions();
}

}  // namespace

void Simulator::SetWarp(int on)
{
    std::feclearexcept(FE_ALL_EXCEPT);
    // Stored before the lists are compiled, so CompileInstructions already runs under the new
    // value; switching off compiles nothing.
    warp = on;
    if (on) CompileAllLists(*this);
}

void Simulator::InitializeWarp()
{
    // Floating-point exception flags are sticky: those raised by earlier arithmetic stay set until
    // cleared.
    std::feclearexcept(FE_ALL_EXCEPT);
    CompileAllLists(*this);
}

void Simulator::TerminateWarp() { std::feclearexcept(FE_ALL_EXCEPT); }
