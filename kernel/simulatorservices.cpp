// The Simulator's members used by instructions and systems: the random
// seed, the registries of the noise and MATLAB instructions, the delay
// updates and the steady-state feed.

#include <chrono>
#include <thread>

#include "kernel/events/statefulinstructions.h"
#include "kernel/simulator.h"
#include "kernel/systems/continuoussystem.h"
#include "platform/crand.h"

// Without the clock the seed would repeat run after run: the C library's
// processor clock hardly moves in 1 ms, so a monotonic wall clock is used.
void Simulator::SeedRandomGenerator(int seed)
{
    if (randomSeeded) return;
    unsigned value = static_cast<unsigned>(seed);
    if (seed == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
        value = static_cast<unsigned>(ticks ^ (ticks >> 32));
    }
    platform::srand(value);
    randomSeeded = 1;
}

void Simulator::AnalyzeSteadyState() { continuousSystem->AnalyzeSteadyState(); }

void Simulator::RegisterRandomInstruction(Instruction* instruction) { randomInstructions.Add(instruction); }

void Simulator::RegisterMatlabInstruction(Instruction* instruction) { matlabInstructions.Add(instruction); }

void Simulator::UpdateDelayInstructions() { StatefulInstructions(*this).UpdateDelays(); }

void Simulator::UpdateTimeDelayInstructions() { StatefulInstructions(*this).UpdateTimeDelays(); }
