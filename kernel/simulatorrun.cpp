// The run protocol of the Simulator: the two-stage initialisation, the step
// of the run loop with its output grid, the end of a run, evaluating the
// model once and going back to a remembered state.

#include <cmath>

#include "kernel/constraints/constraintsolver.h"
#include "kernel/engineoutput.h"
#include "kernel/instruction.h"
#include "kernel/methods/integrationmethod.h"
#include "kernel/simulator.h"
#include "kernel/systems/continuoussystem.h"
#include "kernel/systems/discretesystem.h"
#include "kernel/systems/vectors.h"
#include "kernel/userdll/userdlllist.h"

namespace {

// Reports the error being handled and marks the run as failed.
void ReportFailure(Simulator* simulator)
{
    kernel::ReportCaughtException();
    simulator->everythingOk = 0;
}

}  // namespace

void Simulator::ResetRunState()
{
    time = startTime;
    initializing = 1;
    initialCalculation = 1;
    stopRequested = 0;
    majorStep = 1;
    randomSeeded = 0;
    eventPending = 0;
    resetPending = 0;
    pendingResets.RemoveAll();
    pendingResets.growBy = 1;
    rememberedTime = time;
}

void Simulator::BuildSampledSystems()
{
    sampledSystems.RemoveAll();
    sampledSystems.growBy = 1;
    for (int i = 0; i < discreteSystems.count; ++i) {
        DiscreteSystem* system = discreteSystems[i];
        if (!system || system->triggered) continue;
        int at = sampledSystems.count;
        for (int j = 0; j < sampledSystems.count; ++j) {
            if (sampledSystems[j]->orderNumber > system->orderNumber) {
                at = j;
                break;
            }
        }
        sampledSystems.InsertAt(at, system);
    }
}

int Simulator::PreInitialize()
{
    if (!(finishTime > startTime)) {
        ShowErrorMessage("Initialization error, Finish time should be larger than start time");
        EndSimulation();
        return 0;
    }
    ClearDiscreteSystemsCache();
    int changed = AppendUpdateInstructions();
    ResetRunState();
    ResetStateEvents();
    crossedEvents.RemoveAll();
    crossedEvents.growBy = 1;
    if (stateEvents.count > 0) crossedEvents.SetSize(0, stateEvents.count);

    continuousSystem->FreeStateSegments();
    for (int i = 0; i < discreteSystems.count; ++i)
        if (discreteSystems[i]) discreteSystems[i]->FreeStateSegments();
    BindUserDlls();
    if (stopRequested) {
        EndSimulation();
        return 0;
    }
    continuousSystem->AllocateStateVectors();
    for (int i = 0; i < discreteSystems.count; ++i)
        if (discreteSystems[i]) discreteSystems[i]->AllocateStateVectors();
    for (int i = 0; i < discreteSystems.count; ++i)
        if (discreteSystems[i] && discreteSystems[i]->ScheduleFirstSample()) changed = 1;
    BuildSampledSystems();
    preInitialized = 1;
    if (steadyStateAnalysis && InsertSteadyStateInstructions()) changed = 1;
    if (changed && warp) {
        continuousSystem->CompileInstructions();
        for (int i = 0; i < discreteSystems.count; ++i)
            if (discreteSystems[i]) discreteSystems[i]->CompileInstructions();
    }
    return 1;
}

int Simulator::Initialize(double start, double finish)
{
    startTime = start;
    finishTime = finish;
    return Initialize();
}

int Simulator::Initialize()
{
    everythingOk = 1;
    stepCount = 0;
    if (const char* refusal = UnsupportedModelFeature()) {
        ShowErrorMessage(refusal);
        return 0;
    }
    if (!CheckRunReach()) {
        // As a refused start always has: the exit list runs, the run ends.
        EndSimulation();
        return 0;
    }
    try {
        if (!preInitialized) {
            if (!PreInitialize()) return 0;
            preInitialized = 1;
        }
        continuousSystem->ZeroVectors();
        InitialCondsToStates();
        ReseedNoise();
        if (!InitializeUserDllRun()) {
            everythingOk = 0;
            ReleaseRunResources();
            return 0;
        }
        ResetRunState();
        CalcInit();
        InitialCondsToStates();
        ReseedNoise();
        if (!InitialModelCalculation(0)) {
            EndSimulation();
            return 0;
        }
        if (hasEvents || constraintSolver) RememberState();
        if (hasEvents || timeDelayUpdatePending) majorStepsRequired = 1;
        if (constraintSolver && !constraintSolver->InitialSolve()) {
            EndSimulation();
            return 0;
        }
        initializing = 0;
        initialCalculation = 0;
        return 1;
    } catch (...) {
        ReportFailure(this);
        // The libraries that were told about the run are told that it ended,
        // and the table files are closed; the exit list does not run.
        ReleaseRunResources();
        return 0;
    }
}

int Simulator::InitialModelCalculation(int reinitialize)
{
    for (int i = 0; i < holds.count; ++i) holds[i]->Execute();
    InitialUserDllCalls();
    if (!continuousSystem->InitialModelCalculation(reinitialize)) {
        ShowErrorMessage(integrationMethod ? "Error Initializing Simulator" : "No integration method set yet");
        return 0;
    }
    for (int i = 0; i < discreteSystems.count; ++i)
        if (discreteSystems[i]) discreteSystems[i]->PrepareRun();
    return 1;
}

void Simulator::InitialCondsToStates()
{
    continuousSystem->InitialCondsToStates();
    for (int i = 0; i < discreteSystems.count; ++i)
        if (discreteSystems[i]) discreteSystems[i]->InitialCondsToStates();
    if (userDlls) userDlls->SFunctionGetInitialStatesAll();
}

void Simulator::CondsToInitialValues()
{
    continuousSystem->CondsToInitialValues();
    for (int i = 0; i < discreteSystems.count; ++i)
        if (discreteSystems[i]) discreteSystems[i]->CondsToInitialValues();
}

int Simulator::FireEventsAndReInitialize()
{
    int fired = FirePendingEvents();
    // The flags are cleared before the re-initialisation, so that a reset it
    // requests (a "resint" on an event's pulse) is seen and performed by the
    // caller's second firing instead of waiting in the list.
    if (fired != -1) {
        eventPending = 0;
        resetPending = 0;
    }
    if (fired == 0 || (fired == 1 && integrationMethod->ReInitializeOnTimeEvent())) {
        initialCalculation = 1;
        integrationMethod->ReInitialize(1, 1);
        initialCalculation = 0;
    }
    return fired;
}

int Simulator::NormalStep() { return constraintSolver ? TakeConstrainedStep() : TakeStep(); }

int Simulator::OneSimulationStep()
{
    // A reset that the first firing requests is performed by a second one.
    auto fireEvents = [this] {
        int resetBefore = resetPending;
        FireEventsAndReInitialize();
        if (!resetBefore && resetPending) FireEventsAndReInitialize();
        eventPending = 0;
        resetPending = 0;
    };
    try {
        // Events detected by the last call fire now, without advancing the
        // time, so that the results hold the values before and after them.
        if (hasEvents && (eventPending || resetPending)) {
            fireEvents();
            ++stepCount;
            return 1;
        }

        if (!outputAfterEach) {
            int b = NormalStep();
            if (hasEvents && b == 1) {
                if (eventPending) LocateEventCrossing();
                RememberState();
            }
            ++stepCount;
            return b;
        }

        if (stopRequested) {
            EndSimulation();
            return 0;
        }
        // The grid point after the time reached; a step that lands exactly
        // on it does not end the call.
        const double k = std::trunc((time - startTime) / outputAfterEachTime) + 1.0;
        const double target = startTime + k * outputAfterEachTime;
        int b = 1;
        while (!stopRequested && b == 1 && !eventPending && !(time > target)) {
            b = NormalStep();
            if (hasEvents && b == 1) {
                if (!eventPending) {
                    RememberState();
                    if (resetPending) {
                        FireEventsAndReInitialize();
                        resetPending = 0;
                    }
                } else {
                    LocateEventCrossing();
                    RememberState();
                    fireEvents();
                }
            }
            ++stepCount;
        }
        if (hasEvents && b == 1) {
            if (eventPending) LocateEventCrossing();
            RememberState();
        }
        return b;
    } catch (...) {
        ReportFailure(this);
        return 0;
    }
}

int Simulator::TakeStep() { return warp ? OneWarpSimulationStep() : OneNormalSimulationStep(); }

// Compiled lists run as code by themselves, so both forms are the same.
int Simulator::OneWarpSimulationStep() { return OneNormalSimulationStep(); }

// Times summed step by step drift by a few units in the last place, so a
// run can stop a hair short of its finish time; a remainder that is a tiny
// fraction of the last step is no step to take.
int Simulator::FinishTimeReached()
{
    if (time >= finishTime) return 1;
    const double h = integrationMethod ? integrationMethod->GetLastStepSize() : 0.0;
    return h > 0.0 && finishTime - time <= 1e-6 * h;
}

int Simulator::OneNormalSimulationStep()
{
    try {
        if (FinishTimeReached()) {
            // The end of a step towards a chosen time (event location) is
            // not the end of the run.
            if (integrationMethod && integrationMethod->insideDesiredStep) return 0;
            // An event still pending at the finish time fires before the
            // run ends, so that neither it nor the end-of-run actions are lost.
            if (!stopRequested && eventPending && hasEvents) {
                FirePendingEvents();
                eventPending = 0;
                resetPending = 0;
            }
            EndSimulation();
            return 0;
        }
        if (stopRequested) {
            EndSimulation();
            return 0;
        }
        if (!integrationMethod) {
            ShowErrorMessage("No integration method set yet");
            return 0;
        }
        CalcInput();
        if (stopRequested) {
            EndSimulation();
            return 0;
        }
        integrationMethod->Step();
        if (stopRequested) {
            EndSimulation();
            return 0;
        }
        CalcOutput();
        if (stopRequested) {
            EndSimulation();
            return 0;
        }
        return 1;
    } catch (...) {
        ReportFailure(this);
        return 0;
    }
}

void Simulator::ReleaseRunResources()
{
    try {
        ReleaseTableFiles();
        if (!explicitEndSimulation || inMultipleRun) TerminateSimulation();
    } catch (...) {
        ReportFailure(this);
    }
}

void Simulator::EndSimulation()
{
    ReleaseTableFiles();
    try {
        CalcExit();
        if (steadyStateAnalysis && !SteadyStateReached())
            ShowErrorMessage("Steady state has not been reached yet\nChoose \"Continue simulation\" to simulate further.");
        if (!explicitEndSimulation || inMultipleRun) TerminateSimulation();
    } catch (...) {
        ReportFailure(this);
    }
}

void Simulator::AddTimeToFinishTime(double extra)
{
    try {
        if (FinishTimeReached()) finishTime = time + extra;
        if (integrationMethod) integrationMethod->ReInitialize(1, 0);
    } catch (...) {
        ReportFailure(this);
    }
}

int Simulator::CalculateOnce(int inputsOnly)
{
    try {
        ContinuousSystem* system = continuousSystem;
        if (!inputsOnly) {
            system->CompileInstructions();
            system->initList->Execute();
            system->staticList->Execute();
        }
        system->inputList->Execute();
        system->DynamicSystem::CalcDynamic();
        if (system->nAlgLoop > 0) system->SolveAlgebraicLoop();
        system->outputList->Execute();
        if (!inputsOnly) system->exitList->Execute();
        return 1;
    } catch (...) {
        ReportFailure(this);
        return 0;
    }
}

void Simulator::CalcInit()
{
    continuousSystem->initList->PrepareRun();
    continuousSystem->initList->Execute();
}

void Simulator::CalcStatic() { continuousSystem->staticList->Execute(); }

void Simulator::CalcInput() { continuousSystem->inputList->Execute(); }

void Simulator::CalcDynamic() { continuousSystem->CalcDynamic(); }

void Simulator::CalcOutput() { continuousSystem->outputList->Execute(); }

void Simulator::CalcExit()
{
    continuousSystem->exitList->PrepareRun();
    continuousSystem->exitList->Execute();
}

void Simulator::RememberState()
{
    continuousSystem->RememberState();
    RememberInstructionStates();
    rememberedTime = time;
    if (integrationMethod) integrationMethod->RememberState();
}

void Simulator::SetBackRememberedState()
{
    ContinuousSystem* system = continuousSystem;
    time = rememberedTime;
    const int n = system->nIndep + system->nDep + system->nAlgLoop + system->nConstraints;
    kernel::CopyVector(system->states, system->previousStates, n + 1);
    if (system->nDep > 0) kernel::CopyVector(system->rates + system->nIndep, system->previousStates + system->nIndep, system->nDep);
    RestoreInstructionStates();
    if (integrationMethod) integrationMethod->SetBackRememberedState();
    system->StatesToSegments();
    CalculateOnce(1);
}

void Simulator::TerminateSimulation() { TerminateUserDllRun(); }

double Simulator::GetLastStepSize() { return integrationMethod ? integrationMethod->GetLastStepSize() : 0.0; }

int Simulator::GetNumberOfStepsTaken() { return continuousSystem->dynamicList->evaluationCount; }

void Simulator::SetNotInitialized()
{
    initializing = 1;
    initialCalculation = 1;
}
