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

namespace {

// Why the steps at t became too short to resolve, and the way out.
std::string ShortStepCause(double t, double span)
{
    const double unit = UnitInLastPlace(t);
    if (kResolvedStepUlps * unit > kCoarseTimeShare * std::fabs(span))
        return platform::StringFormatC("the doubles that hold the time are %g apart there, too far from time 0 for "
                                       "the steps the model needs; start the run nearer time 0, or use a fixed-step "
                                       "method",
                                       unit);
    return "the solution may grow without bound there (a singularity), or events or a discontinuity chatter there (a "
           "fixed-step method steps through those)";
}

}  // namespace

std::string UnresolvedStepMessage(const char* method, double t, double h, double span)
{
    const std::string step =
        h == 0.0 ? std::string("the step did not move the time")
                 : platform::StringFormatC("the step %.3g is less than %g units in the last place of the time", h,
                                           kResolvedStepUlps);
    return platform::StringFormatC("Integration error: %s cannot resolve its step at time %.17g: %s; %s", method, t,
                                   step.c_str(), ShortStepCause(t, span).c_str());
}

std::string StepShrankMessage(const char* method, double t, double h, double span)
{
    return platform::StringFormatC("Integration error: %s ended the run at time %.17g: its step shrank to %.3g, "
                                   "below the least step it takes at this time; %s",
                                   method, t, std::fabs(h), ShortStepCause(t, span).c_str());
}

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
