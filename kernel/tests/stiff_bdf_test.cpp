// The BDF method over the whole range of the published stiff test problems
// whose fast start and long quiet tail ask for steps from 1e-10 to 1e10 in
// one run: Robertson's reactions to 1e11 and the pyrolysis problem E5 to
// 1e13, against their published end values.

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "kernel/methods/bdfmethod.h"
#include "kernel/tests/plainproblem.h"
#include "kernel/tests/stiffproblems.h"

namespace {

using plainproblem::CapturedOutputs;
using stiffproblems::TestSet;

struct Case {
    TestSet problem;
    double rtol;
    double minimumDigits;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << stiffproblems::TestSetOf(c.problem).name << " rtol " << c.rtol;
}

// Robertson: about one digit below scipy's BDF at the same tolerances
// (1.2, 2.6, 4.2 and 5.9 digits). E5: y2 and y3 end 1e-11 below their peak,
// where only the conserved sum y2 - y3 - y4 = 0 holds them; the published
// end values themselves break it by 1.3e-25, which bounds the digits any
// solver that keeps it can score at about 3.1. Once the iteration matrix's
// rounding moved that sum by 1e-20 per step at rtol 1e-4 and y3 ended
// negative (-5.5e-34).
const Case cases[] = {
    {TestSet::Rober, 1e-4, 0.2}, {TestSet::Rober, 1e-6, 1.6}, {TestSet::Rober, 1e-8, 3.2},
    {TestSet::Rober, 1e-10, 4.9}, {TestSet::E5, 1e-4, 0.0},    {TestSet::E5, 1e-5, 2.0},
    {TestSet::E5, 1e-6, 2.0},     {TestSet::E5, 1e-8, 2.5},    {TestSet::E5, 1e-10, 2.0},
};

class StiffBDF : public ::testing::TestWithParam<Case> {
protected:
    CapturedOutputs outputs;
};

TEST_P(StiffBDF, FinishesWithThePublishedEndValues)
{
    const Case& c = GetParam();
    const stiffproblems::TestSetProblem& p = stiffproblems::TestSetOf(c.problem);
    BDFMethod bdf(nullptr);
    const stiffproblems::TestSetRun run = stiffproblems::RunAtTolerance(bdf, p, c.rtol, 100000);
    ASSERT_TRUE(run.initialized);
    EXPECT_EQ(run.stops, 0);
    EXPECT_TRUE(CapturedOutputs::texts().empty()) << CapturedOutputs::texts()[0];
    EXPECT_EQ(run.time, p.finish);
    for (int i : p.scored) EXPECT_GT(run.states[static_cast<std::size_t>(i)], 0.0) << "component " << i + 1;
    EXPECT_GE(stiffproblems::CorrectDigits(p, run.states), c.minimumDigits);
}

INSTANTIATE_TEST_SUITE_P(TestSet, StiffBDF, ::testing::ValuesIn(cases));

stiffproblems::TestSetRun RunE5(double rtol)
{
    const stiffproblems::TestSetProblem& p = stiffproblems::TestSetOf(TestSet::E5);
    BDFMethod bdf(nullptr);
    return stiffproblems::RunAtTolerance(bdf, p, rtol, 100000);
}

// Tighter tolerances buy digits on E5 too: from the loosest tolerance on,
// every tighter one gains at least one and a half digits.
TEST(StiffBDFE5, DigitsGrowWithTheTolerance)
{
    const stiffproblems::TestSetProblem& p = stiffproblems::TestSetOf(TestSet::E5);
    CapturedOutputs outputs;
    std::vector<double> digits;
    for (double rtol : {1e-4, 1e-6, 1e-8, 1e-10}) {
        const stiffproblems::TestSetRun run = RunE5(rtol);
        EXPECT_EQ(run.stops, 0);
        digits.push_back(stiffproblems::CorrectDigits(p, run.states));
    }
    for (std::size_t i = 1; i < digits.size(); ++i) EXPECT_GT(digits[i], digits[0] + 1.5) << i;
}

// At the loosest tolerances the run still reaches 1e13; the end values,
// 1e-11 below the peak, are then beyond what the tolerance asks for.
TEST(StiffBDFE5, LooseTolerancesStillFinish)
{
    CapturedOutputs outputs;
    for (double rtol : {1e-4, 1e-5}) {
        const stiffproblems::TestSetRun run = RunE5(rtol);
        EXPECT_EQ(run.stops, 0) << rtol;
        EXPECT_EQ(run.time, 1e13) << rtol;
    }
    EXPECT_TRUE(CapturedOutputs::texts().empty()) << CapturedOutputs::texts()[0];
}

}  // namespace
