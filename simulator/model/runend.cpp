/*
 * Reduces the flags a run leaves behind to one stored verdict, which the export reads back through
 * the model's handle. The model's own failure outranks a stop request, and the engine's flags
 * count only when neither applies.
 */
#include "simulator/model/runend.h"

#include "kernel/simulator.h"
#include "simulator/model/guardedexport.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"

void Model::JudgeRunEnd()
{
    RunEnd end = RunEndFinished;
    if (runFailed) {
        end = RunEndFailed;
    } else if (runState == RunStopRequested) {
        end = RunEndInterrupted;
    } else {
        // The engine ends a run at its finish time with neither flag set.
        const Simulator* s = SimulatorFromIndex(simulator);
        // Tested before stopRequested, so a run with both an error and a stop counts as failed.
        if (!s || !s->everythingOk)
            end = RunEndFailed;
        else if (s->stopRequested)
            end = RunEndStopped;
    }
    // Cleared once judged, so this failure does not carry over into the next verdict.
    runFailed = 0;
    runEnd = end;
}

KVX_SIMULATOR_API int GetModelRunEnd(int model)
{
    return GuardedExport(static_cast<int>(RunEndNone), [&]() -> int {
        const Model* m = ModelFromIndex(model);
        return m ? m->GetRunEnd() : RunEndNone;
    });
}
