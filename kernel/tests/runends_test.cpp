// Runs that cannot go on as asked end where they stood, with their message:
// steps the time cannot resolve, steps piling up where events or a
// discontinuity chatter. A stop of the model ends on the point it fired at,
// a model without states on the finish time itself, and a time event at the
// start time fires once there.

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "kernel/methods/bdfmethod.h"
#include "kernel/methods/integrationmethod.h"
#include "kernel/methods/methodfactory.h"
#include "kernel/run/runreach.h"
#include "kernel/run/stepprogress.h"
#include "kerneltest.h"
#include "runcases.h"
#include "platform/cnumbers.h"

namespace {

using kerneltest::Outputs;

using runcases::AnErrorBegins;
using runcases::Begins;
using runcases::Cooling;
using runcases::LastError;
using runcases::Method;
using runcases::RunToEnd;

const char* const kVariableStep[] = {"RungeKutta8", "RungeKuttaFehlberg", "VodeAdams", "BDFMethod", "MeBDFiMethod"};
const char* const kEveryMethod[] = {"Euler",     "AdamsBashforth", "RungeKutta2",  "RungeKutta4",
                                    "BackwardEuler", "RungeKutta8", "RungeKuttaFehlberg", "VodeAdams",
                                    "BDFMethod", "MeBDFiMethod"};

class RunEnds : public kerneltest::EngineTest {};

TEST(StepProgress, AResolvedStepSpansFourUnitsInTheLastPlace)
{
    const double eps = 0x1p-52;
    const struct {
        double from, to;
        bool resolved;
    } cases[] = {
        {1.0, 1.0 + 4 * eps, true},
        {1.0, 1.0 + 3 * eps, false},
        {1.0, 1.0, false},
        {1e15, 1e15 + 0.5, true},  // the spacing there is 0.125
        {1e15, 1e15 + 0.375, false},
        {1e13, 1e13 + 0x1p-9, false},  // one unit
        {0.0, 1e-300, true},
        {-1.0, -1.0 + 4 * eps, true},
    };
    for (const auto& c : cases) EXPECT_EQ(kernel::StepResolved(c.from, c.to), c.resolved) << c.from << " " << c.to;
}

// The progress watch, fed the ends of steps with events: how many steps it
// lets through before it ends the run (-1: all of them). `keptFrom`: the
// event epsilon, below 0 for the steps of a fixed step; `resets`: each
// firing reset states.
int ProgressWatchEnds(const std::function<double(int)>& timeOfStep, double slowBelow, double keptFrom, bool resets,
                      int steps = 3 * kernel::kSlowStepLimit)
{
    kernel::ProgressWatch watch;
    watch.Restart(0.0, 1e6);
    for (int k = 0; k < steps; ++k) {
        if (!watch.StepEnded(timeOfStep(k), true, slowBelow, keptFrom)) return k;
        if (resets) watch.StatesReset();
    }
    return -1;
}

TEST(StepProgress, OnlyEventsComingEverCloserEndTheRun)
{
    kernel::ProgressWatch watch;
    watch.Restart(0.0, 1e6);
    EXPECT_EQ(watch.SlowBelow(1e-6), 1e-6);       // the event epsilon is the lesser
    EXPECT_DOUBLE_EQ(watch.SlowBelow(1.0), 0.1);  // a ten-millionth of the span
    EXPECT_DOUBLE_EQ(watch.SlowBelow(0.0), 0.1);  // an epsilon of 0 bounds nothing
    // Ordinary steps, however short and however many, never count.
    double t = 0.0;
    for (int i = 0; i < 3 * kernel::kSlowStepLimit; ++i) ASSERT_TRUE(watch.StepEnded(t += 1e-12, false, 0.5, 0.0));
    const int limit = kernel::kSlowStepLimit;
    const auto clock = [](int k) { return 0.01 * (k + 1); };
    const struct {
        const char* what;
        std::function<double(int)> at;  // the time of event step k
        double slowBelow, keptFrom;
        bool resets;
        int ends;  // the step that ends the run, -1: none
    } cases[] = {
        // A clock of 0.01 over 1e6 that counts (a reset at each tick) at
        // the pace of every event epsilon (0 and the default: the share of
        // the span; else the epsilon, closer or wider than its spacing).
        {"counting clock, epsilon 0", clock, 0.1, 0.0, true, -1},
        {"counting clock, epsilon 1e-9", clock, 1e-9, 1e-9, true, -1},
        {"counting clock, epsilon 1e-6", clock, 1e-6, 1e-6, true, -1},
        {"counting clock, epsilon 1e-3", clock, 1e-3, 1e-3, true, -1},
        {"counting clock, epsilon 0.01", clock, 0.01, 0.01, true, -1},
        {"counting clock, epsilon 0.02", clock, 0.02, 0.02, true, -1},
        {"counting clock, epsilon 0.1", clock, 0.1, 0.1, true, -1},
        // Without resets, at its spacing or wider apart than the epsilon.
        {"clock, epsilon 0", clock, 0.1, 0.0, false, -1},
        {"clock, epsilon 0.01", clock, 0.01, 0.01, false, -1},
        {"clock of 1e-9 from 1e6, epsilon 5e-10", [](int k) { return 1e6 + 1e-9 * (k + 1); }, 0.1, 5e-10, false, -1},
        // Evenly spaced crossings that reset nothing, closer than the
        // epsilon: one to their location (a crossing at every step of a
        // method that steps across a discontinuity and back; the first
        // starts the stretch).
        {"even crossings closer than the epsilon", [](int k) { return 1.0 + 2.1e-7 * k; }, 1e-6, 1e-6, false, limit},
        // Events half the pace apart, and a long gap that brings the mean
        // above the pace again, go on even when their gaps vary.
        {"events at twice the pace", [](int k) { return 0.25 * (k + 1); }, 0.125, 0.0, false, -1},
        {"a long gap", [](int k) { return k < limit - 1 ? 0.1 * (k + 1) : 0.1 * k + 0.125 * limit; }, 0.125, 0.0, false,
         -1},
        // Events ever closer end it at the limit, resets or not: a gap of
        // 1e-3 every 100th step among gaps of 1e-9, gaps that shrink,
        // events at one time.
        {"uneven gaps", [](int k) { return 1e-9 * k + 1e-3 * (k / 100); }, 1e-4, 0.0, false, limit - 1},
        {"uneven gaps with resets", [](int k) { return 1e-9 * k + 1e-3 * (k / 100); }, 1e-4, 0.0, true, limit - 1},
        {"shrinking gaps", [](int k) { return 1.0 - std::pow(0.9999, k + 1); }, 0.1, 0.0, true, limit - 1},
        {"one time", [](int) { return 5.0; }, 0.1, 0.0, true, limit},  // the first starts the stretch
        // Steps of a fixed step cut short by a clock count however evenly.
        {"a fixed step cut by a clock", [](int k) { return 1e-9 * (k + 1); }, 0.005, -1.0, true, limit - 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgressWatchEnds(c.at, c.slowBelow, c.keptFrom, c.resets), c.ends) << c.what;
}

// The held-state watch, fed step ends of a state and its rate (some of them
// steps with events, passed over): smooth motion, however coarsely or finely
// stepped, a state at rest whose rate is noise below its tolerance and a
// stiff state at its equilibrium run on; a state that its rate pushes at
// every step while it keeps to one point, crosses it each step or moves
// against it ends the run after kHeldWindows windows; one that zigzags
// across a discontinuity by more than its tolerance, after kZigzagWindows
// shorter ones.
TEST(StepProgress, OnlyAStateHeldAgainstItsRateEndsTheRun)
{
    const int limit = kernel::kHeldWindows * kernel::kHeldWindowSteps;
    const int zigzag = kernel::kZigzagWindows * kernel::kZigzagWindowSteps;
    // Held windows that close once the rates reached kHeldReach tolerances
    // (pushing the state by `push` a step).
    const auto quick = [](double push, double tolerance) {
        return kernel::kHeldWindows *
               std::max(kernel::kHeldLeastSteps, static_cast<int>(std::ceil(kernel::kHeldReach * tolerance / push)));
    };
    const int steps = 3 * limit;
    const struct {
        const char* what;
        std::function<void(int, double&, double&)> at;  // step k: x, rate
        double h, tolerance;
        int eventEvery;  // every so many steps a step with events (0: none)
        int ends;        // the step counted that ends the run (-1: none)
    } cases[] = {
        {"cos t, 200 steps a period", [](int k, double& x, double& r) { x = std::cos(k * 0.0314); r = -std::sin(k * 0.0314); }, 0.0314, 1e-6, 0, -1},
        {"cos t, 3 steps a period", [](int k, double& x, double& r) { x = std::cos(k * 2.1); r = -std::sin(k * 2.1); }, 2.1, 1e-6, 0, -1},
        {"at rest, rate noise", [](int k, double& x, double& r) { x = 1.0; r = (k % 2 ? 1e-12 : -1e-12); }, 1e-3, 1e-6, 0, -1},
        // z' = K (2 - 3 z) at the double nearest 2/3: a rate of 1.1e-16 K.
        {"stiff equilibrium, K = 1e8", [](int, double& x, double& r) { x = 2.0 / 3.0; r = 1e8 * (2.0 - 3.0 * x); }, 1e-4, 1e-8, 0, -1},
        {"stiff equilibrium, K = 1e6", [](int, double& x, double& r) { x = 2.0 / 3.0; r = 1e6 * (2.0 - 3.0 * x); }, 10.0, 1e-8, 0, -1},
        {"stiff equilibrium, events", [](int, double& x, double& r) { x = 2.0 / 3.0; r = 1e8 * (2.0 - 3.0 * x); }, 1e-4, 1e-8, 100, -1},
        // A sawtooth seen only at the first step after each reset (the step
        // to the next tooth has events and is passed over): x ends every
        // counted step at 0.001, but each step moved it by its push.
        {"sawtooth, the steps after its resets", [](int k, double& x, double& r) { x = k % 2 ? 0.001 : 0.0; r = 1.0; }, 0.001, 1e-6, 2, -1},
        {"falls against its rate", [](int k, double& x, double& r) { x = k % 2 ? 1.12e-7 : 2.16e-8; r = -1.0; }, 9.05e-8, 1e-6, 0, quick(9.05e-8, 1e-6)},
        {"pinned, rate flipping", [](int k, double& x, double& r) { x = 1e-16; r = k % 2 ? 1.0 : -1.0; }, 5e-9, 1e-6, 0, limit},
        {"crossing each step", [](int k, double& x, double& r) { x = k % 2 ? 2.5e-9 : -2.5e-9; r = -x / 2.5e-9; }, 5e-9, 1e-5, 0, limit},
        // Vode Adams restarted by a clock's firings: the rate flips at a
        // third of its steps, and x falls against it by 0.22 of the reach.
        {"restarted Vode Adams", [](int k, double& x, double& r) { const double xs[] = {-2.85e-8, -2.3e-9, -2.85e-8, 3.76e-8, 1.13e-8, 3.76e-8}; x = xs[k % 6]; r = k % 6 < 3 ? 1.0 : -1.0; }, 3.9e-8, 1e-6, 0, quick(3.9e-8, 1e-6)},
        // Vode Adams beside a clock, its steps flipping the rate while x
        // keeps within 0.14 of its tolerance (and within a fifth).
        {"flipping within a fifth of the tolerance", [](int k, double& x, double& r) { x = k % 3 == 0 ? 1.018e-7 : k % 3 == 1 ? -3.84e-8 : 2.77e-8; r = x > 0 ? -1.0 : 1.0; }, 3.95e-8, 1e-6, 0, quick(3.95e-8, 1e-6)},
        // MeBDFi at 1e-3: x kept at -6.25e-5 while its rate pushes it by a
        // fifth of the tolerance a step; the windows close after 100 steps.
        {"kept against its rate, a loose tolerance", [](int, double& x, double& r) { x = -6.25e-5; r = 1.0; }, 2.1e-4, 1e-3, 0, quick(2.1e-4, 1e-3)},
        // RungeKuttaFehlberg at the edge of its stability on y' = -1e6 y,
        // y within a tenth of its tolerance: its steps move it by half its
        // push, so no window closes before its 10000 steps (the method's
        // own zigzag varies its size there and runs on: correctruns_test).
        {"explicit stiff zigzag within a tenth", [](int k, double& x, double& r) { x = k % 2 ? 4.9e-8 : -4.9e-8; r = -1e6 * x; }, 3.65e-6, 1e-6, 0, limit},
        {"flipping, half the tolerance apart", [](int k, double& x, double& r) { x = k % 2 ? 2.5e-7 : -2.5e-7; r = x > 0 ? -1.0 : 1.0; }, 5e-7, 1e-6, 0, -1},
        {"falls against its rate, a clock beside", [](int k, double& x, double& r) { x = k % 2 ? 1.12e-7 : 2.16e-8; r = -1.0; }, 9.05e-8, 1e-6, 997, quick(9.05e-8, 1e-6)},
        // An explicit method at the edge of its stability on y' = -1e6 y:
        // y zigzags about 0 within its tolerance (0.8 of it for
        // RungeKutta8), and a fast oscillation stepped coarsely by a
        // high-order method (8 steps a period, its range far above the
        // tolerance): both run on.
        {"explicit stiff zigzag", [](int k, double& x, double& r) { x = k % 2 ? 8.07e-7 : -8.07e-7; r = -1e6 * x; }, 6.39e-6, 1e-6, 0, -1},
        {"oscillation, 8 steps a period", [](int k, double& x, double& r) { x = 3.4e-6 * std::sin(k * 0.785); r = 3.4e-6 * std::cos(k * 0.785) / 7.85e-4; }, 7.85e-4, 1e-8, 0, -1},
        // An explicit method stepping across the discontinuity of x' = -sign x
        // and back, x 4 and 9.5 times its tolerance off 0: the zigzag rule
        // ends it, with a clock beside it or not.
        {"zigzag across a discontinuity", [](int k, double& x, double& r) { x = k % 2 ? 4.1e-6 : -4.1e-6; r = x > 0 ? -1.0 : 1.0; }, 7.7e-6, 1e-6, 0, zigzag},
        {"zigzag, every other step", [](int k, double& x, double& r) { const int p = k % 4; x = p == 0 ? -4e-6 : p == 1 ? 4e-6 : p == 2 ? -2e-6 : 3e-6; r = x > 0 ? -1.0 : 1.0; }, 7.7e-6, 1e-6, 0, zigzag},
        {"zigzag, a clock beside", [](int k, double& x, double& r) { x = k % 2 ? 9.5e-6 : -9.5e-6; r = x > 0 ? -1.0 : 1.0; }, 5.41e-5, 1e-6, 19, zigzag},
    };
    for (const auto& c : cases) {
        kernel::HeldStateWatch watch;
        double x = 0.0, r = 0.0;
        int ended = -1, counted = 0;
        for (int k = 0; k < steps && ended < 0; ++k) {
            c.at(k, x, r);
            // The run's start, and the steps with events, are passed over.
            if (k == 0 || (c.eventEvery > 0 && k % c.eventEvery == 0)) {
                watch.PassOver(k * c.h, &x, &r, 1);
                continue;
            }
            ++counted;
            if (!watch.StepEnded(k * c.h, &x, &r, 1, c.tolerance, c.tolerance)) ended = counted;
        }
        EXPECT_EQ(ended, c.ends) << c.what;
        if (ended > 0 && !watch.Zigzagged()) EXPECT_EQ(watch.HeldSteps(), ended) << c.what;
    }
}

// Far from time 0 a variable-step method gives the closed form at the finish
// time where a step of at least 4 units in the last place of the time can
// meet its tolerance (10 steps of 0.0078 at 1e13); where it cannot (a least
// step of 0.5 at 1e15, against the default tolerance), it ends with the
// message that says the time is too far from 0, at a point it reached right.
TEST_F(RunEnds, FarFromTimeZeroAMethodIsRightOrEndsWithItsError)
{
    const double expected = Cooling::At(10.0);
    const struct {
        const char* method;
        double start;
        bool answers;
        double communicationInterval;  // 0: none
    } cases[] = {
        {"RungeKutta8", 1e13, true, 0},         {"RungeKutta8", 1e15, false, 0},
        {"RungeKuttaFehlberg", 1e13, true, 0},  {"RungeKuttaFehlberg", 1e15, false, 0},
        {"VodeAdams", 1e13, false, 0},          {"VodeAdams", 1e15, false, 0},
        {"BDFMethod", 1e13, true, 0},           {"BDFMethod", 1e15, false, 0},
        {"MeBDFiMethod", 1e13, true, 0},        {"MeBDFiMethod", 1e15, false, 0},
        // One call of the solver integrates up to the output time: its
        // steps inside are held to the same rule.
        {"BDFMethod", 1e13, true, 1.0},         {"BDFMethod", 1e15, false, 1.0},
        {"BDFMethod", 1e13, true, 10.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.method << " from " << c.start << " interval " << c.communicationInterval);
        Outputs().clear();
        Simulator s;
        Cooling model(s);
        Method m(MethodFactory::Create(c.method, &s));
        if (c.communicationInterval > 0.0) {
            auto* bdf = static_cast<BDFMethod*>(m.get());
            bdf->UseCommunicationInterval(1);
            bdf->SetCommunicationInterval(c.communicationInterval);
        }
        s.SetIntegrationMethod(m.get());
        const double finish = c.start + 10.0;
        ASSERT_EQ(s.Initialize(c.start, finish), 1);
        RunToEnd(s, 100000);
        const double T = s.GetKorvexIndepStates()[0];
        if (c.answers) {
            EXPECT_EQ(s.stopRequested, 0) << LastError();
            EXPECT_EQ(s.time, finish);
            // As near as at time 0: the states are integrated over the time
            // that passes, not over steps the time rounds.
            EXPECT_NEAR(T, expected, 2e-4);
        } else {
            EXPECT_EQ(s.stopRequested, 1) << "ended at " << s.time << " with T = " << T;
            EXPECT_LT(s.time, finish);
            // Where it ended, it holds the closed form there.
            EXPECT_NEAR(T, Cooling::At(s.time - c.start), 1e-3);
            EXPECT_TRUE(AnErrorBegins("Integration error: ")) << LastError();
            EXPECT_NE(LastError().find("too far from time 0"), std::string::npos) << LastError();
        }
        s.SetIntegrationMethod(nullptr);
    }
}

TEST_F(RunEnds, ASpanTooShortForAResolvedStepIsRefusedUpFront)
{
    for (const char* name : kVariableStep) {
        Outputs().clear();
        Simulator s;
        Cooling model(s);
        Method m(MethodFactory::Create(name, &s));
        s.SetIntegrationMethod(m.get());
        EXPECT_EQ(s.Initialize(1e15, 1e15 + 0.25), 0) << name;  // two units
        EXPECT_TRUE(AnErrorBegins("Initialization error, the run from 1000000000000000 to 1000000000000000.2 is too "
                                  "short"))
            << name << (Outputs().empty() ? "" : ": " + Outputs().front().text);
        s.SetIntegrationMethod(nullptr);
    }
    // A fixed step of one unit still steps through it.
    Simulator s;
    Cooling model(s);
    Method m(MethodFactory::Create("RungeKutta4", &s));
    static_cast<ExplicitFixedStep*>(m.get())->SetStepSize(0.125);
    s.SetIntegrationMethod(m.get());
    ASSERT_EQ(s.Initialize(1e15, 1e15 + 0.25), 1);
    EXPECT_EQ(RunToEnd(s), 2);
    EXPECT_EQ(s.time, 1e15 + 0.25);
    s.SetIntegrationMethod(nullptr);
}

// y' = y^2 from y = 1: y = 1/(1 - t) grows without bound at t = 1. The
// methods that end such a run themselves (their steps shrink, or the implicit
// step has no solution) end with an error that names the time the run ended
// at and the cause.
struct BlowUp {
    explicit BlowUp(Simulator& s)
    {
        s.AllocateStatesAndRates(1, 0, 0, 0);
        s.GetKorvexInitialStates()[0] = 1.0;
        s.AddDynamicInstruction("mul", s.GetKorvexIndepRates(), s.GetKorvexIndepStates(), s.GetKorvexIndepStates());
    }
};

TEST_F(RunEnds, ASolutionThatGrowsWithoutBoundEndsWithTheTimeAndTheCause)
{
    const struct {
        const char* method;
        const char* cause;
    } cases[] = {
        {"BackwardEuler", "have no solution"},        {"RungeKutta8", "grow without bound"},
        {"VodeAdams", "grow without bound"},          {"BDFMethod", "grow without bound"},
        {"MeBDFiMethod", "grow without bound"},
    };
    for (const auto& c : cases) {
        Outputs().clear();
        Simulator s;
        BlowUp model(s);
        Method m(MethodFactory::Create(c.method, &s));
        s.SetIntegrationMethod(m.get());
        ASSERT_EQ(s.Initialize(0.0, 2.0), 1) << c.method;
        RunToEnd(s, 1000000);
        EXPECT_EQ(s.stopRequested, 1) << c.method;
        EXPECT_GT(s.time, 0.9) << c.method;
        EXPECT_LT(s.time, 1.001) << c.method;
        const std::string last = LastError();
        EXPECT_NE(last.find(platform::StringFormatC("time %.17g", s.time)), std::string::npos)
            << c.method << " ended at " << s.time << ": " << last;
        EXPECT_NE(last.find(c.cause), std::string::npos) << c.method << ": " << last;
        s.SetIntegrationMethod(nullptr);
    }
    // Backward Euler ends where its step began: a root of y1 = y0 + h y1^2
    // is at most 1/(2h), and the solver's last trial beyond it is no point
    // of the solution.
    Simulator s;
    BlowUp model(s);
    Method m(MethodFactory::Create("BackwardEuler", &s));
    MethodFactory::SetStep(*m, 0.01);
    s.SetIntegrationMethod(m.get());
    ASSERT_EQ(s.Initialize(0.0, 2.0), 1);
    RunToEnd(s);
    const double y = s.GetKorvexIndepStates()[0];
    EXPECT_LE(y, 1.0 / (2 * 0.01));
    EXPECT_GT(4 * 0.01 * y, 1.0);  // no step from here has a solution
    EXPECT_NEAR(s.time, 0.93, 1e-12);
    s.SetIntegrationMethod(nullptr);
}

// x' = -sign x from x = 1: at t = 1 the rate flips at every crossing of 0,
// watched by an event or not, with a clock of time events every 1e-3 beside
// it or not. Each run has one outcome, the same over every span: it ends
// near t = 1 with the message (its events pile up, or the state is held
// where its rate says it moves, or moved to and fro by more than its
// tolerance), or it finishes with x within the method's tolerance of 0, in
// a bounded number of steps. The fixed-step methods step through (RK4's
// step of 0.01 leaves x at 0.0033); Backward Euler's implicit step has no
// solution across 0 and ends the run there with its own error.
struct Chatter {
    double sign = 0.0, pulse = 0.0, tick = 0.0, period = 1e-3, zero = 0.0;
    Chatter(Simulator& s, bool event, bool clock = false)
    {
        s.AllocateStatesAndRates(1, 0, 0, 0);
        s.GetKorvexInitialStates()[0] = 1.0;
        s.AddDynamicInstruction("sgn", &sign, s.GetKorvexIndepStates(), nullptr);
        s.AddDynamicInstruction("inv", s.GetKorvexIndepRates(), &sign, nullptr);
        if (event) s.AddDynamicInstruction("ev3", &pulse, s.GetKorvexIndepStates(), nullptr);
        if (clock) s.AddDynamicInstruction("frequencyEvent", &tick, &period, &zero);
    }
};

enum class Outcome { Ends, Finishes, NoSolution };

// Runs the chatter to its end; where it ended, what it said last.
struct ChatterRun {
    double time = 0.0, x = 0.0, absolute = 0.0;
    int calls = 0, stopped = 0;
    std::string last;
};

// `tolerance` above 0: all of the method's tolerances (else its own).
ChatterRun RunChatter(const char* method, bool event, bool clock, double finish, double tolerance = 0.0)
{
    Outputs().clear();
    Simulator s;
    Chatter model(s, event, clock);
    Method m(MethodFactory::Create(method, &s));
    if (tolerance > 0.0) {
        runcases::SetTolerances(*m, tolerance, tolerance);
        if (auto* implicit = dynamic_cast<ImplicitMethod*>(m.get())) {
            implicit->SetAlgAbsoluteTolerance(tolerance);
            implicit->SetAlgRelativeTolerance(tolerance);
        }
    }
    s.SetIntegrationMethod(m.get());
    ChatterRun r;
    if (s.Initialize(0.0, finish) != 1) return r;
    r.calls = RunToEnd(s, 1000000);
    r.time = s.time;
    r.x = s.GetKorvexIndepStates()[0];
    r.stopped = s.stopRequested;
    r.last = LastError();
    double relative = 0.0;
    StepTolerances(m.get(), r.absolute, relative);
    s.SetIntegrationMethod(nullptr);
    return r;
}

// At the methods' default tolerances, and for the implicit methods and Vode
// Adams at 1e-4 and 1e-3 too (RungeKuttaFehlberg at those still has one
// outcome over short spans and another over long ones: kernel/README.md,
// "what ends a run").
TEST_F(RunEnds, ChatterWithoutEventsEndsOrFinishesTheSameWayOverEverySpan)
{
    const double spans[] = {1.2, 1.5, 2.0, 3.0, 10.0, 100.0};
    const struct {
        const char* method;
        bool clock;
        Outcome outcome;
        double within;            // of 0 where it finishes (0: the method's tolerance)
        double tolerance = 0.0;  // all of the method's tolerances (0: its own)
    } cases[] = {
        {"Euler", false, Outcome::Finishes, 1e-12},        {"Euler", true, Outcome::Finishes, 1e-12},
        {"AdamsBashforth", false, Outcome::Finishes, 1e-12}, {"AdamsBashforth", true, Outcome::Finishes, 1e-12},
        {"RungeKutta2", false, Outcome::Finishes, 1e-12},  {"RungeKutta2", true, Outcome::Finishes, 1e-12},
        {"RungeKutta4", false, Outcome::Finishes, 4e-3},   {"RungeKutta4", true, Outcome::Finishes, 4e-3},
        {"BackwardEuler", false, Outcome::NoSolution, 0},  {"BackwardEuler", true, Outcome::NoSolution, 0},
        {"RungeKutta8", false, Outcome::Ends, 0},          {"RungeKutta8", true, Outcome::Ends, 0},
        {"RungeKuttaFehlberg", false, Outcome::Ends, 0},   {"RungeKuttaFehlberg", true, Outcome::Ends, 0},
        {"VodeAdams", false, Outcome::Ends, 0},            {"VodeAdams", true, Outcome::Ends, 0},
        {"BDFMethod", false, Outcome::Ends, 0},            {"BDFMethod", true, Outcome::Ends, 0},
        {"MeBDFiMethod", false, Outcome::Ends, 0},         {"MeBDFiMethod", true, Outcome::Ends, 0},
        {"VodeAdams", false, Outcome::Ends, 0, 1e-4},         {"VodeAdams", true, Outcome::Ends, 0, 1e-4},
        {"VodeAdams", false, Outcome::Ends, 0, 1e-3},
        {"BDFMethod", false, Outcome::Ends, 0, 1e-4},         {"BDFMethod", true, Outcome::Ends, 0, 1e-4},
        {"BDFMethod", false, Outcome::Ends, 0, 1e-3},         {"BDFMethod", true, Outcome::Ends, 0, 1e-3},
        {"MeBDFiMethod", false, Outcome::Ends, 0, 1e-4},      {"MeBDFiMethod", true, Outcome::Ends, 0, 1e-4},
        {"MeBDFiMethod", false, Outcome::Ends, 0, 1e-3},      {"MeBDFiMethod", true, Outcome::Ends, 0, 1e-3},
    };
    for (const auto& c : cases) {
        for (double finish : spans) {
            SCOPED_TRACE(testing::Message() << c.method << (c.clock ? " beside a clock" : "") << " to " << finish
                                            << " at tolerance " << c.tolerance);
            const ChatterRun r = RunChatter(c.method, false, c.clock, finish, c.tolerance);
            switch (c.outcome) {
            case Outcome::Ends:
                EXPECT_LT(r.calls, 100000);  // 62280 at most (MeBDFi beside the clock)
                EXPECT_EQ(r.stopped, 1);
                EXPECT_GT(r.time, 0.99);
                EXPECT_LT(r.time, 1.2);
                EXPECT_TRUE(Begins(r.last, "Simulation error: the run makes no progress at time ")) << r.last;
                EXPECT_NE(r.last.find("a discontinuity chatters there; a fixed-step method can run the model"),
                          std::string::npos)
                    << r.last;
                break;
            case Outcome::Finishes:
                EXPECT_EQ(r.stopped, 0) << r.last;
                EXPECT_EQ(r.time, finish);
                EXPECT_LE(std::fabs(r.x), c.within > 0.0 ? c.within : r.absolute);
                break;
            case Outcome::NoSolution:
                EXPECT_EQ(r.stopped, 1);
                EXPECT_GT(r.time, 0.98);  // the step that would reach 0, or the clock's tick before it
                EXPECT_LT(r.time, 1.0);
                EXPECT_NE(r.last.find("the equations of the implicit step have no solution"), std::string::npos)
                    << r.last;
                break;
            }
        }
    }
}

// With an event on x, every method that chooses its steps ends with the
// message soon after the chatter begins at t = 1; a fixed step runs through.
TEST_F(RunEnds, ChatteringStepsEndTheRunWithTheMessage)
{
    const struct {
        const char* method;
        double endsBy = 1.3;
    } cases[] = {
        {"RungeKutta8"}, {"VodeAdams"}, {"BDFMethod"}, {"MeBDFiMethod"}, {"RungeKuttaFehlberg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        const ChatterRun r = RunChatter(c.method, true, false, 3.0);
        EXPECT_LT(r.calls, 400000);
        EXPECT_EQ(r.stopped, 1);
        EXPECT_GT(r.time, 0.99);
        EXPECT_LT(r.time, c.endsBy);
        EXPECT_TRUE(Begins(r.last, "Simulation error: the run makes no progress at time ")) << r.last;
        EXPECT_NE(r.last.find("a fixed-step method can run the model"), std::string::npos) << r.last;
    }
    const ChatterRun r = RunChatter("RungeKutta4", true, false, 3.0);
    EXPECT_EQ(r.stopped, 0);
    EXPECT_EQ(r.time, 3.0);
    EXPECT_LE(std::fabs(r.x), 0.01);
}

// x' = 1 with a frequency event of the given period from time 0, stepped by
// RungeKutta4 with step h.
struct PulsedClock {
    double one = 1.0, zero = 0.0, period, pulse = 0.0;
    Method method;
    PulsedClock(Simulator& s, double eventPeriod, double h) : period(eventPeriod)
    {
        s.AllocateStatesAndRates(1, 0, 0, 0);
        s.AddDynamicInstruction("mov", s.GetKorvexIndepRates(), &one, nullptr);
        s.AddDynamicInstruction("frequencyEvent", &pulse, &period, &zero);
        method.reset(MethodFactory::Create("RungeKutta4", &s));
        MethodFactory::SetStep(*method, h);
        s.SetIntegrationMethod(method.get());
    }
};

// Time events every 1e-9 cut the steps of a fixed-step method: the run makes
// no progress, and the message does not send the user to the kind of
// method already in use.
TEST_F(RunEnds, EventsThatCutAFixedStepEndTheRunWithoutAdvisingAFixedStep)
{
    Simulator s;
    PulsedClock model(s, 1e-9, 0.01);
    ASSERT_EQ(s.Initialize(0.0, 1.0), 1);
    const int calls = RunToEnd(s, 1000000);
    EXPECT_LT(calls, 1000000);
    EXPECT_EQ(s.stopRequested, 1);
    EXPECT_LT(s.time, 1e-3);
    const std::string last = LastError();
    EXPECT_TRUE(Begins(last, "Simulation error: the run makes no progress at time ")) << last;
    EXPECT_EQ(last.find("fixed-step method"), std::string::npos) << last;
    EXPECT_NE(last.find("events cut its steps of 0.01 short"), std::string::npos) << last;
    s.SetIntegrationMethod(nullptr);
}

// x' = 1, and "stop" once x >= 0.5: the run ends at the step that reached
// it, with the outputs of that point made.
TEST_F(RunEnds, AStopEndsTheRunOnThePointItFiredAtWithItsOutputs)
{
    for (const char* name : {"Euler", "RungeKutta4", "BackwardEuler"}) {
        Simulator s;
        double one = 1.0, half = 0.5, skip = 2.0, shown = -1.0;
        s.AllocateStatesAndRates(1, 0, 0, 0);
        s.AddDynamicInstruction("mov", s.GetKorvexIndepRates(), &one, nullptr);
        s.AddDynamicInstruction("blt", &skip, s.GetKorvexIndepStates(), &half);
        s.AddDynamicInstruction("stop", nullptr, nullptr, nullptr);
        s.AddOutputInstruction("mov", &shown, s.GetKorvexIndepStates(), nullptr);
        Method m(MethodFactory::Create(name, &s));
        MethodFactory::SetStep(*m, 0.1);
        s.SetIntegrationMethod(m.get());
        ASSERT_EQ(s.Initialize(0.0, 10.0), 1);
        RunToEnd(s);
        EXPECT_EQ(s.stopRequested, 1);
        EXPECT_NEAR(s.time, 0.5, 1e-12) << name;
        EXPECT_EQ(shown, s.GetKorvexIndepStates()[0]) << name;
        s.SetIntegrationMethod(nullptr);
    }
}

// A model without states ends on the finish time itself with every method
// and makes one call per point of the output grid (the first step after each
// point; the call that reaches the finish time ends the run, and its point
// is recorded then), without a word.
TEST_F(RunEnds, AModelWithoutStatesEndsOnTheFinishTimeAndFillsTheGrid)
{
    for (const char* name : kEveryMethod) {
        Outputs().clear();
        Simulator s;
        double t = 0.0, y = 0.0;
        s.AllocateStatesAndRates(0, 0, 0, 0);
        s.AddOutputInstruction("tim", &t, nullptr, nullptr);
        s.AddOutputInstruction("sin", &y, &t, nullptr);
        Method m(MethodFactory::Create(name, &s));
        s.SetIntegrationMethod(m.get());
        s.outputAfterEach = 1;
        s.outputAfterEachTime = 0.5;
        ASSERT_EQ(s.Initialize(0.0, 100.0), 1) << name;
        const int calls = RunToEnd(s);
        EXPECT_EQ(s.time, 100.0) << name;
        EXPECT_EQ(y, std::sin(100.0)) << name;
        EXPECT_EQ(calls, 199) << name;
        EXPECT_TRUE(Outputs().empty()) << name << ": " << Outputs().front().text;
        s.SetIntegrationMethod(nullptr);
    }
}

// A frequency event from the start time: its time gets the two rows of an
// event (the point recorded at the start, and the one after the firing), not
// a third copy of the first.
TEST_F(RunEnds, AnEventAtTheStartTimeFiresWithoutRepeatingThePointBefore)
{
    Simulator s;
    PulsedClock model(s, 1.0, 0.25);
    ASSERT_EQ(s.Initialize(0.0, 2.0), 1);
    int atStart = 0, fired = 0;
    while (s.OneSimulationStep()) {
        if (s.time == 0.0) ++atStart;
        if (model.pulse == 1.0) ++fired;
    }
    EXPECT_EQ(atStart, 1);  // beside the point recorded when the run started
    EXPECT_EQ(fired, 3);    // at 0, 1 and 2
    EXPECT_EQ(s.time, 2.0);
    s.SetIntegrationMethod(nullptr);
}

}  // namespace
