// The multiple-run engine on a closed-form host: sweep patterns, criteria,
// statistics, recording, stop and resume, Monte Carlo and tolerance runs.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/crand.h"
#include "simulator/plots/histogram.h"
#include "simulator/plots/plottables.h"
#include "simulator/tests/multiruntest.h"

namespace {

// Runs whole multiple-run series against a fake host whose model is a formula, so each expected
// result can be worked out by hand. The host and the run point at each other: the run calls the
// host for its simulations, and the host counts runs, clears and recorded runs and keeps the
// messages. A series test adds parameters, names a result variable, calls Run and then compares
// the results, the parameter histories and the host's counters. The parameter tests at the start
// need no series and use a parameter on a host of its own.
class MultipleRunTest : public ::testing::Test {
protected:
    MultipleRunTest()
    {
        host.run = &run;
        host.Add("k", 1.0);
        host.Add("x0", 2.0);
        host.Add("x", 0.0, false);
        // x' = -k x from x0, at time t.
        host.model = [](FakeMultipleRunHost& h, double t) { h.Cell("x") = h.Cell("x0") * std::exp(-h.Cell("k") * t); };
    }
    // FindParameter fills in r and c, which the new parameter needs beside the variable. The
    // returned reference stays valid when more parameters are added, because the vector holds
    // pointers and moves those, not the parameters.
    CMultipleRunParameter& AddParameter(const std::string& name, double min, double max)
    {
        int r, c;
        Variable* v = host.FindParameter(name, r, c);
        s().parameters.push_back(std::make_unique<CMultipleRunParameter>(v, name, r, c));
        s().parameters.back()->SetRange(min, max);
        return *s().parameters.back();
    }
    CMultipleRunSettings& s() { return *run.settings; }

    // The host is declared before the run since the run takes its address; on destruction the run
    // goes first, while the host still exists.
    FakeMultipleRunHost host;
    CMultipleRun run{&host};
};

// A new parameter spans half its value to either side, with a quarter of its magnitude as
// deviation: 2 gives 1 to 3 and 0.5. For -2 the ends must still come out in order, -3 to -1, and 0
// gives an empty range.
TEST(MultipleRunParameter, DefaultsFollowTheCurrentValue)
{
    struct Case {
        double value, min, max, deviation;
    } cases[] = {{2, 1, 3, 0.5}, {-2, -3, -1, 0.5}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        FakeMultipleRunHost host;
        CMultipleRunParameter p(host.Add("p", c.value), "p", -1, -1);
        EXPECT_DOUBLE_EQ(p.GetMinimum(), c.min) << c.value;
        EXPECT_DOUBLE_EQ(p.GetMaximum(), c.max) << c.value;
        EXPECT_DOUBLE_EQ(p.GetDeviation(), c.deviation) << c.value;
        EXPECT_DOUBLE_EQ(p.GetMean(), c.value);
        EXPECT_DOUBLE_EQ(p.GetNominal(), c.value);
        EXPECT_DOUBLE_EQ(p.GetPercentage(), 1.0);
    }
}

// Each SetSweepValue appends to the history, so the two sweeps leave six values in a row. Over 1
// to 100 in three steps the middle one is 1 + 99 / 2 = 50.5 when linear and 10, the geometric
// middle, when logarithmic.
TEST(MultipleRunParameter, SweepValuesLinearAndLogarithmic)
{
    FakeMultipleRunHost host;
    CMultipleRunParameter p(host.Add("p", 5), "p", 0, 0);
    p.SetRange(1, 100);
    for (int k = 0; k < 3; ++k) p.SetSweepValue(k, 3);
    p.SetLinear(0);
    for (int k = 0; k < 3; ++k) p.SetSweepValue(k, 3);
    const std::vector<double> expected{1, 50.5, 100, 1, 10, 100};
    ASSERT_EQ(p.history.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(p.history[i], expected[i], 1e-12) << i;
    // A logarithmic sweep over a range that is not positive sets nothing.
    p.SetRange(-1, 100);
    p.SetSweepValue(1, 3);
    // The size is still six: the refused step must not leave an entry that would shift the history
    // against the results.
    EXPECT_EQ(p.history.size(), expected.size());
}

// Setting a range pulls the nominal value to the nearer end: 5 becomes 3, and 0 becomes 1. A
// restricted range is cut to the full one, so 0 to 2 within 1 to 3 leaves 1 to 2.
TEST(MultipleRunParameter, RangeClampsNominalAndPercentageStaysPositive)
{
    FakeMultipleRunHost host;
    CMultipleRunParameter p(host.Add("p", 5), "p", 0, 0);
    p.SetRange(1, 3);
    EXPECT_DOUBLE_EQ(p.GetNominal(), 3);
    p.SetNominal(0);
    p.SetRange(1, 3);
    EXPECT_DOUBLE_EQ(p.GetNominal(), 1);
    p.SetRestrictedRange(0, 2);
    EXPECT_DOUBLE_EQ(p.GetRestrictedMinimum(), 1);
    EXPECT_DOUBLE_EQ(p.GetRestrictedMaximum(), 2);
    // Neither zero nor a negative percentage is kept; the parameter stands at 1 afterwards.
    for (double bad : {0.0, -3.0}) {
        p.SetPercentage(bad);
        EXPECT_DOUBLE_EQ(p.GetPercentage(), 1.0);
    }
    // SetValue writes through to the host's cell and clamps on the way, so 7 arrives as 3.
    p.SetValue(7);
    EXPECT_DOUBLE_EQ(host.Cell("p"), 3);
}

TEST(MultipleRunParameter, DrawsFollowTheirDistributions)
{
    // A fixed seed gives the same draws each time, so the statistical bounds below cannot fail by
    // chance on one run and pass on the next.
    platform::srand(1234);
    FakeMultipleRunHost host;
    CMultipleRunParameter u(host.Add("u", 0), "u", 0, 0), g(host.Add("g", 0), "g", 0, 0);
    u.SetRange(2, 5);
    g.SetRange(-1, 2);
    g.SetUniform(0);
    g.SetMean(0);
    g.SetDeviation(1);
    const int n = 40000;
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(u.DrawValue(0), 1);
        ASSERT_EQ(g.DrawValue(0), 1);
    }
    // The variance divides by n - 1, as the mean is itself estimated from the sample.
    auto moments = [](const std::vector<double>& v, double& mean, double& var) {
        mean = 0;
        for (double e : v) mean += e;
        mean /= static_cast<double>(v.size());
        var = 0;
        for (double e : v) var += (e - mean) * (e - mean);
        var /= static_cast<double>(v.size() - 1);
    };
    double mean, var;
    moments(u.history, mean, var);
    // Uniform on [2, 5]: mean 3.5, variance 9/12; five standard errors.
    EXPECT_NEAR(mean, 3.5, 5 * std::sqrt(0.75 / n));
    // The standard error of this variance is sqrt((81 / 80 - 0.75 * 0.75) / 40000), about 0.0034,
    // so 0.03 leaves about nine of them.
    EXPECT_NEAR(var, 0.75, 0.03);
    // Standard normal truncated to [-1, 2] (closed-form moments).
    auto phi = [](double x) { return std::exp(-x * x / 2) / std::sqrt(2 * M_PI); };
    auto cdf = [](double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); };
    const double z = cdf(2) - cdf(-1);
    // With z about 0.819 the mean is about 0.23 and the variance about 0.52. Clamping stray draws
    // to the ends instead of drawing again would pile them up there and give a mean near 0.075,
    // outside the bound.
    const double tmean = (phi(-1) - phi(2)) / z;
    const double tvar = 1 + (-1 * phi(-1) - 2 * phi(2)) / z - tmean * tmean;
    moments(g.history, mean, var);
    EXPECT_NEAR(mean, tmean, 5 * std::sqrt(tvar / n));
    EXPECT_NEAR(var, tvar, 0.03);
    for (double e : g.history) ASSERT_TRUE(e >= -1 && e <= 2);
}

// With both ends at 1 a gaussian draw has no width to hit, even when the mean is 1 itself. The
// draw must return 0 instead of trying forever, and a draw that fails leaves no entry in the
// history.
TEST(MultipleRunParameter, GaussianDrawGivesUpOnAnEmptyRange)
{
    FakeMultipleRunHost host;
    CMultipleRunParameter p(host.Add("p", 1), "p", 0, 0);
    p.SetRange(1, 1);
    p.SetUniform(0);
    p.SetMean(1);
    p.SetDeviation(0.5);
    EXPECT_EQ(p.DrawValue(0), 0);
    p.SetMean(3);
    EXPECT_EQ(p.DrawValue(0), 0);
    EXPECT_TRUE(p.history.empty());
}

// The two vectors hold the expected value of each parameter in each run, so their length is also
// the expected number of runs.
struct SweepCase {
    const char* name;
    int join, steps;
    std::vector<double> k, x0;  // sweep values per run
};

class SweepPattern : public MultipleRunTest, public ::testing::WithParamInterface<SweepCase> {};

// In a factorial sweep the first parameter changes fastest: with three steps, k goes through 0, 1,
// 2 for x0 = 1 before x0 moves to 2, which makes nine runs. A joined sweep moves both at once and
// makes three.
TEST_P(SweepPattern, RunsAndCriteriaFollowTheClosedForm)
{
    const SweepCase& c = GetParam();
    AddParameter("k", 0, 2);
    AddParameter("x0", 1, 3);
    s().JoinParameterVariation = c.join;
    s().Steps = c.steps;
    s().SetResultVariable("x");
    EXPECT_EQ(run.Run(), 1);
    ASSERT_EQ(run.results.size(), c.k.size());
    EXPECT_EQ(host.runs, static_cast<int>(c.k.size()));
    double sum = 0;
    for (std::size_t i = 0; i < c.k.size(); ++i) {
        EXPECT_DOUBLE_EQ(s().parameters[0]->history[i], c.k[i]) << i;
        EXPECT_DOUBLE_EQ(s().parameters[1]->history[i], c.x0[i]) << i;
        // The fake host ends its run at t = 1, so the factor is exp(-k) with no time in it. Result
        // i must belong to history entry i of both parameters.
        EXPECT_NEAR(run.results[i], c.x0[i] * std::exp(-c.k[i]), 1e-15) << i;
        sum += run.results[i];
    }
    EXPECT_EQ(run.GetProgressPercentage(), 100);
    EXPECT_NEAR(run.GetMeanResult(), sum / static_cast<double>(c.k.size()), 1e-15);
    // The values of before the series are back.
    EXPECT_DOUBLE_EQ(host.Cell("k"), 1);
    EXPECT_DOUBLE_EQ(host.Cell("x0"), 2);
    // Every run but the last was removed again, and nothing else.
    EXPECT_EQ(host.recorded, 1);
}

// The last argument turns the name of each case into the suffix of its test name, so names must be
// unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Sweeps, SweepPattern,
    ::testing::Values(SweepCase{"Factorial", 0, 3, {0, 1, 2, 0, 1, 2, 0, 1, 2}, {1, 1, 1, 2, 2, 2, 3, 3, 3}},
                      SweepCase{"Joined", 1, 3, {0, 1, 2}, {1, 2, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

// A series of no steps counts as done, not as failed: Run returns 1 without a simulation, and the
// progress is -1 instead of a share of zero runs.
TEST_F(MultipleRunTest, NoStepsNoRunsNoProgress)
{
    AddParameter("k", 0, 2);
    s().SetResultVariable("x");
    s().Steps = 0;
    EXPECT_EQ(run.Run(), 1);
    EXPECT_EQ(host.runs, 0);
    EXPECT_EQ(run.GetProgressPercentage(), -1);
}

// Three parameters of 2000000 steps make 8e18 runs, far beyond a 32-bit count. The series must be
// refused with one error before the first simulation, not started with a count that has wrapped
// around.
TEST_F(MultipleRunTest, HugeFactorialSeriesIsRefused)
{
    for (int i = 0; i < 3; ++i) AddParameter("k", 0, 2);
    s().SetResultVariable("x");
    s().JoinParameterVariation = 0;
    s().Steps = 2000000;
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(host.runs, 0);
    ASSERT_EQ(host.errors.size(), 1u);
}

// Of ten runs the first nine are cleared as the series goes on and the last one stays, so five
// earlier runs become six. Clearing everything would also drop the user's runs.
TEST_F(MultipleRunTest, RecordedRunsBeforeTheSeriesSurvive)
{
    host.recorded = 5;  // the user's earlier runs
    AddParameter("k", 0, 2);
    s().SetResultVariable("x");
    s().Steps = 10;
    EXPECT_EQ(run.Run(), 1);
    EXPECT_EQ(host.clears, 9);
    EXPECT_EQ(host.recorded, 6);
    // Without drawing, a second series leaves the number of recorded runs as it was.
    s().DrawDuringSimulation = 0;
    EXPECT_EQ(run.Run(), 1);
    EXPECT_EQ(host.recorded, 6);
}

// An exception in the fifth run leaves the counter at 4 and the series unfinished, and the next
// Run goes on from there. Grid index 4 is k step 1 and x0 step 1, so the first resumed result is 2
// exp(-1); index 8 gives 3 exp(-2). The results then hold the five resumed runs and not the
// earlier four.
TEST_F(MultipleRunTest, InterruptedSweepResumesWhereItStopped)
{
    AddParameter("k", 0, 2);
    AddParameter("x0", 1, 3);
    s().JoinParameterVariation = 0;
    s().Steps = 3;
    s().SetResultVariable("x");
    host.throwAtRun = 5;
    EXPECT_THROW(run.Run(), const char*);
    EXPECT_EQ(run.GetRunCounter(), 4);
    EXPECT_EQ(run.finished, 0);
    host.throwAtRun = 0;
    EXPECT_EQ(run.Run(), 1);
    // Runs 4 to 8 of the grid; the saved values are those of before the
    // first attempt.
    ASSERT_EQ(run.results.size(), 5u);
    EXPECT_NEAR(run.results[0], 2 * std::exp(-1.0), 1e-15);
    EXPECT_NEAR(run.results[4], 3 * std::exp(-2.0), 1e-15);
    EXPECT_DOUBLE_EQ(host.Cell("k"), 1);
}

// Unlike an exception, a run that reports failure closes the series: finished is 1, so there is
// nothing to resume. Five steps over 0 to 2 are 0.5 apart, and the two good runs had k at 0 and
// 0.5.
TEST_F(MultipleRunTest, FailedRunEndsTheSweepAndRestores)
{
    AddParameter("k", 0, 2);
    s().SetResultVariable("x");
    s().Steps = 5;
    host.failAtRun = 3;
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(run.GetSeriesEnd(), 3);
    // The failed run (k = 2 * 2 / 4) is no result; k has its value of before.
    EXPECT_EQ(run.results.size(), 2u);
    EXPECT_EQ(s().parameters[0]->history, (std::vector<double>{0.0, 0.5}));
    EXPECT_DOUBLE_EQ(host.Cell("k"), 1.0);
    EXPECT_EQ(run.finished, 1);
}

// The model overwrites the initial states in each run, so they can be 1 and 2 at the end only if
// the series saved them beforehand and put them back. The host counts one copy for each of the
// three runs.
TEST_F(MultipleRunTest, CopyFromStatesRestoresTheInitialStates)
{
    host.initialStates = {1, 2};
    s().SetResultVariable("x");
    s().CopyFromStates = 1;
    s().Steps = 3;
    host.model = [](FakeMultipleRunHost& h, double) { h.initialStates = {9, 9}; };
    EXPECT_EQ(run.Run(), 1);
    EXPECT_EQ(host.copies, 3);
    EXPECT_EQ(host.initialStates, (std::vector<double>{1, 2}));
}

TEST_F(MultipleRunTest, StatisticsOfResultsAndParameters)
{
    s().SetResultVariable("x");
    AddParameter("k", 0, 10);
    // Results and history are set by hand, so the statistics are tested without a series. The
    // smallest value occurs twice, and the first of the two, index 1, is reported.
    run.results = {3, 1, 1, 2};
    s().parameters[0]->history = {1, 2, 3, 4};
    EXPECT_EQ(run.IndexOfMinimumResult(), 1);
    EXPECT_EQ(run.IndexOfMaximumResult(), 0);
    EXPECT_DOUBLE_EQ(run.GetMeanResult(), 1.75);
    // The two deviations use different divisors. The squared distances of the results add up to
    // 2.75 and are divided by n - 1 = 3; those of the parameter add up to 5 and are divided by n =
    // 4, which gives 1.25.
    EXPECT_DOUBLE_EQ(run.GetResultDeviation(), std::sqrt(2.75 / 3));
    EXPECT_DOUBLE_EQ(run.GetParameterMean(0), 2.5);
    EXPECT_DOUBLE_EQ(run.GetParameterDeviation(0), std::sqrt(1.25));
    // There is no parameter 1 here; the answer is 0, not a read past the end.
    EXPECT_DOUBLE_EQ(run.GetParameterDeviation(1), 0.0);
    // With Minimize off the optimum is the largest result, 3 at index 0.
    s().Minimize = 0;
    EXPECT_EQ(run.IndexOfOptimumResult(), 0);
    // Runs are selected by their parameter value, ends included: of 1, 2, 3, 4 the values 2 and 3
    // lie within the range, at indices 1 and 2.
    s().parameters[0]->SetRestrictedRange(2, 3);
    run.SelectRestrictedRuns();
    EXPECT_EQ(run.selectedRuns, (std::vector<int>{1, 2}));
    // A single result has no n - 1 to divide by, so its deviation is defined as 0.
    run.results = {5};
    EXPECT_DOUBLE_EQ(run.GetResultDeviation(), 0.0);
    s().resultVariable = nullptr;
    EXPECT_EQ(run.IndexOfMinimumResult(), -1);
}

TEST_F(MultipleRunTest, ResultNameAndFoldedType)
{
    s().SetResultVariable("x");
    EXPECT_EQ(run.GetResultName(), "x");
    // Once a compare value is subtracted the result is no longer the plain variable, so it loses
    // the variable's name.
    s().CompareValue = 2.5;
    EXPECT_EQ(run.GetResultName(), "Result");
    // The table is indexed by run type and needs one entry for each type below RunTypeCount, or
    // the loop reads past its end. A type outside the table folds to -1.
    const int folded[] = {0, 1, 1, 2, 1, 3, 1, 1, 1, 2, 3};
    for (int t = 0; t < RunTypeCount; ++t) {
        s().runType = t;
        EXPECT_EQ(run.GetFoldedType(), folded[t]) << t;
    }
    s().runType = 11;
    EXPECT_EQ(run.GetFoldedType(), -1);
}

struct CriterionCase {
    const char* name;
    int usage;
    double start;
    double expected;
};

class CriterionSum : public MultipleRunTest, public ::testing::WithParamInterface<CriterionCase> {};

// With y = t the outputs are 0.1, 0.2 and 0.3. The sums are 0.6 and, squared, 0.01 + 0.04 + 0.09 =
// 0.14; the integrals weigh each term with the step before it, 0.1, which gives 0.06 and 0.014.
TEST_P(CriterionSum, EulerSumsOverTheOutputSteps)
{
    const CriterionCase& c = GetParam();
    host.Add("time", 0, false);
    host.Add("y", 0, false);
    // y = t; output every 0.1 from the start to start + 0.3.
    host.model = [](FakeMultipleRunHost& h, double t) { h.Cell("y") = t; };
    host.startTime = c.start;
    host.outputTimes = {c.start + 0.1, c.start + 0.2, c.start + 0.3};
    s().SetResultVariable("y");
    s().ResultVarUsage = c.usage;
    s().Steps = 1;
    EXPECT_EQ(run.Run(), 1);
    ASSERT_EQ(run.results.size(), 1u);
    EXPECT_NEAR(run.results[0], c.expected, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Usages, CriterionSum,
                         ::testing::Values(CriterionCase{"SumAbs", 1, 0, 0.6}, CriterionCase{"SumSquare", 2, 0, 0.14},
                                           CriterionCase{"IntegralAbs", 3, 0, 0.06},
                                           CriterionCase{"IntegralSquare", 4, 0, 0.014},
                                           // From start 10: each term weighs 0.1, not the first 10.1.
                                           CriterionCase{"IntegralAbsLateStart", 3, 10, 0.1 * (10.1 + 10.2 + 10.3)}),
                         [](const auto& info) { return std::string(info.param.name); });

// The square of the constant is 4, and three steps of 0.1 make 4 * 0.3 = 1.2.
TEST_F(MultipleRunTest, IntegralOfAConstantResult)
{
    host.Add("time", 0, false);
    host.model = [](FakeMultipleRunHost& h, double) { h.Cell("x") = 2; };
    host.outputTimes = {0.1, 0.2, 0.3};
    s().SetResultVariable("x");
    s().ResultVarUsage = 4;
    s().Steps = 1;
    run.Run();
    EXPECT_NEAR(run.results[0], 1.2, 1e-12);
    // A compare variable named but missing: the series is not started, as
    // the experiment reader refuses such a name.
    s().ResultVarUsage = 1;
    s().UseCompareValue = 0;
    s().SetCompareVariable("missing");
    EXPECT_EQ(run.Run(), 0);
    // The refused series also empties the results, so the value of the first series cannot be
    // taken for one of the second.
    EXPECT_TRUE(run.results.empty());
    ASSERT_FALSE(host.errors.empty());
    EXPECT_EQ(host.errors.back(),
              "The multiple run is not started: the experiment names 'missing', which the model does not have");
}

// The default usage takes the value at the end of the run, 2 exp(-1), and subtracts the reference
// from it.
TEST_F(MultipleRunTest, EndValueMinusCompareValueOrVariable)
{
    host.Add("c", 0.5, false);
    s().SetResultVariable("x");
    s().Steps = 1;
    s().CompareValue = 0.25;
    run.Run();
    EXPECT_NEAR(run.results[0], 2 * std::exp(-1.0) - 0.25, 1e-15);
    // The compare value of 0.25 is still set but must now be ignored: the variable c supplies 0.5
    // instead.
    s().UseCompareValue = 0;
    s().SetCompareVariable("c");
    run.Run();
    EXPECT_NEAR(run.results[0], 2 * std::exp(-1.0) - 0.5, 1e-15);
}

// Each series has a run object of its own, so neither history nor counter carries over, and with
// the same seed both must give identical results.
TEST_F(MultipleRunTest, MonteCarloWithAFixedSeedIsReproducible)
{
    host.Add("y", 0, false);
    host.model = [](FakeMultipleRunHost& h, double) { h.Cell("y") = 3 * h.Cell("k"); };
    auto series = [&] {
        CMultipleRun mc(&host);
        platform::srand(77);  // after the run's own seeding from the clock
        int r, c;
        mc.settings->parameters.push_back(
            std::make_unique<CMultipleRunParameter>(host.FindParameter("k", r, c), "k", r, c));
        mc.settings->parameters[0]->SetRange(1, 2);
        mc.settings->SetResultVariable("y");
        mc.settings->runType = MonteCarloRunType;
        mc.settings->Steps = 2000;
        EXPECT_EQ(mc.Run(), 1);
        EXPECT_EQ(mc.GetProgressPercentage(), 100);
        return mc.results;
    };
    const std::vector<double> a = series(), b = series();
    EXPECT_EQ(a, b);
    // y = 3 k with k uniform on [1, 2]: y uniform on [3, 6]; chi-square of
    // ten equal bins against the 1 % critical value (21.67, 9 d.o.f.).
    std::vector<int> bins(10, 0);
    for (double y : a) {
        ASSERT_TRUE(y >= 3 && y <= 6);
        // A y of exactly 6 would land in bin 10, one past the end, so the index is capped at 9.
        // With 2000 runs each bin expects 200.
        ++bins[std::min(9, static_cast<int>((y - 3) / 0.3))];
    }
    double chi = 0;
    for (int count : bins) chi += (count - 200.0) * (count - 200.0) / 200.0;
    EXPECT_LT(chi, 21.67);
}

// Here the seed is left to the run itself. A seed made of nothing but the clock in whole seconds
// would give both series the same eight values.
TEST_F(MultipleRunTest, MonteCarloSeriesStartedTogetherDrawDifferentSamples)
{
    host.Add("y", 0, false);
    host.model = [](FakeMultipleRunHost& h, double) { h.Cell("y") = h.Cell("k"); };
    auto series = [&] {
        CMultipleRun mc(&host);  // seeded by itself
        int r, c;
        mc.settings->parameters.push_back(
            std::make_unique<CMultipleRunParameter>(host.FindParameter("k", r, c), "k", r, c));
        mc.settings->parameters[0]->SetRange(1, 2);
        mc.settings->SetResultVariable("y");
        mc.settings->runType = MonteCarloRunType;
        mc.settings->Steps = 8;
        EXPECT_EQ(mc.Run(), 1);
        return mc.results;
    };
    // Well within one second of each other.
    const std::vector<double> a = series(), b = series();
    ASSERT_EQ(a.size(), 8u);
    EXPECT_NE(a, b);
}

// A gaussian mean of 5 lies outside 0 to 2, so the draw for the first run fails. The series stops
// before simulating anything, and the error names the variable.
TEST_F(MultipleRunTest, MonteCarloReportsADrawItCannotMake)
{
    AddParameter("k", 0, 2);
    s().parameters[0]->SetUniform(0);
    s().parameters[0]->SetMean(5);
    s().SetResultVariable("x");
    s().runType = MonteCarloRunType;
    s().Steps = 5;
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(host.runs, 0);
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0], "Cannot find appropriate value for variable \"k\"");
    s().SetResultVariable("");
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(host.errors.back(), "The multiple run is not started: No Optimization Variable Chosen");
}

// Each parameter gets two runs, first lowered and then raised by its percentage, so parameter p
// owns results 2p and 2p + 1. The nominal run is kept in nominalResult and is not among the six.
TEST_F(MultipleRunTest, SensitivityMatchesFiniteDifferencesOfTheClosedForm)
{
    host.Add("z", 10, true);
    AddParameter("k", 0, 2);
    AddParameter("x0", 1, 3);
    AddParameter("z", 0, 20);
    s().SetResultVariable("x");
    s().runType = SensitivityRun;
    EXPECT_EQ(run.Run(), 1);
    ASSERT_EQ(run.results.size(), 6u);
    EXPECT_EQ(run.GetRunCounter(), 6);
    EXPECT_EQ(run.GetProgressPercentage(), 100);
    EXPECT_NEAR(run.nominalResult, 2 * std::exp(-1.0), 1e-15);
    // z at 1 %: 9.9 and 10.1; the others recorded at their values.
    EXPECT_DOUBLE_EQ(s().parameters[2]->history[4], 9.9);
    EXPECT_DOUBLE_EQ(s().parameters[2]->history[5], 10.1);
    EXPECT_DOUBLE_EQ(s().parameters[0]->history[4], 1.0);
    // d x / d k = -T x0 e^{-kT}, d x / d x0 = e^{-kT} (T = 1), d x / d z = 0.
    const double dk = (run.results[1] - run.results[0]) / 0.02, dx0 = (run.results[3] - run.results[2]) / 0.04;
    // The central difference in k is off by about h * h / 6 times the third derivative, some
    // 1.2e-5 for h = 0.01. The model is linear in x0, so there the bound can be as tight as 1e-9.
    EXPECT_NEAR(dk, -2 * std::exp(-1.0), 1e-4);
    EXPECT_NEAR(dx0, std::exp(-1.0), 1e-9);
    EXPECT_DOUBLE_EQ(run.results[4], run.results[5]);
    EXPECT_DOUBLE_EQ(host.Cell("z"), 10);
}

// The field before is the value k has when the series starts, which must differ from the nominal
// value in some cases to tell the two apart.
struct SensitivityCase {
    const char* name;
    double before, nominal, min, max, mean, percentage;
    // The values of k in its two runs.
    double low, high;
    bool warns;
};

class SensitivityAroundTheNominal : public MultipleRunTest,
                                    public ::testing::WithParamInterface<SensitivityCase> {};

// The runs of each parameter move it around the value of the nominal run,
// not around the value it had before the series; the next parameter's
// runs have it at its nominal value again.
TEST_P(SensitivityAroundTheNominal, MovesEachParameterAroundItsNominalValue)
{
    const SensitivityCase& c = GetParam();
    host.Cell("k") = c.before;
    CMultipleRunParameter& k = AddParameter("k", c.min, c.max);
    k.SetMean(c.mean);
    k.SetDeviation(0);
    // The nominal value is set after the range, since setting a range would clamp it.
    k.SetNominal(c.nominal);
    k.SetPercentage(c.percentage);
    AddParameter("x0", 1, 3);  // nominal 2, its value
    s().SetResultVariable("x");
    s().runType = SensitivityRun;
    EXPECT_EQ(run.Run(), 1);
    ASSERT_EQ(run.results.size(), 4u);
    const auto& kh = s().parameters[0]->history;
    // The history has an entry for each run of the series, also for the two in which x0 moves, so
    // k's own runs are entries 0 and 1.
    ASSERT_EQ(kh.size(), 4u);
    EXPECT_DOUBLE_EQ(kh[0], c.low);
    EXPECT_DOUBLE_EQ(kh[1], c.high);
    EXPECT_DOUBLE_EQ(kh[2], c.nominal);
    EXPECT_DOUBLE_EQ(kh[3], c.nominal);
    // x = x0 e^{-k} at t = 1.
    EXPECT_DOUBLE_EQ(run.nominalResult, 2 * std::exp(-c.nominal));
    EXPECT_DOUBLE_EQ(run.results[0], 2 * std::exp(-c.low));
    EXPECT_DOUBLE_EQ(run.results[1], 2 * std::exp(-c.high));
    EXPECT_DOUBLE_EQ(run.results[2], 1.98 * std::exp(-c.nominal));
    EXPECT_DOUBLE_EQ(run.results[3], 2.02 * std::exp(-c.nominal));
    EXPECT_DOUBLE_EQ(host.Cell("k"), c.before);
    const std::string warning = "Warning: The sensitivity to \"k\" cannot be taken: its nominal value, mean, deviation "
                                "and range are all 0, and no percentage of 0 moves it; its two runs are made at 0: dy "
                                "is 0 and the sensitivity undetermined";
    EXPECT_EQ(host.infos, c.warns ? std::vector<std::string>{warning} : std::vector<std::string>{});
    EXPECT_TRUE(host.errors.empty());
}

// In the first case 10 percent of the nominal 0.2 is 0.02, hence 0.18 and 0.22. With a nominal
// value of 0 the step is 10 percent of the mean 0.5, hence -0.05 and 0.05.
INSTANTIATE_TEST_SUITE_P(
    Cases, SensitivityAroundTheNominal,
    ::testing::Values(SensitivityCase{"NominalBelowTheValueBefore", 0.5, 0.2, 0.1, 0.5, 0.3, 10, 0.18, 0.22, false},
                      SensitivityCase{"NominalAboveTheValueBefore", 0.1, 0.4, 0.1, 0.5, 0.3, 5, 0.38, 0.42, false},
                      SensitivityCase{"NominalIsTheValueBefore", 0.3, 0.3, 0.1, 0.5, 0.3, 10, 0.27, 0.33, false},
                      // A nominal value of 0 moves by the percentage of the mean.
                      SensitivityCase{"NominalZeroMovesByTheMean", 0.5, 0, -1, 1, 0.5, 10, -0.05, 0.05, false},
                      SensitivityCase{"NothingToTakeAPercentageOf", 0.5, 0, 0, 0, 0, 10, 0, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The host simulates once, yet a single tolerance series has four results, two for each parameter,
// so these do not come from runs of their own. The other two types leave no results.
TEST_F(MultipleRunTest, ToleranceTypesWithoutSimulation)
{
    AddParameter("k", 0, 2);
    AddParameter("x0", 1, 3);
    s().SetResultVariable("x");
    s().runType = SingleToleranceRun;
    EXPECT_EQ(run.Run(), 1);
    EXPECT_EQ(host.runs, 1);
    EXPECT_EQ(run.results.size(), 4u);
    EXPECT_EQ(run.GetProgressPercentage(), -1);
    for (int type : {MultipleToleranceRun, AllocationRun}) {
        s().runType = type;
        // The host's counter goes on over several series, so it is reset before each.
        host.runs = 0;
        EXPECT_EQ(run.Run(), 1);
        EXPECT_EQ(host.runs, 1);
        EXPECT_TRUE(run.results.empty());
    }
}

// The mean lies outside 0.5 to 1.5, so twenty results without an error show that the gaussian
// setting is passed over for this type.
TEST_F(MultipleRunTest, ToleranceVarianceDrawsUniformly)
{
    AddParameter("k", 0.5, 1.5);
    s().parameters[0]->SetUniform(0);
    s().parameters[0]->SetMean(5);  // a gaussian draw would fail
    s().SetResultVariable("x");
    s().runType = ToleranceVarianceRun;
    s().Steps = 20;
    EXPECT_EQ(run.Run(), 1);
    EXPECT_EQ(run.results.size(), 20u);
    EXPECT_TRUE(host.errors.empty());
}

TEST_F(MultipleRunTest, UnknownRunTypeRunsNothing)
{
    s().runType = 42;
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(host.runs, 0);
}

// The counts of all bars must add up to 50 in both histograms, so a value at the edge of the range
// may be neither dropped nor counted twice.
TEST_F(MultipleRunTest, MonteCarloHistogramsCountEveryRun)
{
    AddParameter("k", 0, 2);
    s().SetResultVariable("x");
    s().runType = MonteCarloRunType;
    s().Steps = 50;
    const int results = run.CreateHistogram(), values = run.CreateHistogram();
    ASSERT_GE(results, 0);
    run.SetHistogram(0, results);
    run.SetHistogram(1, values);
    ASSERT_EQ(run.Run(), 1);
    for (int plot : {results, values}) {
        auto* h = dynamic_cast<Histogram*>(GetGraphPlot(plot));
        ASSERT_NE(h, nullptr);
        h->ComputeBars();
        int sum = 0;
        for (int c : h->Counts()) sum += c;
        EXPECT_EQ(sum, 50) << plot;
    }
    // Clearing removes the plot itself, and the next series must run with that histogram gone.
    run.ClearHistogram(1, values);
    EXPECT_EQ(GetGraphPlot(values), nullptr);
    EXPECT_EQ(run.Run(), 1);
}

}  // namespace
