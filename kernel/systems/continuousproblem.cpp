#include "kernel/systems/continuousproblem.h"

#include "kernel/simulator.h"
#include "kernel/systems/continuoussystem.h"

int ContinuousProblem::StateCount() { return simulator->GetRealNrIndStates(); }

double* ContinuousProblem::States() { return simulator->GetRealIndepStates(); }

const double* ContinuousProblem::Rates() { return simulator->GetRealIndepRates(); }

double ContinuousProblem::Time() { return simulator->time; }

void ContinuousProblem::SetTime(double t) { simulator->time = t; }

void ContinuousProblem::Evaluate(int major)
{
    simulator->majorStep = major;
    simulator->CalcDynamic();
}

int ContinuousProblem::AlgebraicCount() { return simulator->GetRealNrDepStates() + simulator->GetRealNrConstraints(); }

double ContinuousProblem::StartTime() { return simulator->startTime; }

double ContinuousProblem::FinishTime() { return simulator->finishTime; }

void ContinuousProblem::SetMajorStep(int major) { simulator->majorStep = major; }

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

void ContinuousProblem::RejectStep()
{
    simulator->stopRequested = 1;
    if (simulator->continuousSystem) simulator->continuousSystem->stepRejected = 1;
}

int ContinuousProblem::StopRequested() { return simulator->stopRequested ? 1 : 0; }

int ContinuousProblem::MajorStep() { return simulator->majorStep; }

int ContinuousProblem::MajorStepsRequired() { return simulator->majorStepsRequired; }

int ContinuousProblem::IsStarting() { return simulator->initializing || simulator->initialCalculation ? 1 : 0; }

int ContinuousProblem::IsInitializing() { return simulator->initializing; }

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
