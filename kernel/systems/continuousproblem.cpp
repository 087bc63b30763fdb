/*
 * Passes the questions and orders of an integration method on to the Simulator and, for step
 * rejection, loop failures and chatter, to its ContinuousSystem. Nothing is cached here: counts,
 * pointers, times and flags are fetched at each call. A method sets time and states, calls one of
 * the evaluation methods and then reads the rates; setting the time alone recalculates nothing.
 */
#include "kernel/systems/continuousproblem.h"

#include <algorithm>
#include <cmath>

#include "kernel/instruction.h"
#include "kernel/run/chatterwatch.h"
#include "kernel/simulator.h"
#include "kernel/solvers/leaststep.h"
#include "kernel/systems/continuoussystem.h"

int ContinuousProblem::StateCount() { return simulator->GetRealNrIndStates(); }

double* ContinuousProblem::States() { return simulator->GetRealIndepStates(); }

const double* ContinuousProblem::Rates() { return simulator->GetRealIndepRates(); }

double ContinuousProblem::Time() { return simulator->time; }

void ContinuousProblem::SetTime(double t) { simulator->time = t; }

// The flag is not put back afterwards, so MajorStep reports the kind of this evaluation until
// something else changes it.
void ContinuousProblem::Evaluate(int major)
{
    simulator->majorStep = major;
    simulator->CalcDynamic();
}

// Loop variables are not included; LoopCount gives those.
int ContinuousProblem::AlgebraicCount() { return simulator->GetRealNrDepStates() + simulator->GetRealNrConstraints(); }

double ContinuousProblem::StartTime() { return simulator->startTime; }

double ContinuousProblem::FinishTime() { return simulator->finishTime; }

void ContinuousProblem::SetMajorStep(int major) { simulator->majorStep = major; }

// Keeps the order in which ContinuousSystem::CalculateOnce runs its lists: static, input, dynamic,
// output.
void ContinuousProblem::EvaluateAll(int major)
{
    simulator->majorStep = major;
    simulator->CalcStatic();
    simulator->CalcInput();
    simulator->CalcDynamic();
    simulator->CalcOutput();
}

void ContinuousProblem::EvaluateOutput() { simulator->CalcOutput(); }

void ContinuousProblem::RequestStop() { simulator->stopRequested = 1; }

// Adds to the stop of RequestStop a mark on the system that the step was rejected, so the two
// kinds of stop can be told apart.
void ContinuousProblem::RejectStep()
{
    simulator->stopRequested = 1;
    if (simulator->continuousSystem) simulator->continuousSystem->stepRejected = 1;
}

int ContinuousProblem::StopRequested() { return simulator->stopRequested ? 1 : 0; }

int ContinuousProblem::MajorStep() { return simulator->majorStep; }

int ContinuousProblem::MajorStepsRequired() { return simulator->majorStepsRequired; }

// Wider than IsInitializing. The || binds before the ?:, so either flag alone gives 1.
int ContinuousProblem::IsStarting() { return simulator->initializing || simulator->initialCalculation ? 1 : 0; }

int ContinuousProblem::IsInitializing() { return simulator->initializing; }

// The smallest positive delay, read anew through r at each call, or infinity when there is none:
// delays of 0, -1, 0.5 and 0.2 give 0.2.
double ContinuousProblem::StepBound()
{
    double bound = std::numeric_limits<double>::infinity();
    const MyCArray<Instruction*>& delays = simulator->timeDelays;
    for (int i = 0; i < delays.count; ++i) {
        const Instruction* delay = delays[i];
        // A delay of 0 copies its input, and a negative one looks ahead,
        // which no step can avoid: neither bounds the steps.
        const double d = delay && delay->r ? *delay->r : 0.0;
        if (d > 0.0 && d < bound) bound = d;
    }
    // Never below the least step the time resolves: a shorter step could
    // not move the time at all.
    if (bound < std::numeric_limits<double>::infinity())
        bound = std::max(bound, solvers::LeastResolvedStep(simulator->time));
    return bound;
}

// Reading clears the flag, so several failures between two calls count as one.
// ContinuousSystem::SolveAlgebraicLoop raises it when a loop does not close in a minor step.
int ContinuousProblem::TakeTrialFailure()
{
    ContinuousSystem* system = simulator->continuousSystem;
    if (!system || !system->trialLoopFailed) return 0;
    system->trialLoopFailed = 0;
    return 1;
}

int ContinuousProblem::DependentCount() { return simulator->GetRealNrDepStates(); }

int ContinuousProblem::LoopCount() { return simulator->GetRealNrAlgLoop(); }

int ContinuousProblem::ConstraintCount() { return simulator->GetRealNrConstraints(); }

double* ContinuousProblem::PackedStates() { return simulator->GetRealStates(); }

double* ContinuousProblem::PackedRates() { return simulator->GetRealRates(); }

const double* ContinuousProblem::DependentStates() { return simulator->GetRealDepStates(); }

const double* ContinuousProblem::LoopOutputs() { return simulator->GetRealAlgLoopOut(); }

const double* ContinuousProblem::ConstraintOutputs() { return simulator->GetRealConstraintOut(); }

void ContinuousProblem::EvaluateInputs()
{
    simulator->CalcStatic();
    simulator->CalcInput();
}

void ContinuousProblem::SetFinishTime(double t) { simulator->finishTime = t; }

int ContinuousProblem::TakeRunStep()
{
    return simulator->warp ? simulator->OneWarpSimulationStep() : simulator->OneNormalSimulationStep();
}

void ContinuousProblem::SolverStepEnded(double t)
{
    ContinuousSystem* system = simulator->continuousSystem;
    if (!system) return;
    kernel::ChatterWatch& chatter = system->chatter;
    // The text is kept in the watch as well as shown, so it can be read again later through
    // Warning.
    if (chatter.StepEnded(t, simulator->GetKorvexIndepStates(), simulator->GetKorvexIndepRates(), system->nIndep)) {
        chatter.SetWarning(kernel::ChatterWarning(chatter.State(), t));
        Simulator::ShowWarningMessage(chatter.Warning().c_str());
    }
}
