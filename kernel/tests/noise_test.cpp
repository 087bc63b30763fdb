// Noise: repeatable for a seed, reseeded per run, held over a step, and
// distributed as it should be.

#include <cmath>
#include <memory>
#include <vector>

#include "eventstest.h"
#include "kernel/events/noiseinstructions.h"
#include "kernel/instructiontable.h"
#include "platform/crand.h"

namespace {

using namespace enginetest;
using eventstest::AddProbe;

class Noise : public kerneltest::EngineTest {
protected:
    // The values a noise instruction in the dynamic list gives on the
    // major-step evaluations of one run of `steps` Euler steps.
    std::vector<double> RunValues(Simulator& s, double* out, int steps)
    {
        std::vector<double> values;
        AddProbe(s.continuousSystem->dynamicList, [&] {
            if (s.majorStep && !s.initializing) values.push_back(*out);
        });
        auto method = MakeMethod(Method::Euler, &s, 1.0);
        s.SetIntegrationMethod(method.get());
        EXPECT_EQ(s.Initialize(0.0, steps), 1);
        while (s.OneSimulationStep()) {
        }
        // The probe goes again: it refers to this call's vector.
        InstructionList* list = s.continuousSystem->dynamicList;
        delete list->items[list->items.count - 2];
        list->items.RemoveAt(list->items.count - 2);
        return values;
    }

    static void BuildNoise(Simulator& s, const char* mnemonic, double* out, double* amplitude, double* seed)
    {
        s.AllocateStatesAndRates(1, 0, 0, 0);
        s.AddDynamicInstruction(mnemonic, out, amplitude, seed);
        s.AddDynamicInstruction("mov", s.GetKorvexIndepRates(), out, nullptr);
    }
};

TEST_F(Noise, ASeedRepeatsTheNoiseInEveryRunAndNoSeedDoesNot)
{
    for (const char* mnemonic : {"ran", "gauss"}) {
        Simulator s;
        double out = 0.0, amplitude = 2.0, seed = 5.0;
        BuildNoise(s, mnemonic, &out, &amplitude, &seed);
        std::vector<double> first = RunValues(s, &out, 50);
        std::vector<double> second = RunValues(s, &out, 50);
        ASSERT_GE(first.size(), 50u);
        EXPECT_EQ(first, second) << mnemonic;
        seed = 6.0;
        EXPECT_NE(RunValues(s, &out, 50), first) << mnemonic;
        // Without a seed each run takes its seed from the clock.
        seed = 0.0;
        std::vector<double> clocked = RunValues(s, &out, 50);
        EXPECT_NE(RunValues(s, &out, 50), clocked) << mnemonic;
    }
}

TEST_F(Noise, Ran2FollowsTheCLibraryGeneratorSeededOncePerRun)
{
    Simulator s;
    double out = 0.0, amplitude = 1.5, seed = 7.0;
    BuildNoise(s, "ran2", &out, &amplitude, &seed);
    std::vector<double> values = RunValues(s, &out, 20);
    // The reference: srand(7), then one rand() per step; the initial
    // calculation draws the first.
    platform::srand(7);
    std::vector<double> expected;
    for (std::size_t i = 0; i <= values.size(); ++i)
        expected.push_back((platform::rand() * (1.0 / 32767.0) - 0.5) * amplitude * 2.0);
    ASSERT_FALSE(values.empty());
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i], expected[i + 1]) << i;
}

TEST_F(Noise, AValueIsHeldOverTheEvaluationsOfOneStep)
{
    Simulator s;
    double out = 0.0, amplitude = 1.0, seed = 3.0;
    BuildNoise(s, "ran", &out, &amplitude, &seed);
    // Per step of Runge-Kutta 4: three intermediate evaluations and the
    // major one; all four see the same value, and the next step another.
    std::vector<std::vector<double>> steps(1);
    AddProbe(s.continuousSystem->dynamicList, [&] {
        if (s.initializing) return;
        steps.back().push_back(out);
        if (s.majorStep) steps.emplace_back();
    });
    auto method = MakeMethod(Method::RungeKutta4, &s, 0.1);
    s.SetIntegrationMethod(method.get());
    ASSERT_EQ(s.Initialize(0.0, 1.0), 1);
    steps.assign(1, {});
    while (s.OneSimulationStep()) {
    }
    steps.pop_back();
    ASSERT_GE(steps.size(), 9u);
    for (std::size_t k = 0; k < steps.size(); ++k) {
        ASSERT_EQ(steps[k].size(), 4u) << k;
        for (double v : steps[k]) EXPECT_EQ(v, steps[k][0]) << k;
        if (k > 0) {
            EXPECT_NE(steps[k][0], steps[k - 1][0]) << k;
        }
    }
}

TEST_F(Noise, MeanAndVarianceLieWithinStatisticalBounds)
{
    const int n = 40000;
    const struct {
        const char* mnemonic;
        double amplitude, variance;  // of the output
    } cases[] = {
        {"ran", 2.0, 4.0 / 3.0},  // uniform on [-2, 2)
        {"ran2", 2.0, 4.0 / 3.0},
        {"gauss", 1.5, 2.25},
    };
    for (const auto& c : cases) {
        Simulator s;
        double out = 0.0, amplitude = c.amplitude, seed = 11.0;
        BuildNoise(s, c.mnemonic, &out, &amplitude, &seed);
        std::vector<double> values = RunValues(s, &out, n);
        double sum = 0.0, squares = 0.0;
        for (double v : values) sum += v;
        const double mean = sum / values.size();
        for (double v : values) squares += (v - mean) * (v - mean);
        const double variance = squares / (values.size() - 1);
        // Five standard errors of the mean and of the variance.
        const double m = static_cast<double>(values.size());
        EXPECT_LE(std::fabs(mean), 5.0 * std::sqrt(c.variance / m)) << c.mnemonic;
        const double fourth = std::string(c.mnemonic) == "gauss" ? 3.0 * c.variance * c.variance
                                                                 : 1.8 * c.variance * c.variance;  // uniform: 9/5 s^4
        EXPECT_LE(std::fabs(variance - c.variance), 5.0 * std::sqrt((fourth - c.variance * c.variance) / m))
            << c.mnemonic;
        for (double v : values)
            if (std::string(c.mnemonic) != "gauss") {
                ASSERT_GE(v, -c.amplitude);
                ASSERT_LE(v, c.amplitude);
            }
    }
}

TEST_F(Noise, ASteadyStateAnalysisSeesNoNoise)
{
    for (const char* mnemonic : {"ran", "gauss", "ran2"}) {
        double out = 5.0, amplitude = 1.0, seed = 2.0;
        std::unique_ptr<Instruction> noise(FindInstructionFactory(mnemonic)(1, &out, &amplitude, &seed, &simulator));
        simulator.SetSteadyStateAnalysis(1);
        noise->Execute();
        EXPECT_EQ(out, 0.0) << mnemonic;
        simulator.SetSteadyStateAnalysis(0);
        noise->Execute();
        EXPECT_NE(out, 0.0) << mnemonic;
    }
}

}  // namespace
