// Runge-Kutta Dormand Prince 8 (DOP853): global errors on problems with
// known solutions against the tolerances, the accepted steps of the
// published integrator (testdata/methods/variablestep_reference.py), the
// stiffness detection, the restart's defaults and input checks, the step
// limit, the run protocol and the experiment text.

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "kerneltest.h"
#include "kernel/methods/rungekutta8.h"
#include "variablestepproblems.h"
#include "platform/cnumbers.h"

namespace {

using kerneltest::Output;
using kerneltest::Outputs;

using variablesteptest::Build;
using variablesteptest::Cells;
using variablesteptest::MaxError;
using variablesteptest::Problem;
using variablesteptest::ProblemName;
using variablesteptest::References;

using RungeKutta8Test = variablesteptest::MethodTest<RungeKutta8>;

// ---- Accuracy ----

// With atol = rtol = tol the error at the finish time stays within a small
// multiple of tol and falls with it: over the four decades from 1e-5 to
// 1e-9 by at least two and a half of them.
TEST_F(RungeKutta8Test, GlobalErrorFollowsTheTolerance)
{
    const struct {
        Problem problem;
        double finish;
        // At the tightest tolerance this lets Kepler be off by 60 * 1e-9 = 6e-8, and the
        // oscillator by 5e-9.
        double multiple;  // allowed error / tolerance
    } cases[] = {
        {Problem::Oscillator, 10.0, 5.0},
        {Problem::Kepler, 10.0, 60.0},
        {Problem::Lotka, 10.0, 30.0},
    };
    for (const auto& c : cases) {
        std::vector<double> errors;
        // The order matters for the ratio check after the loop: front() is the error at 1e-5 and
        // back() the error at 1e-9.
        for (double tolerance : {1e-5, 1e-7, 1e-9}) {
            const double error = RunError(c.problem, tolerance, c.finish);
            EXPECT_LT(error, c.multiple * tolerance) << ProblemName(c.problem) << " tol " << tolerance;
            errors.push_back(error);
        }
        // The bound 10^2.5 is about 316. An error strictly proportional to the tolerance would
        // fall by 1e4, so there is room for the errors not to scale evenly.
        EXPECT_GT(errors.front() / errors.back(), std::pow(10.0, 2.5)) << ProblemName(c.problem);
    }
}

// Drives the integrator only through TakeDesiredStep, so each stored time is reached by a step of
// prescribed length rather than by the integrator's own choice of end point.
TEST_F(RungeKutta8Test, LotkaVolterraFollowsTheReferenceAtEveryStoredTime)
{
    Simulator s;
    Cells k;
    Build(s, k, Problem::Lotka);
    auto method = MakeMethod(s, 1e-10);
    ASSERT_EQ(s.Initialize(0.0, 10.0), 1);
    for (const auto& [t, values] : References().lotka) {
        // TakeDesiredStep expects a length, not a time, so the distance is measured from where the
        // simulator stands now. This relies on the stored times being in ascending order.
        method->TakeDesiredStep(t - s.time);
        // Exact equality is intended: the next length is computed from s.time, and the reference
        // values hold for t itself. The assertion stops the test at the first miss, because later
        // comparisons would then mean nothing.
        ASSERT_EQ(s.time, t);
        EXPECT_LT(MaxError(s, values), 1e-8) << "t = " << t;
    }
}

// The accepted step points of the published integrator with the same
// settings: the tableau, the error estimate, the step control and the
// starting-step rule all enter them.
TEST_F(RungeKutta8Test, AcceptedStepsMatchThePublishedIntegrator)
{
    const struct {
        Problem problem;
        double tolerance;
    } cases[] = {{Problem::Oscillator, 1e-6}, {Problem::Lotka, 1e-8}};
    for (const auto& c : cases) {
        const auto it = References().dop853Steps.find(ProblemName(c.problem));
        // Without this assertion a problem missing from the reference data would lead to
        // dereferencing the end iterator below.
        ASSERT_NE(it, References().dop853Steps.end());
        const std::vector<double>& expected = it->second;
        Simulator s;
        Cells k;
        Build(s, k, c.problem);
        auto method = MakeMethod(s, c.tolerance);
        ASSERT_EQ(s.Initialize(0.0, 10.0), 1);
        // The start time is entered by hand because the loop records a time only after a step. The
        // reference list therefore has to begin with the start point as well.
        std::vector<double> points{s.time};
        while (s.OneSimulationStep()) points.push_back(s.time);
        // This has to be an assertion: the loop below indexes expected with the positions of
        // points, so a longer run would read past its end. It also catches an extra or a missing
        // step before the times are compared.
        ASSERT_EQ(points.size(), expected.size()) << ProblemName(c.problem);
        for (std::size_t i = 0; i < points.size(); ++i)
            EXPECT_NEAR(points[i], expected[i], 1e-12 * (1.0 + expected[i])) << ProblemName(c.problem) << " step " << i;
        // The neighbouring checks allow a relative rounding margin, but the finish must be hit
        // exactly. The step that reaches it still returns nonzero and is recorded; the call after
        // it returns 0 and ends the loop.
        EXPECT_EQ(points.back(), 10.0);
    }
}

// ---- Stiffness detection ----

TEST_F(RungeKutta8Test, StiffnessDetectionStopsVanDerPolWithTheTwoMessages)
{
    Simulator s;
    Cells k;
    Build(s, k, Problem::VanDerPol);
    auto method = MakeMethod(s, 1e-6);
    method->SetStiffnessDetection(1);
    // The flag switches the detection on and this value is its count setting. Both are set before
    // Initialize, since the restart checks them and replaces a zero value by the default.
    method->SetStiffnessDetectionValue(10);
    ASSERT_EQ(s.Initialize(0.0, 3000.0), 1);
    // The counter only keeps the test finite if the detection does not respond. Without it the
    // loop could crawl through the stiff problem towards 3000 with very small steps.
    int calls = 0;
    while (s.OneSimulationStep() && calls < 100000) ++calls;
    // The test expects three separate traces of the stop: the code in idid, the stop request on
    // the simulator, and a time short of the finish.
    EXPECT_EQ(method->idid, -4);
    EXPECT_EQ(s.stopRequested.load(), 1);
    EXPECT_LT(s.time, 3000.0);
    ASSERT_EQ(Outputs().size(), 2u);
    EXPECT_EQ(Outputs()[0].kind, 'e');
    // The prefix ends with the blank before the number, so the text after it can go straight to
    // std::stod, which ignores the trailing CR LF.
    const std::string prefix = "Dopri8(5,3) reports : The problem seems to become stiff at x = ";
    // An assertion, because the substr call below throws if the text is shorter than the prefix.
    ASSERT_EQ(Outputs()[0].text.compare(0, prefix.size(), prefix), 0) << Outputs()[0].text;
    EXPECT_EQ(Outputs()[0].text.substr(Outputs()[0].text.size() - 2), "\r\n");
    // The reported point is a time of the run, before the stop.
    const double x = std::stod(Outputs()[0].text.substr(prefix.size()));
    EXPECT_GT(x, 0.0);
    EXPECT_LE(x, s.time);
    // Unlike the first message, this one carries no line end, and the comparison is exact.
    EXPECT_EQ(Outputs()[1], (Output{'e', "Dopri8(5,3) reports : The problem is probably stiff (interrupted)."}));
}

// Counterpart of the previous test: the count setting is given but the flag is left at its default
// of 0, so the value alone must not start the detection.
TEST_F(RungeKutta8Test, WithoutStiffnessDetectionVanDerPolRunsOn)
{
    Simulator s;
    Cells k;
    Build(s, k, Problem::VanDerPol);
    auto method = MakeMethod(s, 1e-6);
    method->SetStiffnessDetectionValue(10);
    ASSERT_EQ(s.Initialize(0.0, 0.5), 1);
    while (s.OneSimulationStep()) {
    }
    EXPECT_EQ(s.time, 0.5);
    EXPECT_TRUE(Outputs().empty());
    // Near the slow manifold x2 = x1 / (1 - x1^2) + O(1/mu).
    const double x1 = s.GetKorvexIndepStates()[0];
    // The two bounds also keep the slow manifold formula usable, since its denominator 1 - x1^2
    // vanishes at x1 = 1. For x1 = 1.5 the expected x2 is 1.5 / (1 - 2.25) = -1.2.
    EXPECT_GT(x1, 1.0);
    EXPECT_LT(x1, 2.0);
    EXPECT_NEAR(s.GetKorvexIndepStates()[1], x1 / (1.0 - x1 * x1), 1e-2);
}

// ---- Restart: defaults and input checks ----

TEST_F(RungeKutta8Test, RestartReplacesZeroSettingsByTheirDefaults)
{
    Cells k;
    Build(simulator, k, Problem::Oscillator);
    auto method = MakeMethod(simulator, 1e-6);
    method->SetSafetyFactor(0.0);
    method->SetFactorOne(0.0);
    method->SetFactorTwo(0.0);
    // Beta differs from the other settings here: zero is a valid value for it, so a negative one
    // is used, and the restart is expected to raise it to 0.
    method->SetBeta(-0.5);
    method->SetMaxNrSteps(0);
    method->SetStiffnessDetectionValue(0);
    method->SetStiffnessDetection(1);
    ASSERT_EQ(simulator.Initialize(0.0, 1.0), 1);
    EXPECT_EQ(method->GetSafetyFactor(), 0.9);
    // The restart puts in 0.333, while a newly built method starts with 0.33, as
    // NamesVersionAndDefaults checks. The two values must not be merged without changing both
    // tests.
    EXPECT_EQ(method->GetFactorOne(), 0.333);
    EXPECT_EQ(method->GetFactorTwo(), 6.0);
    EXPECT_EQ(method->GetBeta(), 0.0);
    EXPECT_EQ(method->GetMaxNrSteps(), 100000);
    EXPECT_EQ(method->GetStiffnessDetectionValue(), 1000);
    EXPECT_EQ(method->GetStiffnessDetection(), 1);

    // A negative count is not replaced like a zero. It clears the detection flag, which was still
    // 1 after the first start, and it does so without a message or a failure.
    method->SetStiffnessDetectionValue(-1);
    ASSERT_EQ(method->ReInitialize(1, 1), 1);
    EXPECT_EQ(method->GetStiffnessDetection(), 0);
    EXPECT_TRUE(Outputs().empty());
}

// The rows pin the accepted ranges from both sides: a safety factor of 0.5 passes while 1e-4 and
// 1.0 are refused, and a beta of 0.2 passes while 0.25 is refused.
TEST_F(RungeKutta8Test, CuriousInputsMakeTheStartFailAfterTheirMessages)
{
    const struct {
        double safety;
        double beta;
        long nmax;
        // An empty list marks a row whose start must succeed. In the row with three bad settings
        // the order counts: step number, safety factor, beta. The checks go on after the first
        // failure, so all three are reported in one start.
        std::vector<std::string> messages;
    } cases[] = {
        {0.9, 0.25, 100, {"Dopri8(5,3) reports : Curious input for beta : beta = 0.25\r\n"}},
        {1.0, 0.0, 100, {"Dopri8(5,3) reports : Curious input for safety factor, safe = 1\r\n"}},
        {1e-4, 0.0, 100, {"Dopri8(5,3) reports : Curious input for safety factor, safe = 0.0001\r\n"}},
        {0.9, 0.0, -5, {"Dopri8(5,3) reports : Wrong input, nmax = -5\r\n"}},
        {2.5, 0.3, -1,
         {"Dopri8(5,3) reports : Wrong input, nmax = -1\r\n",
          "Dopri8(5,3) reports : Curious input for safety factor, safe = 2.5\r\n",
          "Dopri8(5,3) reports : Curious input for beta : beta = 0.3\r\n"}},
        {0.5, 0.2, 100, {}},
    };
    for (const auto& c : cases) {
        // The output list is shared between the rows, so it is emptied before each one; otherwise
        // the messages of earlier rows would enter the comparison.
        Outputs().clear();
        Simulator s;
        Cells k;
        Build(s, k, Problem::Oscillator);
        auto method = MakeMethod(s, 1e-6);
        method->SetSafetyFactor(c.safety);
        method->SetBeta(c.beta);
        method->SetMaxNrSteps(c.nmax);
        const bool ok = c.messages.empty();
        EXPECT_EQ(s.Initialize(0.0, 1.0), ok ? 1 : 0);
        std::vector<Output> expected;
        for (const std::string& m : c.messages) expected.push_back({'e', m});
        // The method's own messages come first. This closing line is added when the start as a
        // whole fails, and it has no line end.
        if (!ok) expected.push_back({'e', "Error Initializing Simulator"});
        EXPECT_EQ(Outputs(), expected) << "safe " << c.safety << " beta " << c.beta;
    }
}

TEST_F(RungeKutta8Test, AStepAfterAFailedRestartReportsTheIntegrationError)
{
    Cells k;
    Build(simulator, k, Problem::Oscillator);
    auto method = MakeMethod(simulator, 1e-6);
    ASSERT_EQ(simulator.Initialize(0.0, 1.0), 1);
    // The first start was valid, so the simulator is ready to step. Only the restart below sees
    // the bad beta and leaves the method unable to integrate.
    method->SetBeta(0.5);
    EXPECT_EQ(method->ReInitialize(1, 1), 0);
    // Drops the messages of the refused restart, so that the comparison below sees only what the
    // step itself reports.
    Outputs().clear();
    EXPECT_EQ(simulator.OneSimulationStep(), 0);
    EXPECT_EQ(Outputs(), (std::vector<Output>{{'e', "Dopri8(5,3) reports : Error in integration step."}}));
    EXPECT_EQ(simulator.stopRequested.load(), 1);
}

// Eleven step attempts after a restart go through, the twelfth ends the
// run; with the flag off the limit does not apply.
TEST_F(RungeKutta8Test, TheStepLimitAppliesOnlyWithItsFlag)
{
    for (int useLimit : {0, 1}) {
        Outputs().clear();
        Simulator s;
        Cells k;
        Build(s, k, Problem::Oscillator);
        // The tight tolerance over a long interval makes the run need far more steps than the
        // limit of 10, so the two flag values must lead to different ends.
        auto method = MakeMethod(s, 1e-10);
        method->SetMaxNrSteps(10);
        method->SetUseMaxNrSteps(useLimit);
        ASSERT_EQ(s.Initialize(0.0, 100.0), 1);
        int steps = 0;
        while (s.OneSimulationStep()) ++steps;
        if (!useLimit) {
            EXPECT_EQ(s.time, 100.0);
            EXPECT_TRUE(Outputs().empty());
            continue;
        }
        // The limit counts attempts, while the loop counts successful calls. Only without rejected
        // steps do the two agree, which the check for 11 relies on.
        EXPECT_EQ(method->nrejct, 0);
        // With a limit of 10, eleven steps fit a test for more than 10 attempts already made:
        // before the eleventh there are 10, before the twelfth 11, and 11 > 10 ends the run.
        EXPECT_EQ(steps, 11);
        EXPECT_EQ(method->idid, -2);
        ASSERT_EQ(Outputs().size(), 2u);
        // The time in the message is compared with s.time after the loop, so the refused attempt
        // must not have moved the time. Both sides are written with 13 significant digits.
        EXPECT_EQ(Outputs()[0],
                  (Output{'e', "Exit of Dopri8(5,3) at x = " + platform::StringFormatC("%.13lg", s.time) +
                                   ", more than nmax = 10 are needed\r\n"}));
        EXPECT_EQ(Outputs()[1], (Output{'e', "Dopri8(5,3) reports : larger number of evaluations is needed."}));
    }
}

// ---- Run protocol ----

TEST_F(RungeKutta8Test, RunsThroughTheOutputGridToTheFinishTime)
{
    Cells k;
    Build(simulator, k, Problem::Oscillator);
    auto method = MakeMethod(simulator, 1e-8);
    simulator.outputAfterEach = 1;
    simulator.outputAfterEachTime = 0.25;
    ASSERT_EQ(simulator.Initialize(0.0, 3.0), 1);
    double previousTarget = 0.0;
    while (simulator.OneSimulationStep()) {
        // Each call passes the next grid point (or reaches the finish).
        const double target = previousTarget + 0.25;
        EXPECT_TRUE(simulator.time > target - 1e-12 || simulator.time == 3.0) << simulator.time;
        // Finds the last grid point passed. A time of 0.6 gives 0.6 / 0.25 = 2.4, floor 2, so 0.5,
        // and the next call must reach 0.75. The 1e-9 keeps a time that is a rounding error below
        // a grid point from being counted to the point before it.
        previousTarget = std::floor(simulator.time / 0.25 + 1e-9) * 0.25;
        // The exact solution is cos(t), so the state is checked at whatever time the call ended
        // and not only on grid points.
        EXPECT_NEAR(simulator.GetKorvexIndepStates()[0], std::cos(simulator.time), 1e-7);
        EXPECT_GT(method->GetLastStepSize(), 0.0);
    }
    EXPECT_EQ(simulator.time, 3.0);
    EXPECT_EQ(simulator.IsEverythingOk(), 1);
    EXPECT_TRUE(Outputs().empty());
}

// The initial step is far below the maximum, so the first step shows the initial setting alone and
// the later ones show the maximum, which the step control would otherwise exceed.
TEST_F(RungeKutta8Test, MaximumAndInitialStepsBoundTheSteps)
{
    Cells k;
    Build(simulator, k, Problem::Oscillator);
    auto method = MakeMethod(simulator, 1e-6);
    method->SetUseMaximumStep(1);
    method->SetMaximumStepSize(0.05);
    method->SetUseInitialStep(1);
    method->SetInitialStepSize(0.001);
    ASSERT_EQ(simulator.Initialize(0.0, 1.0), 1);
    ASSERT_EQ(simulator.OneSimulationStep(), 1);
    EXPECT_NEAR(simulator.time, 0.001, 1e-15);
    while (simulator.OneSimulationStep()) EXPECT_LE(method->GetLastStepSize(), 0.05 + 1e-15);
    EXPECT_EQ(simulator.time, 1.0);
}

// A desired step is inserted into a normal run. It must neither change the run's finish time nor
// leave the integrator in a state from which it cannot go on.
TEST_F(RungeKutta8Test, ADesiredStepLandsExactlyAndTheRunContinues)
{
    Cells k;
    Build(simulator, k, Problem::Oscillator);
    auto method = MakeMethod(simulator, 1e-9);
    ASSERT_EQ(simulator.Initialize(0.0, 5.0), 1);
    ASSERT_EQ(simulator.OneSimulationStep(), 1);
    const double before = simulator.time;
    method->TakeDesiredStep(0.3);
    // Compared exactly with the same sum the caller would form, so the step has to end on the
    // requested time and not merely near it.
    EXPECT_EQ(simulator.time, before + 0.3);
    EXPECT_EQ(simulator.finishTime, 5.0);
    EXPECT_EQ(simulator.majorStep, 1);
    EXPECT_NEAR(simulator.GetKorvexIndepStates()[0], std::cos(simulator.time), 1e-8);
    while (simulator.OneSimulationStep()) {
    }
    EXPECT_EQ(simulator.time, 5.0);
    EXPECT_NEAR(simulator.GetKorvexIndepStates()[0], std::cos(5.0), 1e-8);
}

TEST_F(RungeKutta8Test, RememberedStateBringsTheIntegratorBack)
{
    Cells k;
    Build(simulator, k, Problem::Lotka);
    auto method = MakeMethod(simulator, 1e-8);
    ASSERT_EQ(simulator.Initialize(0.0, 10.0), 1);
    ASSERT_EQ(simulator.OneSimulationStep(), 1);
    // The state is remembered after one step, so the integrator already carries data from its own
    // past, such as the next step size, and not just its starting values.
    simulator.RememberState();
    // Holds time and first state in turn, six numbers for the three steps.
    std::vector<double> first;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(simulator.OneSimulationStep(), 1);
        first.push_back(simulator.time);
        first.push_back(simulator.GetKorvexIndepStates()[0]);
    }
    simulator.SetBackRememberedState();
    std::vector<double> again;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(simulator.OneSimulationStep(), 1);
        again.push_back(simulator.time);
        again.push_back(simulator.GetKorvexIndepStates()[0]);
    }
    // Exact equality of doubles: restoring the time and states alone would not be enough. If the
    // proposed step size were not brought back too, the repeated steps would end at other times.
    EXPECT_EQ(again, first);
}

// With no states there is no error to control, so the step length comes from the maximum step or,
// without one, from the length of the run.
TEST_F(RungeKutta8Test, AModelWithoutStatesOnlyMovesTheTime)
{
    simulator.AllocateStatesAndRates(0, 0, 0, 0);
    Cells k;
    // The only instruction in the model is tied to k.t, which lets the test see that the model is
    // still evaluated at the new times.
    simulator.AddDynamicInstruction("tim", &k.t, nullptr, nullptr);
    auto method = MakeMethod(simulator, 1e-6);
    ASSERT_EQ(simulator.Initialize(0.0, 1.0), 1);
    EXPECT_TRUE(Outputs().empty());  // a valid model
    method->SetUseMaximumStep(1);
    method->SetMaximumStepSize(0.1);
    ASSERT_EQ(simulator.OneSimulationStep(), 1);
    EXPECT_NEAR(method->GetLastStepSize(), 0.1, 1e-15);
    // Changed in the middle of the run without a restart; the next step must already use it. The
    // two steps give 0.1 + 0.2 = 0.3.
    method->SetMaximumStepSize(0.2);
    ASSERT_EQ(simulator.OneSimulationStep(), 1);
    EXPECT_NEAR(method->GetLastStepSize(), 0.2, 1e-15);
    EXPECT_NEAR(k.t, 0.3, 1e-15);
    // Without a maximum, by a thousandth of the run, ending on the finish.
    method->SetUseMaximumStep(0);
    ASSERT_EQ(simulator.OneSimulationStep(), 1);
    EXPECT_NEAR(method->GetLastStepSize(), 0.001, 1e-15);
    // About 700 steps of 0.001 remain from 0.3. Their rounded sum need not give 1.0, so the exact
    // checks below need the last step to be fitted to the finish.
    while (simulator.OneSimulationStep()) {
    }
    EXPECT_EQ(simulator.time, 1.0);
    EXPECT_EQ(k.t, 1.0);
}

TEST_F(RungeKutta8Test, ImplicitModelsAndEmptyIntervalsAreRefused)
{
    // The nonzero second count makes the model implicit, which an explicit method must refuse at
    // Initialize.
    simulator.AllocateStatesAndRates(1, 1, 0, 0);
    auto method = MakeMethod(simulator, 1e-6);
    EXPECT_EQ(simulator.Initialize(0.0, 1.0), 0);
    // Only the first message is compared, so lines that follow the refusal do not matter here.
    EXPECT_EQ(Outputs().front(),
              (Output{'e', "The model is implicit, simulation with an explicit integration method is not possible"}));
}

// ---- Names and experiment text ----

TEST_F(RungeKutta8Test, NamesVersionAndDefaults)
{
    // Built directly and never started, so the getters show the constructor's values before a
    // restart can replace any of them.
    RungeKutta8 method(&simulator);
    EXPECT_STREQ(method.GetName(), "Runge-Kutta Dormand Prince 8");
    EXPECT_STREQ(method.GetNameInExperiment(), "RungeKutta8");
    EXPECT_EQ(method.GetMinimumVersion(), 3.1);
    EXPECT_EQ(method.CanHandleAlgebraicRelations(), 0);
    EXPECT_EQ(method.GetSafetyFactor(), 0.9);
    EXPECT_EQ(method.GetFactorOne(), 0.33);
    EXPECT_EQ(method.GetFactorTwo(), 6.0);
    EXPECT_EQ(method.GetBeta(), 0.0);
    EXPECT_EQ(method.GetMaxNrSteps(), 100000);
    EXPECT_EQ(method.GetStiffnessDetectionValue(), 1000);
    EXPECT_EQ(method.GetUseMaxNrSteps(), 0);
    EXPECT_EQ(method.GetStiffnessDetection(), 0);
    EXPECT_EQ(method.GetLastStepSize(), 0.0);
}

// Checks the written text literally first, then sends changed settings through writing and
// reading.
TEST_F(RungeKutta8Test, ExperimentTextIsWrittenAndReadBack)
{
    RungeKutta8 method(&simulator);
    std::ostringstream out;
    out.precision(13);
    EXPECT_EQ(method.WriteExperimentData(out), 1);
    EXPECT_EQ(out.str(),
              "RungeKutta8\n\t0\t0.001\t0\t1\t1e-06\t1e-06\n"
              "SafetyFactor\t0.9\nFactor1\t0.33\nFactor2\t6\nBeta\t0\nUseMaxNrSteps\t0\nMaxNrSteps\t100000\n"
              "UseStiffnessDetection\t0\nMaxNrStiffnessSteps\t1000\nEndRungeKutta8\n");

    // Each value set here differs from its default, so a setting that is not written or not read
    // back shows up. The two tolerances also differ from each other, which would reveal a swap.
    method.SetUseInitialStep(1);
    method.SetInitialStepSize(0.002);
    method.SetUseMaximumStep(1);
    method.SetMaximumStepSize(0.5);
    method.SetAbsoluteTolerance(1e-9);
    method.SetRelativeTolerance(1e-8);
    method.SetSafetyFactor(0.8);
    method.SetFactorOne(0.25);
    method.SetFactorTwo(4.5);
    method.SetBeta(0.04);
    method.SetUseMaxNrSteps(1);
    method.SetMaxNrSteps(5000);
    method.SetStiffnessDetection(1);
    method.SetStiffnessDetectionValue(20);
    std::ostringstream written;
    // Thirteen digits are enough for these short decimals to read back as the same doubles, which
    // the exact comparisons below depend on.
    written.precision(13);
    method.WriteExperimentData(written);

    std::istringstream in(written.str() + "NextLine\n");
    std::string name;
    // ReadExperimentData starts after the name line, so the caller has to take that line off the
    // stream first.
    std::getline(in, name);
    EXPECT_EQ(name, "RungeKutta8");
    RungeKutta8 other(&simulator);
    EXPECT_EQ(other.ReadExperimentData(in), 1);
    EXPECT_EQ(other.GetUseInitialStep(), 1);
    EXPECT_EQ(other.GetInitialStepSize(), 0.002);
    EXPECT_EQ(other.GetUseMaximumStep(), 1);
    EXPECT_EQ(other.GetMaximumStepSize(), 0.5);
    EXPECT_EQ(other.GetAbsoluteTolerance(), 1e-9);
    EXPECT_EQ(other.GetRelativeTolerance(), 1e-8);
    EXPECT_EQ(other.GetSafetyFactor(), 0.8);
    EXPECT_EQ(other.GetFactorOne(), 0.25);
    EXPECT_EQ(other.GetFactorTwo(), 4.5);
    EXPECT_EQ(other.GetBeta(), 0.04);
    EXPECT_EQ(other.GetUseMaxNrSteps(), 1);
    EXPECT_EQ(other.GetMaxNrSteps(), 5000);
    EXPECT_EQ(other.GetStiffnessDetection(), 1);
    EXPECT_EQ(other.GetStiffnessDetectionValue(), 20);
    std::string next;
    std::getline(in, next);
    EXPECT_EQ(next, "NextLine");  // "EndRungeKutta8" was consumed
}

// The blocks begin with the line of values, because the name line is taken to be read already.
TEST_F(RungeKutta8Test, KeyLinesMayComeInAnyOrderOrBeMissing)
{
    const struct {
        const char* block;
        double safety;
        double beta;
        long nstiff;
        // The line that ends a block is consumed whether or not it is the regular end line. In the
        // second block "Factor 1" is not the key "Factor1", so it ends the reading and "after"
        // comes next; in the third "SomethingElse" is used up and the safety factor line stays
        // unread.
        const char* next;
    } cases[] = {
        // Reordered, CR LF line ends, no "Beta".
        {"\t0\t0.001\t0\t1\t1e-06\t1e-06\r\nMaxNrStiffnessSteps\t7\r\nFactor2 5\r\nSafetyFactor\t0.7\r\nEndRungeKutta8\r\n"
         "after\n",
         0.7, 0.1, 7, "after"},
        // The values on one line, the keys after it; a line that is no key
        // ends the block.
        {"0 0.001 0 1 1e-06 1e-06\nBeta\t0.05\nFactor 1\nafter\n", 0.9, 0.05, 1000, "after"},
        // A first line that is not a key leaves all settings unchanged.
        {"\t0\t0.001\t0\t1\t1e-06\t1e-06\nSomethingElse\t3\nSafetyFactor\t0.5\n", 0.9, 0.1, 1000,
         "SafetyFactor\t0.5"},
    };
    for (const auto& c : cases) {
        RungeKutta8 method(&simulator);
        // Differs from the default of 0, so a block without a Beta line must leave 0.1 in place,
        // which tells a kept value from a reset one.
        method.SetBeta(0.1);
        std::istringstream in(c.block);
        EXPECT_EQ(method.ReadExperimentData(in), 1);
        EXPECT_EQ(method.GetSafetyFactor(), c.safety) << c.block;
        EXPECT_EQ(method.GetBeta(), c.beta) << c.block;
        EXPECT_EQ(method.GetStiffnessDetectionValue(), c.nstiff) << c.block;
        EXPECT_EQ(method.GetAbsoluteTolerance(), 1e-6);
        std::string next;
        std::getline(in, next);
        if (!next.empty() && next.back() == '\r') next.pop_back();
        EXPECT_EQ(next, c.next) << c.block;
    }
}

TEST_F(RungeKutta8Test, DescriptionLines)
{
    RungeKutta8 method(&simulator);
    MyCArray<MyCString*> strings;
    method.WriteExperimentStrings(strings);
    std::vector<std::string> lines;
    // The text is copied into std::string because the second comparison below takes place after
    // ClearExperimentStrings has been called on the array.
    for (int i = 0; i < strings.count; ++i) lines.push_back(static_cast<const char*>(*strings[i]));
    // With the four optional settings off, their lines are left out altogether, which gives 8
    // lines.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "RungeKutta8",
                         "Absolute Tolerance:\t1e-06",
                         "Relative Tolerance:\t1e-06",
                         "Safety factor for step size prediction\t0.9",
                         "Parameters for step size selection : fac1 <= h_new/h_ld <= fac2",
                         "\t\tFactor 1\t0.33",
                         "\t\tFactor 2\t6",
                         "The \"beta\" for stabilized step size control\t0",
                     }));
    method.ClearExperimentStrings(strings);

    // Switching on the four options adds one line each, so 12 are expected: the step sizes come
    // before the tolerances, the two step counts at the end.
    method.SetUseInitialStep(1);
    method.SetUseMaximumStep(1);
    method.SetUseMaxNrSteps(1);
    method.SetMaxNrSteps(2500);
    method.SetStiffnessDetection(1);
    method.SetStiffnessDetectionValue(30);
    method.WriteExperimentStrings(strings);
    lines.clear();
    for (int i = 0; i < strings.count; ++i) lines.push_back(static_cast<const char*>(*strings[i]));
    method.ClearExperimentStrings(strings);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "RungeKutta8",
                         "Initial Step Size:\t0.001",
                         "Maximum Step Size:\t1",
                         "Absolute Tolerance:\t1e-06",
                         "Relative Tolerance:\t1e-06",
                         "Safety factor for step size prediction\t0.9",
                         "Parameters for step size selection : fac1 <= h_new/h_ld <= fac2",
                         "\t\tFactor 1\t0.33",
                         "\t\tFactor 2\t6",
                         "The \"beta\" for stabilized step size control\t0",
                         "Maximum number of steps allowd\t2500",
                         "Maximum number of steps for stiffness detection allowed\t30",
                     }));
}

}  // namespace
