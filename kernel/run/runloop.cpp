#include "kernel/run/runloop.h"

#include <cmath>
#include <string>
#include <vector>

#include "kernel/events/eventfiring.h"
#include "kernel/events/eventinstructions.h"
#include "kernel/events/firingheading.h"
#include "kernel/methods/integrationmethod.h"
#include "kernel/run/runend.h"
#include "kernel/run/runfailure.h"
#include "kernel/run/chatterwatch.h"
#include "kernel/run/runreach.h"
#include "kernel/run/stepprogress.h"
#include "kernel/scopedvalue.h"
#include "kernel/simulator.h"
#include "kernel/systems/continuoussystem.h"
#include "platform/cnumbers.h"

namespace {

// The stop flag put aside while a list runs for the point a stop was
// requested at, so that nothing in it takes the stop for its own (a loop
// of the list would end early); the stop holds again afterwards.
class StopPause {
public:
    explicit StopPause(Simulator& simulator) : s(simulator), held(simulator.stopRequested.exchange(0)) {}
    ~StopPause() { s.stopRequested = held | s.stopRequested.load(); }
    StopPause(const StopPause&) = delete;
    StopPause& operator=(const StopPause&) = delete;

private:
    Simulator& s;
    int held;
};

}  // namespace

int RunLoop::FireEventsAndReInitialize()
{
    int fired = s.FirePendingEvents();
    // Where the fired crossings' signals head, before the re-initialisation
    // gives them their previous values.
    if (fired == 0) kernel::ProbeFiredHeadings(s);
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
    // Which crossings fire: those located, less those that turned back, and
    // those due at the same time.
    if (s.eventPending) kernel::CheckDueCrossings(s);
    // The state events that fire now, for the watch on their spacing.
    std::vector<int>& firing = s.continuousSystem->firingEvents;
    firing.clear();
    kernel::ChatterWatch& chatter = s.continuousSystem->chatter;
    for (int i = 0; i < s.stateEvents.count; ++i) {
        const auto* e = static_cast<rstInstruction*>(s.stateEvents[i]);
        if (e->fireRequested) firing.push_back(i);
        if (e->turnedBack && chatter.EventTurnedBack(i, s.time)) {
            chatter.SetWarning(kernel::EventChatterWarning(i, s.time));
            Simulator::ShowWarningMessage(chatter.Warning().c_str());
        }
    }
    FireEventsAndReInitialize();
    // Whether the firing reset states: one that cannot be told apart from
    // the one before ends the run only then (a ball whose landing found no
    // crossing of its own would be sent through the ground); firings that
    // move nothing (an event on a sliding mode that chatters) go on.
    const bool resets = !resetBefore && s.resetPending;
    if (resets) FireEventsAndReInitialize();
    for (int i : firing) {
        const auto* e = static_cast<rstInstruction*>(s.stateEvents[i]);
        chatter.EventFired(i);
        if (!s.stopRequested &&
            !s.continuousSystem->progress.Fired(i, s.time, e->locatedWithin, e->firedUnresolved == 0 || !resets)) {
            // The run ends at the next call, as at a stop of the model.
            Simulator::ShowErrorMessage(NoProgressMessage("events pile up there: the firings of an event come ever "
                                                          "closer, until the location can no longer tell them apart "
                                                          "(a ball at its Zeno time)")
                                            .c_str());
            s.stopRequested = 1;
            break;
        }
    }
    s.eventPending = 0;
    s.resetPending = 0;
    // The next location goes back to the state after the firing, not to the
    // one before it, which would undo the resets just performed.
    s.RememberState();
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
    system.stepRejected = 0;
    system.stepTakenBack = 0;
    const double start = s.time;
    s.integrationMethod->Step();
    // The states and the time are those of a point where the model has no
    // solution, and no results are recorded for it.
    if (system.loopFailed) {
        system.ReturnToStepStart();
        system.stepTakenBack = 1;
        return;
    }
    // A step the time cannot tell from rounding (t + h == t at worst) moved
    // the states by a step the time did not make. A step to a chosen time
    // (event location, the last step to the finish time) may be as short as
    // it has to be.
    if (!s.stopRequested && !s.integrationMethod->insideDesiredStep && s.time < s.finishTime &&
        MethodChoosesItsSteps() && !kernel::StepResolved(start, s.time)) {
        Simulator::ShowErrorMessage(
            kernel::UnresolvedStepMessage(s.integrationMethod->GetName(), start, s.time - start,
                                          s.finishTime - s.startTime)
                .c_str());
        s.stopRequested = 1;
        system.stepRejected = 1;
    }
    // A rejected step leaves the run where the step began, with the model's
    // values of that point.
    if (system.stepRejected) {
        system.ReturnToStepStart();
        s.CalculateOnce(1);
    }
}

bool RunLoop::MethodChoosesItsSteps()
{
    ContinuousSystem& system = *s.continuousSystem;
    if (system.stepKindOf != s.integrationMethod) {
        system.stepKindOf = s.integrationMethod;
        system.methodChoosesSteps = ChoosesItsSteps(s.integrationMethod);
    }
    return system.methodChoosesSteps;
}

int RunLoop::KeepsProgressing(bool withEvents)
{
    ContinuousSystem& system = *s.continuousSystem;
    if (!system.progress.StepEnded(s.time, withEvents))
        return EndWithoutProgress(platform::StringFormatC(
            "events pile up there: %d steps with events in a row came closer than rounding can tell apart",
            kernel::kUnresolvedEventSteps));
    // Chatter and runaways are told, not ended; a fixed step does not
    // shrink into chatter, nor has it an error control to outrun.
    if (!MethodChoosesItsSteps()) return 1;
    kernel::ChatterWatch& chatter = system.chatter;
    kernel::RunawayWatch& runaway = system.runaway;
    const double* x = s.GetKorvexIndepStates();
    // A step with events (whose resets move states by no rate) is passed
    // over: the next step is measured from its end.
    if (withEvents) {
        chatter.PassOver(s.time, x, s.GetKorvexIndepRates(), system.nIndep);
        runaway.PassOver(x, system.nIndep, s.GetKorvexIndepRates());
        return 1;
    }
    if (chatter.StepEnded(s.time, x, s.GetKorvexIndepRates(), system.nIndep)) {
        chatter.SetWarning(kernel::ChatterWarning(chatter.State(), s.time));
        Simulator::ShowWarningMessage(chatter.Warning().c_str());
    }
    double absolute = 0.0, relative = 0.0;
    StepTolerances(s.integrationMethod, absolute, relative);
    if (runaway.StepEnded(x, system.nIndep, absolute, s.GetKorvexIndepRates())) {
        const int i = runaway.State();
        runaway.SetWarning(kernel::RunawayWarning(i, s.time, absolute, x[i], runaway.Before()));
        Simulator::ShowWarningMessage(runaway.Warning().c_str());
    }
    return 1;
}

std::string RunLoop::NoProgressMessage(const std::string& why) const
{
    return platform::StringFormatC("Simulation error: the run makes no progress at time %.17g: %s", s.time,
                                   why.c_str());
}

int RunLoop::EndWithoutProgress(const std::string& why)
{
    Simulator::ShowErrorMessage(NoProgressMessage(why).c_str());
    s.stopRequested = 1;
    RunEnd(s).EndSimulation();
    return 0;
}

int RunLoop::OneSimulationStep()
{
    const int going = OneOutputStep();
    // A pass that met a run error (a firing's evaluation, a step inside the
    // output grid) left a point that is no whole row: the run ends before it.
    if (going != 0 && s.evaluationFailed) {
        RunEnd(s).EndSimulation();
        return 0;
    }
    return going;
}

int RunLoop::OneOutputStep()
{
    try {
        // Events detected by the last call fire now, without advancing the
        // time, so that the results hold the values before and after them.
        if (s.hasEvents && (s.eventPending || s.resetPending)) {
            FireEvents();
            ++s.stepCount;
            // The states a firing reset moved by no rate: the next step is
            // measured from here.
            s.continuousSystem->chatter.PassOver(s.time, s.GetKorvexIndepStates(), s.GetKorvexIndepRates(),
                                              s.continuousSystem->nIndep);
            s.continuousSystem->runaway.PassOver(s.GetKorvexIndepStates(), s.continuousSystem->nIndep,
                                                 s.GetKorvexIndepRates());
            return 1;
        }

        if (!s.outputAfterEach) {
            const double before = s.time;
            int b = NormalStep();
            const bool withEvents = s.eventPending || s.resetPending;
            if (s.hasEvents && b == 1) {
                LocateAndRemember();
                // An event placed back where the step began (a time event at
                // the start time) is at the point recorded last: it fires
                // now, so that its time gets two rows, not a third.
                if (s.time == before && (s.eventPending || s.resetPending) && !s.stopRequested) FireEvents();
            }
            // A call that ends the run (at the finish time, on a stop) counts
            // no step: the events stamped by the last step stay current, so
            // that a continued run still detects a crossing in its first step.
            if (b != 0) ++s.stepCount;
            if (b == 1 && !KeepsProgressing(withEvents)) return 0;
            return b;
        }

        if (s.stopRequested) {
            RunEnd(s).EndSimulation();
            return 0;
        }
        // The grid point after the time reached; a step that lands exactly
        // on it does not end the call. A caller waiting to stop the run ends
        // it after the step it is on too: tiny steps may take hours to reach
        // the grid point, and the stop would wait for them.
        const double k = std::trunc((s.time - s.startTime) / s.outputAfterEachTime) + 1.0;
        const double target = s.startTime + k * s.outputAfterEachTime;
        int b = 1;
        while (!s.stopRequested && b == 1 && !s.eventPending && !(s.time > target)) {
            b = NormalStep();
            const bool withEvents = s.eventPending || s.resetPending;
            if (s.hasEvents && b == 1) {
                if (!s.eventPending) {
                    s.RememberState();
                    if (s.resetPending) {
                        FireEventsAndReInitialize();
                        s.resetPending = 0;
                        s.RememberState();
                    }
                } else {
                    LocateAndRemember();
                    FireEvents();
                }
            }
            if (b != 0) ++s.stepCount;
            if (b == 1 && !KeepsProgressing(withEvents)) return 0;
            if (s.stopWaiters.load(std::memory_order_relaxed)) break;
        }
        if (s.hasEvents && b == 1) LocateAndRemember();
        return b;
    } catch (...) {
        kernel::ReportRunFailure(s);
        return 0;
    }
}

// The finish time is reached at it, or short of it by what summed steps
// leave: less than a step the time can resolve (kernel/run/stepprogress.h)
// and a tiny share of the last step. Any longer remainder (a time event just
// before the finish cut the step there) is one more step: the methods land
// their last step on the finish time. A step set larger than the whole run
// is measured by the run.
int RunLoop::FinishTimeReached()
{
    if (s.time >= s.finishTime) return 1;
    const double h = s.integrationMethod ? std::fmin(s.integrationMethod->GetLastStepSize(), s.finishTime - s.startTime)
                                         : 0.0;
    return h > 0.0 && s.finishTime - s.time <= 1e-6 * h && !kernel::StepResolved(s.time, s.finishTime);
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
            // A run the steps carried past its finish time did not end there.
            if (!s.stopRequested && s.time > s.finishTime && kernel::StepResolved(s.finishTime, s.time)) {
                Simulator::ShowErrorMessage(
                    platform::StringFormatC("Simulation error: the run passed its finish time %.17g: it is at time %.17g",
                                            s.finishTime, s.time)
                        .c_str());
                s.stopRequested = 1;
            }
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
        // A method of fixed steps starts from the rates of the last
        // evaluation, made before these inputs: where they changed (a step
        // input switching on the step's start), the step starts from rates
        // that see them, or it would take the input of before the switch
        // for one more stage.
        if (s.continuousSystem->CalcStepInputs() && !s.stopRequested && !MethodChoosesItsSteps())
            s.continuousSystem->RefreshStepStartRates();
        if (stopped()) return 0;
        const double start = s.time;
        MethodStep();
        if (s.stopRequested && s.time > start && !s.evaluationFailed) {
            // The step reached a point before the stop (a "stop" of the
            // model, a method that failed there): its outputs are made too,
            // so that the point is recorded whole as the run's last. A point
            // whose evaluation met a run error is no row (evaluationFailed).
            StopPause paused(s);
            s.CalcOutput();
        }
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
        if (s.continuousSystem) {
            s.continuousSystem->progress.Restart(s.time, s.finishTime);
            s.continuousSystem->chatter.Forget();
        }
        if (s.integrationMethod) s.integrationMethod->ReInitialize(1, 0);
    } catch (...) {
        kernel::ReportRunFailure(s);
    }
}
