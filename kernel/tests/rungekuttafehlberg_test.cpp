// Runge-Kutta-Fehlberg: the RKF45 routine on closed forms and its flags,
// and the method around it: global errors against the tolerances (with the
// Lotka-Volterra reference of testdata/methods/variablestep_reference.py),
// the starting-step rule of every step, the step bounds, the restart rule,
// the failure messages, the run protocol and the experiment text.

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "kerneltest.h"
#include "kernel/methods/rungekuttafehlberg.h"
#include "variablestepproblems.h"

namespace {

using kerneltest::Output;
using kerneltest::Outputs;

using variablesteptest::Build;
using variablesteptest::Cells;
using variablesteptest::Problem;
using variablesteptest::ProblemName;

using RungeKuttaFehlbergTest = variablesteptest::MethodTest<RungeKuttaFehlberg>;

// ---- The RKF45 routine ----

// x' = -x; the evaluation count is kept in a global for the flag tests.
int evaluations = 0;
void Decay(double*, double* y, double* yp)
{
    ++evaluations;
    yp[0] = -y[0];
}

void Oscillate(double*, double* y, double* yp)
{
    yp[0] = y[1];
    yp[1] = -y[0];
}

// Defined up to t = 0.5 only; beyond it no step can pass the error test.
void Breaks(double* t, double* y, double* yp)
{
    yp[0] = *t > 0.5 ? std::numeric_limits<double>::quiet_NaN() : y[0];
}

TEST(RKF45, IntervalModeReachesToutOnTheClosedForm)
{
    double y[1] = {1.0};
    std::vector<double> work(6 + 3);
    int iwork[5] = {};
    double t = 0.0;
    double relerr = 1e-9, abserr = 1e-12;
    int flag = 1;
    for (double tout : {0.5, 1.0, 2.0}) {
        rkf45::RKF45(Decay, 1, y, t, tout, relerr, abserr, flag, work.data(), iwork);
        EXPECT_EQ(flag, 2);
        EXPECT_EQ(t, tout);
        EXPECT_NEAR(y[0], std::exp(-tout), 1e-8 * std::exp(-tout));
    }
}

TEST(RKF45, FlagsForInputsItCannotWorkWith)
{
    const double eps = std::ldexp(1.0, -52);
    const struct {
        int neqn;
        double y0;
        double relerr;
        double abserr;
        int flag;
        int expected;
    } cases[] = {
        {0, 1.0, 1e-6, 1e-6, -1, 8},    // no equations
        {1, 1.0, 1e-6, -1.0, -1, 8},    // negative tolerance
        {1, 1.0, -1e-6, 1e-6, -1, 8},
        {1, 1.0, 1e-6, 1e-6, 9, 8},     // flag outside 1..8
        {1, 1.0, 1e-6, 1e-6, 0, 8},
        {1, 1.0, 0.0, 1e-6, -1, 3},     // relerr raised
        {1, 0.0, 1e-6, 0.0, -1, 5},     // zero solution with abserr 0
    };
    for (const auto& c : cases) {
        double y[1] = {c.y0};
        std::vector<double> work(9);
        int iwork[5] = {};
        double t = 0.0, relerr = c.relerr, abserr = c.abserr;
        int flag = c.flag;
        rkf45::RKF45(Decay, c.neqn, y, t, 1.0, relerr, abserr, flag, work.data(), iwork);
        EXPECT_EQ(flag, c.expected) << "neqn " << c.neqn << " relerr " << c.relerr << " flag " << c.flag;
        if (c.expected == 3) {
            EXPECT_EQ(relerr, 2 * eps + 1e-12);
        }
        EXPECT_EQ(t, 0.0);
    }
}

TEST(RKF45, AccuracyNotAttainableAndNoStopOnARepeatedCall)
{
    double y[1] = {1.0};
    std::vector<double> work(9);
    int iwork[5] = {};
    double t = 0.0, relerr = 1e-6, abserr = 1e-6;
    int flag = 1;
    rkf45::RKF45(Breaks, 1, y, t, 1.0, relerr, abserr, flag, work.data(), iwork);
    EXPECT_EQ(flag, 6);
    EXPECT_NEAR(t, 0.5, 1e-6);
    EXPECT_NEAR(y[0], std::exp(t), 1e-5);
    // The same call again: the published routine ends the program; here the
    // call is refused.
    rkf45::RKF45(Breaks, 1, y, t, 1.0, relerr, abserr, flag, work.data(), iwork);
    EXPECT_EQ(flag, 8);
}

TEST(RKF45, TheEvaluationLimitReturnsFlagFourAndTheNextCallGoesOn)
{
    double y[2] = {1.0, 0.0};
    std::vector<double> work(6 * 2 + 3);
    int iwork[5] = {};
    double t = 0.0, relerr = 1e-10, abserr = 1e-10;
    int flag = 1;
    rkf45::RKF45(Oscillate, 2, y, t, 1000.0, relerr, abserr, flag, work.data(), iwork);
    ASSERT_EQ(flag, 4);
    EXPECT_GT(t, 0.0);
    EXPECT_LT(t, 1000.0);
    EXPECT_NEAR(y[0], std::cos(t), 1e-7);
    int calls = 1;
    while (flag == 4 && calls < 1000) {
        rkf45::RKF45(Oscillate, 2, y, t, 1000.0, relerr, abserr, flag, work.data(), iwork);
        ++calls;
    }
    EXPECT_GT(calls, 2);
    EXPECT_EQ(flag, 2);
    EXPECT_EQ(t, 1000.0);
    EXPECT_NEAR(y[0], std::cos(1000.0), 1e-5);
    EXPECT_NEAR(y[1], -std::sin(1000.0), 1e-5);
}

// ---- The method ----

// With atol = rtol = tol the error at the finish time stays within a small
// multiple of tol and falls with it, by at least two of the four decades
// from 1e-4 to 1e-8 (RKF45 is no method for high accuracy).
TEST_F(RungeKuttaFehlbergTest, GlobalErrorFollowsTheTolerance)
{
    const struct {
        Problem problem;
        double finish;
        double multiple;  // allowed error / tolerance
    } cases[] = {
        {Problem::Oscillator, 10.0, 0.1}, {Problem::Kepler, 10.0, 30.0}, {Problem::Lotka, 10.0, 10.0},
        {Problem::Decay, 5.0, 0.01},      {Problem::ExpSin, 10.0, 1.0},
    };
    for (const auto& c : cases) {
        std::vector<double> errors;
        for (double tolerance : {1e-4, 1e-6, 1e-8}) {
            const double error = RunError(c.problem, tolerance, c.finish);
            EXPECT_LT(error, c.multiple * tolerance) << ProblemName(c.problem) << " tol " << tolerance;
            errors.push_back(error);
        }
        EXPECT_GT(errors.front() / errors.back(), 1e2) << ProblemName(c.problem);
    }
}

// Every step starts afresh: its size is the starting-step rule of RKF45,
// h = (tol / |x'|)^(1/5) with tol = relerr |x| + abserr, as long as the
// step passes the error test at once.
TEST_F(RungeKuttaFehlbergTest, EachStepFollowsTheStartingStepRule)
{
    Cells k;
    Build(simulator, k, Problem::Decay);
    auto method = MakeMethod(simulator, 1e-6);
    ASSERT_EQ(simulator.Initialize(0.0, 1.0), 1);
    for (int i = 0; i < 5; ++i) {
        const double t0 = simulator.time;
        const double x = simulator.GetKorvexIndepStates()[0];
        const double expected = std::pow((1e-6 * x + 1e-6) / x, 0.2);
        ASSERT_EQ(simulator.OneSimulationStep(), 1);
        EXPECT_NEAR(simulator.time - t0, expected, 1e-15) << "step " << i;
        EXPECT_NEAR(method->GetLastStepSize(), expected, 1e-15);
        EXPECT_EQ(method->flag, -2);
    }
    while (simulator.OneSimulationStep()) EXPECT_LE(simulator.time, 1.0);
    EXPECT_EQ(simulator.time, 1.0);
    EXPECT_NEAR(simulator.GetKorvexIndepStates()[0], std::exp(-1.0), 1e-6);
}

TEST_F(RungeKuttaFehlbergTest, NoStepIsLongerThanTheMaximumStep)
{
    Cells k;
    Build(simulator, k, Problem::Oscillator);
    auto method = MakeMethod(simulator, 1e-4);
    method->SetUseMaximumStep(1);
    method->SetMaximumStepSize(0.05);
    ASSERT_EQ(simulator.Initialize(0.0, 10.0), 1);
    while (simulator.OneSimulationStep()) EXPECT_LE(method->GetLastStepSize(), 0.05 + 1e-12);
    EXPECT_EQ(simulator.time, 10.0);
    EXPECT_NEAR(simulator.GetKorvexIndepStates()[0], std::cos(10.0), 1e-4);
}

TEST_F(RungeKuttaFehlbergTest, AfterAnEventTheStepIsAtMostATenthOfTheLastOne)
{
    Cells k;
    Build(simulator, k, Problem::Decay);
    auto method = MakeMethod(simulator, 1e-6);
    ASSERT_EQ(simulator.Initialize(0.0, 10.0), 1);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(simulator.OneSimulationStep(), 1);
    const double last = method->GetLastStepSize();
    // The re-initialisation after fired events, as the simulator makes it.
    simulator.initialCalculation = 1;
    ASSERT_EQ(method->ReInitialize(1, 1), 1);
    simulator.initialCalculation = 0;
    EXPECT_EQ(method->restart, 1);
    ASSERT_EQ(simulator.OneSimulationStep(), 1);
    EXPECT_NEAR(method->GetLastStepSize(), 0.1 * last, 1e-15);
    EXPECT_EQ(method->restart, 0);
    // A re-initialisation outside an event keeps the normal rule.
    ASSERT_EQ(method->ReInitialize(1, 1), 1);
    EXPECT_EQ(method->restart, 0);
}

TEST_F(RungeKuttaFehlbergTest, TheInitialStepBoundsTheFirstStep)
{
    Cells k;
    Build(simulator, k, Problem::Decay);
    auto method = MakeMethod(simulator, 1e-6);
    method->SetUseInitialStep(1);
    method->SetInitialStepSize(0.001);
    ASSERT_EQ(simulator.Initialize(0.0, 1.0), 1);
    ASSERT_EQ(simulator.OneSimulationStep(), 1);
    EXPECT_EQ(simulator.time, 0.001);
    ASSERT_EQ(simulator.OneSimulationStep(), 1);
    EXPECT_GT(method->GetLastStepSize(), 0.01);
}

// An initial step beyond the finish time still ends the run there.
TEST_F(RungeKuttaFehlbergTest, AnInitialStepBeyondTheFinishStopsAtTheFinish)
{
    Cells k;
    Build(simulator, k, Problem::Decay);
    auto method = MakeMethod(simulator, 1e-6);
    method->SetUseInitialStep(1);
    method->SetInitialStepSize(5.0);
    ASSERT_EQ(simulator.Initialize(0.0, 0.01), 1);
    while (simulator.OneSimulationStep()) {
    }
    EXPECT_EQ(simulator.time, 0.01);
    EXPECT_NEAR(simulator.GetKorvexIndepStates()[0], std::exp(-0.01), 1e-8);
}

TEST_F(RungeKuttaFehlbergTest, FailuresStopTheRunWithTheirMessage)
{
    const struct {
        double relerr;
        double abserr;
        double x0;
        const char* message;
    } cases[] = {
        {0.0, 1e-6, 1.0, "Tolerance test failed in the Runge-Kutta Fehlberg method."},
        {1e-6, 0.0, 0.0, "Tolerance test failed in the Runge-Kutta Fehlberg method."},  // flag 5
        {1e-6, -1.0, 1.0, "Method arguments inaccurate in the Runge-Kutta Fehlberg method."},
    };
    for (const auto& c : cases) {
        Outputs().clear();
        Simulator s;
        Cells k;
        Build(s, k, Problem::Decay);
        s.GetKorvexInitialStates()[0] = c.x0;
        auto method = MakeMethod(s, 1e-6);
        method->SetRelativeTolerance(c.relerr);
        method->SetAbsoluteTolerance(c.abserr);
        ASSERT_EQ(s.Initialize(0.0, 1.0), 1);
        EXPECT_EQ(s.OneSimulationStep(), 0);
        EXPECT_EQ(Outputs(), (std::vector<Output>{{'e', c.message}})) << c.relerr << " " << c.abserr;
        EXPECT_EQ(s.stopRequested.load(), 1);
        if (c.relerr == 0.0) {
            EXPECT_EQ(s.time, 0.0);  // refused before any evaluation
            EXPECT_EQ(method->GetRelativeTolerance(), 2 * std::ldexp(1.0, -52) + 1e-12);
        }
    }
}

// x0' = 1 / t (0 at t = 0), x1' = 1 from 2, with relerr 0.01: every trial
// step from t = 0 misses the error test by the same factor (about 2, the
// stages' rates grow as the step shrinks), so RKF45 returns at its
// evaluation limit from inside its step loop, its last evaluation at a trial
// point. The run ends where the last accepted step left it, the start: its
// time, its states and the model's values there, which a continuation starts
// from; no trial point is taken for a step's end.
TEST_F(RungeKuttaFehlbergTest, TheEvaluationLimitLeavesTheModelAtTheLastAcceptedStep)
{
    Simulator& s = simulator;
    s.AllocateStatesAndRates(2, 0, 0, 0);
    s.GetKorvexInitialStates()[1] = 2.0;
    double* f = s.GetKorvexIndepRates();
    double t = 0.0, after = 0.0, before = 0.0, d = 0.0, u = 0.0, one = 1.0, zero = 0.0, ten = 10.0, shown = -1.0;
    s.AddDynamicInstruction("tim", &t, nullptr, nullptr);
    s.AddDynamicInstruction("tgt", &after, &t, &zero);
    s.AddDynamicInstruction("sub", &before, &one, &after);
    s.AddDynamicInstruction("add", &d, &t, &before);  // t, or 1 at t = 0
    s.AddDynamicInstruction("div", &u, &one, &d);
    s.AddDynamicInstruction("mul", &f[0], &u, &after);
    s.AddDynamicInstruction("mov", &f[1], &one, nullptr);
    s.AddOutputInstruction("mul", &shown, &t, &ten);
    auto method = MakeMethod(s, 1e-6);
    method->SetRelativeTolerance(0.01);
    ASSERT_EQ(s.Initialize(0.0, 1.0), 1);
    int calls = 0;
    while (s.OneSimulationStep() && ++calls < 100) {
    }
    EXPECT_EQ(method->flag, 4);
    EXPECT_EQ(s.time, 0.0);
    EXPECT_EQ(s.GetKorvexIndepStates()[0], 0.0);
    EXPECT_EQ(s.GetKorvexIndepStates()[1], 2.0);
    EXPECT_EQ(t, 0.0) << "the model's time";
    EXPECT_EQ(shown, 0.0) << "the model's outputs";
    EXPECT_EQ(s.stopRequested.load(), 1);
    ASSERT_FALSE(Outputs().empty());
    EXPECT_NE(Outputs().back().text.find("at time 0"), std::string::npos) << Outputs().back().text;
}

TEST_F(RungeKuttaFehlbergTest, RunsThroughTheOutputGridToTheFinishTime)
{
    Cells k;
    Build(simulator, k, Problem::ExpSin);
    auto method = MakeMethod(simulator, 1e-7);
    simulator.outputAfterEach = 1;
    simulator.outputAfterEachTime = 0.5;
    ASSERT_EQ(simulator.Initialize(0.0, 4.0), 1);
    double previous = 0.0;
    while (simulator.OneSimulationStep()) {
        EXPECT_TRUE(std::floor(simulator.time / 0.5) > std::floor(previous / 0.5) || simulator.time == 4.0);
        EXPECT_NEAR(simulator.GetKorvexIndepStates()[0], std::exp(std::sin(simulator.time)), 1e-6);
        previous = simulator.time;
    }
    EXPECT_EQ(simulator.time, 4.0);
    EXPECT_EQ(simulator.IsEverythingOk(), 1);
    EXPECT_TRUE(Outputs().empty());
}

TEST_F(RungeKuttaFehlbergTest, ADesiredStepLandsExactly)
{
    Cells k;
    Build(simulator, k, Problem::Oscillator);
    auto method = MakeMethod(simulator, 1e-8);
    ASSERT_EQ(simulator.Initialize(0.0, 5.0), 1);
    ASSERT_EQ(simulator.OneSimulationStep(), 1);
    const double before = simulator.time;
    method->TakeDesiredStep(0.3);
    EXPECT_EQ(simulator.time, before + 0.3);
    EXPECT_EQ(simulator.finishTime, 5.0);
    EXPECT_NEAR(simulator.GetKorvexIndepStates()[0], std::cos(simulator.time), 1e-7);
}

TEST_F(RungeKuttaFehlbergTest, RememberedWorkArraysComeBack)
{
    Cells k;
    Build(simulator, k, Problem::Lotka);
    auto method = MakeMethod(simulator, 1e-6);
    ASSERT_EQ(simulator.Initialize(0.0, 10.0), 1);
    ASSERT_EQ(simulator.OneSimulationStep(), 1);
    simulator.RememberState();
    const std::vector<double> work = method->work;
    const double last = method->GetLastStepSize();
    ASSERT_EQ(simulator.OneSimulationStep(), 1);
    const double t1 = simulator.time;
    const double x1 = simulator.GetKorvexIndepStates()[0];
    simulator.SetBackRememberedState();
    EXPECT_EQ(method->work, work);
    EXPECT_EQ(method->GetLastStepSize(), last);
    ASSERT_EQ(simulator.OneSimulationStep(), 1);
    EXPECT_EQ(simulator.time, t1);
    EXPECT_EQ(simulator.GetKorvexIndepStates()[0], x1);
}

TEST_F(RungeKuttaFehlbergTest, AModelWithoutStatesGoesToToutDirectly)
{
    simulator.AllocateStatesAndRates(0, 0, 0, 0);
    Cells k;
    simulator.AddDynamicInstruction("tim", &k.t, nullptr, nullptr);
    auto method = MakeMethod(simulator, 1e-6);
    method->SetUseMaximumStep(1);
    method->SetMaximumStepSize(0.4);
    ASSERT_EQ(simulator.Initialize(0.0, 1.0), 1);
    ASSERT_EQ(simulator.OneSimulationStep(), 1);
    EXPECT_EQ(simulator.time, 0.4);
    EXPECT_EQ(k.t, 0.4);
    EXPECT_EQ(method->GetLastStepSize(), 0.4);
    ASSERT_EQ(simulator.OneSimulationStep(), 1);
    ASSERT_EQ(simulator.OneSimulationStep(), 1);
    EXPECT_EQ(simulator.time, 1.0);
    EXPECT_EQ(simulator.OneSimulationStep(), 0);
    EXPECT_TRUE(Outputs().empty());
}

TEST_F(RungeKuttaFehlbergTest, ImplicitModelsAreRefused)
{
    simulator.AllocateStatesAndRates(1, 1, 0, 0);
    auto method = MakeMethod(simulator, 1e-6);
    EXPECT_EQ(simulator.Initialize(0.0, 1.0), 0);
    EXPECT_EQ(Outputs().front(),
              (Output{'e', "The model is implicit, simulation with an explicit integration method is not possible"}));
}

TEST_F(RungeKuttaFehlbergTest, NamesExperimentTextAndDescription)
{
    RungeKuttaFehlberg method(&simulator);
    EXPECT_STREQ(method.GetName(), "Runge-Kutta-Fehlberg");
    EXPECT_STREQ(method.GetNameInExperiment(), "RungeKuttaFehlberg");
    EXPECT_EQ(method.GetMinimumVersion(), 3.0);
    EXPECT_EQ(method.CanHandleAlgebraicRelations(), 0);
    EXPECT_EQ(method.restart, 1);

    std::ostringstream out;
    out.precision(13);
    EXPECT_EQ(method.WriteExperimentData(out), 1);
    EXPECT_EQ(out.str(), "RungeKuttaFehlberg\n\t0\t0.001\t0\t1\t1e-06\t1e-06\n");

    std::istringstream in("\t1\t0.002\t1\t0.25\t1e-08\t1e-07\n");
    RungeKuttaFehlberg other(&simulator);
    EXPECT_EQ(other.ReadExperimentData(in), 1);
    EXPECT_EQ(other.GetUseInitialStep(), 1);
    EXPECT_EQ(other.GetInitialStepSize(), 0.002);
    EXPECT_EQ(other.GetUseMaximumStep(), 1);
    EXPECT_EQ(other.GetMaximumStepSize(), 0.25);
    EXPECT_EQ(other.GetAbsoluteTolerance(), 1e-8);
    EXPECT_EQ(other.GetRelativeTolerance(), 1e-7);

    MyCArray<MyCString*> strings;
    other.WriteExperimentStrings(strings);
    std::vector<std::string> lines;
    for (int i = 0; i < strings.count; ++i) lines.push_back(static_cast<const char*>(*strings[i]));
    other.ClearExperimentStrings(strings);
    EXPECT_EQ(lines, (std::vector<std::string>{"RungeKuttaFehlberg", "Initial Step Size:\t0.002",
                                               "Maximum Step Size:\t0.25", "Absolute Tolerance:\t1e-08",
                                               "Relative Tolerance:\t1e-07"}));
}

}  // namespace
