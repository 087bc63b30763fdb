// A run's start runs the model's start lists once, whichever documented
// sequence a front end uses: InitializeSimulatorTime and then
// StartSimulation (docs/libraries.md, docs/examples/runmodel.py, the
// command-line driver), or StartSimulation alone. Counters in the static
// list (#EInitial), the input list (#Einputs) and the sampled list
// (#Ediscrete) show 1 at t = 0, with the sampled list's first sample
// undelayed or delayed by InitialSampleTimeDelay, and a "warn" is said once.
// The counters sit in unnamed cells, which no start clears. A value set
// between the two calls is what the run starts from.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "simulator/app/messagelog.h"
#include "simulator/experiment/experimentexports.h"
#include "simulator/model/modelexports.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/simulatorexports.h"
#include "simulator/tests/runandwait.h"
#include "simulatortest.h"

namespace {

const char* const kModel =
    "Model counters version 1\n#DIncond 1\n#real x0\n#DVariable 3\n#real statics\n#real inputs\n#real sampled\n"
    "#Dstate_ind 1\n#real x\n#DRate_ind 1\n#real dx\n#DUnnamed 3\n#real\n#real\n#real\n"
    "#EInitial 1\nadd U0 U0 1\n#Einputs 1\nadd U1 U1 1\n#Edynamic 1\nmov R0 1\n"
    "#Eoutputs 4\nmov V0 U0\nmov V1 U1\nmov V2 U2\nwarn\n#Ediscrete 1\nadd U2 U2 1\n";

// RungeKutta4 at 0.1 to 1.2, samples every 0.5 after the one at the start,
// the later ones delayed by `delay`.
std::string Experiment(double delay)
{
    char text[1024];
    std::snprintf(text, sizeof text,
                  "[Run Specifications]\nStartTime\t0\nFinishTime\t1.2\n"
                  "DiscreteSystem\t0.5\t\"Discrete System\"\t3.3\nInitialSampleTimeDelay\t%.17g\n"
                  "FixedSampleTimeDelay\t0\nVariableTimeDelayMin\t0\nVariableTimeDelayMax\t0\nVariableTimeDelayMean\t0\n"
                  "VariableTimeDelayDeviation\t0\nUseVariableTimeDelay\t0\nUniformTimeDelay\t0\nUseGlobalTime\t1\n"
                  "HoldTimeDelay\t0\nActionOnSampleMissed\t0\nDiscreteSystemEnd\n1\nRungeKutta4\n\t0.1\n0\n",
                  delay);
    return text;
}

enum class Sequence {
    InitializeThenStart,  // the documented sequence
    StartAlone,
    InitializeSetThenStart,  // x0 set between the two calls
    InitializeWarpThenStart,  // warp mode switched on between them
};

struct Case {
    const char* label;
    Sequence sequence;
    double delay;
};

class RunStartOnce : public simtest::TablesTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        TablesTest::SetUp();
        folder = std::filesystem::path(::testing::TempDir()) / ("runstartonce_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "counters.l") << kModel;
        sim = CreateSimulator();
        CreateIntegrationMethodByName(sim, "RungeKutta4");
        model = CreateModel("counters");
        plots = CreatePlotManager();
        SetSimulatorAndPlotManager(model, sim, plots);
    }
    void TearDown() override
    {
        ClearModel(model);
        ClearPlotManager(plots);
        std::filesystem::remove_all(folder);
        TablesTest::TearDown();
    }
    bool RunAndWait() { return runandwait::RunAndWait(model, std::chrono::seconds(60)); }
    const SampleArray* Recorded(const char* name)
    {
        VariableDataList* list = GetPlotManagerVariableDataList(plots);
        VariableData* d = list ? list->Find(name) : nullptr;
        return d ? d->GetRun(0) : nullptr;
    }

    std::filesystem::path folder;
    int sim = -1, model = -1, plots = -1;
};

int Occurrences(const std::string& text, const std::string& word)
{
    int n = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
}

TEST_P(RunStartOnce, EachStartListRunsOnceAndTheWarningIsSaidOnce)
{
    const Case& c = GetParam();
    const std::string model_file = (folder / "counters.l").string(), experiment = (folder / "counters.exp").string();
    std::ofstream(experiment) << Experiment(c.delay);
    ASSERT_EQ(LoadModel(model, model_file.c_str()), 1);
    ASSERT_EQ(LoadExperiment(model, experiment.c_str()), 1);
    for (const char* name : {"time", "statics", "inputs", "sampled", "x"})
        PlotManagerAcquireVariableData(plots, name, GetMemorySpace(model, name));
    // The log keeps its last lines only, so the run's warnings are counted
    // after a line of this test's own rather than as a difference of counts.
    const std::string mark = std::string("RunStartOnce begins ") + c.label;
    PostLogInfo(mark.c_str());

    if (c.sequence != Sequence::StartAlone) ASSERT_EQ(InitializeSimulatorTime(sim, GetStartTime(sim), GetFinishTime(sim)), 1);
    if (c.sequence == Sequence::InitializeSetThenStart) *GetMemorySpace(model, "x0") = 5.0;
    if (c.sequence == Sequence::InitializeWarpThenStart) SetFastMode(model, 1);
    ASSERT_TRUE(RunAndWait());
    ASSERT_EQ(GetModelRunEnd(model), 1) << "the run did not finish";

    const SampleArray *t = Recorded("time"), *statics = Recorded("statics"), *inputs = Recorded("inputs"),
                      *sampled = Recorded("sampled"), *x = Recorded("x");
    ASSERT_TRUE(t && statics && inputs && sampled && x);
    ASSERT_GT(t->GetSize(), 2);
    EXPECT_EQ((*t)[0], 0.0);
    EXPECT_EQ((*x)[0], c.sequence == Sequence::InitializeSetThenStart ? 5.0 : 0.0) << "the run's start value";
    EXPECT_NEAR((*x)[t->GetSize() - 1] - (*x)[0], 1.2, 1e-12);
    if (c.sequence == Sequence::InitializeSetThenStart) return;  // its start ran again, as it must
    EXPECT_EQ((*statics)[0], 1.0) << "#EInitial at the start";
    EXPECT_EQ((*inputs)[0], 1.0) << "#Einputs at the start";
    EXPECT_EQ((*sampled)[0], 1.0) << "#Ediscrete at the start";
    // Samples at 0, 0.5 + d, 1 + d, ... up to 1.2.
    int samples = 0;
    for (double at = 0.0; at <= 1.2 + 1e-9; at = samples * 0.5 + c.delay) ++samples;
    EXPECT_EQ((*sampled)[sampled->GetSize() - 1], samples);
    LogSnapshot after;
    ASSERT_TRUE(GetLogSnapshot(after));
    const std::size_t begun = after.text.rfind(mark);
    ASSERT_NE(begun, std::string::npos) << after.text;
    EXPECT_EQ(Occurrences(after.text.substr(begun), "Warning:"), 1) << after.text;
}

const Case kCases[] = {
    {"InitializeThenStart", Sequence::InitializeThenStart, 0.0},
    {"InitializeThenStartWithAFirstSampleDelay", Sequence::InitializeThenStart, 0.25},
    {"StartAlone", Sequence::StartAlone, 0.0},
    {"StartAloneWithAFirstSampleDelay", Sequence::StartAlone, 0.25},
    {"InitializeWarpThenStart", Sequence::InitializeWarpThenStart, 0.0},
    {"InitializeSetThenStart", Sequence::InitializeSetThenStart, 0.0},
};

INSTANTIATE_TEST_SUITE_P(Sequences, RunStartOnce, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.label; });

}  // namespace
