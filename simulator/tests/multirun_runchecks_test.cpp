// Every run of a series goes through the checks of a single run: a value
// that becomes infinite or NaN, the model's stop, a breakpoint and a stop
// request end the series with that run's end, the run is no result, the
// statistics cover the runs that finished and every parameter has its value
// of before again. Each kind of series (sweep, grid, Monte Carlo,
// optimisation, sensitivity) meets each check, on the cooling body
// dT/dt = -k (T - Ta), T(0) = 90, whose end value after n fixed steps h is
// exact: Ta + 70 R(-k h)^n with R the method's amplification factor.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "simulator/app/messagelog.h"
#include "simulator/multirun/multirunexports.h"
#include "multirunfilestest.h"
#include "simulatortest.h"

namespace {

std::atomic<int> callbacks{0};
void Called()
{
    ++callbacks;
}

// The cooling body with miss = (T - 30)^2; `stopBelow25` adds a stop once
// T falls below 25 (the outputs see T after each step).
std::string ModelText(bool stopBelow25)
{
    std::string text =
        "Model coolfit version 1\n#DParam 2\n#real k\n#real Ta\n#DIncond 1\n#real T0\n#DVariable 2\n"
        "#real excess\n#real miss\n#Dstate_ind 1\n#real T\n#DRate_ind 1\n#real dT\n#DUnnamed 1\n#real\n"
        "#Edynamic 3\nsub U0 s0 P1\nmul U0 U0 P0\nmul R0 U0 -1\n";
    text += stopBelow25 ? "#Eoutputs 5\n" : "#Eoutputs 3\n";
    text += "sub V0 s0 P1\nsub V1 s0 30\nmul V1 V1 V1\n";
    if (stopBelow25) text += "bge 2 s0 25\nstop\n";
    return text;
}

std::string Experiment(double k, const std::string& method, double step)
{
    return "[Parameters]\n\"k\"\t" + std::to_string(k) +
           "\n\"Ta\"\t20\n\n[Initial Values]\n\"T0\"\t90\n\n[Run Specifications]\nStartTime\t0\nFinishTime\t10\n1\n" +
           method + "\n\t" + std::to_string(step) + "\n0\n\n";
}

std::string VariableLine(const char* name, double min, double max, double nominal, double percentage = 1)
{
    return std::string("\"") + name + "\"\t" + std::to_string(min) + "\t" + std::to_string(max) +
           "\tlinear\tuniform\t" + std::to_string(nominal) + "\t1\t" + std::to_string(percentage) + "\nNominalValue\t" +
           std::to_string(nominal) + "\n";
}

// The kinds of series, each over k from `min` to `max` (Ta 20 to 30 in the
// grid), criterion T at the end.
std::string Sweep(double min, double max, int steps, int draw = 0)
{
    return "[Multiple Run Specifications]\nSteps\t" + std::to_string(steps) +
           "\nJoinParameterVariation\t1\nDrawDuringSimulation\t" + std::to_string(draw) +
           "\nMultipleRunType\tMultipleRun\n"
           "OptimizationVariable\t\"T\"\nResultVarUsage\t0\nNumberOfVariables\t1\n" +
           VariableLine("k", min, max, min);
}
std::string Grid(double min, double max)
{
    return "[Multiple Run Specifications]\nSteps\t2\nJoinParameterVariation\t0\nDrawDuringSimulation\t0\n"
           "MultipleRunType\tMultipleRun\nOptimizationVariable\t\"T\"\nResultVarUsage\t0\nNumberOfVariables\t2\n" +
           VariableLine("k", min, max, min) + VariableLine("Ta", 20, 30, 20);
}
std::string MonteCarlo(double min, double max, int steps)
{
    return "[Multiple Run Specifications]\nSteps\t" + std::to_string(steps) +
           "\nDrawDuringSimulation\t0\nMultipleRunType\tMonteCarlo\nOptimizationVariable\t\"T\"\n"
           "ResultVarUsage\t0\nNumberOfVariables\t1\n" +
           VariableLine("k", min, max, min);
}
// Makes T at the end as large as it goes: k runs to `min`.
std::string Maximise(double min, double max, double start)
{
    return "[Multiple Run Specifications]\nDrawDuringSimulation\t0\nActionBeforeOptimization\t0\n"
           "MultipleRunType\tOptimization\nMinimize\t0\nOptimizationVariable\t\"T\"\nResultVarUsage\t0\n"
           "Tolerance\t1e-8\nOptimizationMethod\tBroydonFletcherGoldfarbShanno\nNumberOfVariables\t1\n" +
           VariableLine("k", min, max, start);
}
// The nominal run, then k of the model up and down by `percentage`.
std::string Sensitivity(double nominal, double percentage)
{
    return "[Multiple Run Specifications]\nDrawDuringSimulation\t0\nMultipleRunType\tSensitivity\n"
           "OptimizationVariable\t\"T\"\nResultVarUsage\t0\nNumberOfVariables\t1\n" +
           VariableLine("k", nominal - 100, nominal + 100, nominal, percentage);
}

// Ends every run in which T falls below 25 (once per run).
const char* const kBreakBelow25 =
    "[BreakPoints]\n1\nBreakVariable\t\"T\"\nBreakCondition\t0\nCompareVariable\t\"\"\nCompareValue\t25\n"
    "SkipNumber\t0\nActive\t1\nBreakWhen\t0\nEndBreakPoint\n";

enum Check { NonFinite, ModelStop, BreakPoint, StopRequest };

struct Case {
    const char* name;
    Check check;
    std::string section;
    double modelK;       // k of the model before the series
    int end;             // GetModelRunEnd after the series
    int finishedRuns;    // the runs in the statistics; -1: not known beforehand
    const char* logged;  // part of the log line of the run that ended the series
};

// T above 25 at t = 10 needs k below ln(14) / 10 = 0.264; (T - 30)^2 is
// no longer finite below k = -35.
std::vector<Case> Cases()
{
    const char* const nan = "failed: the series ends there";
    const char* const stop = "was ended by the model";
    const char* const brk = "was interrupted by a stop request or a breakpoint";
    // A stop request ends the run it comes in, or keeps the next one from
    // being made.
    const char* const request = "of the multiple run (k = ";
    return {
        {"SweepNonFinite", NonFinite, Sweep(0.5, -80, 3), 0.5, 3, 1, "Run 2 of the multiple run (k = -39.75) failed"},
        {"DrawnSweepNonFinite", NonFinite, Sweep(0.5, -80, 3, 1), 0.5, 3, 1,
         "Run 2 of the multiple run (k = -39.75) failed"},
        {"GridNonFinite", NonFinite, Grid(0.5, -80), 0.5, 3, 1, "Run 2 of the multiple run (k = -80, Ta = 20) failed"},
        {"MonteCarloNonFinite", NonFinite, MonteCarlo(-80, 0.5, 40), 0.5, 3, -1, nan},
        {"OptimisationNonFinite", NonFinite, Maximise(-200, 0.3, 0.3), 0.5, 3, -1, nan},
        {"SensitivityNonFinite", NonFinite, Sensitivity(-30, 50), -30, 3, 0,
         "Run 2 of the multiple run (k = -45) failed"},
        {"SweepModelStop", ModelStop, Sweep(0.1, 0.5, 5), 0.5, 2, 2, "Run 3 of the multiple run (k = 0.3) was ended"},
        {"GridModelStop", ModelStop, Grid(0.1, 0.5), 0.1, 2, 1,
         "Run 2 of the multiple run (k = 0.5, Ta = 20) was ended"},
        {"MonteCarloModelStop", ModelStop, MonteCarlo(0.1, 0.5, 40), 0.5, 2, -1, stop},
        {"OptimisationModelStop", ModelStop, Maximise(0.1, 0.5, 0.5), 0.5, 2, 0,
         "Run 1 of the multiple run (k = 0.5) was ended"},
        {"SensitivityModelStop", ModelStop, Sensitivity(0.25, 50), 0.25, 2, 1,
         "Run 3 of the multiple run (k = 0.375) was ended"},
        {"SweepBreakPoint", BreakPoint, Sweep(0.1, 0.5, 5), 0.5, 4, 2,
         "Run 3 of the multiple run (k = 0.3) was interrupted"},
        {"GridBreakPoint", BreakPoint, Grid(0.1, 0.5), 0.1, 4, 1,
         "Run 2 of the multiple run (k = 0.5, Ta = 20) was interrupted"},
        {"MonteCarloBreakPoint", BreakPoint, MonteCarlo(0.1, 0.5, 40), 0.5, 4, -1, brk},
        {"OptimisationBreakPoint", BreakPoint, Maximise(0.1, 0.5, 0.5), 0.5, 4, 0,
         "Run 1 of the multiple run (k = 0.5) was interrupted"},
        {"SensitivityBreakPoint", BreakPoint, Sensitivity(0.25, 50), 0.25, 4, 1,
         "Run 3 of the multiple run (k = 0.375) was interrupted"},
        {"SweepStopRequest", StopRequest, Sweep(0.1, 0.5, 1000), 0.5, 4, -1, request},
        {"GridStopRequest", StopRequest, Grid(0.1, 0.5), 0.5, 4, -1, request},
        {"MonteCarloStopRequest", StopRequest, MonteCarlo(0.1, 0.5, 1000), 0.5, 4, -1, request},
        {"OptimisationStopRequest", StopRequest, Maximise(0.1, 0.3, 0.3), 0.5, 4, -1, request},
        {"SensitivityStopRequest", StopRequest, Sensitivity(0.25, 50), 0.25, 4, -1, request},
    };
}

class SeriesRunChecks : public simtest::MultipleRunFilesTest, public ::testing::WithParamInterface<Case> {};

// The end value of T after `steps` steps of h: Runge-Kutta 4 or Euler.
double EndValue(double k, double ta, double h, int steps, bool rungeKutta)
{
    const double z = -k * h;
    const double r = rungeKutta ? 1 + z + z * z / 2 + z * z * z / 6 + z * z * z * z / 24 : 1 + z;
    return ta + (90 - ta) * std::pow(r, steps);
}

TEST_P(SeriesRunChecks, TheSeriesEndsWithTheRunAndKeepsOnlyFinishedRuns)
{
    const Case& c = GetParam();
    const bool slow = c.check == StopRequest;
    ASSERT_TRUE(LoadFiles("coolfit", ModelText(c.check == ModelStop),
                          Experiment(c.modelK, slow ? "Euler" : "RungeKutta4", slow ? 1e-5 : 0.05) + c.section + "\n" +
                              (c.check == BreakPoint ? kBreakBelow25 : ""),
                          {"RungeKutta4", "Euler"}));
    ASSERT_EQ(GetModelErrorCount(model), 0) << GetModelError(model, 0);
    InitializeSimulatorTime(sim, GetStartTime(sim), GetFinishTime(sim));
    LogSnapshot before;
    ASSERT_TRUE(GetLogSnapshot(before));

    callbacks = 0;
    ASSERT_EQ(StartMultipleRunSimulation(model, &Called), 1);
    if (slow) {
        // Once a run has finished (or, in the optimisation and the
        // sensitivity series, begun after the first), the next is stopped.
        ASSERT_TRUE(simtest::WaitFor([&] { return Run().GetRunCounter() >= 2 || callbacks.load() != 0; }));
        EXPECT_EQ(StopSimulation(model), 1);
    }
    ASSERT_TRUE(simtest::WaitFor([] { return callbacks.load() != 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(callbacks.load(), 1);
    EXPECT_EQ(GetModelRunEnd(model), c.end);

    // Every parameter has its value of before.
    EXPECT_EQ(*GetMemorySpace(model, "k"), c.modelK);
    EXPECT_EQ(*GetMemorySpace(model, "Ta"), 20.0);

    // The results are those of runs that finished, run by run.
    const CMultipleRun& run = Run();
    const std::size_t n = run.results.size();
    if (c.finishedRuns >= 0) {
        EXPECT_EQ(n, static_cast<std::size_t>(c.finishedRuns));
    }
    const auto& params = run.settings->parameters;
    for (const auto& p : params) ASSERT_EQ(p->history.size(), n) << p->GetName();
    const double h = slow ? 1e-5 : 0.05;
    for (std::size_t i = 0; i < n; ++i) {
        const double k = params[0]->history[i], ta = params.size() > 1 ? params[1]->history[i] : 20.0;
        const double expected = EndValue(k, ta, h, static_cast<int>(std::lround(10 / h)), !slow);
        // Euler's last step may end a hair off the finish time.
        EXPECT_NEAR(run.results[i], expected, 1e-9 * std::fabs(expected) + (slow ? 1e-4 : 0)) << i;
    }

    // No statistic is infinite or NaN.
    const std::vector<std::function<double()>> statistics = {
        [&] { return GetMulrunMinResultVariableValue(model); },
        [&] { return GetMulrunMaxResultVariableValue(model); },
        [&] { return GetMulrunOptimumResultVariableValue(model); },
        [&] { return GetMulrunMeanResultVariableValue(model); },
        [&] { return GetMulrunDeviationResultVariableValue(model); },
        [&] { return GetNthMulrunMinResultParameterValue(model, 0); },
        [&] { return GetNthMulrunMaxResultParameterValue(model, 0); },
        [&] { return GetNthMulrunOptimumResultParameterValue(model, 0); },
        [&] { return GetNthMulrunMeanResultParameterValue(model, 0); },
        [&] { return GetNthMulrunDeviationResultParameterValue(model, 0); },
    };
    for (std::size_t i = 0; i < statistics.size(); ++i) EXPECT_TRUE(std::isfinite(statistics[i]())) << i;
    if (n > 0) {
        double max = run.results[0];
        for (double r : run.results) max = std::max(max, r);
        EXPECT_EQ(GetMulrunMaxResultVariableValue(model), max);
    }

    // The log names the run that ended the series and what the statistics
    // cover.
    LogSnapshot after;
    ASSERT_TRUE(GetLogSnapshot(after));
    const std::string added =
        after.text.size() > before.text.size() ? after.text.substr(before.text.size()) : after.text;
    EXPECT_NE(added.find(c.logged), std::string::npos) << added;
    const std::string cover = "its statistics cover the " + std::to_string(n) + (n == 1 ? " run" : " runs");
    EXPECT_NE(added.find(cover), std::string::npos) << added;
}

INSTANTIATE_TEST_SUITE_P(EachCheckAndKind, SeriesRunChecks, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
