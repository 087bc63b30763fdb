// The worked multiple runs of docs/model-files.md, read from the page and run
// as written there: a sweep, a Monte Carlo series and an optimisation of the
// cooling body, each against the closed form T(10) = 20 + 70 e^(-10 k), with
// the statistics the exports return.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/tests/testdata.h"
#include "simulator/model/runend.h"
#include "simulator/multirun/multirunexports.h"
#include "multirunfilestest.h"
#include "simulatortest.h"
#include "testfiles.h"

namespace {

std::atomic<int> finished{0};
void Finished() { ++finished; }

double EndTemperature(double k) { return 20 + 70 * std::exp(-10 * k); }

std::string SourceText(const char* relative)
{
    return testfiles::ReadAll((testdata::Folder("..") / relative).string());
}

// The indented code blocks of the page's section `heading`, without their
// indentation.
std::vector<std::string> CodeBlocks(const std::string& page, const std::string& heading)
{
    std::vector<std::string> blocks;
    std::istringstream in(page);
    std::string line, block;
    bool inSection = false;
    while (std::getline(in, line)) {
        if (line.rfind("### ", 0) == 0) inSection = line == heading;
        const bool code = inSection && line.rfind("    ", 0) == 0;
        if (code) block += line.substr(4) + "\n";
        if (!code && !block.empty()) {
            blocks.push_back(block);
            block.clear();
        }
    }
    if (!block.empty()) blocks.push_back(block);
    return blocks;
}

class DocumentedMultipleRuns : public simtest::MultipleRunFilesTest {
protected:
    void SetUp() override
    {
        MultipleRunFilesTest::SetUp();
        const std::string page = SourceText("docs/model-files.md");
        for (const std::string& b : CodeBlocks(page, "### Multiple runs")) {
            if (b.rfind("Model coolfit", 0) == 0) modelText = b;
            if (b.rfind("[Multiple Run Specifications]", 0) == 0) sections.push_back(b);
        }
        // cooling.exp without its [Export Data].
        const std::string cooling = SourceText("docs/examples/cooling.exp");
        base = cooling.substr(0, cooling.find("[Export Data]"));
    }
    // Loads the model with the experiment of the section and runs the series.
    void RunSeries(const std::string& section)
    {
        ASSERT_TRUE(LoadFiles("coolfit", modelText, base + section + "\n"));
        ASSERT_EQ(GetUnmatchedExperimentNames(model), 0);
        InitializeSimulatorTime(sim, GetStartTime(sim), GetFinishTime(sim));
        finished = 0;
        StartMultipleRunSimulation(model, &Finished);
        ASSERT_TRUE(simtest::WaitFor([] { return finished.load() != 0; }));
        EXPECT_EQ(*GetMemorySpace(model, "k"), 0.5) << "the value of before the series";
    }
    const std::vector<double>& KHistory() { return Run().settings->parameters.at(0)->history; }

    std::string modelText, base;
    std::vector<std::string> sections;
};

// Runge-Kutta 4 at 0.05 errs by about 1e-6 in T(10).
constexpr double kRungeKutta = 1e-5;

TEST_F(DocumentedMultipleRuns, ThePageHoldsTheModelAndThreeSections)
{
    EXPECT_NE(modelText, "");
    EXPECT_EQ(sections.size(), 3u);
}

TEST_F(DocumentedMultipleRuns, SweepAndItsStatistics)
{
    ASSERT_EQ(sections.size(), 3u);
    ASSERT_NO_FATAL_FAILURE(RunSeries(sections[0]));
    EXPECT_EQ(GetMulrunType(model), 0);
    const std::vector<double> k = {0.1, 0.2, 0.3, 0.4, 0.5};
    ASSERT_EQ(Run().results.size(), k.size());
    double mean = 0;
    for (std::size_t i = 0; i < k.size(); ++i) {
        EXPECT_NEAR(KHistory()[i], k[i], 1e-15) << i;
        EXPECT_NEAR(Run().results[i], EndTemperature(k[i]), kRungeKutta) << i;
        mean += EndTemperature(k[i]) / 5;
    }
    double squares = 0;
    for (double kv : k) squares += std::pow(EndTemperature(kv) - mean, 2);
    EXPECT_NEAR(GetMulrunMinResultVariableValue(model), EndTemperature(0.5), kRungeKutta);
    EXPECT_NEAR(GetMulrunMaxResultVariableValue(model), EndTemperature(0.1), kRungeKutta);
    EXPECT_NEAR(GetNthMulrunMinResultParameterValue(model, 0), 0.5, 1e-15);
    EXPECT_NEAR(GetNthMulrunMaxResultParameterValue(model, 0), 0.1, 1e-15);
    EXPECT_NEAR(GetMulrunMeanResultVariableValue(model), mean, kRungeKutta);
    // The criteria's deviation over n - 1, the parameter's over n; the
    // figures the page gives.
    EXPECT_NEAR(GetMulrunDeviationResultVariableValue(model), std::sqrt(squares / 4), kRungeKutta);
    EXPECT_NEAR(GetMulrunDeviationResultVariableValue(model), 10.4814, 1e-4);
    EXPECT_NEAR(mean, 28.0928, 1e-4);
    EXPECT_NEAR(GetNthMulrunMeanResultParameterValue(model, 0), 0.3, 1e-15);
    EXPECT_NEAR(GetNthMulrunDeviationResultParameterValue(model, 0), std::sqrt(0.02), 1e-15);
}

// With CopyFromStates each run of the sweep starts from the temperature the
// run before ended at: T0 = 90, then T(10) = 20 + (T0 - 20) e^(-10 k) with
// k = 0.1, 0.3, 0.5, each from the last end. After the series the initial
// value is 90 again.
TEST_F(DocumentedMultipleRuns, CopyFromStatesStartsEachRunWhereTheLastEnded)
{
    ASSERT_EQ(sections.size(), 3u);
    std::string section = sections[0];
    const std::size_t steps = section.find("Steps\t5\n");
    ASSERT_NE(steps, std::string::npos);
    section.replace(steps, 8, "Steps\t3\nCopyFromStates\t1\n");
    ASSERT_NO_FATAL_FAILURE(RunSeries(section));
    EXPECT_EQ(Run().settings->CopyFromStates, 1);
    EXPECT_EQ(GetModelRunEnd(model), 1);
    const std::vector<double> expected = {45.7516, 21.2821, 20.0086};
    ASSERT_EQ(Run().results.size(), 3u);
    double start = 90;
    const double k[] = {0.1, 0.3, 0.5};
    for (std::size_t i = 0; i < 3; ++i) {
        const double end = 20 + (start - 20) * std::exp(-10 * k[i]);
        EXPECT_NEAR(Run().results[i], end, kRungeKutta) << i;
        EXPECT_NEAR(Run().results[i], expected[i], 1e-4) << i;
        start = end;
    }
    EXPECT_EQ(*GetMemorySpace(model, "T0"), 90.0) << "the initial value of before the series";
}

TEST_F(DocumentedMultipleRuns, MonteCarloFollowsTheClosedFormRunByRun)
{
    ASSERT_EQ(sections.size(), 3u);
    ASSERT_NO_FATAL_FAILURE(RunSeries(sections[1]));
    EXPECT_EQ(GetMulrunType(model), 2);
    const std::vector<double>& results = Run().results;
    const std::vector<double>& k = KHistory();
    ASSERT_EQ(results.size(), 200u);
    ASSERT_EQ(k.size(), 200u);
    double meanT = 0, meanK = 0;
    for (std::size_t i = 0; i < k.size(); ++i) {
        EXPECT_GE(k[i], 0.1);
        EXPECT_LE(k[i], 0.5);
        EXPECT_NEAR(results[i], EndTemperature(k[i]), kRungeKutta) << i;
        meanT += results[i] / 200;
        meanK += k[i] / 200;
    }
    double sT = 0, sK = 0;
    for (std::size_t i = 0; i < k.size(); ++i) {
        sT += std::pow(results[i] - meanT, 2);
        sK += std::pow(k[i] - meanK, 2);
    }
    EXPECT_NEAR(GetMulrunMeanResultVariableValue(model), meanT, 1e-12);
    EXPECT_NEAR(GetMulrunDeviationResultVariableValue(model), std::sqrt(sT / 199), 1e-12);
    EXPECT_NEAR(GetNthMulrunMeanResultParameterValue(model, 0), meanK, 1e-12);
    EXPECT_NEAR(GetNthMulrunDeviationResultParameterValue(model, 0), std::sqrt(sK / 200), 1e-12);
    // 200 uniform draws: the mean within five standard errors of 0.3.
    EXPECT_NEAR(meanK, 0.3, 5 * 0.4 / std::sqrt(12.0) / std::sqrt(200.0));
}

TEST_F(DocumentedMultipleRuns, OptimisationFindsTheRateThatEndsAt30)
{
    ASSERT_EQ(sections.size(), 3u);
    ASSERT_NO_FATAL_FAILURE(RunSeries(sections[2]));
    EXPECT_EQ(GetMulrunType(model), 1);
    const double kStar = std::log(7.0) / 10;
    EXPECT_NEAR(GetNthMulrunOptimumResultParameterValue(model, 0), kStar, 1e-5);
    EXPECT_NEAR(GetMulrunOptimumResultVariableValue(model), 0, 1e-6);
    EXPECT_NEAR(kStar, 0.194591, 1e-6);  // as the page says
}

// The fitting example with each method at each tolerance: the optimum k
// lies within the tolerance (scaled by the range 0.1 to 0.3) of the root of
// the Runge-Kutta solution's T(10) = 30, 20 + 70 R(-0.05 k)^200 with R the
// method's amplification factor, and the series ends as finished.
TEST_F(DocumentedMultipleRuns, EveryMethodReachesTheFitWithinItsTolerance)
{
    ASSERT_EQ(sections.size(), 3u);
    const auto amplification = [](double k) {
        const double z = -0.05 * k;
        return 1 + z + z * z / 2 + z * z * z / 6 + z * z * z * z / 24;
    };
    double lo = 0.1, hi = 0.3;
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2;
        (20 + 70 * std::pow(amplification(mid), 200) > 30 ? lo : hi) = mid;
    }
    const double root = (lo + hi) / 2;
    EXPECT_NEAR(root, std::log(7.0) / 10, 1e-6);
    const char* const methods[] = {"BroydonFletcherGoldfarbShanno", "DavidsonFletcherPowell", "PolackRibiere",
                                   "NewtonRaphson",                 "ContinuousDescent",      "SteepestDescent",
                                   "LineClimber",                   "PerpendicularSearch"};
    for (const char* method : methods)
        for (const char* tolerance : {"1e-3", "1e-5", "1e-8"}) {
            SCOPED_TRACE(std::string(method) + " at " + tolerance);
            std::string section = sections[2];
            const std::size_t t = section.find("Tolerance\t1e-8\n");
            const std::size_t m = section.find("OptimizationMethod\tBroydonFletcherGoldfarbShanno\n");
            ASSERT_TRUE(t != std::string::npos && m != std::string::npos);
            section.replace(m, std::strlen("OptimizationMethod\tBroydonFletcherGoldfarbShanno"),
                            std::string("OptimizationMethod\t") + method);
            section.replace(t, std::strlen("Tolerance\t1e-8"), std::string("Tolerance\t") + tolerance);
            if (model >= 0) ClearModel(model);
            ASSERT_NO_FATAL_FAILURE(RunSeries(section));
            EXPECT_EQ(GetModelRunEnd(model), 1);
            EXPECT_LE(std::fabs(GetNthMulrunOptimumResultParameterValue(model, 0) - root),
                      std::atof(tolerance) * 0.2);
        }
}

}  // namespace
