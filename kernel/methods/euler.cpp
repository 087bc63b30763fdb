#include "kernel/methods/euler.h"

#include "kernel/simulator.h"

EulerMethod::EulerMethod(Simulator* simulator) : ExplicitFixedStep(simulator)
{
    name = "Euler";
    experimentName = "Euler";
}

EulerMethod::~EulerMethod() = default;

int EulerMethod::Initialize()
{
    if (!ExplicitMethod::Initialize()) return 0;
    return ReInitialize(1, 1);
}

int EulerMethod::ReInitialize(int major, int evaluate) { return ExplicitMethod::ReInitialize(major, evaluate); }

void EulerMethod::Step()
{
    const int n = simulator->GetRealNrIndStates();
    double* x = simulator->GetRealIndepStates();
    const double* f = simulator->GetRealIndepRates();
    const double h = stepSize;
    for (int i = 0; i < n; ++i) x[i] = x[i] + h * f[i];
    simulator->time = clock.Advance(simulator->time, h);
    simulator->majorStep = 1;
    simulator->CalcDynamic();
}
