// The engine driven through the exported interface of the shared library
// alone, as a front end does: a simulator with a method, instruction lists
// handed over, a run, and the state read back.

#include <gtest/gtest.h>

#include <cmath>

#include "kernel/methods/integrationmethod.h"
#include "kernel/simulator.h"
#include "simulator/simulatorexports.h"

namespace {

class FacadeRun : public ::testing::Test {
protected:
    void TearDown() override
    {
        ClearAllIntegrationMethods();
        ClearAllSimulators();
    }
    // Steps the simulator of a method to its finish time; the number of
    // output steps.
    static int RunToEnd(int method)
    {
        Simulator* simulator = GetIntegrationMethod(method)->GetSimulator();
        int steps = 0;
        while (simulator->OneSimulationStep()) ++steps;
        return steps;
    }
};

TEST_F(FacadeRun, RungeKutta4FollowsTheOscillatorsClosedForm)
{
    // x'' = -x as x1' = x2, x2' = -x1 with x(0) = (1, 0): x1(t) = cos t.
    double minusOne = -1.0;
    const int sim = CreateSimulator();
    ASSERT_EQ(sim, 0);
    ASSERT_NE(CreateGetAndSetRungeKutta4(sim), nullptr);
    EXPECT_STREQ(GetIntegrationMethodName(sim), "Runge-Kutta 4");
    ASSERT_EQ(AllocateStatesAndRates(sim, 2, 0, 0, 0), 1);
    double* x = GetIndepStates(sim);
    double* f = GetIndepRates(sim);
    GetInitialStates(sim)[0] = 1.0;
    GetInitialStates(sim)[1] = 0.0;
    ASSERT_NE(AddDynamicInstruction(sim, "mov", &f[0], &x[1], nullptr), nullptr);
    ASSERT_NE(AddMatrixDynamicInstruction(sim, "mul", &f[1], &x[0], &minusOne), nullptr);
    double exitRuns = 0.0, one = 1.0;
    AddExitInstruction(sim, "add", &exitRuns, &exitRuns, &one);

    ASSERT_EQ(InitializeSimulatorTime(sim, 0.0, 2.0), 1);
    EXPECT_EQ(EngineIsSimulatorInitialized(sim), 1);
    EXPECT_GT(RunToEnd(0), 0);
    EXPECT_NEAR(*GetSimulationTime(sim), 2.0, 1e-12);
    EXPECT_NEAR(x[0], std::cos(2.0), 1e-8);
    EXPECT_NEAR(x[1], -std::sin(2.0), 1e-8);
    EXPECT_DOUBLE_EQ(GetLastStepSize(sim), 0.01);
    EXPECT_GT(GetNumberOfStepsTaken(sim), 0);
    EXPECT_EQ(exitRuns, 1.0);
    EXPECT_EQ(GetFinishTime(sim), 2.0);
}

TEST_F(FacadeRun, EulerGivesItsDiscreteFormExactly)
{
    // x' = -x, x(0) = 1 with step h: x_n = (1 - h)^n.
    double minusOne = -1.0;
    const int sim = CreateSimulator();
    const int euler = CreateEulerMethod(sim);
    SetIntegrationMethod(sim, euler);
    AllocateStatesAndRates(sim, 1, 0, 0, 0);
    GetInitialStates(sim)[0] = 1.0;
    AddDynamicInstruction(sim, "mul", GetIndepRates(sim), GetIndepStates(sim), &minusOne);
    ASSERT_EQ(InitializeSimulatorTime(sim, 0.0, 1.0), 1);
    RunToEnd(euler);
    EXPECT_NEAR(GetIndepStates(sim)[0], std::pow(0.99, 100), 1e-13);
    ClearIntegrationMethodsWithSimulator(sim);
    EXPECT_EQ(GetIntegrationMethod(euler), nullptr);
    EXPECT_EQ(GetLastStepSize(sim), 0.0);
    ClearSimulator(sim);
    EXPECT_EQ(GetSimulationTime(sim), nullptr);
}

}  // namespace
