// The modified BDF method on the standard stiff test problems over their
// whole ranges, as plain problems: the end values against the published
// reference solutions of the stiff test set.
//
//   the problems of stiffproblems.h with the test set's tolerances
//   akzo       the chemical Akzo Nobel problem to 180: five differential
//              equations and y6 = Ks y1 y4 as an algebraic loop; y2 under a
//              square root, so a first step that drives it negative stops
//              the run

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/methods/mebdfimethod.h"
#include "kernel/tests/plainproblem.h"
#include "kernel/tests/stiffproblems.h"
#include "solverstest.h"

namespace {

using plainproblem::CapturedOutputs;
using plainproblem::Outputs;
using plainproblem::PlainProblem;
using plainproblem::Sizes;

double CheckedSqrt(double x)
{
    // The engine's instructions throw their error text.
    if (x < 0.0) throw static_cast<const char*>("bad argument for sqrt instruction");
    return std::sqrt(x);
}

const double akzoKs = 115.83;

PlainProblem Akzo()
{
    const double y1 = 0.444, y4 = 0.007;
    return PlainProblem(Sizes{5, 0, 1, 0}, {y1, 0.00123, 0.0, y4, 0.0, akzoKs * y1 * y4}, [](double, Outputs& o) {
        const double k1 = 18.7, k2 = 0.58, k3 = 0.09, k4 = 0.42, kbig = 34.4, kla = 3.3, po2 = 0.9, hen = 737.0;
        const double* y = o.y;
        const double root = CheckedSqrt(y[1]);
        const double r1 = k1 * std::pow(y[0], 4) * root;
        const double r2 = k2 * y[2] * y[3];
        const double r3 = k2 / kbig * y[0] * y[4];
        const double r4 = k3 * y[0] * y[3] * y[3];
        const double r5 = k4 * y[5] * y[5] * root;
        const double fin = kla * (po2 / hen - y[1]);
        o.rates[0] = -2.0 * r1 + r2 - r3 - r4;
        o.rates[1] = -0.5 * r1 - r4 - 0.5 * r5 + fin;
        o.rates[2] = r1 - r2 + r3;
        o.rates[3] = -r2 + r3 - 2.0 * r4;
        o.rates[4] = r2 - r3 + r5;
        o.loopOut[0] = akzoKs * y[0] * y[3];
    });
}

struct Outcome {
    double t = 0.0;
    std::vector<double> y;
    int steps = 0;
    int evaluations = 0;
    int stops = 0;
    std::string error;
};

Outcome Integrate(PlainProblem problem, double finish, double rtol, double atol, int limit = 200000)
{
    MeBDFiMethod method(nullptr);
    method.SetRelativeTolerance(rtol);
    method.SetAbsoluteTolerance(atol);
    method.SetAlgRelativeTolerance(rtol);
    method.SetAlgAbsoluteTolerance(atol);
    problem.finish = finish;
    method.SetProblem(&problem);
    Outcome run;
    try {
        if (method.Initialize() == 1) run.steps = problem.StepToFinish(method, limit);
    } catch (const char* text) {
        run.error = text;
    }
    run.t = problem.t;
    run.y = problem.y;
    run.evaluations = problem.evaluations;
    run.stops = problem.stops;
    return run;
}

// Minus log10 of the largest relative error over the components.
double CorrectDigits(const std::vector<double>& y, const std::vector<double>& reference)
{
    double worst = 0.0;
    for (std::size_t i = 0; i < reference.size(); ++i)
        worst = std::max(worst, std::fabs(y[i] - reference[i]) / std::fabs(reference[i]));
    return -std::log10(worst);
}

struct Case {
    double rtol;
    double digits;  // at least
};

void PrintTo(const Case& c, std::ostream* out) { *out << "rtol " << c.rtol; }

struct TestSetCase {
    stiffproblems::TestSet problem;
    double rtol;
    double digits;  // at least
};

void PrintTo(const TestSetCase& c, std::ostream* out)
{
    *out << stiffproblems::TestSetOf(c.problem).name << " rtol " << c.rtol;
}

class MeBDFiTestSet : public ::testing::TestWithParam<TestSetCase> {
protected:
    CapturedOutputs outputs;
    solverstest::CapturedUnits quiet;
};

// Robertson's y1 falls to 2e-8 while y3 stays near 1: with the absolute
// tolerance of the test set the run once let y1 go negative near t = 2e9 and
// grow without bound, and ended with success.
// E5's y2 and y3 end 1e-11 below their peak, held there only by the
// conserved sum y2 - y3 - y4 = 0; the iteration matrix's rounding once
// moved that sum by 4e-22 at rtol 1e-4 (-0.5 digits).
TEST_P(MeBDFiTestSet, FinishesWithThePublishedEndValues)
{
    const TestSetCase c = GetParam();
    const stiffproblems::TestSetProblem& p = stiffproblems::TestSetOf(c.problem);
    MeBDFiMethod method(nullptr);
    const stiffproblems::TestSetRun run = stiffproblems::RunAtTolerance(method, p, c.rtol, 200000);
    ASSERT_TRUE(run.initialized);
    ASSERT_EQ(run.time, p.finish);
    EXPECT_EQ(run.stops, 0);
    for (int i : p.scored) EXPECT_GT(run.states[static_cast<std::size_t>(i)], 0.0) << "component " << i;
    EXPECT_GE(stiffproblems::CorrectDigits(p, run.states), c.digits);
    EXPECT_TRUE(CapturedOutputs::texts().empty()) << CapturedOutputs::texts()[0];
}

INSTANTIATE_TEST_SUITE_P(Tolerances, MeBDFiTestSet,
                         ::testing::Values(TestSetCase{stiffproblems::TestSet::Rober, 1e-4, 0.2},
                                           TestSetCase{stiffproblems::TestSet::Rober, 1e-6, 1.6},
                                           TestSetCase{stiffproblems::TestSet::Rober, 1e-8, 3.2},
                                           TestSetCase{stiffproblems::TestSet::Rober, 1e-10, 4.9},
                                           TestSetCase{stiffproblems::TestSet::E5, 1e-4, 1.0},
                                           TestSetCase{stiffproblems::TestSet::E5, 1e-6, 1.5},
                                           TestSetCase{stiffproblems::TestSet::E5, 1e-8, 1.2},
                                           TestSetCase{stiffproblems::TestSet::E5, 1e-10, 1.8}));

// Reference at 180 from the stiff test set.
const std::vector<double> akzoAt180{0.1150794920661702,    1.203831471567715e-3, 0.1611562887407974,
                                    3.656156421249283e-4,  1.708010885264404e-2, 4.873531310307455e-3};

class MeBDFiAkzo : public ::testing::TestWithParam<Case> {
protected:
    CapturedOutputs outputs;
    solverstest::CapturedUnits quiet;
};

// Without an initial step the first step is a thousandth of the run (0.18),
// whose first trial point drove y2 below zero.
TEST_P(MeBDFiAkzo, StartsWithoutAnInitialStepAndReachesThePublishedValues)
{
    const Case c = GetParam();
    const Outcome run = Integrate(Akzo(), 180.0, c.rtol, c.rtol);
    ASSERT_EQ(run.t, 180.0) << run.error;
    EXPECT_EQ(run.stops, 0);
    EXPECT_GE(CorrectDigits(run.y, akzoAt180), c.digits);
}

INSTANTIATE_TEST_SUITE_P(Tolerances, MeBDFiAkzo, ::testing::Values(Case{1e-4, 2.0}, Case{1e-6, 5.0}, Case{1e-8, 7.0}));

// A model that cannot be evaluated beyond t = 1 (x' = -1 under a square root
// of x): the solver halves its step at each such trial point until it can go
// no further, and the run ends with the model's own error, not a success.
TEST(MeBDFiTrialPoints, AModelUndefinedAheadStopsTheRunWithItsError)
{
    CapturedOutputs outputs;
    solverstest::CapturedUnits quiet;
    PlainProblem problem(Sizes{1, 0, 0, 0}, {1.0}, [](double, Outputs& o) { o.rates[0] = -1.0 + 0.0 * CheckedSqrt(o.y[0]); });
    const Outcome run = Integrate(std::move(problem), 2.0, 1e-6, 1e-8);
    EXPECT_EQ(run.error, "bad argument for sqrt instruction");
    EXPECT_LE(run.t, 1.0 + 1e-6);
}

}  // namespace
