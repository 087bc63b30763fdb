#pragma once
// The plot-manager exports' access to what a run records into: changes of
// the recorded variables or runs refuse while a model records into the plot
// manager; reads wait for the run loop's hand-over between steps.

#include "platform/simulationlock.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/model/model.h"
#include "simulator/model/runuse.h"
#include "simulator/plots/plotmanager.h"

// A change of the recorded variables or runs, made under the simulation
// lock while no model records into the plot manager
// (simulator/model/runuse.h); the neutral result when refused.
template <typename Result, typename Change>
inline Result ChangeUnusedPlotManager(int plotManager, const char* what, Result neutral, Change change)
{
    if (!PlotManagerFromIndex(plotManager)) return neutral;
    platform::SingleLock lock(GlobalSimulationMutex());
    PlotManager* m = PlotManagerFromIndex(plotManager);
    if (!m || !LockPlotManagerUnused(lock, m, what)) return neutral;
    return change(*m);
}

template <typename Change>
inline void ChangeUnusedPlotManager(int plotManager, const char* what, Change change)
{
    ChangeUnusedPlotManager(plotManager, what, 0, [&](PlotManager& m) {
        change(m);
        return 0;
    });
}

// What reads the recorded runs waits for the run loop's hand-over between
// steps; nothing when the lock cannot be had.
template <typename Result, typename Read>
inline Result ReadPlotManager(int plotManager, Result neutral, Read read)
{
    if (!PlotManagerFromIndex(plotManager)) return neutral;
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!lock.Lock(kCommandLockWaitMs)) return neutral;
    PlotManager* m = PlotManagerFromIndex(plotManager);
    return m ? read(*m) : neutral;
}

