// The steady-state analysis: the detector's record and judgement, and runs
// that hold the model's time at the start while the states settle.

#include <cmath>
#include <string>
#include <vector>

#include "enginemodel.h"
#include "kernel/steadystate/steadystatedetector.h"

namespace {

using enginetest::MakeMethod;
using enginetest::Method;
using kerneltest::Output;
using kerneltest::Outputs;

const char* const notSteady =
    "Steady state has not been reached yet\nChoose \"Continue simulation\" to simulate further.";

std::vector<double> Kept(const MyCArray<double>& a) { return std::vector<double>(a.items, a.items + a.count); }

TEST(SteadyStateDetector, KeepsTheFirstThreeTheSamplesAfterEachExtremumAndTheNewest)
{
    SteadyStateDetector d;
    const double values[] = {0, 1, 2, 1, 0, 1, 3, 4};
    for (int i = 0; i < 8; ++i) d.AddSample(i + 1.0, values[i]);
    EXPECT_EQ(Kept(d.values), (std::vector<double>{0, 1, 2, 1, 0, 1, 4}));
    EXPECT_EQ(Kept(d.times), (std::vector<double>{1, 2, 3, 4, 5, 6, 8}));
}

TEST(SteadyStateDetector, TooFewSamplesAndZeroTolerances)
{
    SteadyStateDetector d;
    EXPECT_EQ(d.IsSteady(0.0, 0.0), 1);
    EXPECT_EQ(d.IsSteady(1e-3, 1e-3), 0);
    d.AddSample(0.0, 5.0);
    EXPECT_EQ(d.IsSteady(1e-3, 1e-3), 0) << "one sample";
    d.AddSample(1.0, 5.0);
    EXPECT_EQ(d.IsSteady(1e-3, 1e-3), 1) << "two samples: none before the 90 % point";
}

struct SignalCase {
    const char* name;
    double (*signal)(double);
    double end;
    int steady;
};

double DampedOscillation(double t) { return std::exp(-0.1 * t) * std::sin(t); }
double Approach(double t) { return 2.0 - 2.0 * std::exp(-t); }
double AroundPlusTen(double t) { return 10.0 + 0.5 * std::sin(t); }
double AroundMinusTen(double t) { return -10.0 + 0.5 * std::sin(t); }

TEST(SteadyStateDetector, JudgesTheLastTenthOfTheTimeWatched)
{
    const SignalCase cases[] = {
        {"damped oscillation, peaks still 0.01 apart", DampedOscillation, 40.0, 0},
        {"damped oscillation, settled", DampedOscillation, 150.0, 1},
        // Still moving by about 0.015 over the last tenth: not steady,
        // although the record holds no sample inside that tenth.
        {"exponential approach, still moving", Approach, 3.0, 0},
        {"exponential approach, settled", Approach, 15.0, 1},
    };
    for (const SignalCase& c : cases) {
        SteadyStateDetector d;
        for (int k = 0; k * 0.01 <= c.end; ++k) d.AddSample(k * 0.01, c.signal(k * 0.01));
        EXPECT_EQ(d.IsSteady(1e-3, 1e-3), c.steady) << c.name;
    }
}

TEST(SteadyStateDetector, TheRelativeTestIsTheSameForNegativeSignals)
{
    for (auto signal : {AroundPlusTen, AroundMinusTen}) {
        SteadyStateDetector d;
        for (int k = 0; k <= 5000; ++k) d.AddSample(k * 0.01, signal(k * 0.01));
        EXPECT_EQ(d.IsSteady(1e-3, 0.0), 0) << signal(0.0);
        EXPECT_EQ(d.IsSteady(0.1, 0.0), 1) << signal(0.0);
    }
}

// x'' = F - 4 x - x' with F = 1 + 2 stp(t, 1): at rest x = F / 4, which is
// 0.25 while the time stands at the start and 0.75 once the step came.
struct DampedModel {
    double stepTime = 1.0, two = 2.0, one = 1.0, four = 4.0;
    double force = 0.0, a = 0.0, b = 0.0, modelTime = -1.0, exitCount = 0.0;

    void Build(Simulator& s)
    {
        s.AllocateStatesAndRates(2, 0, 0, 0);
        s.GetKorvexInitialStates()[0] = 1.0;
        s.GetKorvexInitialStates()[1] = 0.0;
        double* x = s.GetKorvexIndepStates();
        double* f = s.GetKorvexIndepRates();
        s.AddInputInstruction("stp", &force, &stepTime, nullptr);
        s.AddInputInstruction("mul", &force, &force, &two);
        s.AddInputInstruction("add", &force, &force, &one);
        s.AddDynamicInstruction("mov", &f[0], &x[1], nullptr);
        s.AddDynamicInstruction("mul", &a, &x[0], &four);
        s.AddDynamicInstruction("sub", &b, &force, &a);
        s.AddDynamicInstruction("sub", &f[1], &b, &x[1]);
        s.AddOutputInstruction("tim", &modelTime, nullptr, nullptr);
        s.AddExitInstruction("add", &exitCount, &exitCount, &one);
    }
};

class SteadyState : public kerneltest::EngineTest {};

TEST_F(SteadyState, ADampedSystemComesToRestWithTheTimeHeldAtTheStart)
{
    for (Method m : {Method::Euler, Method::AdamsBashforth2, Method::RungeKutta2, Method::RungeKutta4}) {
        SCOPED_TRACE(MethodName(m));
        Outputs().clear();
        Simulator s;
        DampedModel model;
        model.Build(s);
        auto method = MakeMethod(m, &s, 0.01);
        s.SetIntegrationMethod(method.get());
        s.SetSteadyStateAnalysis(1);
        ASSERT_EQ(s.Initialize(0.0, 40.0), 1);
        while (s.OneSimulationStep()) ASSERT_EQ(model.modelTime, 0.0) << "at " << s.time;
        EXPECT_NEAR(s.time, 40.0, 1e-6);
        EXPECT_TRUE(Outputs().empty()) << Outputs().front().text;
        EXPECT_EQ(model.exitCount, 1.0);
        EXPECT_NEAR(s.GetKorvexIndepStates()[0], 0.25, 1e-6);
        EXPECT_NEAR(s.GetKorvexIndepStates()[1], 0.0, 1e-6);
    }
}

TEST_F(SteadyState, WithoutTheAnalysisTheSameModelFollowsTheStep)
{
    DampedModel model;
    model.Build(simulator);
    auto method = MakeMethod(Method::RungeKutta4, &simulator, 0.01);
    simulator.SetIntegrationMethod(method.get());
    ASSERT_EQ(simulator.Initialize(0.0, 40.0), 1);
    while (simulator.OneSimulationStep()) {
    }
    EXPECT_NEAR(simulator.GetKorvexIndepStates()[0], 0.75, 1e-6);
    EXPECT_NEAR(model.modelTime, 40.0, 1e-6);
}

TEST_F(SteadyState, ARunEndedTooEarlyReportsItAndContinuingFindsTheRest)
{
    DampedModel model;
    model.Build(simulator);
    auto method = MakeMethod(Method::RungeKutta4, &simulator, 0.01);
    simulator.SetIntegrationMethod(method.get());
    simulator.SetSteadyStateAnalysis(1);
    ASSERT_EQ(simulator.Initialize(0.0, 3.0), 1);
    while (simulator.OneSimulationStep()) {
    }
    EXPECT_EQ(Outputs(), (std::vector<Output>{{'e', notSteady}}));
    EXPECT_EQ(model.exitCount, 1.0) << "the run ends all the same";
    EXPECT_EQ(simulator.IsEverythingOk(), 1);

    Outputs().clear();
    simulator.AddTimeToFinishTime(40.0);
    while (simulator.OneSimulationStep()) {
    }
    EXPECT_TRUE(Outputs().empty()) << Outputs().front().text;
    EXPECT_NEAR(simulator.GetKorvexIndepStates()[0], 0.25, 1e-6);
}

TEST_F(SteadyState, AFirstOrderLagIsSteadyAfterTenTimeConstantsNotAfterThree)
{
    struct Case {
        double finish;
        bool reported;
    };
    for (const Case& c : {Case{3.0, true}, Case{10.0, false}}) {
        Outputs().clear();
        Simulator s;
        double one = 1.0;
        s.AllocateStatesAndRates(1, 0, 0, 0);
        double* x = s.GetKorvexIndepStates();
        s.AddDynamicInstruction("sub", s.GetKorvexIndepRates(), &one, x);
        auto method = MakeMethod(Method::RungeKutta4, &s, 0.01);
        s.SetIntegrationMethod(method.get());
        s.SetSteadyStateAnalysis(1);
        ASSERT_EQ(s.Initialize(0.0, c.finish), 1);
        while (s.OneSimulationStep()) {
        }
        EXPECT_EQ(!Outputs().empty(), c.reported) << "finish " << c.finish;
    }
}

TEST_F(SteadyState, ANewModelGetsTheWrappersAgain)
{
    DampedModel first;
    first.Build(simulator);
    auto method = MakeMethod(Method::RungeKutta4, &simulator, 0.01);
    simulator.SetIntegrationMethod(method.get());
    simulator.SetSteadyStateAnalysis(1);
    ASSERT_EQ(simulator.Initialize(0.0, 1.0), 1);
    while (simulator.OneSimulationStep()) {
    }

    simulator.ClearInstructions();
    DampedModel second;
    second.Build(simulator);
    ASSERT_EQ(simulator.Initialize(0.0, 40.0), 1);
    while (simulator.OneSimulationStep()) ASSERT_EQ(second.modelTime, 0.0);
    EXPECT_NEAR(simulator.GetKorvexIndepStates()[0], 0.25, 1e-6);
    EXPECT_EQ(Outputs().size(), 1u) << "only the first, short run was reported";
}

}  // namespace
