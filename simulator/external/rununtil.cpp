/*
 * Begins a run, or carries on one under way, and steps it towards the target time on the caller's
 * thread. The lock is held for one step at a time, and every return made while holding it releases
 * it first. The first step is made before the time is looked at.
 */
#include "simulator/external/rununtil.h"

ExternalRunResult RunExternalUntilTime(ExternalRunSteps& model, double& time, int lockWaitMs)
{
    if (!model.Lock(lockWaitMs)) return ExternalRunBusy;
    switch (model.RunState()) {
    case 0:
    case 3:
        if (!model.BeginRun()) {
            // The state is set to finished before EndRun, so the next command tries to begin a run
            // again.
            model.SetRunState(3);
            model.EndRun();
            model.Unlock();
            return ExternalRunNotRun;
        }
        break;
    case 2:
        model.Unlock();
        return ExternalRunNotRun;
    default:
        break;
    }
    int goesOn = model.Step();
    model.Unlock();
    // At the finish time one more step ends the run.
    while (goesOn && (model.Time() < time || model.FinishReached())) {
        if (!model.Lock(lockWaitMs)) return ExternalRunBusy;
        if (model.CheckBreakPoints()) {
            model.SetRunState(2);
            model.EndRun();
        }
        // A user's stop between two steps has ended the run already.
        if (model.RunState() == 2) {
            time = model.Time();
            model.Unlock();
            return ExternalRunDone;
        }
        goesOn = model.Step();
        model.Unlock();
    }
    time = model.Time();
    return ExternalRunDone;
}
