#pragma once
// The run of the fuzz targets that load models or experiments: a few steps,
// each of which must advance the time when it returns "go on". A step that
// finds an event goes back to its time and the next one fires it there, so a
// few steps in a row may stay at one time; more would be a run loop that
// never ends, and abort as a finding.

#include <cstdio>
#include <cstdlib>

#include "kernel/simulator.h"

namespace fuzz {

constexpr int maxSteps = 30;
constexpr int maxStalledSteps = 4;

inline void RunAFewSteps(Simulator& s, double start, double finish)
{
    if (!s.Initialize(start, finish)) return;
    int stalled = 0;
    for (int step = 0; step < maxSteps; ++step) {
        const double before = s.time;
        if (!s.OneSimulationStep()) return;
        stalled = s.time > before ? 0 : stalled + 1;
        if (stalled > maxStalledSteps) {
            std::fprintf(stderr, "%d steps at time %g made no progress\n", stalled, before);
            std::abort();
        }
    }
    s.TerminateSimulation();
}

}  // namespace fuzz
