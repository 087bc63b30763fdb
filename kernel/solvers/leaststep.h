#pragma once
// The least step a solver takes at a time. Near time 0 any step will do, but
// far from it the doubles that hold the time are coarse: a step of fewer
// than four units in the last place of the time moves the time mostly by
// rounding, and the solver's own record of where it is no longer agrees with
// the time the model sees. A solver whose error control asks for less takes
// this step instead, and gives up only when a step of this length fails.

#include <cmath>
#include <limits>

namespace solvers {

constexpr double kLeastStepUlps = 4.0;

// The spacing of doubles at |t|.
inline double UnitInLastPlace(double t)
{
    const double a = std::fabs(t);
    return std::nextafter(a, std::numeric_limits<double>::infinity()) - a;
}

// The least step from t: four units in the last place of the time it ends
// at (twice as many just below a power of 2, where the spacing doubles).
// Just below a power of 2 that length can fall between two doubles past it,
// and the time would round it down below four units there: the least is
// then the step to the next double, the least the time can make.
inline double LeastResolvedStep(double t)
{
    const double a = std::fabs(t);
    const double least = kLeastStepUlps * UnitInLastPlace(a + 2.0 * kLeastStepUlps * UnitInLastPlace(a));
    const double end = a + least;
    return end - a >= least ? end - a : std::nextafter(end, std::numeric_limits<double>::infinity()) - a;
}

// Whether a step h a solver took falls short of the least step it was
// given. A solver that scales its steps by ratios takes that least rounded
// a hair below it, which is still the least; measured against the units of
// the time it reached instead, such a step would be refused.
constexpr double kLeastStepSlack = 1e-9;
inline bool BelowLeastStep(double h, double least) { return std::fabs(h) < (1.0 - kLeastStepSlack) * least; }

// The step h from t as the time makes it, (t + h) - t, where the spacing of
// the time is more than 1e-8 of the step (elsewhere h itself): a solver that
// integrates the states over h while its time moves by the rounded step
// drifts from the time far from 0.
inline double StepTheTimeMakes(double t, double h)
{
    if (!(UnitInLastPlace(t) > 1e-8 * std::fabs(h))) return h;
    return (t + h) - t;
}

}  // namespace solvers
