/*
 * Advances each state by h times its rate, then moves the time and evaluates the model there for
 * the next step.
 */
#include "kernel/methods/euler.h"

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
    IntegrationProblem& problem = Problem();
    const int n = problem.StateCount();
    double* x = problem.States();
    const double* f = problem.Rates();
    // The length comes from the clock, and Advance must get this same h: only then does a last
    // step land exactly on the finish time.
    const double h = clock.StepTowards(problem.Time(), stepSize, problem.FinishTime());
    for (int i = 0; i < n; ++i) x[i] = x[i] + h * f[i];
    problem.SetTime(clock.Advance(problem.Time(), h));
    problem.Evaluate(1);
}
