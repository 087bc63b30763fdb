#include "kernel/methods/adamsbashforth2.h"

#include "kernel/scopedvalue.h"

AdamsBashforth2::AdamsBashforth2(Simulator* simulator) : ExplicitFixedStep(simulator)
{
    name = "Adams-Bashforth 2";
    experimentName = "AdamsBashforth";
}

AdamsBashforth2::~AdamsBashforth2() = default;

int AdamsBashforth2::Initialize()
{
    if (!ExplicitMethod::Initialize()) return 0;
    const int n = Problem().StateCount();
    previousRates.assign(static_cast<std::size_t>(n) + 1, 0.0);
    savedPreviousRates.clear();
    return ReInitialize(1, 1);
}

int AdamsBashforth2::ReInitialize(int major, int evaluate)
{
    if (!keepHistory) start = 1;
    return ExplicitMethod::ReInitialize(major, evaluate);
}

void AdamsBashforth2::TakeDesiredStep(double h)
{
    kernel::ScopedValue<int> keep(keepHistory, 1);
    ExplicitFixedStep::TakeDesiredStep(h);
}

void AdamsBashforth2::Step()
{
    IntegrationProblem& problem = Problem();
    const int n = problem.StateCount();
    double* x = problem.States();
    const double* f = problem.Rates();
    const double h = clock.StepTowards(problem.Time(), stepSize, problem.FinishTime());
    if (previousRates.size() < static_cast<std::size_t>(n) + 1) previousRates.assign(static_cast<std::size_t>(n) + 1, 0.0);
    double* p = previousRates.data();
    if (start) {
        for (int i = 0; i < n; ++i) x[i] = x[i] + h * f[i];
        start = 0;
    } else if (h == previousStep) {
        for (int i = 0; i < n; ++i) x[i] = x[i] + (3.0 * f[i] - p[i]) * h * 0.5;
    } else {
        // A step of another length than the one before (a shortened last
        // step, a probe): the two-step formula for a step r times that one.
        const double r = h / previousStep;
        for (int i = 0; i < n; ++i) x[i] = x[i] + ((1.0 + 0.5 * r) * f[i] - 0.5 * r * p[i]) * h;
    }
    for (int i = 0; i < n; ++i) p[i] = f[i];
    previousStep = h;
    problem.SetTime(clock.Advance(problem.Time(), h));
    problem.Evaluate(1);
}

// Whether the next step starts afresh is part of the state: steps taken
// again from a remembered state must repeat exactly.
void AdamsBashforth2::RememberState()
{
    savedPreviousRates = previousRates;
    savedStart = start;
    savedPreviousStep = previousStep;
}

void AdamsBashforth2::SetBackRememberedState()
{
    if (savedPreviousRates.empty()) return;
    previousRates = savedPreviousRates;
    start = savedStart;
    previousStep = savedPreviousStep;
}
