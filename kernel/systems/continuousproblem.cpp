#include "kernel/systems/continuousproblem.h"

#include "kernel/simulator.h"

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
