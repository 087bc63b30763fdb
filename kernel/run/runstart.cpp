#include "kernel/run/runstart.h"

#include "kernel/constraints/constraintsolver.h"
#include "kernel/events/statefulinstructions.h"
#include "kernel/instruction.h"
#include "kernel/methods/integrationmethod.h"
#include "kernel/run/runend.h"
#include "kernel/run/runfailure.h"
#include "kernel/run/runreach.h"
#include "kernel/run/runservices.h"
#include "kernel/scopedvalue.h"
#include "kernel/simulator.h"
#include "kernel/steadystate/steadystateanalysis.h"
#include "kernel/systems/continuoussystem.h"
#include "kernel/systems/discretesystem.h"

void RunStart::ResetRunState()
{
    s.time = s.startTime;
    s.initializing = 1;
    s.initialCalculation = 1;
    s.stopRequested = 0;
    s.evaluationFailed = 0;
    s.majorStep = 1;
    s.randomSeeded = 0;
    s.eventPending = 0;
    s.resetPending = 0;
    s.pendingResets.RemoveAll();
    s.pendingResets.growBy = 1;
    s.rememberedTime = s.time;
}

void RunStart::BuildSampledSystems()
{
    MyCArray<DiscreteSystem*>& sampled = s.sampledSystems;
    sampled.RemoveAll();
    sampled.growBy = 1;
    for (int i = 0; i < s.discreteSystems.count; ++i) {
        DiscreteSystem* system = s.discreteSystems[i];
        if (!system || system->triggered) continue;
        int at = sampled.count;
        for (int j = 0; j < sampled.count; ++j) {
            if (sampled[j]->orderNumber > system->orderNumber) {
                at = j;
                break;
            }
        }
        sampled.InsertAt(at, system);
    }
}

int RunStart::PreInitialize()
{
    // The states are allocated and the first samples scheduled again: no
    // start made before stands.
    s.initializedStartKept = 0;
    if (!(s.finishTime > s.startTime)) {
        Simulator::ShowErrorMessage("Initialization error, Finish time should be larger than start time");
        RunEnd(s).EndSimulation();
        return 0;
    }
    s.ClearDiscreteSystemsCache();
    int changed = StatefulInstructions(s).AppendUpdateInstructions();
    ResetRunState();
    StatefulInstructions(s).ResetStateEvents();
    s.crossedEvents.RemoveAll();
    s.crossedEvents.growBy = 1;
    if (s.stateEvents.count > 0) s.crossedEvents.SetSize(0, s.stateEvents.count);

    MyCArray<DiscreteSystem*>& discrete = s.discreteSystems;
    s.continuousSystem->FreeStateSegments();
    for (int i = 0; i < discrete.count; ++i)
        if (discrete[i]) discrete[i]->FreeStateSegments();
    RunServices(s).BindUserDlls();
    if (s.stopRequested) {
        RunEnd(s).EndSimulation();
        return 0;
    }
    s.continuousSystem->AllocateStateVectors();
    for (int i = 0; i < discrete.count; ++i)
        if (discrete[i]) discrete[i]->AllocateStateVectors();
    for (int i = 0; i < discrete.count; ++i)
        if (discrete[i] && discrete[i]->ScheduleFirstSample()) changed = 1;
    BuildSampledSystems();
    s.preInitialized = 1;
    if (s.steadyStateAnalysis && SteadyStateAnalysis(s).InsertSteadyStateInstructions()) changed = 1;
    if (changed && s.warp) {
        s.continuousSystem->CompileInstructions();
        for (int i = 0; i < discrete.count; ++i)
            if (discrete[i]) discrete[i]->CompileInstructions();
    }
    return 1;
}

int RunStart::Initialize()
{
    s.everythingOk = 1;
    s.stepCount = 0;
    s.initializedStartKept = 0;
    ++s.continuousSystem->runSerial;
    // The method may have run another Simulator's problem since it was set.
    if (s.integrationMethod) s.integrationMethod->SetProblem(&s.continuousSystem->problem);
    if (!RunReach(s).Check()) {
        // As a refused start always has: the exit list runs, the run ends.
        RunEnd(s).EndSimulation();
        return 0;
    }
    try {
        if (!s.preInitialized) {
            if (!PreInitialize()) return 0;
            s.preInitialized = 1;
        }
        s.continuousSystem->ZeroVectors();
        s.InitialCondsToStates();
        StatefulInstructions(s).ReseedNoise();
        if (!RunServices(s).InitializeUserDllRun()) {
            s.everythingOk = 0;
            RunEnd(s).ReleaseRunResources();
            return 0;
        }
        ResetRunState();
        s.CalcInit();
        // A run error of the start list (its message is in the log) or of
        // the start's first evaluation: the start cannot be made.
        if (s.evaluationFailed) {
            RunEnd(s).EndSimulation();
            return 0;
        }
        s.InitialCondsToStates();
        StatefulInstructions(s).ReseedNoise();
        if (!InitialModelCalculation(0) || s.evaluationFailed) {
            RunEnd(s).EndSimulation();
            return 0;
        }
        if (s.hasEvents || s.constraintSolver) s.RememberState();
        // The time delays' flag is spent by the first start (their update
        // was appended then); the delays themselves still need their trial
        // evaluations told from the major ones, or a method whose stages run
        // as major steps prunes their history at stage times out of order.
        if (s.hasEvents || s.timeDelayUpdatePending || s.timeDelays.count > 0) s.majorStepsRequired = 1;
        if (s.constraintSolver && !s.constraintSolver->InitialSolve()) {
            RunEnd(s).EndSimulation();
            return 0;
        }
        s.initializing = 0;
        s.initialCalculation = 0;
        s.continuousSystem->progress.Restart(s.time, s.finishTime);
        s.continuousSystem->chatter.Restart();
        s.continuousSystem->runaway.Restart();
        s.continuousSystem->stepKindOf = nullptr;
        s.initializedStart = InitializedStart::Of(s);
        s.initializedStartKept = 1;
        return 1;
    } catch (...) {
        kernel::ReportRunFailure(s);
        // The libraries that were told about the run are told that it ended,
        // and the table files are closed; the exit list does not run.
        RunEnd(s).ReleaseRunResources();
        return 0;
    }
}

int RunStart::InitialModelCalculation(int reinitialize)
{
    for (int i = 0; i < s.holds.count; ++i) s.holds[i]->Execute();
    RunServices(s).InitialUserDllCalls();
    if (!s.continuousSystem->InitialModelCalculation(reinitialize)) {
        Simulator::ShowErrorMessage(s.integrationMethod ? "Error Initializing Simulator"
                                                        : "No integration method set yet");
        return 0;
    }
    bool sampled = false;
    for (int i = 0; i < s.discreteSystems.count; ++i)
        if (s.discreteSystems[i]) {
            s.discreteSystems[i]->PrepareRun();
            sampled = true;
        }
    // The sample at the start comes after the method took its rates there:
    // the rates and the outputs are made again with what the sample wrote,
    // and the method starts again from them without evaluating anything
    // itself, or its first step would use the values of before it. The
    // start and input lists are not run again: each runs once at the start.
    // A start that already failed is not evaluated again (its error would
    // be said twice).
    if (sampled && s.integrationMethod && !s.stopRequested) {
        kernel::ScopedValue<int> starting(s.initialCalculation, 1);
        s.majorStep = 1;
        s.CalcDynamic();
        if (!s.integrationMethod->ReInitialize(1, 0)) return 0;
        s.majorStep = 1;
        s.CalcOutput();
    }
    return 1;
}
