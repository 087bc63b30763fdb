// A logarithmic sweep over a range that is not above 0 has no values: the
// experiment reader says so, naming the variable and the range, and the
// series refuses to start; ranges above 0, and the series that do not
// sweep, go on as before.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <sstream>
#include <string>

#include "simulator/multirun/multirunexports.h"
#include "multirunfilestest.h"
#include "simulatortest.h"

namespace {

std::atomic<int> callbacks{0};
void Called()
{
    ++callbacks;
}

const char* const kModel =
    "Model cooling version 1\n#DParam 2\n#real k\n#real Ta\n#DIncond 1\n#real T0\n#DVariable 1\n#real excess\n"
    "#Dstate_ind 1\n#real T\n#DRate_ind 1\n#real dT\n#DUnnamed 1\n#real\n#Edynamic 3\nsub U0 s0 P1\n"
    "mul U0 U0 P0\nmul R0 U0 -1\n#Eoutputs 1\nsub V0 s0 P1\n";

const char* const kBase =
    "[Parameters]\n\"k\"\t0.5\n\"Ta\"\t20\n\n[Initial Values]\n\"T0\"\t90\n\n[Run Specifications]\n"
    "StartTime\t0\nFinishTime\t10\n1\nRungeKutta4\n\t0.05\n0\n\n";

struct Case {
    const char* type;    // MultipleRunType
    const char* action;  // ActionBeforeOptimization
    double min, max;
    const char* refusal;  // the reader's error; empty: none
    int end;              // GetModelRunEnd after the series
    int runs;             // results of the series
};

class LogarithmicSweep : public simtest::MultipleRunFilesTest, public ::testing::WithParamInterface<Case> {};

std::string Number(double v)
{
    std::ostringstream s;
    s << v;
    return s.str();
}

TEST_P(LogarithmicSweep, RefusedThroughZeroAndRunAboveIt)
{
    const Case& c = GetParam();
    std::ostringstream experiment;
    experiment << kBase << "[Multiple Run Specifications]\nSteps\t3\nJoinParameterVariation\t1\n"
               << "DrawDuringSimulation\t0\nActionBeforeOptimization\t" << c.action << "\nMultipleRunType\t" << c.type
               << "\nMinimize\t1\nOptimizationVariable\t\"T\"\nResultVarUsage\t0\n"
               << "Tolerance\t0.001\nNumberOfVariables\t1\n\"k\"\t" << Number(c.min) << "\t" << Number(c.max)
               << "\tlogarithmic\tuniform\t0.3\t0.1\t1\nNominalValue\t0.5\n\n";
    ASSERT_TRUE(LoadFiles("cooling", kModel, experiment.str()));
    if (*c.refusal) {
        ASSERT_EQ(GetModelErrorCount(model), 1);
        EXPECT_STREQ(GetModelError(model, 0), c.refusal);
    } else {
        EXPECT_EQ(GetModelErrorCount(model), 0) << GetModelError(model, 0);
    }
    InitializeSimulatorTime(sim, GetStartTime(sim), GetFinishTime(sim));
    callbacks = 0;
    ASSERT_EQ(StartMultipleRunSimulation(model, &Called), 1);
    ASSERT_TRUE(simtest::WaitFor([] { return callbacks.load() != 0; }));
    EXPECT_EQ(GetModelRunEnd(model), c.end);
    const CMultipleRun& run = *ModelFromIndex(model)->GetMultipleRun();
    if (c.runs >= 0) {
        ASSERT_EQ(run.results.size(), static_cast<std::size_t>(c.runs));
    }
    EXPECT_EQ(*GetMemorySpace(model, "k"), 0.5);
    // A sweep above 0: evenly in log10 from min to max.
    if (std::string(c.type) == "MultipleRun" && c.end == 1) {
        const auto& k = run.settings->parameters.at(0)->history;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(k[i], c.min * std::pow(c.max / c.min, i / 2.0), 1e-15 * c.max) << i;
    }
}

const char* const kRefusedMinus =
    "Error reading the multiple run specifications at line 27 of the experiment: the variable \"k\" is swept logarithmically from -0.1 to 0.5: "
    "a logarithmic range lies above 0";

INSTANTIATE_TEST_SUITE_P(
    Ranges, LogarithmicSweep,
    ::testing::Values(
        Case{"MultipleRun", "0", -0.1, 0.5, kRefusedMinus, 3, 0},
        Case{"MultipleRun", "0", 0, 0.5,
             "Error reading the multiple run specifications at line 27 of the experiment: the variable \"k\" is swept logarithmically from 0 to "
             "0.5: a logarithmic range lies above 0",
             3, 0},
        Case{"MultipleRun", "0", 0.5, -2,
             "Error reading the multiple run specifications at line 27 of the experiment: the variable \"k\" is swept logarithmically from 0.5 to "
             "-2: a logarithmic range lies above 0",
             3, 0},
        // The sweep before an optimisation, too.
        Case{"Optimization", "1", -0.1, 0.5, kRefusedMinus, 3, 0},
        // Sound: a range above 0, and series whose spacing is not used.
        Case{"MultipleRun", "0", 0.1, 0.4, "", 1, 3}, Case{"MonteCarlo", "0", -0.1, 0.5, "", 1, 3},
        Case{"Optimization", "0", 0.1, 0.5, "", 1, -1}));

}  // namespace
