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

void ProgressWatch::Restart(double t, double runSpan)
{
    span = runSpan;
    StartStretch(t);
}

void ProgressWatch::StartStretch(double t)
{
    stretchStart = t;
    lastEvent = t;
    leastGap = 0.0;
    eventSteps = 0;
    resetting = false;
}

double ProgressWatch::SlowShare() const { return kSlowStepShare * std::fabs(span); }

double ProgressWatch::SlowBelow(double eventEpsilon) const
{
    return eventEpsilon > 0.0 ? std::fmin(SlowShare(), eventEpsilon) : SlowShare();
}

bool ProgressWatch::StepEnded(double t, bool withEvents, double slowBelow, double keptFrom)
{
    if (!withEvents) return true;
    // The stretch of event steps counted ends where their mean advance is no
    // longer below the pace; this step starts the next.
    if (!(t - stretchStart < (eventSteps + 1) * slowBelow)) {
        StartStretch(t);
        return true;
    }
    // Steps with events at one time (a firing and the reset it asks for)
    // are one event in the spacing.
    const double gap = t - lastEvent;
    if (gap > 0.0 || eventSteps == 0) leastGap = eventSteps == 0 || leastGap == 0.0 ? gap : std::fmin(leastGap, gap);
    lastEvent = t;
    if (++eventSteps < kSlowStepLimit) return true;
    // Events as evenly spaced as a clock's go on: the next stretch is judged
    // afresh. Crossings closer than the event epsilon are one to their
    // location, unless they reset states.
    const double meanGap = (t - stretchStart) / eventSteps;
    if (keptFrom >= 0.0 && meanGap > 0.0 && leastGap >= kKeptSpacing * meanGap &&
        (resetting || meanGap >= keptFrom)) {
        StartStretch(t);
        return true;
    }
    return false;
}

void HeldStateWatch::Forget()
{
    started = false;
    heldWindows = 0;
    heldSteps = 0;
    zigzagWindows = 0;
}

void HeldStateWatch::StartZigzagWindow(const double* x, int n)
{
    const auto size = static_cast<std::size_t>(n);
    zigzag.Start(x, size);
    unexplainedInTolerances.assign(size, 0.0);
    unexplained.assign(size, 0.0);
}

bool HeldStateWatch::WindowZigzagged() const
{
    for (std::size_t i = 0; i < zigzag.flips.size(); ++i) {
        const int flips = zigzag.flips[i];
        if (!(flips >= kZigzagFlipShare * zigzag.steps) || flips == 0) continue;
        const double jump = unexplained[i] / flips;
        if (unexplainedInTolerances[i] / flips > kZigzag && unexplained[i] >= kZigzagShare * zigzag.reach[i] &&
            jump >= kZigzagShare * (zigzag.highest[i] - zigzag.lowest[i]))
            return true;
    }
    return false;
}

void HeldStateWatch::StartWindow(const double* x, int n)
{
    const auto size = static_cast<std::size_t>(n);
    held.Start(x, size);
    against.assign(size, 0.0);
}

void HeldStateWatch::PassOver(double t, const double* x, const double* r, int n)
{
    if (n <= 0) return;
    const auto size = static_cast<std::size_t>(n);
    if (!started || lastRates.size() != size) {
        started = true;
        heldWindows = 0;
        heldSteps = 0;
        zigzagWindows = 0;
        StartWindow(x, n);
        StartZigzagWindow(x, n);
    }
    lastTime = t;
    lastStates.assign(x, x + size);
    lastRates.assign(r, r + size);
}

namespace {

// The tolerance of a state within [lowest, highest].
double StateFloor(double lowest, double highest, double absoluteTolerance, double relativeTolerance)
{
    return std::fmax(absoluteTolerance, relativeTolerance * std::fmax(std::fabs(lowest), std::fabs(highest)));
}

}  // namespace

int HeldStateWatch::WindowReached(double absoluteTolerance, double relativeTolerance) const
{
    int reached = 0;
    for (std::size_t i = 0; i < held.reach.size(); ++i) {
        const double floor = StateFloor(held.lowest[i], held.highest[i], absoluteTolerance, relativeTolerance);
        if (!(held.reach[i] >= kHeldReach * floor)) continue;
        if (held.highest[i] - held.lowest[i] > kHeldBand * floor) return -1;
        reached = 1;
    }
    return reached;
}

bool HeldStateWatch::WindowHeld(double absoluteTolerance, double relativeTolerance, bool quick) const
{
    for (std::size_t i = 0; i < held.reach.size(); ++i) {
        const double floor = StateFloor(held.lowest[i], held.highest[i], absoluteTolerance, relativeTolerance);
        if (!(held.reach[i] > floor)) continue;
        const bool banded = held.highest[i] - held.lowest[i] <= kHeldBand * floor;
        if (quick && !banded) continue;
        // Rates flipping at every step about a state kept far inside its
        // tolerance...
        if (held.flips[i] >= kFlipShare * held.steps && banded &&
            (!quick || held.moves[i] >= kHeldCarried * held.reach[i]))
            return true;
        // ...or a state going where its rates do not take it...
        if (against[i] >= kAgainstShare * held.reach[i]) return true;
        // ...or not moved by the steps while they push it, at each step, by
        // a share of its tolerance (rounding noise of a stiff term at an
        // equilibrium pushes it by far less).
        const double push = held.reach[i] / held.steps;
        if (held.moves[i] < kHeldRange * held.reach[i] && push > kHeldPush * floor) return true;
    }
    return false;
}

bool HeldStateWatch::StepEnded(double t, const double* x, const double* r, int n, double absoluteTolerance,
                               double relativeTolerance)
{
    if (n <= 0) return true;
    const auto size = static_cast<std::size_t>(n);
    if (!started || lastRates.size() != size) {
        PassOver(t, x, r, n);
        return true;
    }
    const double h = t - lastTime;
    for (std::size_t i = 0; i < size; ++i) {
        const double moved = x[i] - lastStates[i];
        const double push = 0.5 * std::fabs(h) * (std::fabs(lastRates[i]) + std::fabs(r[i]));
        const bool flipped = (lastRates[i] < 0.0 && r[i] > 0.0) || (lastRates[i] > 0.0 && r[i] < 0.0);
        held.Take(i, x[i], moved, push, flipped);
        zigzag.Take(i, x[i], moved, push, flipped);
        if (flipped) {
            const double jump = std::fabs(moved - 0.5 * h * (lastRates[i] + r[i]));
            const double floor = std::fmax(absoluteTolerance,
                                           relativeTolerance * std::fmax(std::fabs(x[i]), std::fabs(lastStates[i])));
            unexplained[i] += jump;
            if (floor > 0.0) unexplainedInTolerances[i] += jump / floor;
        } else if ((lastRates[i] > 0.0 && moved < 0.0) || (lastRates[i] < 0.0 && moved > 0.0))
            against[i] += std::fabs(moved);
    }
    lastTime = t;
    lastStates.assign(x, x + size);
    lastRates.assign(r, r + size);
    if (++zigzag.steps >= kZigzagWindowSteps) {
        zigzagWindows = WindowZigzagged() ? zigzagWindows + 1 : 0;
        StartZigzagWindow(x, n);
        if (zigzagWindows >= kZigzagWindows) return false;
    }
    if (++held.steps < kHeldWindowSteps) {
        // A window whose rates reached far beyond the tolerance ends sooner:
        // held, where a state kept within its band; not held, where one of
        // those states left it; otherwise it runs whole.
        if (held.steps < kHeldLeastSteps) return true;
        const int reached = WindowReached(absoluteTolerance, relativeTolerance);
        if (reached == 0 || (reached > 0 && !WindowHeld(absoluteTolerance, relativeTolerance, true))) return true;
        if (reached > 0) {
            ++heldWindows;
            heldSteps += held.steps;
        } else {
            heldWindows = 0;
            heldSteps = 0;
        }
    } else if (WindowHeld(absoluteTolerance, relativeTolerance, false)) {
        ++heldWindows;
        heldSteps += held.steps;
    } else {
        heldWindows = 0;
        heldSteps = 0;
    }
    StartWindow(x, n);
    return heldWindows < kHeldWindows;
}

}  // namespace kernel
