#pragma once
// What a run's steps must achieve: each step of a method that chooses its
// own steps must move the time by more than rounding can, and the run as a
// whole must go on moving instead of piling steps (or events) up at one
// instant. The rules are plain functions of times, so they are tested alone.

#include <string>

namespace kernel {

// A step that moves the time by fewer units in the last place of the time
// it reaches than this is not resolved: its length is mostly the rounding
// of the time, and the method's own record of where it is no longer agrees
// with the time the model sees (t + h == t at worst).
constexpr double kResolvedStepUlps = 4.0;

// The spacing of doubles at |t|.
double UnitInLastPlace(double t);

// Whether a step from `from` to `to` is resolved in the sense above.
bool StepResolved(double from, double to);
// Whether a step of length h taken at time t is.
bool StepLengthResolved(double t, double h);
// The step h from t as the time makes it, (t + h) - t, where the spacing of
// the time is more than 1e-8 of the step (elsewhere h itself): a method
// that integrates the states over h while its time moves by the rounded
// step drifts from the time far from 0.
double StepTheTimeMakes(double t, double h);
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

// The progress of a run: a run whose steps, one after the other, each move
// the time by less than kSlowStepShare of the run's length (or, for a method
// with a step of its own, by less than half that step too) has stopped
// making progress after kSlowStepLimit of them: at that pace the run would
// need more than 10^7 steps (and rows), and events or a discontinuity are
// chattering there.
constexpr double kSlowStepShare = 1e-7;
constexpr int kSlowStepLimit = 100000;

class ProgressWatch {
public:
    // A run (or its continuation) starts at t.
    void Restart(double t);
    // A step of the run ended at t (with its events located); `slowBelow` is
    // the advance below which a step counts as slow. False when the run has
    // stopped making progress.
    bool StepEnded(double t, double slowBelow);
    int SlowSteps() const { return slowSteps; }

private:
    double last = 0.0;
    int slowSteps = 0;
};

}  // namespace kernel
