// Series that are refused before their first run, read from their section
// of the experiment: a variable line the reader refused (the series would
// run without that parameter), an optimisation or a sensitivity analysis
// that varies nothing, and a Monte Carlo series of more runs than a sweep
// may make. A series without varied parameters that still means something
// runs, and says in the log that it varies none.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <sstream>
#include <string>

#include "simulator/app/messagelog.h"
#include "simulator/model/runend.h"
#include "simulator/multirun/multirunexports.h"
#include "simulator/tests/multiruntest.h"
#include "multirunfilestest.h"
#include "simulatortest.h"

namespace {

// One section of an experiment and what reading and running it must give. The texts are held by
// pointer, so a message built at run time has to live in a string of static lifetime, as
// kFormError does.
struct RefusalCase {
    const char* name;
    const char* type;
    const char* steps;
    // NumberOfVariables and the lines after it.
    const char* variables;
    // The error the reader logs ("" none).
    const char* readError;
    // The series' last error ("" none: the series runs all its runs).
    const char* runError;
    // The warning of the series ("" none).
    const char* warning;
    // Runs the host is expected to make in all, which can be more than 0 for a refused series: the
    // tolerance Monte Carlo case makes one run before it meets the cap.
    int runs;
};

// Names the variable 'k', so it fits only the cases in which the line of k itself was refused; the
// case with a missing line spells out its own text.
const char* const kNotStarted = "The multiple run is not started: the experiment's multiple run specifications were "
                                "refused where they were read (the line of the variable 'k')";
const char* const kNoParameter = "Warning: The multiple run varies no parameter (NumberOfVariables 0): each of its "
                                 "runs is made with the model's own values";
const char* const kTooMany = "The multiple run would need more than 100000000 runs; reduce the steps";

// Builds the whole message, since the tests compare it for equality. The line is counted from the
// start of the section's text, not of the experiment file.
std::string ReadError(int line, const std::string& what)
{
    return "Error reading the multiple run specifications at line " + std::to_string(line) +
           " of the experiment: " + what;
}

class SeriesRefusals : public ::testing::TestWithParam<RefusalCase> {
protected:
    SeriesRefusals()
    {
        // Host and run point to each other. The run gets the host's address when it is
        // constructed, and the way back can be set only here, when both exist.
        host.run = &run;
        host.Add("k", 0.5);
        host.Add("y", 0, false);
        // The cooling body at t = 10.
        host.model = [](FakeMultipleRunHost& h, double) { h.Cell("y") = 20 + 70 * std::exp(-10 * h.Cell("k")); };
    }
    // Must stay declared before run, which takes its address on construction and is destroyed
    // first.
    FakeMultipleRunHost host;
    CMultipleRun run{&host};
};

TEST_P(SeriesRefusals, AreSaidAndRunNothingOrRunAndSaySo)
{
    const RefusalCase& c = GetParam();
    // Seven lines of settings come first and the variables last, so that a section with too few
    // variable lines really ends there. An added settings line would shift the line numbers in the
    // expected read errors.
    std::istringstream in(std::string("Steps\t") + c.steps + "\nDrawDuringSimulation\t0\nMultipleRunType\t" + c.type +
                          "\nActionBeforeOptimization\t2\nOptimizationVariable\t\"y\"\nResultVarUsage\t0\n"
                          "Tolerance\t0.01\n" + c.variables);
    // Reading returns 1 even when it refuses a line: the error is only logged here, and it is Run
    // that turns it into a series that does not start.
    EXPECT_EQ(run.ReadExperimentData(in), 1);
    // *c.readError is the first character, so it tests for a text that is not empty. The streamed
    // message looks at errors[0] only if there is one.
    ASSERT_EQ(host.errors.size(), *c.readError ? 1u : 0u) << (host.errors.empty() ? "" : host.errors[0]);
    if (*c.readError) {
        EXPECT_EQ(host.errors[0], c.readError);
    }
    // A run beyond those expected fails: a series the cap does not stop
    // ends at its first run of the series.
    if (std::string(c.runError) == kTooMany) host.failAtRun = c.runs + 1;
    const int ran = run.Run();
    EXPECT_EQ(host.runs, c.runs);
    if (*c.runError) {
        EXPECT_EQ(ran, 0);
        EXPECT_EQ(run.GetSeriesEnd(), RunEndFailed);
        // Fatal, because back() on an empty vector is undefined.
        ASSERT_FALSE(host.errors.empty());
        EXPECT_EQ(host.errors.back(), c.runError);
        // The refusal adds exactly one error to the reader's, so it is two after a refused line
        // and one otherwise.
        EXPECT_EQ(host.errors.size(), *c.readError ? 2u : 1u);
    } else {
        EXPECT_EQ(ran, 1);
        EXPECT_EQ(run.GetSeriesEnd(), RunEndFinished);
        EXPECT_EQ(host.errors.size(), *c.readError ? 1u : 0u);
    }
    // The whole list is compared, so a series without an expected warning must log no other
    // information either.
    EXPECT_EQ(host.infos, *c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
    // However it ended, k has its value of before.
    EXPECT_EQ(host.Cell("k"), 0.5);
}

// The fields after the name are minimum, maximum, spacing, distribution, mean, deviation and
// percentage, with the nominal value on a line of its own. This is the accepted form; most refused
// rows below change a single field of such a line.
const char* const kLine = "NumberOfVariables\t1\n\"k\"\t0.1\t0.5\tlinear\tuniform\t0.3\t0.1\t10\nNominalValue\t0.2\n";
const std::string kForm = "the variable \"k\" is not a minimum, a maximum and a spacing, with a distribution, a mean, "
                          "a deviation and a percentage or without them";
const std::string kFormError = ReadError(9, kForm), kPercentageNegative = ReadError(
                                                     9, "the variable \"k\" has the percentage -10: a sensitivity run "
                                                        "moves it by a percentage above 0"),
                  kPercentageZero = ReadError(
                      9, "the variable \"k\" has the percentage 0: a sensitivity run moves it by a percentage above 0"),
                  kNominalNan = ReadError(10, "the variable \"k\" has a NominalValue \"nan\" that is not a finite number"),
                  kFewerLines = ReadError(11, "the section ends before the 2 variable lines of NumberOfVariables");

// The percentage is checked when the line is read, whatever the type of the series: the sweep with
// the percentage 0 is refused although only a sensitivity run would use it. 100000001 is one more
// than the cap allows. The last three rows show that the same kind of line is accepted when its
// values are right.
INSTANTIATE_TEST_SUITE_P(
    Cases, SeriesRefusals,
    ::testing::Values(
        // A variable line refused as it was read.
        RefusalCase{"MinimumNaN", "MultipleRun", "3",
                    "NumberOfVariables\t1\n\"k\"\tnan\t0.5\tlinear\tuniform\t0.3\t0.1\t1\nNominalValue\t0.5\n",
                    kFormError.c_str(), kNotStarted, "", 0},
        RefusalCase{"MaximumInfinite", "MultipleRun", "3",
                    "NumberOfVariables\t1\n\"k\"\t0.1\tinf\tlinear\tuniform\t0.3\t0.1\t1\nNominalValue\t0.5\n",
                    kFormError.c_str(), kNotStarted, "", 0},
        RefusalCase{"MinimumMinusInfiniteMonteCarlo", "MonteCarlo", "3",
                    "NumberOfVariables\t1\n\"k\"\t-inf\t0.5\tlinear\tuniform\t0.3\t0.1\t1\nNominalValue\t0.5\n",
                    kFormError.c_str(), kNotStarted, "", 0},
        RefusalCase{"PercentageNaNSensitivity", "Sensitivity", "3",
                    "NumberOfVariables\t1\n\"k\"\t0.1\t0.5\tlinear\tuniform\t0.3\t0.1\tnan\nNominalValue\t0.5\n",
                    kFormError.c_str(), kNotStarted, "", 0},
        RefusalCase{"PercentageNegativeSensitivity", "Sensitivity", "3",
                    "NumberOfVariables\t1\n\"k\"\t0.1\t0.5\tlinear\tuniform\t0.3\t0.1\t-10\nNominalValue\t0.5\n",
                    kPercentageNegative.c_str(), kNotStarted, "", 0},
        RefusalCase{"PercentageZeroSweep", "MultipleRun", "3",
                    "NumberOfVariables\t1\n\"k\"\t0.1\t0.5\tlinear\tuniform\t0.3\t0.1\t0\nNominalValue\t0.5\n",
                    kPercentageZero.c_str(), kNotStarted, "", 0},
        RefusalCase{"NominalNaN", "MultipleRun", "3",
                    "NumberOfVariables\t1\n\"k\"\t0.1\t0.5\tlinear\tuniform\t0.3\t0.1\t1\nNominalValue\tnan\n",
                    kNominalNan.c_str(), kNotStarted, "", 0},
        RefusalCase{"FewerLinesThanTheCount", "MultipleRun", "3",
                    "NumberOfVariables\t2\n\"k\"\t0.1\t0.5\tlinear\tuniform\t0.3\t0.1\t1\nNominalValue\t0.5\n",
                    kFewerLines.c_str(),
                    "The multiple run is not started: the experiment's multiple run specifications were refused where "
                    "they were read (the section ends after 1 of the 2 variable lines of NumberOfVariables)",
                    "", 0},
        // Series of no varied parameter.
        RefusalCase{"NoParameterOptimisation", "Optimization", "3", "NumberOfVariables\t0\n", "",
                    "The multiple run is not started: an optimisation varies parameters, and the experiment names "
                    "none (NumberOfVariables 0)",
                    "", 0},
        RefusalCase{"NoParameterCurveFit", "CurveFit", "3", "NumberOfVariables\t0\n", "",
                    "The multiple run is not started: an optimisation varies parameters, and the experiment names "
                    "none (NumberOfVariables 0)",
                    "", 0},
        RefusalCase{"NoParameterSensitivity", "Sensitivity", "3", "NumberOfVariables\t0\n", "",
                    "The multiple run is not started: a sensitivity analysis varies parameters, and the experiment "
                    "names none (NumberOfVariables 0)",
                    "", 0},
        RefusalCase{"NoParameterSweep", "MultipleRun", "3", "NumberOfVariables\t0\n", "", "", kNoParameter, 3},
        RefusalCase{"NoParameterMonteCarlo", "MonteCarlo", "4", "NumberOfVariables\t0\n", "", "", kNoParameter, 4},
        // Monte Carlo series over the cap of a sweep.
        RefusalCase{"MonteCarloOverTheCap", "MonteCarlo", "100000001", kLine, "", kTooMany, "", 0},
        RefusalCase{"MonteCarloOfTwoBillion", "MonteCarlo", "2000000000", kLine, "", kTooMany, "", 0},
        RefusalCase{"ToleranceMonteCarloOverTheCap", "ToleranceMonteCarlo", "100000001", kLine, "", kTooMany, "",
                    1},
        RefusalCase{"MonteCarloBeforeAnOptimisationOverTheCap", "Optimization", "100000001", kLine, "", kTooMany,
                    "", 0},
        // What is right runs.
        RefusalCase{"AGoodLineSweeps", "MultipleRun", "3", kLine, "", "", "", 3},
        RefusalCase{"AGoodLineMonteCarlo", "MonteCarlo", "3", kLine, "", "", "", 3},
        RefusalCase{"AGoodLineSensitivity", "Sensitivity", "3", kLine, "", "", "", 3}),
    [](const auto& info) { return std::string(info.param.name); });

// Through the model: the series is refused with its run end 3 and no run.
std::atomic<int> callbacks{0};
// Called at the end of a refused series too, which is what the test waits for.
void Called() { ++callbacks; }

// As in RefusalCase the texts are only pointed to. Here line is a piece of text that must occur in
// the log, not a whole message to be equal to.
struct ModelRefusalCase {
    const char* name;
    const char* type;
    const char* steps;
    const char* variables;
    const char* line;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside that of MultipleRunFilesTest.
class ModelSeriesRefusals : public simtest::MultipleRunFilesTest,
                            public ::testing::WithParamInterface<ModelRefusalCase> {};

TEST_P(ModelSeriesRefusals, EndWithRunEndThreeAndNoRun)
{
    const ModelRefusalCase& c = GetParam();
    // Cooling towards Ta: U0 = T - Ta, then U0 * k, and the rate is its negative. The parameters
    // are numbered as declared, so P0 is k and P1 is Ta. The outputs are T - Ta and (T - 30)^2.
    const std::string modelText =
        "Model coolfit version 1\n#DParam 2\n#real k\n#real Ta\n#DIncond 1\n#real T0\n#DVariable 2\n"
        "#real excess\n#real miss\n#Dstate_ind 1\n#real T\n#DRate_ind 1\n#real dT\n#DUnnamed 1\n#real\n"
        "#Edynamic 3\nsub U0 s0 P1\nmul U0 U0 P0\nmul R0 U0 -1\n#Eoutputs 3\nsub V0 s0 P1\nsub V1 s0 30\n"
        "mul V1 V1 V1\n";
    const std::string experiment =
        std::string("[Parameters]\n\"k\"\t0.5\n\"Ta\"\t20\n\n[Initial Values]\n\"T0\"\t90\n\n"
                    "[Run Specifications]\nStartTime\t0\nFinishTime\t10\n1\nRungeKutta4\n\t0.05\n0\n\n"
                    "[Multiple Run Specifications]\nSteps\t") +
        c.steps + "\nDrawDuringSimulation\t0\nMultipleRunType\t" + c.type + "\nOptimizationVariable\t\"T\"\nResultVarUsage\t0\nTolerance\t0.01\n" + c.variables + "\n";
    ASSERT_TRUE(LoadFiles("coolfit", modelText, experiment));
    InitializeSimulatorTime(sim, 0, 10);
    // Taken before the start, so that the checks below look only at what this series adds and not
    // at messages of earlier tests.
    LogSnapshot before;
    ASSERT_TRUE(GetLogSnapshot(before));
    callbacks = 0;
    // The start itself succeeds. The refusal shows only later, through the callback and the run
    // end.
    ASSERT_EQ(StartMultipleRunSimulation(model, &Called), 1);
    ASSERT_TRUE(simtest::WaitFor([] { return callbacks.load() != 0; }));
    EXPECT_EQ(GetModelRunEnd(model), RunEndFailed);
    EXPECT_EQ(Run().GetRunCounter(), 0);
    EXPECT_TRUE(Run().results.empty());
    LogSnapshot after;
    ASSERT_TRUE(GetLogSnapshot(after));
    // Cuts off the earlier text if the log has grown. If it has not, the old length says nothing
    // about where the new lines begin, and the whole text is searched.
    const std::string added =
        after.text.size() > before.text.size() ? after.text.substr(before.text.size()) : after.text;
    EXPECT_NE(added.find(c.line), std::string::npos) << added;
    // The counter and the results above could also be empty after a first run that failed; the log
    // shows that none was begun.
    EXPECT_EQ(added.find("Run 1 of the multiple run"), std::string::npos) << added;
    // The value that the experiment's [Parameters] section gave to k, unchanged by the refused
    // series.
    EXPECT_EQ(*GetMemorySpace(model, "k"), 0.5);
}

// Covers both ways to a refusal: a line the reader rejected, for a sweep and for a sensitivity
// analysis, and an optimisation that names no parameter although its section reads without error.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModelSeriesRefusals,
    ::testing::Values(
        ModelRefusalCase{"MinimumNaNSweep", "MultipleRun", "3",
                         "NumberOfVariables\t1\n\"k\"\tnan\t0.5\tlinear\tuniform\t0.3\t0.1\t1\nNominalValue\t0.5\n",
                         kNotStarted},
        ModelRefusalCase{"PercentageNaNSensitivity", "Sensitivity", "3",
                         "NumberOfVariables\t1\n\"k\"\t0.1\t0.5\tlinear\tuniform\t0.3\t0.1\tnan\nNominalValue\t0.5\n",
                         kNotStarted},
        ModelRefusalCase{"NoParameterOptimisation", "Optimization", "3", "NumberOfVariables\t0\n",
                         "The multiple run is not started: an optimisation varies parameters, and the experiment "
                         "names none (NumberOfVariables 0)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
