// Algebraic loops closed by the engine's hybrid solver.

#include "enginemodel.h"
#include "kernel/methods/rungekuttafehlberg.h"

namespace {

using enginetest::Cells;
using enginetest::MakeMethod;
using enginetest::Method;
using kerneltest::Output;
using kerneltest::Outputs;

class AlgebraicLoop : public kerneltest::EngineTest {
protected:
    void Start()
    {
        method = MakeMethod(Method::Euler, &simulator, 0.25);
        simulator.SetIntegrationMethod(method.get());
        ASSERT_EQ(simulator.Initialize(0.0, 1.0), 1);
    }
    double* in() { return simulator.GetKorvexAlgLoopIn(); }
    double* out() { return simulator.GetKorvexAlgLoopOut(); }
    Cells cells;
    enginetest::MethodPtr method;
};

TEST_F(AlgebraicLoop, XEqualsCosXIsClosedAtTheDottieNumber)
{
    simulator.AllocateStatesAndRates(0, 0, 1, 0);
    simulator.AddDynamicInstruction("cos", out(), in(), nullptr);
    Start();
    EXPECT_NEAR(in()[0], 0.7390851332151607, 1e-7);
    while (simulator.OneSimulationStep()) EXPECT_NEAR(in()[0], 0.7390851332151607, 1e-7);
    EXPECT_TRUE(Outputs().empty());
}

TEST_F(AlgebraicLoop, ALinearLoopAndALoopFeedingAStateAreSolved)
{
    // y = 0.5 y + 1 (y = 2), and x' = y.
    simulator.AllocateStatesAndRates(1, 0, 1, 0);
    simulator.AddDynamicInstruction("mul", &cells.a, in(), &cells.half);
    simulator.AddDynamicInstruction("add", out(), &cells.a, &cells.one);
    simulator.AddDynamicInstruction("mov", simulator.GetKorvexIndepRates(), in(), nullptr);
    Start();
    EXPECT_NEAR(in()[0], 2.0, 1e-7);
    while (simulator.OneSimulationStep()) {
    }
    EXPECT_NEAR(simulator.GetKorvexIndepStates()[0], 2.0, 1e-6);
    EXPECT_EQ(simulator.HasAlgebraicRelations(), 1);
}

TEST_F(AlgebraicLoop, AnAlgebraicListIsUsedForTheResidualWhenGiven)
{
    simulator.AllocateStatesAndRates(0, 0, 1, 0);
    simulator.AddAlgebraicInstruction("cos", out(), in(), nullptr);
    simulator.AddDynamicInstruction("mov", &cells.b, in(), nullptr);
    Start();
    EXPECT_NEAR(cells.b, 0.7390851332151607, 1e-7);
}

TEST_F(AlgebraicLoop, ALoopWithoutSolutionStopsTheRunOnAMajorStep)
{
    // y = y^2 + t - 0.3 has a solution while t <= 0.55 only: the steps of
    // 0.25 reach 0.5, and the one to 0.75 is taken back.
    double shift = 0.3;
    simulator.AllocateStatesAndRates(0, 0, 1, 0);
    simulator.AddDynamicInstruction("tim", &cells.t, nullptr, nullptr);
    simulator.AddDynamicInstruction("sub", &cells.a, &cells.t, &shift);
    simulator.AddDynamicInstruction("mul", &cells.b, in(), in());
    simulator.AddDynamicInstruction("add", out(), &cells.b, &cells.a);
    Start();
    EXPECT_NEAR(in()[0], (1.0 - std::sqrt(2.2)) / 2.0, 1e-7);
    while (simulator.OneSimulationStep()) {
    }
    EXPECT_EQ(simulator.time, 0.5);
    ASSERT_EQ(Outputs().size(), 1u);
    EXPECT_EQ(Outputs()[0].text.rfind("Error determining algebraic loop variables: ", 0), 0u) << Outputs()[0].text;
    EXPECT_EQ(simulator.OneSimulationStep(), 0);
}

TEST_F(AlgebraicLoop, ALoopFailureInAnIntermediateEvaluationIsSilent)
{
    // y = k y + 1: y = 2 at the start (k = 0.5), no solution once k = 1.
    double k = 0.5;
    simulator.AllocateStatesAndRates(0, 0, 1, 0);
    simulator.AddDynamicInstruction("mul", &cells.a, in(), &k);
    simulator.AddDynamicInstruction("add", out(), &cells.a, &cells.one);
    Start();
    k = 1.0;
    Outputs().clear();
    simulator.stopRequested = 0;
    simulator.majorStep = 0;
    simulator.CalcDynamic();
    EXPECT_TRUE(Outputs().empty());
    EXPECT_EQ(simulator.stopRequested, 0);
}

TEST_F(AlgebraicLoop, AModelErrorInsideTheSolverReachesTheErrorOutput)
{
    // y = log(y - 5) fails at the first trial value.
    double five = 5.0;
    simulator.AllocateStatesAndRates(0, 0, 1, 0);
    simulator.AddDynamicInstruction("sub", &cells.a, in(), &five);
    simulator.AddDynamicInstruction("log", out(), &cells.a, nullptr);
    method = MakeMethod(Method::Euler, &simulator, 0.25);
    simulator.SetIntegrationMethod(method.get());
    EXPECT_EQ(simulator.Initialize(0.0, 1.0), 0);
    EXPECT_EQ(simulator.IsEverythingOk(), 0);
    ASSERT_FALSE(Outputs().empty());
    EXPECT_EQ(Outputs()[0], (Output{'e', "bad argument for log instruction"}));
    EXPECT_EQ(simulator.majorStep, 1) << "the step kind is restored after the solver stopped";

    // The solver works again afterwards.
    Outputs().clear();
    five = -5.0;  // y = log(y + 5): y = 1.5... has a solution
    ASSERT_EQ(simulator.Initialize(), 1);
    EXPECT_NEAR(in()[0], std::log(in()[0] + 5.0), 1e-7);
}

// x' = -2 t x + (y - 2) from x = 1 (x = e^-t^2 with y = 2), the loop
// y = a y + 1 with a = 0.5 while |x - 0.5| <= 1 and a = 1 (no solution)
// beyond. The rate is 0 at the start, so RKF45's first trial step is the
// whole run, and its third stage takes x to about 20: the loop cannot be
// closed there. That trial is a rejected step, not the end of the run,
// whatever its first step.
TEST_F(AlgebraicLoop, ALoopThatCannotBeClosedAtATrialPointRejectsTheStep)
{
    double t = 0.0, r = 0.0, c = 0.0, a = 0.0, y = 0.0, e = 0.0, minusTwo = -2.0, two = 2.0, centre = 0.5;
    simulator.AllocateStatesAndRates(1, 0, 1, 0);
    double* x = simulator.GetKorvexIndepStates();
    simulator.GetKorvexInitialStates()[0] = 1.0;
    simulator.AddDynamicInstruction("tim", &t, nullptr, nullptr);
    simulator.AddDynamicInstruction("sub", &c, x, &centre);
    simulator.AddDynamicInstruction("abs", &c, &c, nullptr);
    simulator.AddDynamicInstruction("tgt", &c, &c, &cells.one);
    simulator.AddDynamicInstruction("mul", &c, &c, &cells.half);
    simulator.AddDynamicInstruction("add", &a, &c, &cells.half);
    simulator.AddDynamicInstruction("mul", &y, &a, in());
    simulator.AddDynamicInstruction("add", out(), &y, &cells.one);
    simulator.AddDynamicInstruction("mul", &r, &t, &minusTwo);
    simulator.AddDynamicInstruction("mul", &r, &r, x);
    simulator.AddDynamicInstruction("sub", &e, in(), &two);
    simulator.AddDynamicInstruction("add", simulator.GetKorvexIndepRates(), &r, &e);
    simulator.GetKorvexInitialStates()[1] = 2.0;
    for (double initial : {0.0, 10.0}) {
        SCOPED_TRACE(initial);
        Outputs().clear();
        RungeKuttaFehlberg rkf(&simulator);
        rkf.SetRelativeTolerance(1e-9);
        rkf.SetAbsoluteTolerance(1e-9);
        rkf.SetUseInitialStep(initial > 0.0);
        rkf.SetInitialStepSize(initial > 0.0 ? initial : 0.001);
        simulator.SetIntegrationMethod(&rkf);
        ASSERT_EQ(simulator.Initialize(0.0, 3.0), 1);
        while (simulator.OneSimulationStep()) {
        }
        EXPECT_EQ(simulator.time, 3.0) << (Outputs().empty() ? "" : Outputs()[0].text);
        EXPECT_TRUE(Outputs().empty()) << Outputs()[0].text;
        EXPECT_NEAR(x[0], std::exp(-9.0), 1e-7);
        EXPECT_NEAR(in()[0], 2.0, 1e-6);
        simulator.SetIntegrationMethod(nullptr);
    }
}

TEST_F(AlgebraicLoop, TheToleranceIsASetting)
{
    EXPECT_EQ(simulator.GetAlgebraicTolerance(), 1e-7);
    simulator.SetAlgebraicTolerance(1e-10);
    EXPECT_EQ(simulator.GetAlgebraicTolerance(), 1e-10);
}

}  // namespace
