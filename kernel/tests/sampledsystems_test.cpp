// Sampled discrete systems in runs: their samples come at the closed-form
// sample times, in the order of their order numbers.

#include <cmath>
#include <string>
#include <vector>

#include "eventstest.h"
#include "kernel/systems/discretesystem.h"

namespace {

using namespace enginetest;
using eventstest::AddProbe;
using eventstest::RunToEnd;
using kerneltest::Output;
using kerneltest::Outputs;

// Each test builds a simulator with a continuous clock and one or more counters, runs it to its
// end and compares the logged samples with times worked out by hand. The probe in a counter's
// dynamic list writes to the log whenever that list runs, so the log shows both when and in what
// order systems were sampled. The log belongs to the fixture, not to a simulator, and must be
// cleared before another run is checked.
class SampledSystems : public kerneltest::EngineTest {
protected:
    // A counter (new state = state + 1) sampled every T; its probe records
    // the times and the name of each sample in `log`.
    DiscreteSystem* Counter(Simulator& s, const char* name, double sampleTime)
    {
        MyCString text(name);
        const int d = s.CreateDiscreteSystem(text, 0);
        s.AllocateDiscreteStatesAndRates(d, 1);
        // The discrete rates hold the new state, so the sum goes there and not straight into the
        // state.
        s.AddDiscreteInstruction(d, "add", s.GetDiscreteRates(d), s.GetDiscreteStates(d), &one);
        s.SetDiscreteTimeInterval(d, sampleTime);
        DiscreteSystem* system = s.GetDiscreteSystems()->ElementAt(d);
        AddProbe(system->dynamicList, [this, &s, name] { log.push_back({s.time, name}); });
        return system;
    }

    // The state has rate 1 and starts at 0, so it equals the time if the integration covers every
    // interval once.
    void Clock(Simulator& s)
    {
        s.AllocateStatesAndRates(1, 0, 0, 0);
        s.AddDynamicInstruction("mov", s.GetKorvexIndepRates(), &one, nullptr);
    }

    struct Sample {
        double time;
        std::string name;
    };
    std::vector<Sample> log;
    // Instructions keep the address of this value, so it has to outlive the simulators that the
    // tests create.
    double one = 1.0;
};

TEST_F(SampledSystems, ASystemSamplesAtItsClosedFormTimesDuringARun)
{
    const struct {
        double initialDelay, fixedDelay;
        int globalTime;
        int grid;
    } cases[] = {{0.0, 0.0, 1, 0}, {0.1, 0.0, 1, 0}, {0.0, 0.05, 1, 1}, {0.1, 0.0, 0, 1}, {0.0, 0.0, 0, 0}};
    for (const auto& c : cases) {
        log.clear();
        Simulator s;
        Clock(s);
        DiscreteSystem* system = Counter(s, "counter", 0.5);
        system->initialSampleTimeDelay = c.initialDelay;
        system->fixedSampleTimeDelay = c.fixedDelay;
        system->useGlobalTime = c.globalTime;
        // A step of 0.07 does not divide 0.5: seven steps reach 0.49 and eight 0.56, so a step
        // must be cut short to meet a sample. The output grid of 0.2 adds more such stops where it
        // is on.
        auto method = MakeMethod(Method::RungeKutta4, &s, 0.07);
        s.SetIntegrationMethod(method.get());
        s.outputAfterEach = c.grid;
        s.outputAfterEachTime = 0.2;
        ASSERT_EQ(s.Initialize(0.0, 2.6), 1);
        RunToEnd(s);
        // The preparation samples at the start; sample k follows at
        // k T + the delays (without global time the fixed delay adds up).
        std::vector<double> expected = {0.0};
        // With a fixed delay of 0.05 and global time the samples fall at 0.55, 1.05 and so on to
        // 2.55; k = 6 gives 3.05, past the end. With the start that makes six entries.
        for (int k = 1;; ++k) {
            const double t = k * 0.5 + c.initialDelay + (c.globalTime ? 1 : k) * c.fixedDelay;
            if (t > s.time) break;
            expected.push_back(t);
        }
        // This has to be an ASSERT, as the loop below indexes the log by the expected count.
        ASSERT_EQ(log.size(), expected.size()) << c.initialDelay << " " << c.fixedDelay << " " << c.globalTime;
        for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(log[i].time, expected[i], 1e-12) << i;
        // The state is one less than the number of logged samples: six entries leave it at 5.
        EXPECT_EQ(system->states[0], static_cast<double>(expected.size() - 1));
        // The continuous state passed each sample time exactly.
        EXPECT_NEAR(s.GetKorvexIndepStates()[0], s.time, 1e-9);
        EXPECT_TRUE(Outputs().empty()) << Outputs()[0].text;
    }
}

TEST_F(SampledSystems, SystemsSampleInTheOrderOfTheirOrderNumbers)
{
    Simulator s;
    Clock(s);
    DiscreteSystem* a = Counter(s, "a", 0.5);
    DiscreteSystem* b = Counter(s, "b", 0.25);
    // The numbers reverse the order of creation, so "b" before "a" can only come from them.
    a->orderNumber = 2;
    b->orderNumber = 1;
    auto method = MakeMethod(Method::Euler, &s, 0.1);
    s.SetIntegrationMethod(method.get());
    ASSERT_EQ(s.Initialize(0.0, 1.05), 1);
    RunToEnd(s);
    std::vector<std::string> atHalf, atOne;
    for (const Sample& x : log) {
        // Only instants that both systems share are kept; b's samples at 0.25 and 0.75 say nothing
        // about order.
        if (std::fabs(x.time - 0.5) < 1e-12) atHalf.push_back(x.name);
        if (std::fabs(x.time - 1.0) < 1e-12) atOne.push_back(x.name);
    }
    EXPECT_EQ(atHalf, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(atOne, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(a->states[0], 2.0);
    EXPECT_EQ(b->states[0], 4.0);
}

TEST_F(SampledSystems, AHoldDueAfterTheNextSampleStopsTheRun)
{
    Simulator s;
    Clock(s);
    DiscreteSystem* system = Counter(s, "late", 0.5);
    // A hold from the sample at 0 would be due at 0.6, but the next sample already comes at 0.5.
    // The run has to stop with a message well before its finish time of 3.
    system->holdTimeDelay = 0.6;
    double held = 0.0, in = 1.0, initial = 0.0;
    s.AddDiscreteInstruction(0, "hold", &held, &in, &initial);
    auto method = MakeMethod(Method::Euler, &s, 0.1);
    s.SetIntegrationMethod(method.get());
    ASSERT_EQ(s.Initialize(0.0, 3.0), 1);
    RunToEnd(s);
    EXPECT_LT(s.time, 0.7);
    ASSERT_FALSE(Outputs().empty());
    // Only the first message is compared; others may follow it.
    EXPECT_EQ(Outputs()[0], (Output{'e', "Missing sample in discrete system identified with late"}));
}

}  // namespace
