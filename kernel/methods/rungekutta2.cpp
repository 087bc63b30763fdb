/*
 * Advances the states by one midpoint step: half a step with the rates of the start, an evaluation
 * there, then the whole step from the saved start states. Step expects the rates of the start
 * point to be in the problem already; the evaluation that ends each step leaves them there for the
 * next.
 */
#include "kernel/methods/rungekutta2.h"

RungeKutta2::RungeKutta2(Simulator* simulator) : ExplicitFixedStep(simulator)
{
    name = "Runge-Kutta 2";
    experimentName = "RungeKutta2";
}

RungeKutta2::~RungeKutta2() = default;

int RungeKutta2::Initialize()
{
    if (!ExplicitMethod::Initialize()) return 0;
    startStates.assign(static_cast<std::size_t>(Problem().StateCount()) + 1, 0.0);
    return ReInitialize(1, 1);
}

int RungeKutta2::ReInitialize(int major, int evaluate) { return ExplicitMethod::ReInitialize(major, evaluate); }

void RungeKutta2::Step()
{
    IntegrationProblem& problem = Problem();
    const int n = problem.StateCount();
    double* x = problem.States();
    const double* f = problem.Rates();
    const double t0 = problem.Time();
    const double h = clock.StepTowards(t0, stepSize, problem.FinishTime());
    if (startStates.size() < static_cast<std::size_t>(n) + 1) startStates.assign(static_cast<std::size_t>(n) + 1, 0.0);
    double* x0 = startStates.data();
    for (int i = 0; i < n; ++i) x0[i] = x[i];

    for (int i = 0; i < n; ++i) x[i] = x0[i] + h * f[i] * 0.5;
    problem.SetTime(t0 + h * 0.5);
    problem.Evaluate(0);

    // f points at the problem's own rates, which now hold the midpoint's values.
    for (int i = 0; i < n; ++i) x[i] = x0[i] + h * f[i];
    problem.SetTime(clock.Advance(t0, h));
    problem.Evaluate(1);
}
