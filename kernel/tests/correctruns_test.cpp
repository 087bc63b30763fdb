// Correct runs finish with the right answer, however many steps they take
// and however far from time 0 they start: long smooth runs, a short dense
// stretch inside a long run, stiff runs, runs that start at a time in Unix
// seconds, bounces far from 0, a decay into subnormal numbers, a sawtooth of
// many teeth, an endless run continued again and again, states driven up
// from near 0 by their inputs and smooth rates that flip at step after step.
// None of them chatters, runs away or piles events up, so no rule may end
// them, nor warn: every case is checked to give no doubtful-run warning.

#include <cmath>
#include <string>

#include "eventstest.h"
#include "kernel/methods/integrationmethod.h"
#include "kernel/methods/methodfactory.h"
#include "kernel/run/runwarning.h"
#include "kerneltest.h"
#include "runcases.h"

namespace {

using kerneltest::Outputs;
using runcases::Cooling;
using runcases::Decay;
using runcases::LastError;
using runcases::Method;
using runcases::Robertson;

const char* const kVariableStep[] = {"RungeKutta8", "RungeKuttaFehlberg", "VodeAdams", "BDFMethod", "MeBDFiMethod"};

// x'' = -w2 x from x = 1, v = 0: x = cos(w t - w t0).
struct Oscillator {
    double w2, wx = 0.0;
    Oscillator(Simulator& s, double squaredFrequency) : w2(squaredFrequency)
    {
        s.AllocateStatesAndRates(2, 0, 0, 0);
        s.GetKorvexInitialStates()[0] = 1.0;
        double* x = s.GetKorvexIndepStates();
        double* f = s.GetKorvexIndepRates();
        s.AddDynamicInstruction("mov", &f[0], &x[1], nullptr);
        s.AddDynamicInstruction("mul", &wx, &x[0], &w2);
        s.AddDynamicInstruction("inv", &f[1], &wx, nullptr);
    }
};

// y' = lam (y - cos t) from y = 1: y = A cos t + B sin t + (1 - A) e^(lam t)
// with A = lam^2 / (1 + lam^2), B = -lam / (1 + lam^2).
struct StiffCosine {
    double lam, t = 0.0, c = 0.0, d = 0.0;
    StiffCosine(Simulator& s, double stiffness) : lam(stiffness)
    {
        s.AllocateStatesAndRates(1, 0, 0, 0);
        s.GetKorvexInitialStates()[0] = 1.0;
        s.AddDynamicInstruction("tim", &t, nullptr, nullptr);
        s.AddDynamicInstruction("cos", &c, &t, nullptr);
        s.AddDynamicInstruction("sub", &d, s.GetKorvexIndepStates(), &c);
        s.AddDynamicInstruction("mul", s.GetKorvexIndepRates(), &d, &lam);
    }
    double At(double time) const
    {
        const double a = lam * lam / (1.0 + lam * lam), b = -lam / (1.0 + lam * lam);
        return a * std::cos(time) + b * std::sin(time) + (1.0 - a) * std::exp(lam * time);
    }
};

// y' = w cos(w t) e^(-t / tau) from y = 0: a burst that dies away; y tends to
// w (1/tau) / ((1/tau)^2 + w^2).
struct Burst {
    double w, tau, t = 0.0, u = 0.0, e = 0.0;
    Burst(Simulator& s, double frequency, double decay) : w(frequency), tau(decay)
    {
        s.AllocateStatesAndRates(1, 0, 0, 0);
        s.AddDynamicInstruction("tim", &t, nullptr, nullptr);
        s.AddDynamicInstruction("mul", &u, &t, &w);
        s.AddDynamicInstruction("cos", &u, &u, nullptr);
        s.AddDynamicInstruction("div", &e, &t, &tau);
        s.AddDynamicInstruction("inv", &e, &e, nullptr);
        s.AddDynamicInstruction("exp", &e, &e, nullptr);
        s.AddDynamicInstruction("mul", &u, &u, &e);
        s.AddDynamicInstruction("mul", s.GetKorvexIndepRates(), &u, &w);
    }
    double Limit() const { return w / tau / (1.0 / (tau * tau) + w * w); }
};

// Height of a ball dropped from h0 (g, restitution e) after `elapsed`.
double BallHeight(double h0, double g, double e, double elapsed)
{
    double t = std::sqrt(2.0 * h0 / g), v = e * g * t;
    if (elapsed < t) return h0 - 0.5 * g * elapsed * elapsed;
    for (;;) {
        const double flight = 2.0 * v / g;
        if (elapsed < t + flight) return v * (elapsed - t) - 0.5 * g * (elapsed - t) * (elapsed - t);
        t += flight;
        v *= e;
    }
}

// An oscillator x'' = -w2 x beside a stiff node z' = K (2 - 3 z) at its
// equilibrium z = 2/3: the double nearest it leaves a rate of about
// 1.1e-16 K, rounding noise of one sign.
struct OscillatorBesideAnEquilibrium {
    double w2, K, wx = 0.0, d = 0.0, two = 2.0, three = 3.0;
    OscillatorBesideAnEquilibrium(Simulator& s, double squaredFrequency, double stiffness)
        : w2(squaredFrequency), K(stiffness)
    {
        s.AllocateStatesAndRates(3, 0, 0, 0);
        s.GetKorvexInitialStates()[0] = 1.0;
        s.GetKorvexInitialStates()[2] = 2.0 / 3.0;
        double* x = s.GetKorvexIndepStates();
        double* f = s.GetKorvexIndepRates();
        s.AddDynamicInstruction("mov", &f[0], &x[1], nullptr);
        s.AddDynamicInstruction("mul", &wx, &x[0], &w2);
        s.AddDynamicInstruction("inv", &f[1], &wx, nullptr);
        s.AddDynamicInstruction("mul", &d, &x[2], &three);
        s.AddDynamicInstruction("sub", &d, &two, &d);
        s.AddDynamicInstruction("mul", &f[2], &d, &K);
    }
};

// A counter c' = 0 raised by 1 at a frequency event every `period` from the
// start time, beside x' = 1: c = 1 + the periods passed.
struct Clock {
    double zero = 0.0, one = 1.0, period, pulse = 0.0, next = 0.0;
    Clock(Simulator& s, double eventPeriod) : period(eventPeriod)
    {
        s.AllocateStatesAndRates(2, 0, 0, 0);
        double* x = s.GetKorvexIndepStates();
        double* f = s.GetKorvexIndepRates();
        s.AddDynamicInstruction("mov", &f[0], &zero, nullptr);
        s.AddDynamicInstruction("mov", &f[1], &one, nullptr);
        s.AddDynamicInstruction("frequencyEvent", &pulse, &period, &zero);
        s.AddDynamicInstruction("add", &next, &x[0], &one);
        s.AddDynamicInstruction("resint", &x[0], &pulse, &next);
    }
};

// x' = 1 from 0, and x set back to 1 once it passes 1: a clamp made by a
// reset at every step from t = 1.
struct Clamp {
    double one = 1.0, above = 0.0;
    explicit Clamp(Simulator& s)
    {
        s.AllocateStatesAndRates(1, 0, 0, 0);
        double* x = s.GetKorvexIndepStates();
        s.AddDynamicInstruction("mov", s.GetKorvexIndepRates(), &one, nullptr);
        s.AddDynamicInstruction("tgt", &above, x, &one);
        s.AddDynamicInstruction("resint", x, &above, &one);
    }
};

struct Case {
    const char* name;
    const char* method;
    double relative, absolute;  // tolerances (0: the method's own)
    double start, finish, grid;  // grid 0: a row after each step
    // The run goes on past `past` (0: to its finish time), where a rule that
    // ended it before stood; its answer is checked where the test leaves it.
    double past;
    double within;  // of the answer
};

class CorrectRuns : public kerneltest::EngineTest {
protected:
    // Runs a case and checks that it went on without a word and gave the
    // answer (of the first state, at the time reached): at its finish time,
    // or past the time given.
    template <class Answer>
    void Check(const Case& c, Simulator& s, Answer answer, int leastSteps = 0, double maximumStep = 0.0)
    {
        SCOPED_TRACE(std::string(c.name) + " " + c.method);
        Outputs().clear();
        Method m(MethodFactory::Create(c.method, &s));
        ASSERT_TRUE(m);
        if (c.relative > 0.0) runcases::SetTolerances(*m, c.relative, c.absolute);
        if (maximumStep > 0.0) runcases::SetMaximumStep(*m, maximumStep);
        s.SetIntegrationMethod(m.get());
        if (c.grid > 0.0) {
            s.outputAfterEach = 1;
            s.outputAfterEachTime = c.grid;
        }
        ASSERT_EQ(s.Initialize(c.start, c.finish), 1) << LastError();
        while (s.OneSimulationStep())
            if (c.past > 0.0 && s.time > c.past && s.stepCount >= leastSteps) break;
        EXPECT_EQ(s.stopRequested, 0) << "ended at " << s.time << ": " << LastError();
        EXPECT_EQ(LastError(), "");
        EXPECT_EQ(kernel::DoubtfulRunWarning(s), "");
        for (const auto& o : Outputs()) EXPECT_NE(o.kind, 'w') << o.text;
        if (c.past > 0.0) {
            EXPECT_GT(s.time, c.past);
        } else {
            EXPECT_EQ(s.time, c.finish);
        }
        EXPECT_NEAR(s.GetKorvexIndepStates()[0], answer(s.time), c.within) << "at " << s.time;
        s.SetIntegrationMethod(nullptr);
    }
};

// Long smooth runs of many steps: each step is a tiny share of the run, and
// none of them chatters. The oscillator over 1e6 (its rows every 1000) goes
// on for 250000 steps and more; the burst runs whole.
TEST_F(CorrectRuns, ManyOrdinaryStepsNeverEndARun)
{
    const Case oscillator[] = {
        {"oscillator", "RungeKuttaFehlberg", 0, 0, 0, 1e6, 0, 8000, 1e-3},
        {"oscillator", "RungeKuttaFehlberg", 1e-10, 1e-10, 0, 1e6, 1000, 2000, 1e-5},
        {"oscillator", "VodeAdams", 1e-10, 1e-10, 0, 1e6, 1000, 3000, 1e-4},
        {"oscillator", "BDFMethod", 1e-10, 1e-10, 0, 1e6, 1000, 3000, 1e-4},
        {"oscillator", "MeBDFiMethod", 1e-10, 1e-10, 0, 1e6, 1000, 6000, 1e-4},
    };
    for (const Case& c : oscillator) {
        Simulator s;
        Oscillator model(s, 1.0);
        Check(c, s, [](double t) { return std::cos(t); }, 250000);
    }
    // 50 Hz for an hour, past where the rule stood (t = 100).
    const Case fast[] = {
        {"50 Hz", "VodeAdams", 1e-8, 1e-8, 0, 3600, 1, 150, 1e-2},
        {"50 Hz", "BDFMethod", 1e-8, 1e-8, 0, 3600, 1, 150, 1e-2},
    };
    for (const Case& c : fast) {
        Simulator s;
        Oscillator model(s, 98696.044);
        const double w = std::sqrt(98696.044);
        Check(c, s, [w](double t) { return std::cos(w * t); });
    }
    for (const char* method : {"RungeKuttaFehlberg", "VodeAdams", "BDFMethod", "MeBDFiMethod"}) {
        Simulator s;
        Burst model(s, 1000.0, 10.0);
        // y swings by 1 during the burst: its error is a share of that.
        const Case c{"burst", method, 1e-8, 1e-8, 0, 1e6, 1000, 0, 1e-3};
        Check(c, s, [&model](double) { return model.Limit(); });
    }
}

// Stiff y' = -1e6 (y - cos t) over 1e6, rows every 1000, past where the
// rule stood.
TEST_F(CorrectRuns, StiffRunsOfManyStepsGoOn)
{
    const Case cases[] = {
        {"stiff cosine", "BDFMethod", 1e-8, 1e-8, 0, 1e6, 1000, 240000, 1e-5},
        {"stiff cosine", "VodeAdams", 1e-8, 1e-8, 0, 1e6, 1000, 100000, 1e-5},
    };
    for (const Case& c : cases) {
        Simulator s;
        StiffCosine model(s, -1e6);
        Check(c, s, [&model](double t) { return model.At(t); });
    }
}

// y' = -K y from 1: at rest at 0 after a transient of 1/K.
struct StiffDecay {
    double K, ky = 0.0;
    StiffDecay(Simulator& s, double stiffness) : K(stiffness)
    {
        s.AllocateStatesAndRates(1, 0, 0, 0);
        s.GetKorvexInitialStates()[0] = 1.0;
        s.AddDynamicInstruction("mul", &ky, s.GetKorvexIndepStates(), &K);
        s.AddDynamicInstruction("inv", s.GetKorvexIndepRates(), &ky, nullptr);
    }
};

// An explicit method at the edge of its stability on a stiff state: its
// steps zigzag about the equilibrium, at rest or moving, within about its
// tolerance; no chatter (these runs take 15000 to 60000 steps).
TEST_F(CorrectRuns, AStiffStateUnderAnExplicitMethodRunsOn)
{
    for (const char* method : {"RungeKutta8", "RungeKuttaFehlberg"}) {
        for (double K : {1e3, 1e6}) {
            Simulator s;
            StiffDecay model(s, K);
            const Case c{"stiff decay", method, 0, 0, 0, K == 1e3 ? 100.0 : 0.1, 0, 0, 1e-5};
            Check(c, s, [](double) { return 0.0; });
        }
        Simulator s;
        StiffCosine model(s, -1e6);
        const Case c{"stiff cosine", method, 0, 0, 0, 0.2, 0, 0, 1e-5};
        Check(c, s, [&model](double t) { return model.At(t); });
    }
}

// An oscillator beside a stiff node resting at its equilibrium: the node's
// rate is rounding noise of one sign, not chatter.
TEST_F(CorrectRuns, AStiffStateAtItsEquilibriumRunsOn)
{
    const struct {
        Case c;
        double w2, K;
    } cases[] = {
        {{"50 Hz beside K = 1e8", "BDFMethod", 1e-8, 1e-8, 0, 3600, 1, 60, 2e-2}, 98696.044, 1e8},
        {{"50 Hz beside K = 1e8", "MeBDFiMethod", 1e-8, 1e-8, 0, 3600, 1, 60, 2e-2}, 98696.044, 1e8},
        {{"cos t beside K = 1e6", "BDFMethod", 1e-8, 1e-8, 0, 1e6, 1000, 6000, 1e-3}, 1.0, 1e6},
    };
    for (const auto& e : cases) {
        Simulator s;
        OscillatorBesideAnEquilibrium model(s, e.w2, e.K);
        const double w = std::sqrt(e.w2);
        Check(e.c, s, [w](double t) { return std::cos(w * t); });
        EXPECT_NEAR(s.GetKorvexIndepStates()[2], 2.0 / 3.0, 1e-8) << e.c.method;
    }
}

// A clock of events every 0.01 over 1e6 keeps its spacing: it is no pile of
// events at any event epsilon, closer or wider than its spacing, past 10^5
// events. The counter is 100 t + 1 at every row. Each method at an epsilon
// of 0.02, three of them at every epsilon (-1: the default).
TEST_F(CorrectRuns, AClockOfManyEventsRunsOn)
{
    const double everyEpsilon[] = {-1.0, 0.0, 1e-9, 1e-3, 0.01, 0.02, 0.1};
    const char* const every[] = {"Euler",       "AdamsBashforth",     "RungeKutta2", "RungeKutta4",
                                 "BackwardEuler", "RungeKutta8",      "RungeKuttaFehlberg", "VodeAdams",
                                 "BDFMethod",   "MeBDFiMethod"};
    for (const char* method : every) {
        const std::string name = method;
        const bool atEvery = name == "RungeKuttaFehlberg" || name == "BDFMethod" || name == "RungeKutta4";
        for (double epsilon : everyEpsilon) {
            if (!atEvery && epsilon != 0.02) continue;
            SCOPED_TRACE(testing::Message() << "epsilon " << epsilon);
            Simulator s;
            Clock model(s, 0.01);
            if (epsilon >= 0.0) s.eventEpsilon = epsilon;
            const Case c{"clock", method, 0, 0, 0, 1e6, 100, 1100, 1e-6};
            Check(c, s, [](double t) { return std::floor(100.0 * t + 1e-6) + 1.0; });
        }
    }
}

// A clamp made by a reset at every step from t = 1: every method finishes
// with x = 1.
TEST_F(CorrectRuns, AClampMadeByAResetFinishes)
{
    const char* const every[] = {"Euler",       "AdamsBashforth",     "RungeKutta2", "RungeKutta4",
                                 "BackwardEuler", "RungeKutta8",      "RungeKuttaFehlberg", "VodeAdams",
                                 "BDFMethod",   "MeBDFiMethod"};
    for (const char* method : every) {
        Simulator s;
        Clamp model(s);
        const Case c{"clamp", method, 1e-6, 1e-6, 0, 3, 0, 0, 1e-6};
        Check(c, s, [](double) { return 1.0; });
    }
}

// The clamp to 10 under every method, those that choose their steps at
// 1e-4, 1e-6 and 1e-8 at their own blocks. x' = 1 is integrated exactly at
// any step, so nothing but a method's restart after each reset bounds its
// steps past t = 1: a restart from the first-step estimate (some 1e-6 here
// against the tolerance) took every step at that estimate, 10^7 rows and
// more. Each takes fewer calls than a fixed step of a thousandth of the run
// would take steps (the fixed-step methods at their step of 0.01 make 1900:
// 1000 steps and a firing at each of the 900 past t = 1; BDF and MeBDFi,
// whose restarts after a step that was itself a restart's first double it up
// to a thousandth of the run, take some 1800; before, some 10^7).
TEST_F(CorrectRuns, AClampKeepsItsStepsAcrossResetsUnderEveryMethod)
{
    const char* const every[] = {"Euler",       "AdamsBashforth",     "RungeKutta2", "RungeKutta4",
                                 "BackwardEuler", "RungeKutta8",      "RungeKuttaFehlberg", "VodeAdams",
                                 "BDFMethod",   "MeBDFiMethod"};
    for (const char* method : every) {
        const bool fixed = MethodFactory::HasFixedStep(MethodFactory::KindOf(method));
        for (double tolerance : {1e-4, 1e-6, 1e-8}) {
            if (fixed && tolerance != 1e-4) continue;
            SCOPED_TRACE(testing::Message() << method << " " << (fixed ? 0.0 : tolerance));
            Simulator s;
            Clamp model(s);
            const Case c{"clamp", method, fixed ? 0.0 : tolerance, fixed ? 0.0 : tolerance, 0, 10, 0, 0, 1e-12};
            Check(c, s, [](double) { return 1.0; });
            if (fixed) EXPECT_NEAR(s.stepCount, 1900, 2);
            else EXPECT_LT(s.stepCount, 10000);
        }
    }
}

// x' = u(t) - x: a state that decays towards 0 until its input u takes it
// up again. The tank drained nearly dry and filled by a ramp squared,
// u = (t - 10)^2 / 2 from t = 10, from 0.001: x(30) = 181 (within 1e-8); and
// u = e^(t - 20) from 0.01: x(25) = e^5 / 2 + (0.01 - e^-20 / 2) e^-25, or
// (`down`) u = -e^(t - 20), which drives x across 0 at t = 8.04:
// x(25) = -e^5 / 2 + (0.01 + e^-20 / 2) e^-25.
struct Driven {
    double t = 0.0, u = 0.0, on = 0.0, ten = 10.0, twenty = 20.0, half = 0.5;
    bool ramp;
    Driven(Simulator& s, bool rampSquared, double x0, bool down = false) : ramp(rampSquared)
    {
        s.AllocateStatesAndRates(1, 0, 0, 0);
        s.GetKorvexInitialStates()[0] = x0;
        s.AddDynamicInstruction("tim", &t, nullptr, nullptr);
        if (ramp) {
            s.AddDynamicInstruction("sub", &u, &t, &ten);
            s.AddDynamicInstruction("tgt", &on, &t, &ten);
            s.AddDynamicInstruction("mul", &u, &u, &on);
            s.AddDynamicInstruction("pw2", &u, &u, nullptr);
            s.AddDynamicInstruction("mul", &u, &u, &half);
        } else {
            s.AddDynamicInstruction("sub", &u, &t, &twenty);
            s.AddDynamicInstruction("exp", &u, &u, nullptr);
            if (down) s.AddDynamicInstruction("inv", &u, &u, nullptr);
        }
        s.AddDynamicInstruction("sub", s.GetKorvexIndepRates(), &u, s.GetKorvexIndepStates());
    }
};

// A state driven up again from within its absolute tolerance of 0, on the
// side it came from, or driven across 0 by its rates and far beyond its past
// on the other side, follows its input: no runaway.
TEST_F(CorrectRuns, AStateDrivenUpFromNearZeroIsNoRunaway)
{
    for (const char* method : kVariableStep) {
        Simulator s;
        Driven model(s, true, 0.001);
        const Case c{"tank filled by a ramp squared", method, 0, 0, 0, 30, 0, 0, 1e-4};
        Check(c, s, [](double) { return 181.0; });
    }
    for (const char* method : {"BDFMethod", "RungeKuttaFehlberg", "VodeAdams", "MeBDFiMethod"}) {
        Simulator s;
        Driven model(s, false, 0.01);
        const Case c{"driven up by e^(t - 20)", method, 1e-6, 1e-6, 0, 25, 0, 0, 1e-2};
        Check(c, s, [](double) { return 0.5 * std::exp(5.0) + (0.01 - 0.5 * std::exp(-20.0)) * std::exp(-25.0); });
    }
    for (const char* method : {"BDFMethod", "RungeKuttaFehlberg", "VodeAdams", "MeBDFiMethod"}) {
        Simulator s;
        Driven model(s, false, 0.01, true);
        const Case c{"driven down across 0 by -e^(t - 20)", method, 1e-6, 1e-6, 0, 25, 0, 0, 1e-2};
        Check(c, s, [](double) { return -0.5 * std::exp(5.0) + (0.01 + 0.5 * std::exp(-20.0)) * std::exp(-25.0); });
    }
}

// x' = cos p, p' = w, w' = k w (k = 1, w0 = 1): a chirp whose frequency
// reaches 2981 rad/s at t = 8, where Runge-Kutta 8 at 1e-6 takes fewer than
// two steps a period, its steps shrinking as the frequency rises, and the
// rate of x flips at nearly every step. x(8) = the integral of
// cos(e^t - 1) from 0 to 8 = 0.34370929717402.
struct Chirp {
    double k = 1.0;
    explicit Chirp(Simulator& s)
    {
        s.AllocateStatesAndRates(3, 0, 0, 0);
        s.GetKorvexInitialStates()[2] = 1.0;
        double* x = s.GetKorvexIndepStates();
        double* f = s.GetKorvexIndepRates();
        s.AddDynamicInstruction("cos", &f[0], &x[1], nullptr);
        s.AddDynamicInstruction("mov", &f[1], &x[2], nullptr);
        s.AddDynamicInstruction("mul", &f[2], &x[2], &k);
    }
};

// x' = A w cos(w t): a ripple of 100 kHz, x = A sin(w t).
struct Ripple {
    double w = 628318.5307179586, amplitude = 5e-7, t = 0.0, u = 0.0;
    explicit Ripple(Simulator& s)
    {
        s.AllocateStatesAndRates(1, 0, 0, 0);
        s.AddDynamicInstruction("tim", &t, nullptr, nullptr);
        s.AddDynamicInstruction("mul", &u, &t, &w);
        s.AddDynamicInstruction("cos", &u, &u, nullptr);
        s.AddDynamicInstruction("mul", &u, &u, &w);
        s.AddDynamicInstruction("mul", s.GetKorvexIndepRates(), &u, &amplitude);
    }
};

// Smooth rates that flip their sign at step after step, as their steps
// cross their swings, are no chatter: the chirp under Runge-Kutta 8, and
// the ripple under MeBDFi at six steps a period (its maximum step), whose
// tolerances are far above its amplitude (x(0.2) = 0 within them).
TEST_F(CorrectRuns, SmoothRatesFlippingAtEveryStepAreNoChatter)
{
    {
        Simulator s;
        Chirp model(s);
        const Case c{"chirp", "RungeKutta8", 1e-6, 1e-6, 0, 8, 0, 0, 1e-5};
        Check(c, s, [](double) { return 0.34370929717402; });
    }
    for (double tolerance : {1e-3, 1e-4}) {
        Simulator s;
        Ripple model(s);
        const Case c{"100 kHz ripple", "MeBDFiMethod", tolerance, tolerance, 0, 0.2, 0, 0, tolerance};
        Check(c, s, [](double) { return 0.0; }, 0, 1.67e-6);
    }
}

// Far from time 0 the steps a method chooses below the time's resolution
// are taken at the least resolved step instead of ending the run.
TEST_F(CorrectRuns, RunsFarFromTimeZeroFinishRight)
{
    for (const char* method : kVariableStep) {
        for (double start : {1e6, 1e8, 1e9, 1e10, 1e11}) {
            Simulator s;
            Cooling model(s);
            const Case c{"cooling", method, 0, 0, start, start + 10.0, 0, 0, 2e-3};
            Check(c, s, [start](double t) { return Cooling::At(t - start); });
        }
    }
    // y' = -y at tolerances 1e-10 from starts in the tens of 1e9.
    for (const char* method : {"RungeKutta8", "RungeKuttaFehlberg", "BDFMethod", "MeBDFiMethod"}) {
        for (double start : {11387373336.0, 16833376322.0, 17935691694.0}) {
            Simulator s;
            Decay model(s);
            const Case c{"decay", method, 1e-10, 1e-10, start, start + 8.0, 0, 0, 1e-6};
            Check(c, s, [start](double t) { return std::exp(-(t - start)); });
        }
    }
    for (const char* method : {"BDFMethod", "MeBDFiMethod"}) {
        for (double start : {1e6, 1e7, 1e8}) {
            Simulator s;
            Decay model(s);
            const Case c{"decay", method, 1e-10, 1e-10, start, start + 5.0, 0, 0, 1e-6};
            Check(c, s, [start](double t) { return std::exp(-(t - start)); });
        }
        // Robertson from a time in Unix seconds gives what it gives from 0.
        for (double start : {0.0, 1e9, 1.7e9}) {
            Simulator s;
            Robertson model(s);
            const Case c{"Robertson", method, 1e-8, 1e-6, start, start + 400.0, 0, 0, 2e-5};
            Check(c, s, [](double) { return 0.4505186; });
        }
    }
}

// The ball of the model files' guide bounces far from 0 and lands where the
// closed form says.
TEST_F(CorrectRuns, BouncesFarFromTimeZeroGoOn)
{
    const struct {
        const char* method;
        double start, epsilon, tolerance;
    } cases[] = {
        {"BDFMethod", 1e4, 1e-6, 1e-10},
        {"MeBDFiMethod", 1e4, 1e-6, 1e-10},
        {"RungeKuttaFehlberg", 1e5, 1e-9, 1e-10},
        {"RungeKuttaFehlberg", 1e4, 1e-9, 1e-10},
        {"VodeAdams", 1e4, 1e-6, 1e-10},
        {"RungeKutta8", 1e4, 1e-6, 1e-10},
        // Where the least step of Vode Adams, taken a hair below 4 units in
        // the last place, was refused at the start or at a bounce.
        {"VodeAdams", 5e8, 1e-6, 1e-8},
        {"VodeAdams", 2e9, 1e-6, 1e-8},
        {"VodeAdams", 79345918, 1e-6, 1e-8},
        {"RungeKutta8", 5e8, 1e-6, 1e-8},
        {"BDFMethod", 2e9, 1e-6, 1e-8},
    };
    for (const auto& b : cases) {
        Simulator s;
        eventstest::BouncingBall model(s, 10.0, 0.8);
        s.eventEpsilon = b.epsilon;
        const Case c{"ball", b.method, b.tolerance, b.tolerance, b.start, b.start + 8.0, 0, 0, 1e-4};
        const double start = b.start;
        Check(c, s, [start](double t) { return BallHeight(10.0, 9.81, 0.8, t - start); });
    }
}

// Backward Euler follows a decay into subnormal numbers: y = (1 + h)^-n.
TEST_F(CorrectRuns, BackwardEulerDecaysIntoSubnormalNumbers)
{
    Simulator s;
    Decay model(s);
    Method m(MethodFactory::Create("BackwardEuler", &s));
    MethodFactory::SetStep(*m, 0.05);
    runcases::SetTolerances(*m, 1e-5, 1e-5);
    s.SetIntegrationMethod(m.get());
    ASSERT_EQ(s.Initialize(0.0, 800.0), 1);
    runcases::RunToEnd(s, 100000);
    EXPECT_EQ(s.stopRequested, 0) << s.time << ": " << LastError();
    EXPECT_EQ(s.time, 800.0);
    const double y = s.GetKorvexIndepStates()[0];
    EXPECT_LE(y, 1e-300);  // (1.05)^-16000 is below every double: 0 or the least subnormal
    s.SetIntegrationMethod(nullptr);
}

// A sawtooth of 10^5 teeth: events every tooth, each far apart from the
// next. The tooth restarts where its event was located (within the event
// epsilon), so the phase drifts by a share of that per tooth.
TEST_F(CorrectRuns, ManyTeethRunOn)
{
    for (const char* method : {"RungeKuttaFehlberg", "BDFMethod"}) {
        SCOPED_TRACE(method);
        Outputs().clear();
        Simulator s;
        eventstest::Sawtooth model(s, 0.01);
        Method m(MethodFactory::Create(method, &s));
        s.SetIntegrationMethod(m.get());
        // Located within 1e-9, the teeth drift by 1e-4 at most: the finish
        // falls mid-tooth, so that the count has one right value.
        s.eventEpsilon = 1e-9;
        ASSERT_EQ(s.Initialize(0.0, 1000.005), 1);
        int teeth = 0;
        double last = 0.0;
        while (s.OneSimulationStep()) {
            const double x = s.GetKorvexIndepStates()[0];
            if (x < last - 0.005) ++teeth;
            last = x;
        }
        EXPECT_EQ(s.stopRequested, 0) << s.time << ": " << LastError();
        EXPECT_EQ(s.time, 1000.005);
        EXPECT_EQ(teeth, 100000);
        EXPECT_NEAR(s.GetKorvexIndepStates()[0], 0.005, 1e-3);
        s.SetIntegrationMethod(nullptr);
    }
}

// An endless run continued ten times: each continuation runs as far as the
// first, and the oscillator stays on cos t.
TEST_F(CorrectRuns, AnEndlessRunGoesOnAtEachContinuation)
{
    for (const char* method : {"RungeKuttaFehlberg", "BDFMethod"}) {
        SCOPED_TRACE(method);
        Outputs().clear();
        Simulator s;
        Oscillator model(s, 1.0);
        Method m(MethodFactory::Create(method, &s));
        runcases::SetTolerances(*m, 1e-10, 1e-10);
        s.SetIntegrationMethod(m.get());
        s.outputAfterEach = 1;
        s.outputAfterEachTime = 100.0;
        ASSERT_EQ(s.Initialize(0.0, 1000.0), 1);
        for (int segment = 1; segment <= 10; ++segment) {
            runcases::RunToEnd(s, 50000000);
            ASSERT_EQ(s.stopRequested, 0) << s.time << ": " << LastError();
            EXPECT_EQ(s.time, 1000.0 * segment);
            EXPECT_NEAR(s.GetKorvexIndepStates()[0], std::cos(s.time), 1e-4);
            s.AddTimeToFinishTime(1000.0);
        }
        s.SetIntegrationMethod(nullptr);
    }
}

// Every method lets through the correct runs at the edges of the rules
// that end runs: a start far from 0 (1.7e9, a time in Unix seconds), a
// moderately stiff transient, events on the ends of the fixed steps, and
// (for the fixed-step methods, whose steps cost least) 10^7 steps.
TEST_F(CorrectRuns, EveryMethodLetsTheEdgesThrough)
{
    const char* const every[] = {"Euler",       "AdamsBashforth",     "RungeKutta2", "RungeKutta4",
                                 "BackwardEuler", "RungeKutta8",      "RungeKuttaFehlberg", "VodeAdams",
                                 "BDFMethod",   "MeBDFiMethod"};
    for (const char* method : every) {
        const bool fixed = MethodFactory::HasFixedStep(MethodFactory::KindOf(method));
        {
            // What the method gives from 0 (Euler is first order: 6e-3 off
            // the closed form at its step of 0.01).
            double fromZero = 0.0;
            {
                Simulator s;
                Cooling model(s);
                Method m(MethodFactory::Create(method, &s));
                s.SetIntegrationMethod(m.get());
                ASSERT_EQ(s.Initialize(0.0, 10.0), 1) << method;
                runcases::RunToEnd(s);
                fromZero = s.GetKorvexIndepStates()[0];
                s.SetIntegrationMethod(nullptr);
            }
            EXPECT_NEAR(fromZero, Cooling::At(10.0), 1e-2) << method;
            Simulator s;
            Cooling model(s);
            const Case c{"cooling from 1.7e9", method, 0, 0, 1.7e9, 1.7e9 + 10.0, 0, 0, 2e-4};
            Check(c, s, [fromZero](double) { return fromZero; });
        }
        {
            // y' = -1000 (y - cos t): a transient of 1e-3 s, then cos t;
            // the fixed steps of 1e-3 are within the explicit methods'
            // stability.
            Simulator s;
            StiffCosine model(s, -1000.0);
            Method m(MethodFactory::Create(method, &s));
            if (fixed) MethodFactory::SetStep(*m, 1e-3);
            s.SetIntegrationMethod(m.get());
            ASSERT_EQ(s.Initialize(0.0, 2.0), 1) << method;
            runcases::RunToEnd(s);
            EXPECT_EQ(s.stopRequested, 0) << method << ": " << LastError();
            EXPECT_EQ(s.time, 2.0) << method;
            EXPECT_NEAR(s.GetKorvexIndepStates()[0], model.At(2.0), 2e-3) << method;
            s.SetIntegrationMethod(nullptr);
        }
        {
            // Teeth of 0.01, the fixed step: each event falls on a step's end.
            Simulator s;
            eventstest::Sawtooth model(s, 0.01);
            Method m(MethodFactory::Create(method, &s));
            if (fixed) MethodFactory::SetStep(*m, 0.01);
            s.SetIntegrationMethod(m.get());
            ASSERT_EQ(s.Initialize(0.0, 10.0), 1) << method;
            int teeth = 0;
            double last = 0.0;
            while (s.OneSimulationStep()) {
                const double x = s.GetKorvexIndepStates()[0];
                if (x < last - 0.005) ++teeth;
                last = x;
            }
            EXPECT_EQ(s.stopRequested, 0) << method << ": " << LastError();
            EXPECT_EQ(s.time, 10.0) << method;
            EXPECT_NEAR(teeth, 1000, 2) << method;
            s.SetIntegrationMethod(nullptr);
        }
        if (fixed && std::string(method) != "BackwardEuler") {
            // 10^7 steps of 1e-6 with rows every second.
            Simulator s;
            Cooling model(s);
            Method m(MethodFactory::Create(method, &s));
            MethodFactory::SetStep(*m, 1e-6);
            s.SetIntegrationMethod(m.get());
            s.outputAfterEach = 1;
            s.outputAfterEachTime = 1.0;
            ASSERT_EQ(s.Initialize(0.0, 10.0), 1) << method;
            runcases::RunToEnd(s);
            EXPECT_EQ(s.stopRequested, 0) << method << ": " << LastError();
            EXPECT_EQ(s.time, 10.0) << method;
            EXPECT_NEAR(s.GetKorvexIndepStates()[0], Cooling::At(10.0), 1e-4) << method;
            s.SetIntegrationMethod(nullptr);
        }
    }
}

}  // namespace
