#include "kernel/methods/rungekutta4.h"

#include <cmath>

RungeKutta4::RungeKutta4(Simulator* simulator) : ExplicitFixedStep(simulator)
{
    name = "Runge-Kutta 4";
    experimentName = "RungeKutta4";
}

RungeKutta4::~RungeKutta4() = default;

int RungeKutta4::Initialize()
{
    if (!ExplicitMethod::Initialize()) return 0;
    const std::size_t size = static_cast<std::size_t>(Problem().StateCount()) + 1;
    for (std::vector<double>* v : {&k1, &k2, &k3, &k4, &startStates}) v->assign(size, 0.0);
    return ReInitialize(1, 1);
}

int RungeKutta4::ReInitialize(int major, int evaluate) { return ExplicitMethod::ReInitialize(major, evaluate); }

void RungeKutta4::Step()
{
    IntegrationProblem& problem = Problem();
    const int n = problem.StateCount();
    double* x = problem.States();
    const double* f = problem.Rates();
    const double t0 = problem.Time();
    const double h = clock.StepTowards(t0, stepSize, problem.FinishTime());
    const std::size_t size = static_cast<std::size_t>(n) + 1;
    if (startStates.size() < size)
        for (std::vector<double>* v : {&k1, &k2, &k3, &k4, &startStates}) v->assign(size, 0.0);
    double* x0 = startStates.data();
    double* a = k1.data();
    double* b = k2.data();
    double* c = k3.data();
    double* d = k4.data();
    for (int i = 0; i < n; ++i) x0[i] = x[i];

    for (int i = 0; i < n; ++i) {
        a[i] = h * f[i];
        x[i] = x0[i] + a[i] * 0.5;
    }
    problem.SetTime(t0 + h * 0.5);
    problem.Evaluate(0);

    for (int i = 0; i < n; ++i) {
        b[i] = h * f[i];
        x[i] = x0[i] + b[i] * 0.5;
    }
    problem.Evaluate(0);

    for (int i = 0; i < n; ++i) {
        c[i] = h * f[i];
        x[i] = x0[i] + c[i];
    }
    // The last stage sees the model just before the step's end: an input
    // that switches at that time (a step, a pulse's edge, a time event's
    // value) belongs to the next step, which starts from the major
    // evaluation at the end. Taken at the end itself, the stage would carry
    // a sixth of the new value into this step.
    const double t1 = clock.Advance(t0, h);
    problem.SetTime(std::nextafter(t1, t0));
    problem.Evaluate(0);

    // The summation order is fixed so that results repeat exactly.
    for (int i = 0; i < n; ++i) {
        d[i] = h * f[i];
        x[i] = d[i] * (1.0 / 6.0) + b[i] * (1.0 / 3.0) + c[i] * (1.0 / 3.0) + a[i] * (1.0 / 6.0) + x0[i];
    }
    problem.SetTime(t1);
    problem.Evaluate(1);
}
