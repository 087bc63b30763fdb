#include "kernel/run/runloop.h"

#include <cmath>

#include "kernel/events/eventfiring.h"
#include "kernel/methods/integrationmethod.h"
#include "kernel/run/runend.h"
#include "kernel/run/runfailure.h"
#include "kernel/scopedvalue.h"
#include "kernel/simulator.h"
#include "kernel/systems/continuoussystem.h"

int RunLoop::FireEventsAndReInitialize()
{
    int fired = s.FirePendingEvents();
    // The flags are cleared before the re-initialisation, so that a reset it
    // requests (a "resint" on an event's pulse) is seen and performed by the
    // caller's second firing instead of waiting in the list.
    if (fired != -1) {
        s.eventPending = 0;
        s.resetPending = 0;
    }
    if (fired == 0 || (fired == 1 && s.integrationMethod->ReInitializeOnTimeEvent())) {
        kernel::ScopedValue<int> starting(s.initialCalculation, 1);
        s.integrationMethod->ReInitialize(1, 1);
    }
    return fired;
}

void RunLoop::FireEvents()
{
    int resetBefore = s.resetPending;
    FireEventsAndReInitialize();
    if (!resetBefore && s.resetPending) FireEventsAndReInitialize();
    s.eventPending = 0;
    s.resetPending = 0;
}

void RunLoop::LocateAndRemember()
{
    if (s.eventPending) s.LocateEventCrossing();
    s.RememberState();
}

int RunLoop::NormalStep() { return s.constraintSolver ? s.TakeConstrainedStep() : s.TakeStep(); }

void RunLoop::MethodStep()
{
    ContinuousSystem& system = *s.continuousSystem;
    system.KeepStepStart();
    system.loopFailed = 0;
    s.integrationMethod->Step();
    // The states and the time are those of a point where the model has no
    // solution, and no results are recorded for it.
    if (system.loopFailed) system.ReturnToStepStart();
}

int RunLoop::OneSimulationStep()
{
    try {
        // Events detected by the last call fire now, without advancing the
        // time, so that the results hold the values before and after them.
        if (s.hasEvents && (s.eventPending || s.resetPending)) {
            FireEvents();
            ++s.stepCount;
            return 1;
        }

        if (!s.outputAfterEach) {
            int b = NormalStep();
            if (s.hasEvents && b == 1) LocateAndRemember();
            ++s.stepCount;
            return b;
        }

        if (s.stopRequested) {
            RunEnd(s).EndSimulation();
            return 0;
        }
        // The grid point after the time reached; a step that lands exactly
        // on it does not end the call.
        const double k = std::trunc((s.time - s.startTime) / s.outputAfterEachTime) + 1.0;
        const double target = s.startTime + k * s.outputAfterEachTime;
        int b = 1;
        while (!s.stopRequested && b == 1 && !s.eventPending && !(s.time > target)) {
            b = NormalStep();
            if (s.hasEvents && b == 1) {
                if (!s.eventPending) {
                    s.RememberState();
                    if (s.resetPending) {
                        FireEventsAndReInitialize();
                        s.resetPending = 0;
                    }
                } else {
                    LocateAndRemember();
                    FireEvents();
                }
            }
            ++s.stepCount;
        }
        if (s.hasEvents && b == 1) LocateAndRemember();
        return b;
    } catch (...) {
        kernel::ReportRunFailure(s);
        return 0;
    }
}

// Times summed step by step drift by a few units in the last place, so a
// run can stop a hair short of its finish time; a remainder that is a tiny
// fraction of the last step is no step to take.
int RunLoop::FinishTimeReached()
{
    if (s.time >= s.finishTime) return 1;
    const double h = s.integrationMethod ? s.integrationMethod->GetLastStepSize() : 0.0;
    return h > 0.0 && s.finishTime - s.time <= 1e-6 * h;
}

int RunLoop::OneNormalSimulationStep()
{
    // Each part of the step ends the run when it requested a stop.
    auto stopped = [this] {
        if (!s.stopRequested) return false;
        RunEnd(s).EndSimulation();
        return true;
    };
    try {
        if (FinishTimeReached()) {
            // The end of a step towards a chosen time (event location) is
            // not the end of the run.
            if (s.integrationMethod && s.integrationMethod->insideDesiredStep) return 0;
            // An event still pending at the finish time fires before the
            // run ends, so that neither it nor the end-of-run actions are lost.
            if (!s.stopRequested && s.eventPending && s.hasEvents) {
                s.FirePendingEvents();
                s.eventPending = 0;
                s.resetPending = 0;
            }
            RunEnd(s).EndSimulation();
            return 0;
        }
        if (stopped()) return 0;
        if (!s.integrationMethod) {
            Simulator::ShowErrorMessage("No integration method set yet");
            return 0;
        }
        s.CalcInput();
        if (stopped()) return 0;
        MethodStep();
        if (stopped()) return 0;
        s.CalcOutput();
        if (stopped()) return 0;
        return 1;
    } catch (...) {
        kernel::ReportRunFailure(s);
        return 0;
    }
}

void RunLoop::AddTimeToFinishTime(double extra)
{
    try {
        if (FinishTimeReached()) s.finishTime = s.time + extra;
        if (s.integrationMethod) s.integrationMethod->ReInitialize(1, 0);
    } catch (...) {
        kernel::ReportRunFailure(s);
    }
}
