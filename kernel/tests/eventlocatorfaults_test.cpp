// The location of a crossing holds to its rules where a method or a model
// makes it hard: a crossing whose bracket cannot be closed (the method's
// steps cannot reach a point inside it) does not fire at the bracket's end,
// far from its crossing, and the location says that it made no progress;
// a probe that lands past the bracket (a method that overshoots the time
// it was asked for) is taken for no point of it;
// a signal far from linear in its bracket, whose secant estimates creep
// along one end, is located within the event epsilon all the same.

#include <cmath>
#include <string>
#include <vector>

#include "eventstest.h"
#include "kernel/methods/euler.h"
#include "kernel/methods/methodfactory.h"
#include "kernel/run/runawaywatch.h"
#include "kerneltest.h"
#include "runcases.h"

namespace {

using kerneltest::Outputs;

// Forward Euler whose desired steps shorter than its own step do not move:
// no probe of a location lands inside the step that detected a crossing.
class StuckInsideSteps : public EulerMethod {
public:
    explicit StuckInsideSteps(Simulator* s) : EulerMethod(s) {}
    void TakeDesiredStep(double h) override
    {
        if (h > 0.0 && h < 0.999 * stepSize) return;
        EulerMethod::TakeDesiredStep(h);
    }
};

// x' = 1 from 0 and an upward crossing event on x - c.
struct Ramp {
    double one = 1.0, c, signal = 0.0, pulse = 0.0;
    Ramp(Simulator& s, double crossing) : c(crossing)
    {
        s.AllocateStatesAndRates(1, 0, 0, 0);
        double* x = s.GetKorvexIndepStates();
        s.AddDynamicInstruction("mov", s.GetKorvexIndepRates(), &one, nullptr);
        s.AddDynamicInstruction("sub", &signal, x, &c);
        s.AddDynamicInstruction("ev2", &pulse, &signal, nullptr);
    }
};

class EventLocatorFaults : public kerneltest::EngineTest {};

// Runs the model with `method` at a step of 0.1 from 0 to 1: the run reaches
// its finish, the event fires nowhere but within the epsilon of `crossing`,
// and the location says that it made no good progress.
void ExpectNoFiringFarFromTheCrossingAndTheLocationSaysSo(Simulator& s, EulerMethod& method, double& pulse,
                                                          double crossing)
{
    method.SetStepSize(0.1);
    s.SetIntegrationMethod(&method);
    eventstest::PulseTimes fired{&s, &pulse, 0.0, {}};
    eventstest::AddProbe(s.continuousSystem->outputList, [&] { fired(); });
    ASSERT_EQ(s.Initialize(0.0, 1.0), 1);
    eventstest::RunToEnd(s);
    EXPECT_EQ(s.time, 1.0);
    for (double t : fired.times)
        EXPECT_NEAR(t, crossing, s.eventEpsilon) << "fired where its signal is " << t - crossing;
    bool said = false;
    for (const auto& o : kerneltest::Outputs())
        said = said || o.text.find("Not making good progress in finding zero crossing") != std::string::npos;
    EXPECT_TRUE(said);
    s.SetIntegrationMethod(nullptr);
}

TEST_F(EventLocatorFaults, ABracketThatCannotCloseFiresNothingFarFromItsCrossing)
{
    Outputs().clear();
    Simulator s;
    Ramp model(s, 0.55);
    StuckInsideSteps method(&s);
    ExpectNoFiringFarFromTheCrossingAndTheLocationSaysSo(s, method, model.pulse, 0.55);
}

// Forward Euler whose desired steps shorter than its own step go `overshoot`
// further than asked: a probe of a location may land past the bracket.
class OvershootingSteps : public EulerMethod {
public:
    OvershootingSteps(Simulator* s, double further) : EulerMethod(s), overshoot(further) {}
    void TakeDesiredStep(double h) override
    {
        EulerMethod::TakeDesiredStep(h > 0.0 && h < 0.999 * stepSize ? h + overshoot : h);
    }

private:
    double overshoot;
};

// x' = 1 from 0 and an upward crossing event on (x - c1) (c2 - x): up across
// 0 at c1, down again at c2.
struct Hump {
    double one = 1.0, c1, c2, below = 0.0, above = 0.0, signal = 0.0, pulse = 0.0;
    Hump(Simulator& s, double up, double down) : c1(up), c2(down)
    {
        s.AllocateStatesAndRates(1, 0, 0, 0);
        double* x = s.GetKorvexIndepStates();
        s.AddDynamicInstruction("mov", s.GetKorvexIndepRates(), &one, nullptr);
        s.AddDynamicInstruction("sub", &below, x, &c1);
        s.AddDynamicInstruction("sub", &above, &c2, x);
        s.AddDynamicInstruction("mul", &signal, &below, &above);
        s.AddDynamicInstruction("ev2", &pulse, &signal, nullptr);
    }
};

// The step from 0.5 to 0.6 shows the upward crossing at 0.55; the first
// probe lands at 0.636, past the bracket and past the downward crossing at
// 0.62, where the signal has the sign it had at 0.5 again. That point lies
// outside the bracket and tells nothing of it: the bracket cannot close, and
// the crossing does not fire at the bracket's end, 0.05 from where it is.
TEST_F(EventLocatorFaults, AProbePastTheBracketIsNoPointOfIt)
{
    Outputs().clear();
    Simulator s;
    Hump model(s, 0.55, 0.62);
    OvershootingSteps method(&s, 0.05);
    ExpectNoFiringFarFromTheCrossingAndTheLocationSaysSo(s, method, model.pulse, 0.55);
}

// x' = 1 from 0 and an upward crossing event on e^(k (x - c)) - 1: the
// secant through a step's ends puts the crossing a hair after the step's
// start, where the signal still is -1, probe after probe.
struct SteepRamp {
    double one = 1.0, k, c, signal = 0.0, pulse = 0.0;
    SteepRamp(Simulator& s, double steepness, double crossing) : k(steepness), c(crossing)
    {
        s.AllocateStatesAndRates(1, 0, 0, 0);
        double* x = s.GetKorvexIndepStates();
        s.AddDynamicInstruction("mov", s.GetKorvexIndepRates(), &one, nullptr);
        s.AddDynamicInstruction("sub", &signal, x, &c);
        s.AddDynamicInstruction("mul", &signal, &signal, &k);
        s.AddDynamicInstruction("exp", &signal, &signal, nullptr);
        s.AddDynamicInstruction("sub", &signal, &signal, &one);
        s.AddDynamicInstruction("ev2", &pulse, &signal, nullptr);
    }
};

TEST_F(EventLocatorFaults, ASignalFarFromLinearInItsBracketIsLocatedWithinTheEpsilon)
{
    for (const char* method : {"Euler", "RungeKutta4", "RungeKuttaFehlberg", "BDFMethod"}) {
        for (double k : {300.0, 1000.0}) {
            SCOPED_TRACE(std::string(method) + " k = " + std::to_string(k));
            Outputs().clear();
            Simulator s;
            SteepRamp model(s, k, 0.55);
            runcases::Method m(MethodFactory::Create(method, &s));
            if (MethodFactory::HasFixedStep(MethodFactory::KindOf(method))) MethodFactory::SetStep(*m, 0.1);
            s.SetIntegrationMethod(m.get());
            eventstest::PulseTimes fired{&s, &model.pulse, 0.0, {}};
            eventstest::AddProbe(s.continuousSystem->outputList, [&] { fired(); });
            ASSERT_EQ(s.Initialize(0.0, 1.0), 1);
            eventstest::RunToEnd(s);
            EXPECT_EQ(s.time, 1.0);
            ASSERT_EQ(fired.times.size(), 1u);
            EXPECT_NEAR(fired.times[0], 0.55, s.eventEpsilon);
            for (const auto& o : Outputs()) EXPECT_NE(o.kind, 'w') << o.text;
            s.SetIntegrationMethod(nullptr);
        }
    }
}

// Upward crossings of sin(w t) at 600 kHz, 1.67e-6 apart, counted by a
// reset n = n + 1 under RungeKutta4 steps of 1e-8 with an event epsilon of
// 1e-6: a signal faster than the epsilon turns within it, so the probe of
// where a fired signal heads reaches no further than the last step, or every
// crossing would seem to head back and none fire. 600 crossings in 600
// periods and a quarter.
// With `clock`, a second state y' = 1 beside n, as a model of the counter
// and its clock has it.
struct Counter {
    double w, zero = 0.0, one = 1.0, t = 0.0, signal = 0.0, pulse = 0.0, next = 0.0;
    Counter(Simulator& s, double frequency, bool clock = false) : w(frequency)
    {
        s.AllocateStatesAndRates(clock ? 2 : 1, 0, 0, 0);
        double* n = s.GetKorvexIndepStates();
        s.AddDynamicInstruction("mov", s.GetKorvexIndepRates(), &zero, nullptr);
        if (clock) s.AddDynamicInstruction("mov", s.GetKorvexIndepRates() + 1, &one, nullptr);
        s.AddDynamicInstruction("tim", &t, nullptr, nullptr);
        s.AddDynamicInstruction("mul", &signal, &t, &w);
        s.AddDynamicInstruction("sin", &signal, &signal, nullptr);
        s.AddDynamicInstruction("ev2", &pulse, &signal, nullptr);
        s.AddDynamicInstruction("add", &next, n, &one);
        s.AddDynamicInstruction("resint", n, &pulse, &next);
    }
};

TEST_F(EventLocatorFaults, CrossingsFasterThanTheEpsilonEachFire)
{
    Outputs().clear();
    Simulator s;
    Counter model(s, 3769911.1843077517);
    s.eventEpsilon = 1e-6;
    runcases::Method m(MethodFactory::Create("RungeKutta4", &s));
    MethodFactory::SetStep(*m, 1e-8);
    s.SetIntegrationMethod(m.get());
    ASSERT_EQ(s.Initialize(0.0, 0.0010004166666666666), 1);
    eventstest::RunToEnd(s, 10000000);
    EXPECT_EQ(s.stopRequested, 0) << runcases::LastError();
    EXPECT_EQ(s.GetKorvexIndepStates()[0], 600.0);
    s.SetIntegrationMethod(nullptr);
}

// The same counter beside its clock over 6000 periods and a quarter under
// MeBDFi at 1e-6 without a maximum step (a rule once ended it after one
// firing): the run finishes, counting the crossings its steps see, each at
// most once: all 6000 here, as with a maximum step of 1e-7.
TEST_F(EventLocatorFaults, CrossingsFasterThanTheEpsilonUnderMeBDFiFinish)
{
    for (double maximumStep : {0.0, 1e-7}) {
        SCOPED_TRACE(maximumStep);
        Outputs().clear();
        Simulator s;
        Counter model(s, 3769911.1843077517, true);
        s.eventEpsilon = 1e-6;
        runcases::Method m(MethodFactory::Create("MeBDFiMethod", &s));
        runcases::SetTolerances(*m, 1e-6, 1e-6);
        if (maximumStep > 0.0) runcases::SetMaximumStep(*m, maximumStep);
        s.SetIntegrationMethod(m.get());
        ASSERT_EQ(s.Initialize(0.0, 0.010000416666666666), 1);
        eventstest::RunToEnd(s, 10000000);
        EXPECT_EQ(s.stopRequested, 0) << runcases::LastError();
        EXPECT_EQ(s.time, 0.010000416666666666);
        EXPECT_EQ(s.GetKorvexIndepStates()[0], 6000.0);
        s.SetIntegrationMethod(nullptr);
    }
}

// th' = 1 from th = 1 and an ev3 on sin th: crossings at pi - 1, 2 pi - 1
// and 3 pi - 1. Runge-Kutta 8 at tolerances 1e-10 takes one step over all
// three from 0 to 10; the search then reaches its probes' times in steps
// of the method's own, and the first crossing such a step shows ends the
// search, so that a later one is not taken for it: one firing, at pi - 1.
// The firings are counted in n, as docs/model-files.md has the model.
struct SineOfAngle {
    double one = 1.0, zero = 0.0, signal = 0.0, pulse = 0.0, next = 0.0;
    explicit SineOfAngle(Simulator& s)
    {
        s.AllocateStatesAndRates(2, 0, 0, 0);
        s.GetKorvexInitialStates()[0] = 1.0;
        double* x = s.GetKorvexIndepStates();
        double* f = s.GetKorvexIndepRates();
        s.AddDynamicInstruction("mov", &f[0], &one, nullptr);
        s.AddDynamicInstruction("mov", &f[1], &zero, nullptr);
        s.AddDynamicInstruction("sin", &signal, &x[0], nullptr);
        s.AddDynamicInstruction("ev3", &pulse, &signal, nullptr);
        s.AddDynamicInstruction("add", &next, &x[1], &one);
        s.AddDynamicInstruction("resint", &x[1], &pulse, &next);
    }
};

TEST_F(EventLocatorFaults, TheFirstCrossingAProbesOwnStepShowsEndsTheSearch)
{
    Outputs().clear();
    Simulator s;
    SineOfAngle model(s);
    runcases::Method m(MethodFactory::Create("RungeKutta8", &s));
    runcases::SetTolerances(*m, 1e-10, 1e-10);
    s.SetIntegrationMethod(m.get());
    eventstest::PulseTimes fired{&s, &model.pulse, 0.0, {}};
    eventstest::AddProbe(s.continuousSystem->outputList, [&] { fired(); });
    ASSERT_EQ(s.Initialize(0.0, 10.0), 1);
    eventstest::RunToEnd(s, 1000000);
    EXPECT_EQ(s.stopRequested, 0) << runcases::LastError();
    ASSERT_EQ(fired.times.size(), 1u);
    EXPECT_NEAR(fired.times[0], std::acos(-1.0) - 1.0, 1e-6);
    EXPECT_EQ(s.GetKorvexIndepStates()[1], 1.0);
    s.SetIntegrationMethod(nullptr);
}

// The counted sawtooth of eventstest.h, 1000 teeth to 1000.5. Each firing
// lands within 1e-7 of its crossing, so the teeth drift by 1e-4 at most
// over the run: x(1000.5) = 0.5 within that.
TEST_F(EventLocatorFaults, EachToothOfASawtoothFiresWithin1e7OfItsCrossing)
{
    for (const char* method :
         {"Euler", "RungeKutta4", "RungeKutta8", "RungeKuttaFehlberg", "VodeAdams", "MeBDFiMethod"}) {
        SCOPED_TRACE(method);
        Outputs().clear();
        Simulator s;
        eventstest::CountedSawtooth model(s);
        s.outputAfterEach = 1;
        s.outputAfterEachTime = 100.0;
        runcases::Method m = runcases::RunToFinish(s, method, 0.1, 0.0, 1000.5, 10000000);
        EXPECT_EQ(s.stopRequested, 0) << runcases::LastError();
        EXPECT_EQ(s.GetKorvexIndepStates()[1], 1000.0);
        EXPECT_NEAR(s.GetKorvexIndepStates()[0], 0.5, 1000 * 1e-7);
        s.SetIntegrationMethod(nullptr);
    }
}

// A state an event resets is watched afresh from its new value: an event
// that sets it far beyond its past, on the other side of 0 than it came
// from near 0, is no runaway; the same values reached by steps are one.
TEST(EventLocatorFaultsRunaway, AStateAnEventResetIsWatchedAfresh)
{
    for (bool byEvent : {true, false}) {
        kernel::RunawayWatch watch;
        bool warned = false;
        for (double x : {1.0, 2e-6, -2e-6}) warned = watch.StepEnded(&x, 1, 1e-6) || warned;
        double reset = -5e3;
        if (byEvent) {
            watch.PassOver(&reset, 1);
        } else {
            warned = watch.StepEnded(&reset, 1, 1e-6) || warned;
        }
        for (double x : {-6e3, -1e4}) warned = watch.StepEnded(&x, 1, 1e-6) || warned;
        EXPECT_EQ(warned, !byEvent) << (byEvent ? "reset by an event" : "reached by steps");
    }
}

}  // namespace
