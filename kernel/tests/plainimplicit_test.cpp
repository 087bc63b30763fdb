// The implicit methods and the steps towards a chosen time on plain
// problems, without a Simulator. References: closed forms, and for Backward
// Euler the recursion of the method itself.
//
//   decay      x' = -x, x(0) = 1: x = e^-t
//   stiff      x' = -1e6 (x - cos t) - sin t, x(0) = 1: x = cos t (an
//              explicit method needs steps below 2e-6 to stay stable)
//   dependent  x' = -x with a dependent state y = x - y'/2, y'(0) = 0:
//              y = 2 e^-t - e^-2t

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/methods/backwardeuler.h"
#include "kernel/methods/bdfmethod.h"
#include "kernel/methods/generalizedadamsmoulton.h"
#include "kernel/methods/mebdfimethod.h"
#include "kernel/methods/rungekutta8.h"
#include "kernel/methods/rungekuttafehlberg.h"
#include "kernel/tests/plainproblem.h"

namespace {

using plainproblem::CapturedOutputs;
using plainproblem::Outputs;
using plainproblem::PlainProblem;
using plainproblem::Sizes;

const double lambda = 1e6;

double Dependent(double t) { return 2.0 * std::exp(-t) - std::exp(-2.0 * t); }

// x' = -x, y = x - y'/2, and optionally a loop z = x with x' = -z instead.
PlainProblem DependentProblem(bool withLoop, double loopStart)
{
    Sizes sizes{1, 1, withLoop ? 1 : 0, 0};
    std::vector<double> y0{1.0, 0.0};
    if (withLoop) y0.push_back(loopStart);
    return PlainProblem(sizes, y0, [withLoop](double, Outputs& o) {
        const double x = o.y[0];
        o.rates[0] = withLoop ? -o.y[2] : -x;
        o.dependent[0] = x - 0.5 * o.yp[1];
        if (withLoop) o.loopOut[0] = x;
    });
}

struct ImplicitCase {
    const char* name;
    std::function<ImplicitMethod*()> make;
    bool fixedStep;
};

void PrintTo(const ImplicitCase& c, std::ostream* out) { *out << c.name; }

const double h = 0.01;

std::vector<ImplicitCase> ImplicitCases()
{
    return {
        {"BackwardEuler",
         [] {
             auto* m = new BackwardEuler(nullptr);
             m->SetStepSize(h);
             return m;
         },
         true},
        {"BDF", [] { return new BDFMethod(nullptr); }, false},
        {"MeBDFi", [] { return new MeBDFiMethod(nullptr); }, false},
    };
}

class PlainImplicit : public ::testing::TestWithParam<ImplicitCase> {
protected:
    std::unique_ptr<ImplicitMethod> Make(double tolerance)
    {
        std::unique_ptr<ImplicitMethod> method(GetParam().make());
        method->SetAbsoluteTolerance(tolerance);
        method->SetRelativeTolerance(tolerance);
        method->SetAlgAbsoluteTolerance(tolerance);
        method->SetAlgRelativeTolerance(tolerance);
        return method;
    }
    CapturedOutputs outputs;
};

TEST_P(PlainImplicit, DecayReachesTheReference)
{
    auto method = Make(1e-10);
    PlainProblem problem([](double, double x) { return -x; }, 1.0);
    method->SetProblem(&problem);
    ASSERT_EQ(method->Initialize(), 1);
    const int steps = problem.StepToFinish(*method, 1000);
    EXPECT_DOUBLE_EQ(problem.t, 1.0);
    if (GetParam().fixedStep) {
        EXPECT_EQ(steps, 100);
        EXPECT_NEAR(problem.x(), std::pow(1.0 / (1.0 + h), 100), 1e-12);
    } else {
        EXPECT_LT(steps, 300);
        EXPECT_NEAR(problem.x(), std::exp(-1.0), 1e-7);
    }
    EXPECT_EQ(problem.stops, 0);
    EXPECT_TRUE(CapturedOutputs::texts().empty()) << CapturedOutputs::texts()[0];
}

TEST_P(PlainImplicit, AStiffProblemStaysStableWithLargeSteps)
{
    auto method = Make(1e-6);
    PlainProblem problem([](double t, double x) { return -lambda * (x - std::cos(t)) - std::sin(t); }, 1.0);
    method->SetProblem(&problem);
    ASSERT_EQ(method->Initialize(), 1);
    const int steps = problem.StepToFinish(*method, 100000);
    EXPECT_DOUBLE_EQ(problem.t, 1.0);
    EXPECT_LE(steps, 300);
    // Backward Euler's error is its local error damped by 1 + h lambda.
    EXPECT_NEAR(problem.x(), std::cos(1.0), GetParam().fixedStep ? 1e-8 : 1e-5);
    EXPECT_EQ(problem.stops, 0);
}

TEST_P(PlainImplicit, ADependentStateFollowsItsRate)
{
    auto method = Make(1e-10);
    PlainProblem problem = DependentProblem(false, 0.0);
    method->SetProblem(&problem);
    ASSERT_EQ(method->Initialize(), 1);
    problem.StepToFinish(*method, 1000);
    EXPECT_DOUBLE_EQ(problem.t, 1.0);
    if (GetParam().fixedStep) {
        // x_k+1 = x_k / (1 + h), y_k+1 = x_k+1 - (y_k+1 - y_k) / 2h.
        double x = 1.0, y = 1.0;
        for (int k = 0; k < 100; ++k) {
            x /= 1.0 + h;
            y = (x + 0.5 * y / h) / (1.0 + 0.5 / h);
        }
        EXPECT_NEAR(problem.y[0], x, 1e-12);
        EXPECT_NEAR(problem.d[0], y, 1e-9);
        EXPECT_NEAR(problem.d[0], Dependent(1.0), 1e-2);
    } else {
        EXPECT_NEAR(problem.y[0], std::exp(-1.0), 1e-7);
        EXPECT_NEAR(problem.y[1], Dependent(1.0), 1e-6);
        EXPECT_NEAR(problem.d[0], Dependent(1.0), 1e-6);
    }
}

TEST_P(PlainImplicit, ALoopIsSolvedWithTheStatesOrRefused)
{
    auto method = Make(1e-10);
    // The loop starts away from its solution z = x.
    PlainProblem problem = DependentProblem(true, 0.3);
    method->SetProblem(&problem);
    if (GetParam().fixedStep) {
        EXPECT_EQ(method->Initialize(), 0);
        EXPECT_EQ(CapturedOutputs::texts(),
                  std::vector<std::string>{"e:The Backward Euler method cannot handle algebraic loops or constraints."});
        return;
    }
    ASSERT_EQ(method->Initialize(), 1);
    EXPECT_NEAR(problem.y[2], 1.0, 1e-9);  // settled before the first step
    problem.StepToFinish(*method, 1000);
    EXPECT_DOUBLE_EQ(problem.t, 1.0);
    EXPECT_NEAR(problem.y[0], std::exp(-1.0), 1e-6);
    EXPECT_NEAR(problem.y[2], problem.y[0], 1e-6);
    EXPECT_NEAR(problem.d[0], Dependent(1.0), 1e-5);
    EXPECT_TRUE(CapturedOutputs::texts().empty()) << CapturedOutputs::texts()[0];
}

INSTANTIATE_TEST_SUITE_P(Methods, PlainImplicit, ::testing::ValuesIn(ImplicitCases()),
                         [](const ::testing::TestParamInfo<ImplicitCase>& info) { return std::string(info.param.name); });

TEST(PlainImplicitFixedStep, ADesiredStepLandsExactlyAndKeepsTheStepSize)
{
    BackwardEuler method(nullptr);
    method.SetStepSize(h);
    method.SetRelativeTolerance(1e-12);
    PlainProblem problem([](double, double x) { return -x; }, 1.0);
    method.SetProblem(&problem);
    ASSERT_EQ(method.Initialize(), 1);
    method.TakeDesiredStep(0.03);
    EXPECT_EQ(problem.t, 0.03);
    EXPECT_EQ(method.GetStepSize(), h);
    EXPECT_NEAR(problem.x(), 1.0 / 1.03, 1e-12);  // one implicit Euler step of 0.03
}

TEST(PlainImplicitFixedStep, GeneralizedAdamsMoultonRefusesToStart)
{
    CapturedOutputs outputs;
    GeneralizedAdamsMoulton method(nullptr);
    PlainProblem problem([](double, double x) { return -x; }, 1.0);
    method.SetProblem(&problem);
    EXPECT_EQ(method.Initialize(), 0);
    ASSERT_EQ(CapturedOutputs::texts().size(), 1u);
    EXPECT_EQ(CapturedOutputs::texts()[0].rfind("e:Integration method error: Generalized Adams-Moulton", 0), 0u);
}

// A variable-step method's step towards a chosen time runs the problem's own
// steps with the finish time moved there, and puts the finish time back.
struct DesiredCase {
    const char* name;
    std::function<IntegrationMethod*()> make;
};

void PrintTo(const DesiredCase& c, std::ostream* out) { *out << c.name; }

std::vector<DesiredCase> DesiredCases()
{
    return {
        {"RungeKutta8", [] { return new RungeKutta8(nullptr); }},
        {"RungeKuttaFehlberg", [] { return new RungeKuttaFehlberg(nullptr); }},
        {"BDF", [] { return new BDFMethod(nullptr); }},
        {"MeBDFi", [] { return new MeBDFiMethod(nullptr); }},
    };
}

class PlainDesiredStep : public ::testing::TestWithParam<DesiredCase> {
protected:
    CapturedOutputs outputs;
};

TEST_P(PlainDesiredStep, LandsOnTheChosenTimeAndRestoresTheFinishTime)
{
    std::unique_ptr<IntegrationMethod> method(GetParam().make());
    PlainProblem problem([](double, double x) { return -x; }, 1.0);
    method->SetProblem(&problem);
    problem.method = method.get();
    ASSERT_EQ(method->Initialize(), 1);
    method->TakeDesiredStep(0.3);
    EXPECT_NEAR(problem.t, 0.3, 1e-12);
    EXPECT_GT(problem.runSteps, 0);
    EXPECT_EQ(problem.finish, 1.0);
    EXPECT_EQ(method->insideDesiredStep, 0);
    EXPECT_NEAR(problem.x(), std::exp(-0.3), 1e-4);
    // The run goes on to its own finish time from there, re-initialised as
    // after the events of that time.
    ASSERT_EQ(method->ReInitialize(1, 1), 1);
    EXPECT_LT(problem.StepToFinish(*method, 1000), 1000);
    EXPECT_DOUBLE_EQ(problem.t, 1.0);
    EXPECT_NEAR(problem.x(), std::exp(-1.0), 1e-4);
}

TEST_P(PlainDesiredStep, AModelErrorLeavesTheFinishTimeAsItWas)
{
    std::unique_ptr<IntegrationMethod> method(GetParam().make());
    PlainProblem problem(
        [](double t, double x) {
            if (t > 0.2) throw std::runtime_error("model error");
            return -x;
        },
        1.0);
    method->SetProblem(&problem);
    problem.method = method.get();
    ASSERT_EQ(method->Initialize(), 1);
    EXPECT_THROW(method->TakeDesiredStep(0.3), std::runtime_error);
    EXPECT_EQ(problem.finish, 1.0);
    EXPECT_EQ(method->insideDesiredStep, 0);
}

INSTANTIATE_TEST_SUITE_P(Methods, PlainDesiredStep, ::testing::ValuesIn(DesiredCases()),
                         [](const ::testing::TestParamInfo<DesiredCase>& info) { return std::string(info.param.name); });

}  // namespace
