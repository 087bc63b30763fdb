#pragma once
// What a run's steps must achieve: each step of a method that chooses its
// own steps must move the time by more than rounding can, and the run as a
// whole must go on moving instead of piling steps (or events) up at one
// instant. The rules are plain functions of times, so they are tested alone.

#include <cmath>
#include <cstddef>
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
// The error of a method whose step shrank to the least one it takes at time
// t (its own bound on the precision of the time) and failed there, with the
// same cause. The least is rounded in the method's own arithmetic, so the
// step shown may read a hair below it.
std::string StepShrankMessage(const char* method, double t, double h, double span);

// The progress of a run. However many ordinary steps a run needs, they never
// end it; what ends it is events (crossings located and fired, time events,
// steps cut short by them) piling up with the time hardly moving: once
// kSlowStepLimit steps with events have advanced the time by less than
// `slowBelow` each on average, and they did not keep their spacing, events
// or a discontinuity are chattering there. Events keep their spacing where
// no gap between two of them is below kKeptSpacing of their mean gap and
// either that mean is at least the event epsilon (closer crossings are one
// to their location) or they reset states (a clock that counts, a sawtooth:
// a reset is the model's own doing, whatever the epsilon). Such events are
// not piling up, however many there are. The pace is a share of the run's
// span (kSlowStepShare; of each continuation of an endless run on its own),
// and never more than an event epsilon above 0.
constexpr double kSlowStepShare = 1e-7;
constexpr int kSlowStepLimit = 100000;
constexpr double kKeptSpacing = 0.5;

class ProgressWatch {
public:
    // A run (or its continuation) starts at t and runs for `span`.
    void Restart(double t, double span);
    // The pace below which events pile up: a share of the span, at most an
    // `eventEpsilon` above 0.
    double SlowBelow(double eventEpsilon) const;
    // A firing reset states: the events counted now keep their spacing
    // whatever the event epsilon.
    void StatesReset() { resetting = true; }
    // A step of the run ended at t, with events in it or not. False when the
    // events have piled up with the time hardly moving. Events that keep
    // their spacing go on where their gaps are `keptFrom` or more (the event
    // epsilon) or they reset states; where `keptFrom` is below 0, they count
    // however regularly (the user's fixed step cut short by them).
    bool StepEnded(double t, bool withEvents, double slowBelow, double keptFrom);
    int EventSteps() const { return eventSteps; }
    // The pace of steps that are slow for the run (a share of its span).
    double SlowShare() const;

private:
    void StartStretch(double t);

    double span = 0.0;
    double stretchStart = 0.0;  // the time of the first event step counted
    double lastEvent = 0.0;     // the time of the last one
    double leastGap = 0.0;      // the least time between two of them
    int eventSteps = 0;
    bool resetting = false;  // a firing of the stretch reset states
};

// Chatter without events: where a rate flips at a discontinuity that the
// steps of a method straddle again and again, a state is held at it while
// its rates say it moves. The watch looks at the steps without events (an
// event step is passed over, not counted, and does not end a window) in
// windows of kHeldWindowSteps, whatever their length. A window holds a
// state where its rates' reach (the integral of their magnitude) is above
// the state's absolute tolerance (and its relative one) and either
// - the rate flipped its sign from step to step (at kFlipShare of the steps
//   or more) while the state's spread (its highest less its lowest value)
//   stayed within kHeldBand of its tolerance: the steps cross the
//   discontinuity each time (an error control that followed the state
//   alone would not cut them), or
// - the state moved against its rate, in steps whose rates at both ends
//   agree in sign, by kAgainstShare of the reach or more: the steps end on
//   one side while the solver went to the other inside them, or
// - the steps moved the state by less than kHeldRange of the push its rates
//   give it (however often events between them reset it), a push of more
//   than kHeldPush of its tolerance a step: an implicit step that has no
//   solution across the discontinuity left it where it was.
// A stiff equilibrium is neither: its state stays put while its rate,
// rounding noise of a stiff term, keeps one sign. kHeldWindows such
// windows in a row end the run.
// A window closes sooner, after kHeldLeastSteps or more, once a state's
// rates reached kHeldReach times its tolerance: held where every such state
// kept within kHeldBand of its tolerance and a state so kept is held as above,
// the rate flipping only where the steps moved the state by kHeldCarried of
// their push or more (the state carried to and fro across the
// discontinuity; an explicit method at the edge of its stability moves a
// stiff state by less); not held where such a state left that band;
// otherwise it runs on to its kHeldWindowSteps. So a loose tolerance, whose
// steps are long, ends the run soon after the chatter begins, as a tight
// one does.
// Sooner, in kZigzagWindows windows of kZigzagWindowSteps in a row: the
// rate flipped its sign (at kZigzagFlipShare of the steps or more) while
// the state jumped across, at those steps, by moves its rates do not
// explain (the move less the trapezoid of its rates at the step's ends) of
// more than kZigzag times its tolerance on average, and these moves are
// kZigzagShare of the reach and of the state's range in the window or
// more: an explicit method stepping across a discontinuity and back, its
// error far outside its tolerance. An explicit method at the edge of its
// stability on a stiff state zigzags too, but its error control keeps the
// jumps within about its tolerance (1.6 of it for RungeKutta8, 0.7 for
// RungeKuttaFehlberg, whatever the stiffness); the coarse steps of a
// high-order method on a smooth oscillation leave a trapezoid error of a
// small share of the oscillation's range.
constexpr int kHeldWindowSteps = 10000;
constexpr int kHeldLeastSteps = 100;
constexpr double kHeldReach = 20.0;
constexpr double kHeldCarried = 0.9;
constexpr int kHeldWindows = 5;
constexpr double kFlipShare = 0.25;
constexpr double kHeldBand = 0.2;
constexpr double kHeldPush = 0.1;
constexpr double kHeldRange = 1e-3;
constexpr double kAgainstShare = 0.2;
constexpr double kZigzagShare = 0.25;
constexpr int kZigzagWindowSteps = 500;
constexpr int kZigzagWindows = 2;
constexpr double kZigzagFlipShare = 0.25;
constexpr double kZigzag = 3.0;

// The tallies of one window of steps, for each state: its range, the reach
// of its rates (what they would move it by) and the changes of their sign.
struct StateWindow {
    std::vector<double> lowest, highest, reach, moves;
    std::vector<int> flips;
    int steps = 0;

    void Start(const double* x, std::size_t n)
    {
        lowest.assign(x, x + n);
        highest.assign(x, x + n);
        reach.assign(n, 0.0);
        moves.assign(n, 0.0);
        flips.assign(n, 0);
        steps = 0;
    }
    // State i moved by `moved` to x in a step whose rates pushed it as far
    // as push.
    void Take(std::size_t i, double x, double moved, double push, bool flipped)
    {
        reach[i] += push;
        moves[i] += std::fabs(moved);
        if (flipped) ++flips[i];
        lowest[i] = std::fmin(lowest[i], x);
        highest[i] = std::fmax(highest[i], x);
    }
};

class HeldStateWatch {
public:
    // Forgets the steps so far: the next step starts a new stretch.
    void Forget();
    // A step with events ended at t: the next step is measured from here,
    // and this one is not counted.
    void PassOver(double t, const double* x, const double* r, int n);
    // A step without events ended at t with these states and rates (n of
    // each). False when the states have been held against their rates for
    // kHeldWindows windows in a row.
    bool StepEnded(double t, const double* x, const double* r, int n, double absoluteTolerance,
                   double relativeTolerance);
    int HeldWindows() const { return heldWindows; }
    // The steps of those windows.
    int HeldSteps() const { return heldSteps; }
    // Whether the last end came from the zigzag rule.
    bool Zigzagged() const { return zigzagWindows >= kZigzagWindows; }

private:
    void StartWindow(const double* x, int n);
    void StartZigzagWindow(const double* x, int n);
    bool WindowHeld(double absoluteTolerance, double relativeTolerance, bool quick) const;
    int WindowReached(double absoluteTolerance, double relativeTolerance) const;
    bool WindowZigzagged() const;

    std::vector<double> lastStates, lastRates;
    // The held rule's window, and the moves against the rates in it.
    StateWindow held;
    std::vector<double> against;
    // The zigzag rule's window, and the moves the rates do not explain at
    // their flips (in units of the state's tolerance, and as they are).
    StateWindow zigzag;
    std::vector<double> unexplainedInTolerances, unexplained;
    int zigzagWindows = 0;
    double lastTime = 0.0;
    bool started = false;
    int heldWindows = 0;
    int heldSteps = 0;
};

}  // namespace kernel
