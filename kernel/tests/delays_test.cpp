// Delays, hold, sampling and time delays.

#include <cmath>
#include <memory>
#include <vector>

#include "eventstest.h"
#include "kernel/events/delayinstructions.h"
#include "kernel/instructiontable.h"
#include "kernel/systems/discretesystem.h"

namespace {

using namespace enginetest;
using eventstest::AddProbe;
using eventstest::RunToEnd;
using kerneltest::Output;
using kerneltest::Outputs;

// Exercises the instructions that look back in time or keep a value: the time delay, the one-step
// delay, the delay that freezes during events, the sample time query, and sample and hold. Some
// tests build a single instruction on the fixture's simulator, set its time and flags by hand and
// call Execute; the others fill a Simulator of their own and step it through a run. Either way the
// instructions work on local doubles through pointers, so a test feeds an input by assigning a
// variable. Messages collect in Outputs() and are compared by their exact text.
class Delays : public kerneltest::EngineTest {
protected:
    // The caller owns the result. The instruction goes on using the cells behind p, q and r, so
    // those variables must outlive it.
    std::unique_ptr<Instruction> Make(const char* mnemonic, double* p, double* q, double* r)
    {
        return std::unique_ptr<Instruction>(FindInstructionFactory(mnemonic)(1, p, q, r, &simulator));
    }
};

TEST_F(Delays, ATimeDelayInterpolatesItsHistoryAndExtrapolatesPastIt)
{
    double out = 0.0, in = 0.0, d = 1.0;
    auto owned = Make("tdl", &out, &in, &d);
    // The cast is unchecked and relies on "tdl" making a timeDelayInstruction; owned still deletes
    // the object.
    auto* tdl = static_cast<timeDelayInstruction*>(owned.get());
    simulator.majorStep = 1;
    simulator.initializing = 1;
    tdl->Execute();
    simulator.initializing = 0;
    for (double t : {0.0, 1.0, 2.0}) {
        simulator.time = t;
        in = 10.0 * t;
        // No integration runs here, so the history is fed by hand: 0, 10 and 20 at times 0, 1 and
        // 2, a line of slope 10.
        tdl->StoreSample();
    }
    const struct {
        double time, delay, expected;
    } cases[] = {
        {2.5, 1.0, 15.0}, {3.5, 1.0, 25.0}, {1.5, 1.0, 5.0}, {2.0, 1.0, 10.0},
        {0.5, 1.0, 0.0},  // before the start
        {2.5, 0.0, 7.0},  // no delay: the input itself
    };
    in = 7.0;
    // Each case looks up time - delay. 2.5 - 1 = 1.5 lies halfway between 10 and 20 and gives 15;
    // 3.5 - 1 = 2.5 lies past the last sample and continues the slope to 20 + 0.5 * 10 = 25.
    for (const auto& c : cases) {
        simulator.time = c.time;
        d = c.delay;
        tdl->Execute();
        EXPECT_DOUBLE_EQ(out, c.expected) << c.time << " " << c.delay;
    }
    EXPECT_TRUE(Outputs().empty());
    // A negative delay warns and looks into the future.
    d = -1.0;
    simulator.time = 1.5;
    tdl->Execute();
    EXPECT_DOUBLE_EQ(out, 25.0);
    EXPECT_EQ(Outputs(), (std::vector<Output>{{'w', "Negative delay time detected in time delay function"}}));
    // Setting the state back to 1 drops what came after it.
    tdl->RestoreToTime(1.0);
    // The sample at the restored time itself stays, next to the one at 0. The assertion ends the
    // test on a wrong size, before back() could meet an empty history.
    ASSERT_EQ(tdl->history.size(), 2u);
    EXPECT_EQ(tdl->history.back().time, 1.0);
}

TEST_F(Delays, ATimeDelayReproducesTheShiftedInputAndKeepsItsHistoryShort)
{
    const double d = 0.5, h = 0.01;
    Simulator s;
    double delay = d, t = 0.0, x = 0.0, y = 0.0;
    s.AllocateStatesAndRates(1, 0, 0, 0);
    double one = 1.0;
    s.AddDynamicInstruction("mov", s.GetKorvexIndepRates(), &one, nullptr);
    // The output instructions form a chain, t to x to y, so they are added in the order in which
    // each needs the result of the one before.
    s.AddOutputInstruction("tim", &t, nullptr, nullptr);
    s.AddOutputInstruction("sin", &x, &t, nullptr);
    auto* tdl = static_cast<timeDelayInstruction*>(s.AddOutputInstruction("tdl", &y, &x, &delay));
    auto method = MakeMethod(Method::RungeKutta4, &s, h);
    s.SetIntegrationMethod(method.get());
    ASSERT_EQ(s.Initialize(0.0, 20.0), 1);
    std::size_t longest = 0;
    double worst = 0.0;
    while (s.OneSimulationStep()) {
        const double expected = s.time - d < 0.0 ? 0.0 : std::sin(s.time - d);
        worst = std::max(worst, std::fabs(y - expected));
        longest = std::max(longest, tdl->history.size());
    }
    // Linear interpolation of sin between samples h apart: at most h^2 / 8.
    EXPECT_LE(worst, h * h / 8.0 + 1e-9);
    // Pruned every 100 major steps to what the delay needs.
    EXPECT_LE(longest, static_cast<std::size_t>(d / h) + 100 + 3);
    // The delay spans 0.5 / 0.01 = 50 steps, so a shorter peak would mean that samples still
    // needed were not kept. The upper bound comes to 50 + 100 + 3 = 153.
    EXPECT_GE(longest, static_cast<std::size_t>(d / h));
}

TEST_F(Delays, ADelayOutputsTheInputOfTheStepBeforeAndComesBackWithTheState)
{
    Simulator s;
    double t = 0.0, y = 0.0, initial = -1.0, one = 1.0;
    s.AllocateStatesAndRates(1, 0, 0, 0);
    s.AddDynamicInstruction("mov", s.GetKorvexIndepRates(), &one, nullptr);
    s.AddOutputInstruction("tim", &t, nullptr, nullptr);
    auto* delay = static_cast<delayInstruction*>(s.AddOutputInstruction("delay", &y, &t, &initial));
    EXPECT_EQ(s.delayUpdatePending, 1);
    EXPECT_EQ(s.majorStepsRequired, 1);
    // A step of 0.125 is exact in binary, so the times below can be compared with EXPECT_EQ.
    auto method = MakeMethod(Method::Euler, &s, 0.125);
    s.SetIntegrationMethod(method.get());
    ASSERT_EQ(s.Initialize(0.0, 1.0), 1);
    EXPECT_EQ(y, -1.0);
    double previous = 0.0;
    for (int i = 0; i < 4 && s.OneSimulationStep(); ++i) {
        // After the steps to 0.125, 0.25, 0.375 and 0.5 the output is 0, 0.125, 0.25 and 0.375.
        EXPECT_EQ(y, previous) << s.time;
        previous = s.time;
    }
    s.RememberState();  // held: 0.5
    s.OneSimulationStep();
    EXPECT_EQ(delay->held, 0.625);
    s.SetBackRememberedState();
    EXPECT_EQ(delay->held, 0.5);
    // A second run does not append the update instruction again.
    const int items = s.continuousSystem->outputList->items.count;
    ASSERT_EQ(s.Initialize(0.0, 1.0), 1);
    EXPECT_EQ(s.continuousSystem->outputList->items.count, items);
}

TEST_F(Delays, DlyFreezesWhileEventsArePending)
{
    double out = 0.0, in = 3.0, initial = 9.0;
    auto dly = Make("dly", &out, &in, &initial);
    simulator.initializing = 1;
    dly->Execute();
    EXPECT_EQ(out, 9.0);
    simulator.initializing = 0;
    simulator.initialCalculation = 0;
    dly->Execute();
    EXPECT_EQ(out, 3.0);
    in = 4.0;
    simulator.eventPending = 1;
    dly->Execute();
    EXPECT_EQ(out, 3.0);
    // The event is still pending; the initial calculation overrides the freeze and lets the input
    // through.
    simulator.initialCalculation = 1;
    dly->Execute();
    EXPECT_EQ(out, 4.0);
}

TEST_F(Delays, SampletimeGivesTheIntervalOrStopsTheRun)
{
    MyCString a("a"), b("b");
    simulator.CreateDiscreteSystem(a, 0);
    simulator.SetDiscreteTimeInterval(simulator.CreateDiscreteSystem(b, 0), 0.25);
    double out = 0.0, index = 1.0;
    auto sampletime = Make("sampletime", &out, &index, nullptr);
    EXPECT_EQ(sampletime->Execute(), 2);
    EXPECT_EQ(out, 0.25);
    index = 99.0;
    EXPECT_EQ(sampletime->Execute(), 0);
    EXPECT_EQ(simulator.stopRequested, 1);
    EXPECT_EQ(Outputs(), (std::vector<Output>{
                             {'e', "Wrong discrete index given to Set Discrete Time Interval"},
                             {'e', "Error during simulation:\nIncorrect discrete index in sampletime instruction"},
                         }));
}

// A sampled system with T = 0.5 holds a continuous signal (the time) with a
// hold delay of 0.2, and samples it through "sample": between its samples
// and holds both keep their values.
TEST_F(Delays, HoldsAndSamplesKeepTheirValuesBetweenSamples)
{
    Simulator s;
    double t = 0.0, held = 0.0, sampled = 0.0, initial = -1.0, one = 1.0;
    s.AllocateStatesAndRates(1, 0, 0, 0);
    s.AddDynamicInstruction("mov", s.GetKorvexIndepRates(), &one, nullptr);
    s.AddInputInstruction("tim", &t, nullptr, nullptr);
    s.AddOutputInstruction("tim", &t, nullptr, nullptr);
    MyCString name("sampler");
    const int d = s.CreateDiscreteSystem(name, 0);
    s.AllocateDiscreteStatesAndRates(d, 1);
    s.SetDiscreteTimeInterval(d, 0.5);
    s.GetDiscreteSystems()->ElementAt(d)->holdTimeDelay = 0.2;
    s.AddDiscreteInstruction(d, "sample", &sampled, &t, &initial);
    s.AddDiscreteInstruction(d, "hold", &held, &t, &initial);
    // Steps of 0.03 do not land on 0.5 or 0.7, so the first sample and the first delayed hold fall
    // between the plain steps.
    auto method = MakeMethod(Method::RungeKutta4, &s, 0.03);
    s.SetIntegrationMethod(method.get());
    s.outputAfterEach = 1;
    s.outputAfterEachTime = 0.1;
    ASSERT_EQ(s.Initialize(0.0, 2.0), 1);
    // The preparation at the start samples and holds the initial values.
    EXPECT_EQ(sampled, -1.0);
    EXPECT_EQ(held, -1.0);
    while (s.OneSimulationStep()) {
        if (s.time >= 2.0) break;
        // The last sample time k T and the last hold time k T + 0.2 up to now.
        const double lastSample = std::floor(s.time / 0.5 + 1e-9) * 0.5;
        // At 0.6 this gives 0.2, the hold belonging to the start, so held must still be -1; at
        // 0.75 it gives 0.7, the first hold that takes the time. The 1e-9 keeps a time a rounding
        // short of a hit from counting as the interval before.
        const double lastHold = std::floor((s.time - 0.2) / 0.5 + 1e-9) * 0.5 + 0.2;
        EXPECT_NEAR(sampled, lastSample > 0.0 ? lastSample : -1.0, 1e-9) << s.time;
        EXPECT_NEAR(held, lastHold > 0.5 ? lastHold : -1.0, 1e-9) << s.time;
    }
    EXPECT_TRUE(Outputs().empty()) << Outputs()[0].text;
}

}  // namespace
