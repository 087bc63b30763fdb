// The Simulator's calls into parts of the engine that keep state of their
// own: event location and firing, constrained steps, the steady-state
// analysis, and the instruction families with run state (events, delays,
// time delays, noise, user libraries, table files).
//
// Those parts are not in the engine yet. Their calls stand where the run
// protocol needs them, and a model that would need one of them is refused
// before its run starts (UnsupportedModelFeature), so nothing here is ever
// asked to do real work; each definition is replaced when its part lands.

#include "kernel/simulator.h"
#include "kernel/systems/discretesystem.h"

const char* Simulator::UnsupportedModelFeature()
{
    if (hasEvents || stateEvents.count > 0 || timeEvents.count > 0 || pendingResets.count > 0)
        return "Initialization error, the model has events, which this version of the engine cannot simulate";
    if (constraintSolver)
        return "Initialization error, the model has constraints, which this version of the engine cannot simulate";
    if (steadyStateAnalysis)
        return "Initialization error, steady state analysis is not available in this version of the engine";
    for (int i = 0; i < discreteSystems.count; ++i) {
        DiscreteSystem* system = discreteSystems[i];
        if (system && !system->triggered && system->sampleTime > 0.0)
            return "Initialization error, sampled discrete systems cannot be simulated by this version of the engine";
    }
    if (delays.count > 0 || timeDelays.count > 0 || delayUpdatePending || timeDelayUpdatePending)
        return "Initialization error, the model has delays, which this version of the engine cannot simulate";
    if (dllInstructions.count > 0)
        return "Initialization error, the model calls user DLLs, which this version of the engine cannot load";
    if (matlabInstructions.count > 0 || randomInstructions.count > 0)
        return "Initialization error, the model has instructions this version of the engine cannot simulate";
    return nullptr;
}

int Simulator::LocateEventCrossing() { return 0; }

int Simulator::FirePendingEvents() { return -1; }

int Simulator::TakeConstrainedStep() { return TakeStep(); }

int Simulator::InsertSteadyStateInstructions() { return 0; }

int Simulator::SteadyStateReached() { return 1; }

void Simulator::ResetStateEvents() {}

int Simulator::AppendUpdateInstructions()
{
    timeDelayUpdatePending = 0;
    delayUpdatePending = 0;
    return 0;
}

void Simulator::UpdateDelayInstructions() {}

void Simulator::UpdateTimeDelayInstructions() {}

void Simulator::BindUserDlls() {}

void Simulator::InitializeUserDllRun() {}

void Simulator::InitialUserDllCalls() {}

void Simulator::TerminateUserDllRun() {}

void Simulator::ReleaseTableFiles() {}

void Simulator::ReseedNoise() {}

void Simulator::RememberInstructionStates() {}

void Simulator::RestoreInstructionStates() {}
