// The Simulator's run members: each hands its work to the class that does
// it (run/, events/, constraints/).

#include "kernel/constraints/constraintsolver.h"
#include "kernel/events/eventfiring.h"
#include "kernel/events/eventlocator.h"
#include "kernel/instruction.h"
#include "kernel/methods/integrationmethod.h"
#include "kernel/run/modelpasses.h"
#include "kernel/run/rememberedstate.h"
#include "kernel/run/runfailure.h"
#include "kernel/run/runloop.h"
#include "kernel/run/runservices.h"
#include "kernel/run/runstart.h"
#include "kernel/scopedvalue.h"
#include "kernel/simulator.h"
#include "kernel/systems/continuoussystem.h"
#include "kernel/systems/discretesystem.h"
#include "kernel/userdll/userdlllist.h"

int Simulator::PreInitialize() { return RunStart(*this).PreInitialize(); }

// The times are stored before the call because the overload without arguments receives none;
// calling that overload directly keeps the start and finish times already set.
int Simulator::Initialize(double start, double finish)
{
    startTime = start;
    finishTime = finish;
    return Initialize();
}

int Simulator::Initialize() { return RunStart(*this).Initialize(); }

// Gives 1 when a start was kept and the simulator's present InitializedStart still equals it.
// Without the kept flag the comparison is not made, and the answer is 0.
int Simulator::InitializationStands()
{
    return initializedStartKept && InitializedStart::Of(*this) == initializedStart ? 1 : 0;
}

int Simulator::InitialModelCalculation(int reinitialize)
{
    return RunStart(*this).InitialModelCalculation(reinitialize);
}

// The continuous system goes first, then the discrete systems in index order, then the user DLLs.
// Empty slots in the discrete list are skipped, and the DLL list may be absent, but the continuous
// system must exist.
void Simulator::InitialCondsToStates()
{
    continuousSystem->InitialCondsToStates();
    for (int i = 0; i < discreteSystems.count; ++i)
        if (discreteSystems[i]) discreteSystems[i]->InitialCondsToStates();
    if (userDlls) userDlls->SFunctionGetInitialStatesAll();
}

// Visits the systems in the same order as InitialCondsToStates and skips empty slots the same way,
// but the user DLLs take no part.
void Simulator::CondsToInitialValues()
{
    continuousSystem->CondsToInitialValues();
    for (int i = 0; i < discreteSystems.count; ++i)
        if (discreteSystems[i]) discreteSystems[i]->CondsToInitialValues();
}

// While `initializing` is set, InputsChangedBetweenSteps returns at once, so an input change made
// then does not restart the integration method.
void Simulator::SetNotInitialized()
{
    initializing = 1;
    initialCalculation = 1;
}

int Simulator::OneSimulationStep() { return RunLoop(*this).OneSimulationStep(); }

int Simulator::TakeStep() { return warp ? OneWarpSimulationStep() : OneNormalSimulationStep(); }

int Simulator::OneNormalSimulationStep() { return RunLoop(*this).OneNormalSimulationStep(); }

// Compiled lists run as code by themselves, so both forms are the same.
int Simulator::OneWarpSimulationStep() { return OneNormalSimulationStep(); }

int Simulator::FinishTimeReached() { return RunLoop(*this).FinishTimeReached(); }

void Simulator::AddTimeToFinishTime(double extra) { RunLoop(*this).AddTimeToFinishTime(extra); }

void Simulator::TerminateSimulation() { RunServices(*this).TerminateUserDllRun(); }

int Simulator::CalculateOnce(int inputsOnly) { return ModelPasses(*this).CalculateOnce(inputsOnly); }

void Simulator::CalcInit() { ModelPasses(*this).CalcInit(); }

void Simulator::CalcStatic() { continuousSystem->staticList->Execute(); }

void Simulator::CalcInput() { continuousSystem->inputList->Execute(); }

void Simulator::CalcDynamic() { continuousSystem->CalcDynamic(); }

void Simulator::CalcOutput() { continuousSystem->outputList->Execute(); }

void Simulator::CalcExit() { ModelPasses(*this).CalcExit(); }

void Simulator::RememberState() { RememberedState(*this).Remember(); }

void Simulator::SetBackRememberedState() { RememberedState(*this).SetBack(); }

// Does nothing before there is a method and a continuous system, or while initialising. An
// exception from the restart does not reach the caller: it ends in ReportRunFailure.
void Simulator::InputsChangedBetweenSteps()
{
    if (!integrationMethod || !continuousSystem || initializing) return;
    try {
        // Starting marks the re-initialisation as a restart, as an event's
        // does: the multistep methods drop their history.
        kernel::ScopedValue<int> starting(initialCalculation, 1);
        integrationMethod->ReInitialize(1, 1);
        // An event located in the next step goes back to this point, not
        // to the one before the change.
        if (hasEvents || constraintSolver) RememberState();
    } catch (...) {
        kernel::ReportRunFailure(*this);
    }
}

// Without an integration method there is no step to report, so the result is 0.0.
double Simulator::GetLastStepSize() { return integrationMethod ? integrationMethod->GetLastStepSize() : 0.0; }

int Simulator::GetNumberOfStepsTaken() { return continuousSystem->dynamicList->evaluationCount; }

int Simulator::LocateEventCrossing() { return EventLocator(*this).Locate(); }

int Simulator::FirePendingEvents() { return EventFiring(*this).FirePending(); }

// The solver is created with the first constraint. From then on its mere existence changes the
// run: TakeConstrainedStep goes through it, GetResultsDescription lets it add to the text, and
// InputsChangedBetweenSteps remembers the state even without events.
void Simulator::AddConstraintInstruction(double* p, double* q, double* r)
{
    if (!constraintSolver) constraintSolver = new SimulatorConstraintSolver(this);
    constraintSolver->AddConstraint(p, q, r);
}

// A model without constraints takes the plain step, so a caller need not ask first whether there
// is a solver.
int Simulator::TakeConstrainedStep() { return constraintSolver ? constraintSolver->ConstrainedStep() : TakeStep(); }

// The text stays as it was when the model has no constraints.
void Simulator::GetResultsDescription(MyCString& text)
{
    if (constraintSolver) constraintSolver->AppendResultsDescription(text);
}
