// A method runs the problem it is handed: the Simulator that makes it its
// method hands over its continuous system, and a method nobody handed a
// problem refuses to run instead of reaching into a Simulator.

#include <gtest/gtest.h>

#include <cmath>

#include "kernel/methods/euler.h"
#include "kernel/systems/continuoussystem.h"
#include "kernel/tests/enginemodel.h"
#include "kernel/tests/kerneltest.h"

namespace {

using enginetest::BuildExponential;
using enginetest::Cells;
using kerneltest::EngineTest;
using kerneltest::Outputs;

// Two Simulators with x' = -x from different starts, and an Euler method
// made for the first.
class ProblemHandover : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        BuildExponential(first, firstCells, &k, 3.0);
        BuildExponential(second, secondCells, &k, 1.0);
    }
    Simulator first;
    Simulator second;
    Cells firstCells;
    Cells secondCells;
    double k = -1.0;
    EulerMethod euler{&first};
};

TEST_F(ProblemHandover, AMethodWithoutAProblemRefusesToRunAndChangesNothing)
{
    EulerMethod alone(nullptr);
    alone.SetStepSize(0.1);
    EXPECT_EQ(alone.Problem().StateCount(), 0);
    EXPECT_EQ(alone.Initialize(), 0);
    ASSERT_EQ(Outputs().size(), 1u);
    EXPECT_EQ(Outputs()[0].text, "Integration method error: finish time must be after start time.");
    alone.Step();
    alone.TakeDesiredStep(0.5);
    EXPECT_EQ(alone.Problem().Time(), 0.0);
}

TEST_F(ProblemHandover, TheSimulatorThatSetsTheMethodHandsItsOwnSystem)
{
    // Made for one Simulator, set and run by another: the run advances the
    // states of the Simulator that runs it and leaves the first one alone.
    euler.SetStepSize(0.25);
    second.SetIntegrationMethod(&euler);
    EXPECT_EQ(&euler.Problem(), &second.continuousSystem->problem);
    ASSERT_EQ(second.Initialize(0.0, 1.0), 1);
    while (second.OneSimulationStep()) {
    }
    EXPECT_EQ(second.time, 1.0);
    EXPECT_DOUBLE_EQ(second.GetRealIndepStates()[0], std::pow(0.75, 4));
    EXPECT_EQ(first.time, 0.0);
    second.SetIntegrationMethod(nullptr);
    EXPECT_EQ(euler.Problem().StateCount(), 1) << "clearing the Simulator's method leaves the method's problem alone";
}

TEST_F(ProblemHandover, InitializeTakesBackAMethodThatAnotherSimulatorRanMeanwhile)
{
    euler.SetStepSize(0.5);
    first.SetIntegrationMethod(&euler);
    second.SetIntegrationMethod(&euler);
    ASSERT_EQ(first.Initialize(0.0, 1.0), 1);
    while (first.OneSimulationStep()) {
    }
    EXPECT_DOUBLE_EQ(first.GetRealIndepStates()[0], 3.0 * 0.25);
    EXPECT_EQ(second.time, 0.0);
}

}  // namespace
