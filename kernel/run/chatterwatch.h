#pragma once
// The watch on chatter: a rate that flips its sign at step after step while
// the time hardly moves (a discontinuity that the steps of a method that
// chooses its steps straddle again and again, as x' = -sign x does at 0).
// No rule that weighs a state's moves can tell such chatter for certain from
// a method whose steps cross a fast wave, an explicit method at the edge of
// its stability or rounding noise of a stiff term, so the watch only warns,
// once a run: the run goes on.
//
// It looks at the ends of the method's steps in windows of
// kChatterWindowSteps. A window chatters for a state where, at
// kChatterShare of its steps or more, the state's rate flipped its sign from
// the step's start to its end, or the step moved the state against a rate of
// one sign at both ends (the solver went across inside the step), or the
// step held it (moved it by less than kChatterHeld of what its rates push it
// by, a push well above the rounding of the state: an implicit step with no
// solution across the discontinuity), with a rate of kChatterRate of the
// largest the state had in the run or more (a discontinuity's jump; a fast
// wave whose dying tail long steps alias has no such rate), while the
// window's steps together were shorter than the longest single step the run
// took before (its steps collapsed there), and while the rates at the ends
// of those steps keep to two levels, one on each side of 0, each within
// kChatterLevels of its largest (the smooth part of the rate hardly moves
// while the time does not, and the discontinuity's jump is all that
// changes). A smooth rate whose steps the method lets cross a whole swing
// of it (Runge-Kutta 8 takes a chirp's cos p at less than two steps a
// period, its steps shrinking as the frequency rises) flips at step after
// step too, but its values at the steps' ends spread over its whole range.
// The call that only fires events, and a step with events, are passed
// over: the next step is measured from their end.

#include <cstddef>
#include <string>
#include <vector>

namespace kernel {

constexpr int kChatterWindowSteps = 100;
constexpr double kChatterShare = 0.25;
constexpr double kChatterHeld = 1e-3;
constexpr double kChatterRate = 1e-3;
// How far the rates of a window's chattering steps may spread on one side
// of 0, as a share of the largest of them there.
constexpr double kChatterLevels = 0.25;
// A push below this share of the state is rounding's, not the rates'.
constexpr double kChatterRounding = 1e-8;
// Crossings of one event in a row that turned back instead of firing
// (rstInstruction::TurnBack) before the watch warns: a single touch is no
// chatter, a discontinuity that the signal crosses and is pushed back
// across at every step is.
constexpr int kChatterTurnBacks = 10;

class ChatterWatch {
public:
    // A new run: forgets the steps and the warning.
    void Restart();
    // A continued run: forgets the steps, keeps the warning.
    void Forget();
    // The states after a call that moved no time (events fired): the next
    // step is measured from here.
    void PassOver(double t, const double* x, const double* r, int n);
    // A step of the method ended at t with these states and rates. True once
    // a run, at the window that chattered (State() names the state).
    bool StepEnded(double t, const double* x, const double* r, int n);
    int State() const { return state; }
    // A crossing of state event k turned back at t instead of firing. True
    // once a run, at the kChatterTurnBacks-th in a row of one event.
    bool EventTurnedBack(int k, double t);
    // State event k fired: its turn-backs in a row start again.
    void EventFired(int k);
    // The warning given for the run ("" while none).
    const std::string& Warning() const { return warning; }
    void SetWarning(const std::string& text) { warning = text; }

private:
    void StartWindow(double t, int n);

    void Note(const double* x, const double* r, std::size_t n);
    void NoteLevel(std::size_t i, double rate);
    // Whether the chattering steps' rates of state i kept to their levels.
    bool KeptLevels(std::size_t i) const;

    std::vector<double> lastStates, lastRates, largestRates;
    std::vector<int> chattered;  // steps of the window, per state
    // The least and the largest rate at the ends of the window's chattering
    // steps, per state, above and below 0.
    std::vector<double> aboveLeast, aboveLargest, belowLeast, belowLargest;
    std::vector<int> turnBacks;  // in a row, per state event
    double lastTime = 0.0, windowStart = 0.0, longest = 0.0, windowLongest = 0.0;
    int steps = 0;
    int state = -1;
    bool started = false;
    std::string warning;
};

// The warning's text: the state (s0 is the first), the time and the remedies.
std::string ChatterWarning(int state, double t);
// The warning of crossings that turn back: the event (0 is the model's
// first crossing event), the time and the remedies.
std::string EventChatterWarning(int event, double t);

}  // namespace kernel
