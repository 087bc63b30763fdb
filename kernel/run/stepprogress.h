#pragma once
// Where a run cannot go on: a step of a method that chooses its own steps
// that does not move the time by more than rounding can, and events that
// accumulate at one time. The rules are plain functions of times (never of a
// state's moves against its tolerance), so they are tested alone.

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

// Events that accumulate at one time end a run; however many ordinary steps
// a run needs, and however densely events fire at a steady spacing (a clock,
// a sawtooth, a clamp reset at every step, crossings closer than the event
// epsilon that keep their spacing), they never do. This is the one place
// that decides it, by two rules, both on times, neither a projection of
// where firings would meet:
// - a firing of one event that cannot be told apart from the one before: its
//   signal never left the hair the firing before left it on
//   (events/pileupwatch.h), where the firing resets states and is not the
//   event's first (the run loop tells so), or, after gaps that shrank, each at most
//   kConvergingRatio of the one before, kConvergingFirings times in a row,
//   its gap is below what located it (the event epsilon, or the step that
//   detected it where that was shorter) or below a resolved step of the
//   time: a ball at its Zeno time;
// - kUnresolvedEventSteps steps with events in a row, each of which moved the
//   time by less than a resolved step from the one before: rounding can no
//   longer tell their times apart.
constexpr double kConvergingRatio = 0.95;
constexpr int kConvergingFirings = 20;
constexpr int kUnresolvedEventSteps = 1000;

class ProgressWatch {
public:
    // A run (or its continuation) starts at t and ends at `finish`.
    void Restart(double t, double finish);
    // A step of the run ended at t, with events in it or not. False when
    // rounding no longer tells the times of the events apart.
    bool StepEnded(double t, bool withEvents);
    // Event k (its place among the state events) fired at t, its crossing
    // located to within `resolution`; `toldApart`: its signal left the hair
    // of the firing before. False where its firings accumulate (above).
    bool Fired(int k, double t, double resolution, bool toldApart);

private:
    // The firings of one event: the last, the gap before it, and how many
    // gaps in a row shrank.
    struct Firings {
        double last = 0.0, gap = 0.0;
        int shrinking = 0;
        bool fired = false;
    };
    std::vector<Firings> events;
    double lastEventStep = 0.0;
    int unresolved = 0;
    bool eventStepSeen = false;
};

}  // namespace kernel
