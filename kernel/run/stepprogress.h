#pragma once
// What a run's steps must achieve: each step of a method that chooses its
// own steps must move the time by more than rounding can, and the run as a
// whole must go on moving instead of piling steps (or events) up at one
// instant. The rules are plain functions of times, so they are tested alone.

#include <string>
#include <vector>

#include "kernel/solvers/leaststep.h"

namespace kernel {

// A step that moves the time by fewer units in the last place of the time
// it reaches than this is not resolved: its length is mostly the rounding
// of the time, and the method's own record of where it is no longer agrees
// with the time the model sees (t + h == t at worst).
constexpr double kResolvedStepUlps = solvers::kLeastStepUlps;

// The spacing of doubles at |t|, and the step the time makes
// (kernel/solvers/leaststep.h).
using solvers::StepTheTimeMakes;
using solvers::UnitInLastPlace;

// Whether a step from `from` to `to` is resolved in the sense above.
bool StepResolved(double from, double to);
// Whether a step of length h taken at time t is.
bool StepLengthResolved(double t, double h);
// The error that ends a run at an unresolved step: the method's name, the
// time it stepped from, the length of the step (0: the time did not move)
// and the length of the run. It names the likely cause: where a resolved
// step would be a noticeable part of the run (kCoarseTimeShare of it), the
// time is too far from 0 for the steps; elsewhere the steps shrank to
// nothing, where the solution grows without bound or the model chatters.
constexpr double kCoarseTimeShare = 1e-9;
std::string UnresolvedStepMessage(const char* method, double t, double h, double span);
// The error of a method whose step shrank below the least one it takes at
// time t (its own bound on the precision of the time), with the same cause.
std::string StepShrankMessage(const char* method, double t, double h, double span);

// The progress of a run. However many ordinary steps a run needs, they never
// end it; what ends it is events (crossings located and fired, time events,
// steps cut short by them) piling up with the time hardly moving: once
// kSlowStepLimit steps with events have advanced the time by less than
// `slowBelow` each on average, events or a discontinuity are chattering
// there. The pace is a share of the run's span (kSlowStepShare; of each
// continuation of an endless run on its own), never more than the event
// epsilon, the spacing below which events are one to their location.
constexpr double kSlowStepShare = 1e-7;
constexpr int kSlowStepLimit = 100000;

class ProgressWatch {
public:
    // A run (or its continuation) starts at t and runs for `span`.
    void Restart(double t, double span);
    // The pace below which events pile up: a share of the span, at most
    // `eventEpsilon`.
    double SlowBelow(double eventEpsilon) const;
    // A step of the run ended at t, with events in it or not. False when the
    // events have piled up with the time hardly moving.
    bool StepEnded(double t, bool withEvents, double slowBelow);
    int EventSteps() const { return eventSteps; }
    // The pace of steps that are slow for the run (a share of its span).
    double SlowShare() const;

private:
    double span = 0.0;
    double stretchStart = 0.0;  // the time of the first event step counted
    int eventSteps = 0;
};

// Chatter without events: where a rate flips at a discontinuity that the
// steps of a method straddle again and again, a state is held near it while
// its rates at the step ends say it moves. For a smooth solution the state's
// change over a run of steps agrees with the integral of its rates (to the
// trapezoid rule's error, however short the steps), and a state its rates
// move by a step's length at each step does not stay within a thousandth of
// that length for a whole window of steps. The watch looks at runs of slow
// steps without events, in windows of kHeldWindowSteps: a window holds a
// state where the rates' reach (the integral of their magnitude) is above
// the state's absolute tolerance (and its relative one) and the state broke
// either rule. kHeldWindows such windows in a row end the run.
constexpr int kHeldWindowSteps = 10000;
constexpr int kHeldWindows = 10;
constexpr double kHeldRange = 1e-3;

class HeldStateWatch {
public:
    // Forgets the steps so far: the next step starts a new stretch.
    void Forget();
    // A step ended at t with these states and rates (n of each); a step that
    // advanced the time by `slowBelow` or more starts a new stretch. False
    // when the states have been held against their rates for kHeldWindows
    // windows in a row.
    bool StepEnded(double t, const double* x, const double* r, int n, double slowBelow, double absoluteTolerance,
                   double relativeTolerance);
    int HeldWindows() const { return heldWindows; }

private:
    void StartWindow(const double* x, int n);
    bool WindowHeld(const double* x, double absoluteTolerance, double relativeTolerance) const;

    std::vector<double> lastRates, windowStart, lowest, highest, integral, reach;
    double lastTime = 0.0;
    bool started = false;
    int steps = 0;
    int heldWindows = 0;
};

}  // namespace kernel
