#pragma once
// The watch on runaways: a state that sat within a few absolute tolerances
// of 0 for a whole step, where the error control weighs it by the absolute
// tolerance alone and cannot tell its sign, and then grew to far beyond
// every magnitude it had before, on the side it went to there. Robertson's
// y1 to 4e10 at 1e-6 is such a run: let below 0 by an error the control
// allows, it is carried off to -1.9e7 by the equations themselves, every
// step meeting its error test. The control bounds each step's error, not
// the run's, so nothing it promises is broken: no rule can be sure, and the
// watch only warns, once a run; the run goes on.
//
// A state is watched from a step that began and ended within
// kRunawayNearZero absolute tolerances of 0, once it had been further from
// 0 than that (a state that starts at 0 and grows is no runaway), until it
// crosses 0 again by a step that does not stay near it (an oscillation) or
// an event resets it. It runs away where it then grows beyond
// kRunawayGrowth times the largest magnitude it had before the step near 0,
// on the other side of 0 than it last was far from 0: a state that comes
// near 0 and grows again on its own side follows what drives it (a decay
// overtaken by a growing input, a tank that drains nearly dry and fills
// again), which the error control holds to its tolerance. So does one that
// its rates drive across 0: where the rates at both ends of the step that
// took it across point the way it went, the other side is where the
// equations take it (a decay overtaken by an input that pulls it below 0,
// x' = -e^(t - 20) - x). A state the error control lets across 0 has no
// such rates there: Robertson's y1 crosses with rates of rounding noise
// that point back towards 0.

#include <string>
#include <vector>

namespace kernel {

constexpr double kRunawayNearZero = 10.0;
constexpr double kRunawayGrowth = 1e3;

class RunawayWatch {
public:
    // A new run: forgets the states and the warning.
    void Restart();
    // The states after a call with events (a step that found them, or
    // their firing): a state that changed since the step before may have
    // been set by the model, not moved by the method, and is watched afresh
    // from here.
    void PassOver(const double* x, int n, const double* rates = nullptr);
    // A step of the method ended with these states (and their rates, where
    // given), under this absolute tolerance. True once a run, at the step
    // where a state ran away (State() names it).
    bool StepEnded(const double* x, int n, double absoluteTolerance, const double* rates = nullptr);
    int State() const { return state; }
    // The largest magnitude the state had before its step near 0.
    double Before() const { return before; }
    // The warning given for the run ("" while none).
    const std::string& Warning() const { return warning; }
    void SetWarning(const std::string& text) { warning = text; }

private:
    struct Watched {
        double last = 0.0;
        double largest = 0.0;
        double before = 0.0;  // the largest before the step near 0; 0: not watched
        int side = 0;         // the sign the state went to near 0 (0: none yet)
        int farSide = 0;      // the sign it had when last far from 0
        int cameFrom = 0;     // farSide when its watch began
        double lastRate = 0.0;
        int drivenTo = 0;     // the side its rates drove it to at its last step across 0 (0: none)
    };
    std::vector<Watched> states;
    int state = -1;
    double before = 0.0;
    std::string warning;
};

// The warning's text: the state (s0 is the first), the time, the absolute
// tolerance, its value and the largest magnitude it had before.
std::string RunawayWarning(int state, double t, double absoluteTolerance, double value, double before);

}  // namespace kernel
