#include "kernel/run/stepprogress.h"

#include <cmath>
#include <limits>

#include "platform/cnumbers.h"

namespace kernel {

double UnitInLastPlace(double t)
{
    const double a = std::fabs(t);
    return std::nextafter(a, std::numeric_limits<double>::infinity()) - a;
}

bool StepResolved(double from, double to)
{
    const double largest = std::fmax(std::fabs(from), std::fabs(to));
    return to - from >= kResolvedStepUlps * UnitInLastPlace(largest);
}

bool StepLengthResolved(double t, double h) { return std::fabs(h) >= kResolvedStepUlps * UnitInLastPlace(t); }

double StepTheTimeMakes(double t, double h)
{
    if (!(UnitInLastPlace(t) > 1e-8 * std::fabs(h))) return h;
    return (t + h) - t;
}

std::string UnresolvedStepMessage(const char* method, double t, double h)
{
    return platform::StringFormatC("Integration error: %s cannot resolve its step at time %.17g: the step %.3g is "
                                   "less than %g units in the last place of the time (a start far from time 0, or "
                                   "events or a discontinuity chattering there); a fixed-step method can run the model",
                                   method, t, h, kResolvedStepUlps);
}

bool SpanResolvable(double start, double finish) { return StepResolved(start, finish); }

void ProgressWatch::Restart(double t)
{
    last = t;
    slowSteps = 0;
}

bool ProgressWatch::StepEnded(double t, double slowBelow)
{
    const double advance = t - last;
    last = t;
    if (!(advance < slowBelow)) {
        slowSteps = 0;
        return true;
    }
    return ++slowSteps < kSlowStepLimit;
}

}  // namespace kernel
