#include "kernel/run/stepprogress.h"

#include <cmath>

#include "platform/cnumbers.h"

namespace kernel {

bool StepResolved(double from, double to)
{
    const double largest = std::fmax(std::fabs(from), std::fabs(to));
    return to - from >= kResolvedStepUlps * UnitInLastPlace(largest);
}

bool StepLengthResolved(double t, double h) { return std::fabs(h) >= kResolvedStepUlps * UnitInLastPlace(t); }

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
                                   "as short as it takes at this time; %s",
                                   method, t, std::fabs(h), ShortStepCause(t, span).c_str());
}

void ProgressWatch::Restart(double t, double)
{
    *this = ProgressWatch();
    lastEventStep = t;
}

bool ProgressWatch::StepEnded(double t, bool withEvents)
{
    if (!withEvents) {
        unresolved = 0;
        return true;
    }
    if (eventStepSeen && !StepResolved(lastEventStep, t))
        ++unresolved;
    else
        unresolved = 0;
    eventStepSeen = true;
    lastEventStep = t;
    return unresolved < kUnresolvedEventSteps;
}

bool ProgressWatch::Fired(int k, double t, double resolution, bool toldApart)
{
    if (k < 0) return true;
    if (static_cast<std::size_t>(k) >= events.size()) events.resize(static_cast<std::size_t>(k) + 1);
    Firings& e = events[static_cast<std::size_t>(k)];
    const double gap = t - e.last;
    const bool firedBefore = e.fired;
    // A firing at the time of the one before (the reset it asked for) is
    // the same firing.
    if (e.fired && !(gap > 0.0)) return true;
    if (e.fired && e.gap > 0.0 && gap <= kConvergingRatio * e.gap)
        ++e.shrinking;
    else
        e.shrinking = 0;
    if (e.fired) e.gap = gap;
    e.last = t;
    e.fired = true;
    // A firing whose signal never left the hair of the one before found no
    // crossing of its own. An event's first firing has none before it to be
    // taken for (a crossing that turned back once, then went on).
    if (!toldApart && firedBefore) return false;
    if (e.shrinking < kConvergingFirings) return true;
    const double told = std::fmax(resolution, kResolvedStepUlps * UnitInLastPlace(t));
    return !(gap < told);
}

}  // namespace kernel
