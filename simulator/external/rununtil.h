#pragma once
// Running a model up to a time for the external link, on the caller's
// thread, taking the simulation lock around each step so that plots and
// dialogs can take it between steps.

#include "simulator/external/externalclient.h"

// The model operations the run needs; the lock calls wrap the model's
// simulation lock.
class ExternalRunSteps {
public:
    virtual ~ExternalRunSteps() = default;
    virtual bool Lock(int timeoutMs) = 0;
    virtual void Unlock() = 0;
    virtual int RunState() = 0;  // 0 idle, 1 running, 2 stop requested, 3 finished
    virtual void SetRunState(int state) = 0;
    virtual int BeginRun() = 0;          // 1 begun
    virtual int Step() = 0;              // 1 while the run goes on
    virtual int CheckBreakPoints() = 0;  // 1 when a breakpoint fires
    virtual void EndRun() = 0;
    virtual double Time() = 0;
    virtual int FinishReached() = 0;  // 1 when the next step only ends the run
};

// Runs up to `time` and sets it to the time reached. A target already
// passed takes exactly one step. A run that reaches its finish time is
// ended, so that its state is finished; one that meets a breakpoint is
// ended with its state stop requested. A stop from outside, made between
// two steps, ends the run itself (Model::StopSimulation): the run goes no
// further. Busy when the lock could not be had (then
// `time` is left as it was: nothing may have run, or the run stopped part way
// with `time` not updated); NotRun when the run could not begin or a stop
// was pending.
ExternalRunResult RunExternalUntilTime(ExternalRunSteps& model, double& time, int lockWaitMs);
