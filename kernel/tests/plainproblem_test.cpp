// The fixed-step methods on a plain problem, without a Simulator: x' = -x
// integrated to t = 1 against the closed form of each method's recursion.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "kernel/methods/adamsbashforth2.h"
#include "kernel/methods/euler.h"
#include "kernel/methods/rungekutta2.h"
#include "kernel/methods/rungekutta4.h"
#include "kernel/methods/rungekutta8.h"
#include "kernel/methods/rungekuttafehlberg.h"
#include "kernel/methods/vodeadams.h"
#include "kernel/tests/plainproblem.h"

namespace {

using plainproblem::PlainProblem;

// One fixed-step method and what a step of it must do. A test raises growth to the number of steps
// for the reference, and evaluationsPerStep also picks the error bound.
struct Case {
    const char* name;
    std::function<ExplicitFixedStep*()> make;
    double growth;  // x(t + h) / x(t) of the method on x' = -x with h = 0.01
    int evaluationsPerStep;
};

// The name alone, so that test names stay the same from one listing to the next.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// The tests take 100 steps of this size to reach t = 1, so another value needs another step count
// and other error bounds.
const double h = 0.01;

// Each growth is the series of e^-h cut after the method's order; for RungeKutta4 it is
// 0.99004983375.
std::vector<Case> Cases()
{
    return {
        {"Euler", [] { return new EulerMethod(nullptr); }, 1 - h, 1},
        {"RungeKutta2", [] { return new RungeKutta2(nullptr); }, 1 - h + h * h / 2, 2},
        {"RungeKutta4", [] { return new RungeKutta4(nullptr); }, 1 - h + h * h / 2 - h * h * h / 6 + h * h * h * h / 24, 4},
    };
}

class PlainProblemMethod : public ::testing::TestWithParam<Case> {};

TEST_P(PlainProblemMethod, DecayFollowsTheMethodsRecursion)
{
    const Case& c = GetParam();
    std::unique_ptr<ExplicitFixedStep> method(c.make());
    PlainProblem problem([](double, double x) { return -x; }, 1.0);
    method->SetProblem(&problem);
    ASSERT_EQ(method->SetStepSize(h), 1);
    ASSERT_EQ(method->Initialize(), 1);  // evaluates the rates at the start
    for (int k = 0; k < 100; ++k) method->Step();
    EXPECT_DOUBLE_EQ(problem.t, 1.0);
    // The bound leaves room for rounding only: this checks the recursion, while the next line
    // checks the accuracy.
    EXPECT_NEAR(problem.x(), std::pow(c.growth, 100), 1e-14);
    // Euler gives 0.99^100 = 0.36603 against 0.36788, an error of 1.85e-3; RungeKutta2 is off by
    // about 6e-6.
    EXPECT_NEAR(problem.x(), std::exp(-1.0), c.evaluationsPerStep == 1 ? 2e-3 : 1e-5);
    // The 1 is the evaluation in Initialize, so RungeKutta4 comes to 401. The count holds only if
    // the rates at the end of a step serve as the first rates of the next.
    EXPECT_EQ(problem.evaluations, 1 + 100 * c.evaluationsPerStep);
    EXPECT_EQ(problem.majors, 1 + 100);  // one major evaluation per step
}

TEST_P(PlainProblemMethod, ADesiredStepLandsExactlyAndKeepsTheStepSize)
{
    const Case& c = GetParam();
    std::unique_ptr<ExplicitFixedStep> method(c.make());
    PlainProblem problem([](double, double x) { return -x; }, 1.0);
    method->SetProblem(&problem);
    method->SetStepSize(h);
    ASSERT_EQ(method->Initialize(), 1);
    // One step three times as long as h.
    method->TakeDesiredStep(0.03);
    EXPECT_EQ(problem.t, 0.03);
    EXPECT_EQ(method->GetStepSize(), h);
    // The outputs of the start, of the step's re-evaluation and after the step.
    EXPECT_EQ(problem.outputTimes, (std::vector<double>{0.0, 0.0, 0.03}));
    // Wide enough for Euler, whose single step gives 0.97 against 0.970446.
    EXPECT_LT(std::abs(problem.x() - std::exp(-0.03)), 0.03 * 0.03);
}

// The generated names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Methods, PlainProblemMethod, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(PlainProblem, AdamsBashforthStartsWithAnEulerStep)
{
    AdamsBashforth2 method(nullptr);
    PlainProblem problem([](double t, double) { return 2 * t; }, 0.0);  // x = t^2
    method.SetProblem(&problem);
    method.SetStepSize(0.5);
    // Stands in for Initialize here and supplies f(0) for the first step.
    problem.Evaluate(1);
    method.Step();
    EXPECT_EQ(problem.x(), 0.0);  // Euler from f(0) = 0
    method.Step();
    // With f(0.5) = 1 this is 3 * 0.5 / 2, exact in binary, hence the exact comparison; t^2 itself
    // would be 1.
    EXPECT_EQ(problem.x(), 0.75);  // (3 f(0.5) - f(0)) h / 2
    EXPECT_EQ(problem.t, 1.0);
}

TEST(PlainProblem, VariableStepMethodsStepToTheFinishTimeWithinTheirTolerance)
{
    const struct {
        const char* name;
        std::function<ExplicitVariableStep*()> make;
        // Allowed error at t = 1, wider than the 1e-10 tolerance because the errors of the steps
        // add up.
        double error;
    } cases[] = {
        {"RungeKutta8", [] { return new RungeKutta8(nullptr); }, 1e-9},
        {"RungeKuttaFehlberg", [] { return new RungeKuttaFehlberg(nullptr); }, 1e-8},
        {"VodeAdams", [] { return new VodeAdams(nullptr); }, 1e-8},
    };
    for (const auto& c : cases) {
        std::unique_ptr<ExplicitVariableStep> method(c.make());
        PlainProblem problem([](double, double x) { return -x; }, 1.0);
        method->SetProblem(&problem);
        method->SetAbsoluteTolerance(1e-10);
        method->SetRelativeTolerance(1e-10);
        // A failed assertion leaves the whole test, so the methods after this one would not run.
        ASSERT_EQ(method->Initialize(), 1) << c.name;
        int steps = 0;
        // The limit ends the loop for a method that stops advancing; the step count check below
        // then fails.
        while (problem.t < 1.0 && steps < 1000) {
            method->Step();
            ++steps;
        }
        // Exact, so the last step has to be fitted to the finish time.
        EXPECT_EQ(problem.t, 1.0) << c.name;
        EXPECT_GT(steps, 1) << c.name;
        EXPECT_LT(steps, 200) << c.name;
        EXPECT_NEAR(problem.x(), std::exp(-1.0), c.error) << c.name;
        EXPECT_EQ(problem.stops, 0) << c.name;
        EXPECT_GT(method->GetLastStepSize(), 0.0) << c.name;
    }
}

}  // namespace
