// A series looks its names up in the model it runs when it starts: a varied
// parameter or a result variable the model lacks (the model was loaded again
// after the experiment was read) and an empty result variable are refused
// with one line, no run is made and the run end is 3, for every kind of
// series. So is an output column of the experiment's export data the model
// lacks (it would otherwise be a variable of zeros the series reads).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "simulator/app/messagelog.h"
#include "simulator/model/runend.h"
#include "simulator/multirun/multirunexports.h"
#include "multirunfilestest.h"
#include "simulatortest.h"

namespace {

std::atomic<int> callbacks{0};
void Called() { ++callbacks; }

// The cooling body with miss = (T - 30)^2, its parameter and state named.
std::string ModelText(const std::string& parameter, const std::string& state)
{
    return "Model coolfit version 1\n#DParam 2\n#real " + parameter + "\n#real Ta\n#DIncond 1\n#real T0\n" +
           "#DVariable 2\n#real excess\n#real miss\n#Dstate_ind 1\n#real " + state +
           "\n#DRate_ind 1\n#real dT\n#DUnnamed 1\n#real\n#Edynamic 3\nsub U0 s0 P1\nmul U0 U0 P0\nmul R0 U0 -1\n"
           "#Eoutputs 3\nsub V0 s0 P1\nsub V1 s0 30\nmul V1 V1 V1\n";
}

const char* const kExperiment =
    "[Parameters]\n\"k\"\t0.5\n\"Ta\"\t20\n\n[Initial Values]\n\"T0\"\t90\n\n[Run Specifications]\nStartTime\t0\n"
    "FinishTime\t10\n1\nRungeKutta4\n\t0.05\n0\n\n";

std::string Section(const char* type, const std::string& result)
{
    return std::string("[Multiple Run Specifications]\nSteps\t3\nDrawDuringSimulation\t0\nMultipleRunType\t") + type +
           "\nOptimizationVariable\t\"" + result +
           "\"\nResultVarUsage\t0\nTolerance\t0.01\nNumberOfVariables\t1\n"
           "\"k\"\t0.1\t0.5\tlinear\tuniform\t0.3\t0.1\t1\nNominalValue\t0.5\n";
}

// The export data writing the time and T.
const char* const kExportData =
    "[Export Data]\nWriteAsText\t1\nWriteHeader\t1\nWriteFilename\t\"names.n\"\nDoWrite\t1\n2\n\"time\"\n\"T\"\n0\n";

enum Slip { ParameterGone, ResultGone, NoResult, ExportedResultGone, ExportColumnGone };

struct Case {
    Slip slip;
    const char* type;
};

std::vector<Case> Cases()
{
    const char* const types[] = {"MultipleRun",
                                 "Optimization",
                                 "CurveFit",
                                 "MonteCarlo",
                                 "DLL",
                                 "Sensitivity",
                                 "SingleParameterTolerance",
                                 "MultipleParameterTolerance",
                                 "Allocation",
                                 "ToleranceMonteCarlo",
                                 "ToleranceVarianceAnalysis"};
    std::vector<Case> cases;
    for (Slip slip : {ParameterGone, ResultGone, NoResult, ExportedResultGone, ExportColumnGone})
        for (const char* type : types) cases.push_back({slip, type});
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    const char* slip[] = {"ParameterGone", "ResultGone", "NoResult", "ExportedResultGone", "ExportColumnGone"};
    return std::string(slip[info.param.slip]) + "_" + info.param.type;
}

class SeriesStartNames : public simtest::MultipleRunFilesTest, public ::testing::WithParamInterface<Case> {};

TEST_P(SeriesStartNames, AreRefusedWithALineAndNoRun)
{
    const Case& c = GetParam();
    const bool exports = c.slip == ExportedResultGone || c.slip == ExportColumnGone;
    const std::string result = c.slip == NoResult ? "" : c.slip == ExportColumnGone ? "miss" : "T";
    ASSERT_TRUE(LoadFiles("coolfit", ModelText("k", "T"),
                          kExperiment + Section(c.type, result) + "\n" + (exports ? kExportData : "")));
    ASSERT_EQ(GetUnmatchedExperimentNames(model), 0);
    if (c.slip != NoResult) {
        // The model is replaced; the settings read before stay.
        std::ofstream(ModelFile()) << (c.slip == ParameterGone ? ModelText("kk", "T") : ModelText("k", "Temp"));
        ASSERT_EQ(LoadModel(model, ModelFile().c_str()), 1);
    }
    InitializeSimulatorTime(sim, 0, 10);
    LogSnapshot before;
    ASSERT_TRUE(GetLogSnapshot(before));
    callbacks = 0;
    ASSERT_EQ(StartMultipleRunSimulation(model, &Called), 1);
    ASSERT_TRUE(simtest::WaitFor([] { return callbacks.load() != 0; }));
    EXPECT_EQ(GetModelRunEnd(model), RunEndFailed);
    EXPECT_EQ(Run().GetRunCounter(), 0);
    EXPECT_TRUE(Run().results.empty());

    LogSnapshot after;
    ASSERT_TRUE(GetLogSnapshot(after));
    const std::string added =
        after.text.size() > before.text.size() ? after.text.substr(before.text.size()) : after.text;
    const std::string line = c.slip == ParameterGone ? "The multiple run is not started: the experiment names 'k', "
                                                       "which the model does not have"
                             : c.slip != NoResult ? "The multiple run is not started: the experiment names 'T', "
                                                    "which the model does not have"
                                                    : "The multiple run is not started: No Optimization Variable Chosen";
    EXPECT_NE(added.find(line), std::string::npos) << added;
    EXPECT_EQ(added.find("Run 1 of the multiple run"), std::string::npos) << added;
}

INSTANTIATE_TEST_SUITE_P(EveryKind, SeriesStartNames, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace
