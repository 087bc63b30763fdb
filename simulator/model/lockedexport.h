#pragma once
// An export that reads or changes what a run uses while the run may go on
// (plots a run draws into, the results a series appends to) acts under the
// simulation lock, which the run loop hands over between two steps: a change
// or a read waits for it up to kExportChangeLockMs, drawing and zooming up
// to kExportDrawLockMs; without it the export gives its neutral value and
// leaves everything as it was.

#include "platform/simulationlock.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/model/guardedexport.h"

inline constexpr int kExportChangeLockMs = 5000;
inline constexpr int kExportDrawLockMs = 500;

template <typename Result, typename Body>
Result LockedExport(int waitMs, Result neutral, Body body)
{
    return GuardedExport(neutral, [&]() -> Result {
        platform::SingleLock lock(GlobalSimulationMutex());
        if (!lock.Lock(waitMs)) return neutral;
        return body();
    });
}

template <typename Body>
void LockedExport(int waitMs, Body body)
{
    GuardedExport([&] {
        platform::SingleLock lock(GlobalSimulationMutex());
        if (lock.Lock(waitMs)) body();
    });
}
