// The optimisation driver of a multiple run: a model fit to data made with
// known parameters by every method, maximising, pre-runs and failed runs.
#include <gtest/gtest.h>

#include <cmath>

#include "simulator/multirun/optimcore.h"
#include "simulator/tests/multiruntest.h"

namespace {

class OptimizationDriver : public ::testing::Test {
protected:
    OptimizationDriver()
    {
        host.run = &run;
        host.Add("a", 1.0);
        host.Add("b", 1.0);
        host.Add("time", 0, false);
        host.Add("y", 0, false);
        host.Add("data", 0, false);
        for (int i = 1; i <= 20; ++i) host.outputTimes.push_back(0.1 * i);
        // y = a e^{-b t}; the data were made with a = 2.5, b = 0.8.
        host.model = [](FakeMultipleRunHost& h, double t) {
            h.Cell("y") = h.Cell("a") * std::exp(-h.Cell("b") * t);
            h.Cell("data") = 2.5 * std::exp(-0.8 * t);
        };
        Add("a", 0, 5);
        Add("b", 0, 2);
        s().SetResultVariable("y");
        s().UseCompareValue = 0;
        s().SetCompareVariable("data");
        s().ResultVarUsage = 2;
        s().runType = CurveFitRun;
        s().Tolerance = 0.001;
    }
    void Add(const std::string& name, double min, double max)
    {
        int r, c;
        s().parameters.push_back(std::make_unique<CMultipleRunParameter>(host.FindParameter(name, r, c), name, r, c));
        s().parameters.back()->SetRange(min, max);
    }
    CMultipleRunSettings& s() { return *run.settings; }

    FakeMultipleRunHost host;
    CMultipleRun run{&host};
};

class FitByMethod : public OptimizationDriver, public ::testing::WithParamInterface<int> {};

TEST_P(FitByMethod, RecoversTheParametersOfTheData)
{
    s().optimizationMethod = GetParam();
    // Plain Newton steps need a positive definite Hessian at the start.
    if (GetParam() == NewtonRaphsonMethod)
        for (auto& p : s().parameters) p->SetNominal(p->GetName() == "a" ? 2.0 : 0.6);
    EXPECT_EQ(run.Run(), 1);
    // The final run is made at the optimum; the model then gets the values
    // of before the series back.
    const std::size_t last = run.results.size() - 1;
    const double tolerance = GetParam() == ContinuousDescentMethod || GetParam() == SteepestDescentMethod ? 0.05 : 0.01;
    EXPECT_NEAR(s().parameters[0]->history[last], 2.5, tolerance);
    EXPECT_NEAR(s().parameters[1]->history[last], 0.8, tolerance);
    EXPECT_LT(run.results[last], 1e-3);
    EXPECT_EQ(run.GetRunCounter(), static_cast<int>(run.results.size()));
    EXPECT_EQ(run.GetProgressPercentage(), -1);
    EXPECT_DOUBLE_EQ(host.Cell("a"), 1.0);
    // Every kept run stays recorded: the start and the final run.
    EXPECT_EQ(host.recorded, 2);
}

INSTANTIATE_TEST_SUITE_P(Methods, FitByMethod, ::testing::Range(0, kMethodCount),
                         [](const auto& info) { return std::string(kMethodKeywords[info.param]); });

TEST_F(OptimizationDriver, MaximisingKeepsTheSignOfTheResults)
{
    // Maximise -(a - 3)^2 at the end.
    host.model = [](FakeMultipleRunHost& h, double) { h.Cell("y") = -std::pow(h.Cell("a") - 3, 2); };
    s().parameters.pop_back();
    s().ResultVarUsage = 0;
    s().UseCompareValue = 1;
    s().Minimize = 0;
    EXPECT_EQ(run.Run(), 1);
    EXPECT_NEAR(s().parameters[0]->history.back(), 3, 1e-3);
    for (double r : run.results) EXPECT_LE(r, 0);
    EXPECT_EQ(run.IndexOfOptimumResult(), run.IndexOfMaximumResult());
}

TEST_F(OptimizationDriver, SweepPreRunStartsFromTheBestRun)
{
    s().ActionBeforeOptimization = 1;
    s().JoinParameterVariation = 0;
    s().Steps = 5;
    s().optimizationMethod = SteepestDescentMethod;
    host.failAtRun = 27;  // the second evaluation after the 25 sweep runs
    EXPECT_EQ(run.Run(), 0);
    // Start point: the grid point (2.5, 1.0) of the sweep.
    ASSERT_GE(s().parameters[0]->history.size(), 26u);
    EXPECT_DOUBLE_EQ(s().parameters[0]->history[25], 2.5);
    EXPECT_DOUBLE_EQ(s().parameters[1]->history[25], 1.0);
}

TEST_F(OptimizationDriver, FailedRunEndsTheMethodAndTheSeries)
{
    s().optimizationMethod = BfgsMethod;
    host.failAtRun = 4;
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(run.GetSeriesEnd(), 3);
    // Start run, method start, one gradient run, the failed one; no final
    // run, and the failed one is no result.
    EXPECT_EQ(host.runs, 4);
    EXPECT_EQ(run.results.size(), 3u);
    EXPECT_EQ(s().parameters[0]->history.size(), 3u);
    EXPECT_DOUBLE_EQ(host.Cell("a"), 1.0);
}

TEST_F(OptimizationDriver, StopRequestEndsTheMethodAndTheSeries)
{
    s().optimizationMethod = DfpMethod;
    host.model = [this](FakeMultipleRunHost& h, double) {
        h.Cell("y") = h.Cell("a");
        if (h.runs == 3) run.StopOptimization();
    };
    s().ResultVarUsage = 0;
    s().UseCompareValue = 1;
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(run.GetSeriesEnd(), 4);
    // No run after the stop, not even the final one.
    EXPECT_EQ(host.runs, 3);
}

// The perpendicular search creeps along Rosenbrock's curved valley and does
// not reach its minimum (1, 1) within the tolerance 1e-6, checks and
// resumes included: the series ends saying so, after its final run at the
// best point found, with the run end of a failed series.
TEST_F(OptimizationDriver, AMethodThatDoesNotConvergeSaysSo)
{
    host.model = [](FakeMultipleRunHost& h, double) {
        const double a = h.Cell("a"), b = h.Cell("b");
        h.Cell("y") = 100 * std::pow(b - a * a, 2) + std::pow(1 - a, 2);
    };
    for (auto& p : s().parameters) p->SetRange(-2, 2);
    s().parameters[0]->SetNominal(-1.2);
    s().parameters[1]->SetNominal(1);
    s().ResultVarUsage = 0;
    s().UseCompareValue = 1;
    s().CompareValue = 0;
    s().runType = OptimizationRun;
    s().Tolerance = 1e-6;
    s().optimizationMethod = PerpendicularSearchMethod;
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(run.GetSeriesEnd(), 3);
    ASSERT_FALSE(host.errors.empty());
    EXPECT_EQ(host.errors.back(), "The optimization did not converge: its method found no minimum within the "
                                  "tolerance 1e-06; the final run is at the best point it found");
    // The final run is kept, at the best point found.
    EXPECT_EQ(host.recorded, 2);
    EXPECT_NEAR(s().parameters[0]->history.back(), 1, 0.05);
    EXPECT_LT(run.results.back(), 0.05);
    EXPECT_DOUBLE_EQ(host.Cell("a"), 1.0);
    // The same method reaches the minimum at a tolerance it can meet.
    host.errors.clear();
    s().Tolerance = 1e-3;
    EXPECT_EQ(run.Run(), 1);
    EXPECT_TRUE(host.errors.empty());
    EXPECT_NEAR(s().parameters[0]->history.back(), 1, 4e-3);
    EXPECT_NEAR(s().parameters[1]->history.back(), 1, 4e-3);
}

TEST_F(OptimizationDriver, WithoutResultVariableNothingRuns)
{
    s().SetResultVariable("");
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(host.runs, 0);
    s().SetResultVariable("y");
    s().optimizationMethod = 9;
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(host.runs, 0);
}

TEST_F(OptimizationDriver, ToleranceMustBePositive)
{
    for (double bad : {0.0, -1.0, std::nan("")}) {
        s().Tolerance = bad;
        EXPECT_EQ(run.Run(), 0);
        EXPECT_EQ(host.runs, 0);
    }
    EXPECT_EQ(host.errors.size(), 3u);
}

TEST_F(OptimizationDriver, TrialPointsOutsideTheRangeAreClamped)
{
    std::vector<double> nan{std::nan(""), 1};
    double v = 0;
    EXPECT_TRUE(run.EvaluateCriterion(v, nan, 0));
    EXPECT_DOUBLE_EQ(nan[0], 1.0);  // the nominal value
    std::vector<double> x{7, -1};
    double value = 0;
    EXPECT_TRUE(run.EvaluateCriterion(value, x, 0));
    EXPECT_EQ(x, (std::vector<double>{5, 0}));
    EXPECT_DOUBLE_EQ(host.Cell("a"), 5);
}

}  // namespace
