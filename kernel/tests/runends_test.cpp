// Runs that cannot go on end where they stood, with their message: steps the
// time cannot resolve, a method's own failure, events that accumulate at one
// time. Chatter is warned of, and the run goes on. A stop of the model ends
// on the point it fired at, a model without states on the finish time
// itself, and a time event at the start time fires once there.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kernel/methods/bdfmethod.h"
#include "kernel/methods/euler.h"
#include "kernel/methods/integrationproblem.h"
#include "kernel/methods/integrationmethod.h"
#include "kernel/methods/methodfactory.h"
#include "kernel/run/runreach.h"
#include "kernel/run/chatterwatch.h"
#include "kernel/run/runwarning.h"
#include "kernel/run/stepprogress.h"
#include "eventstest.h"
#include "kerneltest.h"
#include "runcases.h"
#include "platform/cnumbers.h"

namespace {

using kerneltest::Outputs;
using kerneltest::WarningCount;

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

// The pile-up rules, fed firings of state events (each with its own
// spacing) and the steps with events they come in: how many firings or steps
// they let through before they end the run (-1: all of them). Each firing
// was located to within `resolution` (the event epsilon, or the step that
// detected it), and the firings before `untold` (an index, -1: none) could
// be told apart from the one before them by their signal.
struct Firing {
    int event;
    double time;
};

int PileUpEnds(const std::vector<Firing>& firings, double finish, double resolution, int untold = -1)
{
    kernel::ProgressWatch watch;
    watch.Restart(0.0, finish);
    for (std::size_t k = 0; k < firings.size(); ++k) {
        // A run ends at its finish time: no firing comes after it.
        if (firings[k].time > finish) break;
        const bool toldApart = untold < 0 || static_cast<int>(k) < untold;
        if (!watch.StepEnded(firings[k].time, true) ||
            !watch.Fired(firings[k].event, firings[k].time, resolution, toldApart))
            return static_cast<int>(k);
    }
    return -1;
}

// n firings of one event at times(k).
std::vector<Firing> OneEvent(int n, const std::function<double(int)>& times)
{
    std::vector<Firing> f;
    for (int k = 0; k < n; ++k) f.push_back({0, times(k)});
    return f;
}

// The firings of two clocks of periods p and q up to `until`, in time order.
std::vector<Firing> TwoClocks(double p, double q, double until)
{
    std::vector<Firing> f;
    for (int k = 1; k * p <= until; ++k) f.push_back({0, k * p});
    for (int k = 1; k * q <= until; ++k) f.push_back({1, k * q});
    std::stable_sort(f.begin(), f.end(), [](const Firing& a, const Firing& b) { return a.time < b.time; });
    return f;
}

TEST(StepProgress, OnlyEventsThatAccumulateAtOneTimeEndTheRun)
{
    // Ordinary steps, however short and however many, never count.
    kernel::ProgressWatch watch;
    watch.Restart(0.0, 1.0);
    for (int i = 0; i < 3 * kernel::kUnresolvedEventSteps; ++i) ASSERT_TRUE(watch.StepEnded(1e-300 * i, false));
    // The landings of a ball with restitution e, its first at t1: they
    // converge at t1 (1 + e) / (1 - e).
    const auto ball = [](double e, double t1) {
        return [e, t1](int k) { return t1 + 2.0 * t1 * e * (1.0 - std::pow(e, k)) / (1.0 - e); };
    };
    const double zeno = 1.4278 * 1.8 / 0.2;  // g 9.81, e 0.8, h0 10
    // The first landing whose gap to the one before is below the epsilon,
    // or below a resolved step of the time at 0.
    const auto below = [](const std::vector<Firing>& f, double epsilon) {
        for (std::size_t k = 1; k < f.size(); ++k) {
            const double told = std::fmax(epsilon, kernel::kResolvedStepUlps * kernel::UnitInLastPlace(f[k].time));
            if (f[k].time - f[k - 1].time < told) return static_cast<int>(k);
        }
        return -1;
    };
    const std::vector<Firing> ball08 = OneEvent(200, ball(0.8, 1.4278)), ball05 = OneEvent(200, ball(0.5, 1.5713));
    // A wheel spun up as 30 / (1 - t) from 0.99 to a top speed of 1e7 rad/s
    // past a mark: its gaps shrink by a tenth at each turn for hundreds of
    // turns, then hold at pi / 1e7, below the epsilon, where the steps that
    // resolve them are shorter still. Its firings never meet.
    std::vector<Firing> wheel;
    for (double t = 0.99; t < 1.0005;) {
        wheel.push_back({0, t});
        t += 3.14159265358979 / (t < 1.0 - 3e-6 ? 30.0 / (1.0 - t) : 1e7);
    }
    const struct {
        const char* what;
        std::vector<Firing> firings;
        double finish, epsilon;
        int ends;  // the firing that ends the run, -1: none
        int untold = -1;  // the first firing not told apart by its signal
    } cases[] = {
        // Steady spacings, however dense: clocks at every epsilon, closer
        // or wider than their ticks, two clocks side by side (their
        // merged gaps uneven, some a hair apart), crossings closer than the
        // epsilon that keep their spacing.
        {"a clock of 0.01", OneEvent(300000, [](int k) { return 0.01 * (k + 1); }), 1e6, 1e-6, -1},
        {"a clock of 0.01, epsilon 0.02", OneEvent(300000, [](int k) { return 0.01 * (k + 1); }), 1e6, 0.02, -1},
        {"two clocks, epsilon 0.02", TwoClocks(0.01, 0.0137, 3000.0), 1e6, 0.02, -1},
        {"two clocks, epsilon 1e-6", TwoClocks(0.01, 0.0137, 3000.0), 1e6, 1e-6, -1},
        {"crossings 1.67e-6 apart, epsilon 1e-6", OneEvent(300000, [](int k) { return 1.67e-6 * k; }), 1.0, 1e-6, -1},
        {"even crossings 2.1e-7 apart", OneEvent(300000, [](int k) { return 1.0 + 2.1e-7 * k; }), 3.0, 1e-6, -1},
        {"a clock of 1e-9 from 1e6", OneEvent(300000, [](int k) { return 1e6 + 1e-9 * (k + 1); }), 2e6, 5e-10, -1},
        // Gaps that shrink without converging (a chirp: crossings of
        // sin t^2), or stop shrinking above the epsilon (a ball that comes
        // to rest by a rule of its own), or would converge after the finish.
        {"a chirp", OneEvent(300000, [](int k) { return std::sqrt(3.14159 * (k + 1)); }), 1e6, 1e-6, -1},
        {"a ball coming to rest", OneEvent(33, ball(0.8, 1.4278)), 100.0, 1e-6, -1},
        {"a ball finishing before its Zeno time", OneEvent(200, ball(0.8, 1.4278)), zeno - 1e-3, 1e-6, -1},
        // Gaps that shrink for long and then hold, resolved by steps
        // shorter than they are: no projection of where they would meet
        // ends the run.
        {"a wheel spun up to 1e7 rad/s, steps of 2e-8", wheel, 1.0005, 2e-8, -1},
        // Firings that converge inside the run: ended once their gap is
        // below what located them (or a resolved step of the time, at 0),
        // or once one fires on no crossing of its own.
        {"a ball at its Zeno time", ball08, 14.0, 1e-6, below(ball08, 1e-6)},
        {"a ball at its Zeno time, epsilon 1e-9", ball05, 6.0, 1e-9, below(ball05, 1e-9)},
        {"a ball at its Zeno time, epsilon 0", ball05, 20.0, 0.0, below(ball05, 0.0)},
        {"a ball whose landing finds no crossing of its own", ball08, 14.0, 1e-9, 30, 30},
        {"a ball whose 3rd landing finds none", ball08, 14.0, 1e-9, 3, 3},
        // Event steps that rounding cannot tell apart.
        {"one time", OneEvent(5000, [](int) { return 5.0; }), 10.0, 1e-6, kernel::kUnresolvedEventSteps},
        {"a unit apart at 1e6", OneEvent(5000, [](int k) { return 1e6 + 0x1p-33 * k; }), 2e6, 0.0,
         kernel::kUnresolvedEventSteps},
    };
    for (const auto& c : cases) EXPECT_EQ(PileUpEnds(c.firings, c.finish, c.epsilon, c.untold), c.ends) << c.what;
}

// The chatter watch, fed the ends of steps of a state and its rate (some of
// them steps with events, passed over): the step it warns at (-1: none).
// Smooth motion, however coarsely or finely stepped, an explicit method's
// zigzag at the edge of its stability, rounding noise of a stiff term and a
// sawtooth are no chatter; steps that collapse onto a discontinuity that the
// rate flips at, or that move the state against its rate there, are.
TEST(StepProgress, ChatterIsARateFlippingAtCollapsedSteps)
{
    // Steps of `before` along x' = -1 from 1 to 0, then steps of h about 0.
    const auto sign = [](double before, double h, std::function<double(int)> x) {
        const int approach = static_cast<int>(std::ceil(1.0 / before));
        return [=](int k, double& t, double& state, double& rate) {
            if (k <= approach) {
                t = k * before;
                state = 1.0 - t;
                rate = -1.0;
                return;
            }
            t = approach * before + (k - approach) * h;
            state = x(k);
            rate = state > 0.0 ? -1.0 : 1.0;
        };
    };
    const int window = kernel::kChatterWindowSteps;
    const struct {
        const char* what;
        std::function<void(int, double&, double&, double&)> at;  // step k: its end time, x, rate
        int eventEvery;  // every so many steps a step with events (0: none)
        int warns;       // the step that warns (-1: none)
    } cases[] = {
        {"cos t, 200 steps a period", [](int k, double& t, double& x, double& r) { t = 0.0314 * k; x = std::cos(t); r = -std::sin(t); }, 0, -1},
        {"cos t, 3 steps a period", [](int k, double& t, double& x, double& r) { t = 2.1 * k; x = std::cos(t); r = -std::sin(t); }, 0, -1},
        {"explicit stiff zigzag", [](int k, double& t, double& x, double& r) { t = 3.65e-6 * k; x = k % 2 ? 8e-7 : -8e-7; r = -1e6 * x; }, 0, -1},
        {"rate noise at rest", [](int k, double& t, double& x, double& r) { t = 10.0 * k; x = 0.5; r = k % 2 ? 1e-12 : -1e-12; }, 0, -1},
        {"sawtooth", [](int k, double& t, double& x, double& r) { t = 1e-3 * k; x = k % 2 ? 0.001 : 0.0; r = 1.0; }, 2, -1},
        // The approach takes the first window, the chatter the second.
        {"flipping across 0", sign(0.01, 1e-8, [](int k) { return k % 2 ? 5e-9 : -5e-9; }), 0, 2 * window},
        {"held above 0 against the rate", sign(0.01, 1e-8, [](int k) { return k % 2 ? 1.1e-8 : 2e-9; }), 0, 2 * window},
        {"held where the rate pushes it", sign(0.01, 1e-8, [](int) { return 7.68e-9; }), 0, 2 * window},
        // The watch cannot tell an explicit method's zigzag at the edge of
        // its stability on a state that turned stiff after long steps: it
        // warns there too (its warning says the results may be wrong).
        {"stiff zigzag after long steps", [](int k, double& t, double& x, double& r) { t = k < 300 ? 0.1 * k : 30.0 + 3.65e-6 * (k - 300); x = k < 300 || k % 2 ? 8e-7 : -8e-7; r = -1e6 * x; }, 0, 4 * window},
        // With every 37th step one with events, passed over: 5 of them in
        // each window.
        {"flipping across 0, a clock beside", sign(0.01, 1e-8, [](int k) { return k % 2 ? 5e-9 : -5e-9; }), 37, 2 * window + 5},
    };
    for (const auto& c : cases) {
        kernel::ChatterWatch watch;
        watch.Restart();
        int warned = -1, warnings = 0;
        for (int k = 0; k < 20 * window; ++k) {
            double t = 0.0, x = 0.0, r = 0.0;
            c.at(k, t, x, r);
            if (k == 0 || (c.eventEvery > 0 && k % c.eventEvery == 0)) {
                watch.PassOver(t, &x, &r, 1);
                continue;
            }
            if (watch.StepEnded(t, &x, &r, 1)) {
                if (warned < 0) warned = k;
                ++warnings;
                watch.SetWarning(kernel::ChatterWarning(watch.State(), t));
            }
        }
        EXPECT_EQ(warned, c.warns) << c.what;
        EXPECT_LE(warnings, 1) << c.what;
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

// x' = -sign x from x = 1: at t = 1 the rate flips at every crossing of 0.
struct Chatter {
    double sign = 0.0;
    explicit Chatter(Simulator& s)
    {
        s.AllocateStatesAndRates(1, 0, 0, 0);
        s.GetKorvexInitialStates()[0] = 1.0;
        s.AddDynamicInstruction("sgn", &sign, s.GetKorvexIndepStates(), nullptr);
        s.AddDynamicInstruction("inv", s.GetKorvexIndepRates(), &sign, nullptr);
    }
};

// Chatter without events is told once, in a warning that names the state,
// the time and the remedies, and the run goes on: it answers a stop within a
// second (with an output grid, inside the call that runs to the next grid
// point), its last row whole, or ends where its method cannot go on with
// the method's own reason; no rule of the run loop ends it.
TEST_F(RunEnds, ChatterIsWarnedOfOnceAndTheRunGoesOnUntilStopped)
{
    for (const char* method : kVariableStep) {
        SCOPED_TRACE(method);
        Outputs().clear();
        Simulator s;
        Chatter model(s);
        Method m(MethodFactory::Create(method, &s));
        s.SetIntegrationMethod(m.get());
        s.outputAfterEach = 1;
        s.outputAfterEachTime = 1.0;
        ASSERT_EQ(s.Initialize(0.0, 100.0), 1);
        // Into the chatter (reached in some tens of steps, warned of some
        // hundreds later), then, once the warning has been given, however
        // slowly a busy machine gets there, a stop from another thread,
        // timed from when it is asked.
        std::atomic<long long> askedAt{0};
        const int warnedBefore = WarningCount().load();
        std::atomic<bool> ended{false};
        std::thread stopper([&] {
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            while (WarningCount().load() == warnedBefore && !ended && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            askedAt = std::chrono::steady_clock::now().time_since_epoch().count();
            s.StopSimulation();
        });
        const auto warnings = [] {
            int n = 0;
            for (const auto& o : Outputs()) n += o.kind == 'w' && o.text.find("chatter") != std::string::npos;
            return n;
        };
        RunToEnd(s);
        const long long endedAt = std::chrono::steady_clock::now().time_since_epoch().count();
        ended = true;
        stopper.join();
        EXPECT_EQ(warnings(), 1);
        std::string warning;
        for (const auto& o : Outputs())
            if (o.kind == 'w' && o.text.find("chatter") != std::string::npos) warning = o.text;
        EXPECT_TRUE(Begins(warning, "Simulation warning: chatter at time 1.")) << warning;
        for (const char* part : {"the rate of s0 flips its sign across them", "an event with hysteresis", "a maximum step",
                                 "a fixed-step method"})
            EXPECT_NE(warning.find(part), std::string::npos) << part << ": " << warning;
        EXPECT_EQ(kernel::DoubtfulRunWarning(s), warning);
        // No rule of the run ends it: stopped, or the method's own end.
        EXPECT_EQ(LastError().find("makes no progress"), std::string::npos) << LastError();
        EXPECT_GT(s.time, 1.0);
        if (askedAt > 0 && LastError().empty()) {
            EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::duration(endedAt - askedAt)).count(),
                      1.0);
            EXPECT_EQ(s.stopRequested, 1);
        }
        s.SetIntegrationMethod(nullptr);
    }
}

// x' = -2 sgn x + sin t from x0 = 1 with an ev3 on x that resets nothing: x
// reaches 0 before t = 0.6 and slides along it, its rate flipping sign at
// every step. The run chatters: it goes on to the finish, holding x at 0.
struct SlidingModeWithAnEvent {
    double minusTwo = -2.0, sign = 0.0, t = 0.0, pulse = 0.0;
    explicit SlidingModeWithAnEvent(Simulator& s)
    {
        s.AllocateStatesAndRates(1, 0, 0, 0);
        s.GetKorvexInitialStates()[0] = 1.0;
        double* x = s.GetKorvexIndepStates();
        double* f = s.GetKorvexIndepRates();
        s.AddDynamicInstruction("sgn", &sign, x, nullptr);
        s.AddDynamicInstruction("mul", &sign, &sign, &minusTwo);
        s.AddDynamicInstruction("tim", &t, nullptr, nullptr);
        s.AddDynamicInstruction("sin", &t, &t, nullptr);
        s.AddDynamicInstruction("add", f, &sign, &t);
        s.AddDynamicInstruction("ev3", &pulse, x, nullptr);
    }
};

// The sliding mode with every kind of step control that reaches it: each
// finishes with x(5) at 0, warned of as chatter once, never ended. MeBDFi
// takes the sliding mode in one call of its solver's interval mode after the
// first crossing turned back; the solver's steps inside that call are the
// ones the chatter watch sees.
TEST_F(RunEnds, ASlidingModeWithAnEventRunsToItsFinish)
{
    const struct {
        const char* method;
        double tolerance;    // 0: the method's own; or the fixed step
        double maximumStep;  // 0: none
    } cases[] = {
        // (The method's own tolerances, VodeAdams at 1e-3 and RungeKutta4 at
        // 0.01 and 0.001 finish too, but take long to chatter through.)
        {"MeBDFiMethod", 1e-3, 0.0},  {"MeBDFiMethod", 1e-4, 0.0}, {"MeBDFiMethod", 1e-3, 0.01},
        {"MeBDFiMethod", 1e-4, 0.01}, {"VodeAdams", 1e-4, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.method << " " << c.tolerance << " maximum step " << c.maximumStep);
        Outputs().clear();
        Simulator s;
        SlidingModeWithAnEvent model(s);
        Method m(MethodFactory::Create(c.method, &s));
        if (MethodFactory::HasFixedStep(MethodFactory::KindOf(c.method))) {
            MethodFactory::SetStep(*m, c.tolerance);
        } else {
            if (c.tolerance > 0.0) runcases::SetTolerances(*m, c.tolerance, c.tolerance);
            if (auto* v = dynamic_cast<ImplicitVariableStep*>(m.get())) {
                v->UseMaximumStepSize(c.maximumStep > 0.0 ? 1 : 0);
                if (c.maximumStep > 0.0) v->SetMaximumStepSize(c.maximumStep);
            }
        }
        s.SetIntegrationMethod(m.get());
        ASSERT_EQ(s.Initialize(0.0, 5.0), 1);
        RunToEnd(s, 5000000);
        EXPECT_EQ(LastError(), "");
        EXPECT_EQ(s.time, 5.0);
        EXPECT_NEAR(s.GetKorvexIndepStates()[0], 0.0, 6e-4);
        int warnings = 0;
        for (const auto& o : Outputs()) warnings += o.kind == 'w' && o.text.find("chatter") != std::string::npos;
        EXPECT_EQ(warnings, 1);
        s.SetIntegrationMethod(nullptr);
    }
}

// A signal q = 1e-14 - (x - 2)^2 along x' = 1 rises past 0 and back within
// 2e-7 around x = 2: under MeBDFi, with and without a maximum step, it
// fires once or not at all (a touch), and the run goes on to its finish.
TEST_F(RunEnds, APeakWithinTheEventEpsilonDoesNotEndAnMeBDFiRun)
{
    for (const char* kind : {"ev1", "ev2", "ev3"}) {
        for (double tolerance : {1e-3, 1e-6}) {
            for (double maximumStep : {0.0, 1.0 / 64.0}) {
                SCOPED_TRACE(testing::Message() << kind << " " << tolerance << " maximum step " << maximumStep);
                Outputs().clear();
                Simulator s;
                double one = 1.0, two = 2.0, peak = 1e-14, q = 0.0, pulse = 0.0;
                s.AllocateStatesAndRates(1, 0, 0, 0);
                double* x = s.GetKorvexIndepStates();
                s.AddDynamicInstruction("mov", s.GetKorvexIndepRates(), &one, nullptr);
                s.AddDynamicInstruction("sub", &q, x, &two);
                s.AddDynamicInstruction("pw2", &q, &q, nullptr);
                s.AddDynamicInstruction("sub", &q, &q, &peak);
                s.AddDynamicInstruction("inv", &q, &q, nullptr);
                s.AddDynamicInstruction(kind, &pulse, &q, nullptr);
                eventstest::PulseTimes fired{&s, &pulse, 0.0, {}};
                eventstest::AddProbe(s.continuousSystem->outputList, [&fired] { fired(); });
                Method m(MethodFactory::Create("MeBDFiMethod", &s));
                runcases::SetTolerances(*m, tolerance, tolerance);
                auto* v = dynamic_cast<ImplicitVariableStep*>(m.get());
                ASSERT_NE(v, nullptr);
                v->UseMaximumStepSize(maximumStep > 0.0 ? 1 : 0);
                if (maximumStep > 0.0) v->SetMaximumStepSize(maximumStep);
                s.SetIntegrationMethod(m.get());
                ASSERT_EQ(s.Initialize(0.0, 4.0), 1);
                RunToEnd(s, 1000000);
                EXPECT_EQ(LastError(), "");
                EXPECT_EQ(s.time, 4.0);
                EXPECT_LE(fired.times.size(), 1u);
                s.SetIntegrationMethod(nullptr);
            }
        }
    }
}

// The height of a ball dropped from h0 (g, restitution e) at time t before
// its Zeno time: it lands at t1 = sqrt(2 h0 / g), then after flights that
// shrink by e.
double BallHeightAt(double g, double e, double h0, double t)
{
    double landed = std::sqrt(2.0 * h0 / g), v = e * g * landed;
    if (t < landed) return h0 - 0.5 * g * t * t;
    for (;;) {
        const double flight = 2.0 * v / g;
        if (t < landed + flight) return v * (t - landed) - 0.5 * g * (t - landed) * (t - landed);
        landed += flight;
        v *= e;
    }
}

// The balls of docs/model-files.md past their Zeno time, with each of the
// ten methods: the landings pile up, and the run ends there with "events
// pile up", on the ground, or holds the ground to the finish; never below it.
// Stopped before the Zeno time, a ball finishes right.
TEST_F(RunEnds, AccumulatingEventsEndTheRunOrHoldTheGround)
{
    const struct {
        double g, e, h0, finish;
    } balls[] = {
        {9.81, 0.8, 10.0, 14.0},  // Zeno at 12.85
        {1.62, 0.5, 2.0, 6.0},    // Zeno at 4.714
        {1.62, 0.5, 2.0, 20.0},
        {1.62, 0.5, 2.0, 4.5},    // the finish before the Zeno time
    };
    for (const auto& b : balls) {
        const double t1 = std::sqrt(2.0 * b.h0 / b.g);
        const double zeno = t1 * (1.0 + b.e) / (1.0 - b.e);
        for (const char* method : kEveryMethod) {
            SCOPED_TRACE(testing::Message() << method << " g " << b.g << " e " << b.e << " to " << b.finish);
            Outputs().clear();
            Simulator s;
            eventstest::BouncingBall ball(s, b.h0, b.e);
            ball.minusG = -b.g;
            Method m(MethodFactory::Create(method, &s));
            if (MethodFactory::HasFixedStep(MethodFactory::KindOf(method))) MethodFactory::SetStep(*m, 0.001);
            s.SetIntegrationMethod(m.get());
            ASSERT_EQ(s.Initialize(0.0, b.finish), 1);
            RunToEnd(s, 3000000);
            const double h = s.GetKorvexIndepStates()[0];
            const std::string error = LastError();
            if (b.finish < zeno) {
                EXPECT_EQ(error, "");
                EXPECT_EQ(s.time, b.finish);
                EXPECT_NEAR(h, BallHeightAt(b.g, b.e, b.h0, b.finish), 2e-2 * b.h0);
            } else if (s.stopRequested) {
                EXPECT_NE(error.find("events pile up"), std::string::npos) << error;
                EXPECT_LT(s.time, zeno + 1e-3);
                EXPECT_GT(s.time, 0.75 * zeno);
            } else {
                // Held the ground to the finish (where the last row lies
                // exactly is the event location's matter).
                EXPECT_GE(s.time, b.finish);
                EXPECT_LE(std::fabs(h), 1e-3);
            }
            EXPECT_GE(h, -1e-3) << "at " << s.time << ": " << error;
            s.SetIntegrationMethod(nullptr);
        }
    }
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

// Time events every 1e-6 cut each step of a fixed-step method short: a
// steady spacing, however dense, is no pile-up, and the run finishes with
// every tick counted.
TEST_F(RunEnds, ADenseClockBesideAFixedStepRunsOn)
{
    Simulator s;
    PulsedClock model(s, 1e-6, 0.01);
    ASSERT_EQ(s.Initialize(0.0, 0.25), 1);
    int ticks = 0;
    while (s.OneSimulationStep())
        if (model.pulse == 1.0) ++ticks;
    EXPECT_EQ(s.stopRequested, 0) << LastError();
    EXPECT_EQ(s.time, 0.25);
    EXPECT_NEAR(ticks, 250001, 2);
    s.SetIntegrationMethod(nullptr);
}

// A method whose step is carried past the finish time (an Euler step that
// never shortens its last step): the run does not end there as if it had
// finished, but with the error that says so.
class OvershootingEuler : public EulerMethod {
public:
    using EulerMethod::EulerMethod;
    void Step() override
    {
        IntegrationProblem& problem = Problem();
        double* x = problem.States();
        const double* f = problem.Rates();
        for (int i = 0; i < problem.StateCount(); ++i) x[i] += stepSize * f[i];
        problem.SetTime(problem.Time() + stepSize);
        problem.Evaluate(1);
    }
};

TEST_F(RunEnds, ARunCarriedPastItsFinishTimeEndsWithItsError)
{
    Outputs().clear();
    Simulator s;
    runcases::Decay model(s);
    OvershootingEuler method(&s);
    method.SetStepSize(0.1);
    s.SetIntegrationMethod(&method);
    ASSERT_EQ(s.Initialize(0.0, 1.05), 1);
    RunToEnd(s);
    EXPECT_EQ(s.stopRequested, 1);
    EXPECT_TRUE(AnErrorBegins("Simulation error: the run passed its finish time 1.05: it is at time 1.09999")) << LastError();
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

// A stop asked for while Runge-Kutta 8 is still trying a step (another
// thread's request, seen by the model at a stage) ends the step at the last
// point it accepted: the tries go no further. x' = 0 until
// t = 1 and 1000 after, so the try across t = 1 fails its error test; the
// stop is asked for at the first stage past 1, inside that try. No point
// past the last one accepted before the stop is accepted after it.
TEST_F(RunEnds, AStopAskedForDuringAStepsTriesEndsItAtTheLastPointAccepted)
{
    {
        const char* const name = "RungeKutta8";
        Outputs().clear();
        Simulator s;
        double t = 0.0, one = 1.0, on = 0.0, jump = 1000.0;
        s.AllocateStatesAndRates(1, 0, 0, 0);
        s.AddDynamicInstruction("tim", &t, nullptr, nullptr);
        s.AddDynamicInstruction("tge", &on, &t, &one);
        s.AddDynamicInstruction("mul", s.GetKorvexIndepRates(), &on, &jump);
        double accepted = 0.0, acceptedAfter = -1.0;
        bool asked = false;
        eventstest::AddProbe(s.continuousSystem->dynamicList, [&] {
            if (s.majorStep) {
                if (asked) acceptedAfter = std::fmax(acceptedAfter, s.time);
                else accepted = s.time;
            } else if (!asked && s.time > 1.0) {
                asked = true;
                s.stopRequested = 1;
            }
        });
        Method m(MethodFactory::Create(name, &s));
        runcases::SetTolerances(*m, 1e-6, 1e-6);
        s.SetIntegrationMethod(m.get());
        ASSERT_EQ(s.Initialize(0.0, 10.0), 1);
        RunToEnd(s);
        ASSERT_TRUE(asked);
        EXPECT_EQ(s.stopRequested, 1);
        EXPECT_LT(accepted, 1.0);
        EXPECT_EQ(s.time, accepted);
        EXPECT_LE(acceptedAfter, accepted);
        EXPECT_EQ(s.GetKorvexIndepStates()[0], 0.0);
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
