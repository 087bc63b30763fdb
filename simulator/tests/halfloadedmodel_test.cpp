// A load that fails after it began to replace the model leaves a part of a
// model: no command that runs the model takes it (0, a log error, no
// callback, no data file written) until a load succeeds. A load that fails
// before it touched the model (a file that is not there) leaves the model
// it had runnable.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "simulator/app/messagelog.h"
#include "simulator/experiment/experimentexports.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/runend.h"
#include "simulatortest.h"
#include "testfiles.h"

namespace fs = std::filesystem;

namespace {

std::atomic<int> callbacks{0};
void Called()
{
    ++callbacks;
}

std::string CoolingModel(int parameters)
{
    return "Model cooling version 1\n#DParam " + std::to_string(parameters) +
           "\n#real k\n#real Ta\n#DIncond 1\n#real T0\n#DVariable 1\n#real excess\n#Dstate_ind 1\n#real T\n"
           "#DRate_ind 1\n#real dT\n#DUnnamed 1\n#real\n#Edynamic 3\nsub U0 s0 P1\nmul U0 U0 P0\nmul R0 U0 -1\n"
           "#Eoutputs 1\nsub V0 s0 P1\n";
}

const char* const kExperiment =
    "[Parameters]\n\"k\"\t0.5\n\"Ta\"\t20\n\n[Initial Values]\n\"T0\"\t90\n\n[Run Specifications]\nStartTime\t0\n"
    "FinishTime\t10\n1\nRungeKutta4\n\t0.05\n0\n\n[Multiple Run Specifications]\nSteps\t3\n"
    "DrawDuringSimulation\t0\nMultipleRunType\tMultipleRun\nOptimizationVariable\t\"T\"\nResultVarUsage\t0\n"
    "NumberOfVariables\t1\n\"k\"\t0.1\t0.5\tlinear\tuniform\t0.3\t0.1\t1\nNominalValue\t0.5\n\n"
    "[Export Data]\nWriteAsText\t1\nWriteHeader\t1\nWriteFilename\t\"cooling.n\"\nDoWrite\t1\n2\n\"time\"\n\"T\"\n0\n";

class HalfLoadedModel : public simtest::TablesTest {
protected:
    void SetUp() override
    {
        TablesTest::SetUp();
        dir = fs::path(::testing::TempDir()) / ("halfloaded_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        std::ofstream(dir / "broken.l") << CoolingModel(3);
        std::ofstream(dir / "cooling.l") << CoolingModel(2);
        std::ofstream(dir / "cooling.exp") << kExperiment;
        std::ofstream(dir / "cooling.n") << "old";
        sim = CreateSimulator();
        CreateIntegrationMethodByName(sim, "RungeKutta4");
        model = CreateModelWithSimulator("cooling", sim);
        ASSERT_GE(model, 0);
    }
    void TearDown() override
    {
        if (model >= 0) ClearModel(model);
        fs::remove_all(dir);
        TablesTest::TearDown();
    }
    // Loads `file` and the experiment.
    int Load(const char* file)
    {
        const int loaded = LoadModel(model, (dir / file).string().c_str());
        LoadExperiment(model, (dir / "cooling.exp").string().c_str());
        InitializeSimulatorTime(sim, GetStartTime(sim), GetFinishTime(sim));
        return loaded;
    }
    std::string DataFile() { return testfiles::ReadAll((dir / "cooling.n").string()); }
    bool RunsAndWrites()
    {
        callbacks = 0;
        if (StartSimulation(model, &Called) != 1) return false;
        return simtest::WaitFor([] { return callbacks.load() != 0; }) && GetModelRunEnd(model) == RunEndFinished &&
               DataFile() != "old";
    }
    fs::path dir;
    int sim = -1, model = -1;
};

TEST_F(HalfLoadedModel, NoRunCommandTakesIt)
{
    ASSERT_EQ(Load("broken.l"), 0);
    const std::vector<std::pair<const char*, std::function<int()>>> commands = {
        {"StartSimulation", [&] { return StartSimulation(model, &Called); }},
        {"ContinueSimulation", [&] { return ContinueSimulation(model, &Called); }},
        {"AttemptRealtimeSimulation", [&] { return AttemptRealtimeSimulation(model, &Called); }},
        {"BruteForceSimulation", [&] { return BruteForceSimulation(model, &Called); }},
        {"StartMultipleRunSimulation", [&] { return StartMultipleRunSimulation(model, &Called); }},
        {"StartSimulationWithHwnd", [&] { return StartSimulationWithHwnd(model, 0, 0); }},
        {"StartMultipleRunSimulationWithHwnd", [&] { return StartMultipleRunSimulationWithHwnd(model, 0, 0); }},
        {"OneSimulationStepWithHwnd", [&] { return OneSimulationStepWithHwnd(model, 0, 0); }},
    };
    char modelName[64] = "";
    GetModelName(model, modelName, sizeof modelName);
    const std::string refusal =
        std::string("The model \"") + modelName + "\" cannot be run: its model file did not load (load it again)";
    callbacks = 0;
    for (const auto& [name, command] : commands) {
        // The log keeps one of lines repeated in a row: a line between.
        const std::string marker = std::string("Next: ") + name;
        PostLogText(marker.c_str());
        EXPECT_EQ(command(), 0) << name;
        LogSnapshot log;
        ASSERT_TRUE(GetLogSnapshot(log));
        const auto at = log.text.rfind(marker);
        ASSERT_NE(at, std::string::npos) << name;
        EXPECT_NE(log.text.find(refusal, at), std::string::npos) << name;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(callbacks.load(), 0);
    EXPECT_EQ(GetModelRunEnd(model), RunEndNone);
    EXPECT_EQ(DataFile(), "old");
    // A handle that names no model is told 0 as well.
    EXPECT_EQ(StartSimulation(model + 1000, &Called), 0);
}

TEST_F(HalfLoadedModel, AWholeLoadMakesItRunnableAgain)
{
    ASSERT_EQ(Load("broken.l"), 0);
    // Not there: the load fails before it touches the model, which stays a
    // part of one.
    ASSERT_EQ(Load("missing.l"), 0);
    EXPECT_EQ(StartSimulation(model, &Called), 0);
    ASSERT_EQ(Load("cooling.l"), 1);
    EXPECT_TRUE(RunsAndWrites());
    // A whole model stays runnable after a load that could not begin.
    std::ofstream(dir / "cooling.n") << "old";
    ASSERT_EQ(Load("missing.l"), 0);
    EXPECT_TRUE(RunsAndWrites());
}

}  // namespace
