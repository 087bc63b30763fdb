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
                                   "below the least step it takes at this time; %s",
                                   method, t, std::fabs(h), ShortStepCause(t, span).c_str());
}

void ProgressWatch::Restart(double t, double runSpan)
{
    span = runSpan;
    stretchStart = t;
    eventSteps = 0;
}

double ProgressWatch::SlowShare() const { return kSlowStepShare * std::fabs(span); }

double ProgressWatch::SlowBelow(double eventEpsilon) const
{
    return eventEpsilon > 0.0 ? std::fmin(SlowShare(), eventEpsilon) : SlowShare();
}

bool ProgressWatch::StepEnded(double t, bool withEvents, double slowBelow)
{
    if (!withEvents) return true;
    // The stretch of event steps counted ends where their mean advance is no
    // longer below the pace; this step starts the next.
    if (!(t - stretchStart < (eventSteps + 1) * slowBelow)) {
        stretchStart = t;
        eventSteps = 0;
        return true;
    }
    return ++eventSteps < kSlowStepLimit;
}

void HeldStateWatch::Forget()
{
    started = false;
    heldWindows = 0;
}

void HeldStateWatch::StartWindow(const double* x, int n)
{
    const auto size = static_cast<std::size_t>(n);
    windowStart.assign(x, x + size);
    lowest.assign(x, x + size);
    highest.assign(x, x + size);
    integral.assign(size, 0.0);
    reach.assign(size, 0.0);
    steps = 0;
}

bool HeldStateWatch::WindowHeld(const double* x, double absoluteTolerance, double relativeTolerance) const
{
    for (std::size_t i = 0; i < windowStart.size(); ++i) {
        const double floor =
            std::fmax(absoluteTolerance, relativeTolerance * std::fmax(std::fabs(x[i]), std::fabs(windowStart[i])));
        if (!(reach[i] > floor)) continue;
        // The state did not go where its rates took it...
        if (std::fabs(x[i] - windowStart[i] - integral[i]) > 0.5 * reach[i]) return true;
        // ...or stayed at one point while they pushed it a step's length at
        // every step.
        if (highest[i] - lowest[i] < kHeldRange * reach[i] / steps) return true;
    }
    return false;
}

bool HeldStateWatch::StepEnded(double t, const double* x, const double* r, int n, double slowBelow,
                               double absoluteTolerance, double relativeTolerance)
{
    if (n <= 0) return true;
    const auto size = static_cast<std::size_t>(n);
    const double h = t - lastTime;
    if (!started || lastRates.size() != size || !(h < slowBelow)) {
        if (started && !(h < slowBelow)) heldWindows = 0;
        started = true;
        lastTime = t;
        lastRates.assign(r, r + size);
        StartWindow(x, n);
        return true;
    }
    for (std::size_t i = 0; i < size; ++i) {
        integral[i] += 0.5 * h * (lastRates[i] + r[i]);
        reach[i] += 0.5 * h * (std::fabs(lastRates[i]) + std::fabs(r[i]));
        lowest[i] = std::fmin(lowest[i], x[i]);
        highest[i] = std::fmax(highest[i], x[i]);
        lastRates[i] = r[i];
    }
    lastTime = t;
    if (++steps < kHeldWindowSteps) return true;
    heldWindows = WindowHeld(x, absoluteTolerance, relativeTolerance) ? heldWindows + 1 : 0;
    StartWindow(x, n);
    return heldWindows < kHeldWindows;
}

}  // namespace kernel
