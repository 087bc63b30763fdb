// A method runs the problem it is handed: the Simulator that makes it its
// method hands over its continuous system, and a method nobody handed a
// problem refuses to run instead of reaching into a Simulator.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>

#include "kernel/methods/adamsbashforth2.h"
#include "kernel/methods/backwardeuler.h"
#include "kernel/methods/bdfmethod.h"
#include "kernel/methods/euler.h"
#include "kernel/methods/generalizedadamsmoulton.h"
#include "kernel/methods/mebdfimethod.h"
#include "kernel/methods/rungekutta2.h"
#include "kernel/methods/rungekutta4.h"
#include "kernel/methods/rungekutta8.h"
#include "kernel/methods/rungekuttafehlberg.h"
#include "kernel/methods/vodeadams.h"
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

struct MethodCase {
    const char* name;
    std::function<IntegrationMethod*()> make;
};

void PrintTo(const MethodCase& c, std::ostream* out) { *out << c.name; }

class UnhandedMethod : public kerneltest::EngineTest, public ::testing::WithParamInterface<MethodCase> {};

// Explicit methods refuse to start; none of them reads or moves anything.
TEST_P(UnhandedMethod, MovesNothing)
{
    std::unique_ptr<IntegrationMethod> method(GetParam().make());
    IntegrationProblem& none = method->Problem();
    method->Initialize();
    method->Step();
    method->TakeDesiredStep(0.5);
    method->ReInitialize(1, 1);
    EXPECT_EQ(&method->Problem(), &none);
    EXPECT_EQ(none.Time(), 0.0);
    EXPECT_EQ(none.EquationCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Methods, UnhandedMethod,
    ::testing::Values(MethodCase{"Euler", [] { return new EulerMethod(nullptr); }},
                      MethodCase{"AdamsBashforth2", [] { return new AdamsBashforth2(nullptr); }},
                      MethodCase{"RungeKutta2", [] { return new RungeKutta2(nullptr); }},
                      MethodCase{"RungeKutta4", [] { return new RungeKutta4(nullptr); }},
                      MethodCase{"RungeKutta8", [] { return new RungeKutta8(nullptr); }},
                      MethodCase{"RungeKuttaFehlberg", [] { return new RungeKuttaFehlberg(nullptr); }},
                      MethodCase{"VodeAdams", [] { return new VodeAdams(nullptr); }},
                      MethodCase{"BackwardEuler", [] { return new BackwardEuler(nullptr); }},
                      MethodCase{"BDFMethod", [] { return new BDFMethod(nullptr); }},
                      MethodCase{"MeBDFiMethod", [] { return new MeBDFiMethod(nullptr); }},
                      MethodCase{"GeneralizedAdamsMoulton", [] { return new GeneralizedAdamsMoulton(nullptr); }}),
    [](const ::testing::TestParamInfo<MethodCase>& info) { return info.param.name; });

}  // namespace
