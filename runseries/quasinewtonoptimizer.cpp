/*
 * Minimises the host's criterion: StartMultipleRun hands the start point and scales to the BFGS
 * method, which calls back into Evaluate for its values, and Evaluate asks it to stop when a run
 * fails.
 */
#include "runseries/quasinewtonoptimizer.h"

#include <limits>

void QuasiNewtonOptimizer::Evaluate(double& f, OptVector& x, COptimizationMethod& method)
{
    if (!runCallback) {
        method.stop = 1;
        return;
    }
    for (std::size_t i = 0; i < parameters.size() && i < x.size(); ++i) {
        parameters[i]->SetValue(x[i]);
        // The method continues from the point really run: in a range of 0 to 3, a trial of 5
        // becomes 3.
        x[i] = parameters[i]->GetValue();
    }
    ++evaluations;
    if (!runCallback() || !criterion) {
        f = std::numeric_limits<double>::infinity();
        method.stop = 1;
        return;
    }
    f = *criterion;
}

void QuasiNewtonOptimizer::StartMultipleRun()
{
    const std::size_t n = parameters.size();
    OptVector x(n), scale(n), xOut;
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = parameters[i]->GetValue();
        scale[i] = RangeScale(parameters[i]->GetMinimum(), parameters[i]->GetMaximum());
    }
    evaluations = 0;
    CBroydonFletcherGoldfarbShanno method(*this);
    double f = 0;
    method.Optimize(xOut, f, x, scale, 0.001, 0.1);
    // The host's final run is made at the best point found.
    for (std::size_t i = 0; i < n && i < xOut.size(); ++i) parameters[i]->SetValue(xOut[i]);
}
