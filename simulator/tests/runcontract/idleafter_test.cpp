// What a call leaves behind once it has ended: every export that takes a
// command of the model, given while nothing runs, leaves nothing under way
// when it (and the run it made, if any) has ended: the poll says idle, the
// model's calls are not told "still running" and the next run is taken. And
// the C-code generation, which reads the model, is refused while it runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "simulator/codegen/ccodeexports.h"
#include "simulator/codegen/ccodegenerator.h"
#include "simulator/model/model.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/runend.h"
#include "simulator/tests/runcontract/runcontractfixture.h"
#include "simulator/tests/simulatortest.h"

namespace {

using namespace runcontract;

class IdleAfter : public RunContractFixture {
protected:
    // Waits for a command's run, if it made one, to be over.
    void WaitForTheEnd(int endsBefore, bool callsBack)
    {
        if (callsBack) {
            ASSERT_TRUE(WaitFor([&] { return ends.load() > endsBefore; }));
        }
        ASSERT_TRUE(WaitFor([&] { return !M().IsRunUnderWay() && M().GetRunState() != RunRunning; }));
    }
};

TEST_F(IdleAfter, EveryCommandLeavesNothingUnderWayOnceItHasEnded)
{
    ASSERT_EQ(InitializeSimulatorTime(sim, 0.0, 0.01), 1);
    const struct {
        const char* name;
        std::function<void()> call;
        bool callsBack;
    } commands[] = {
        {"InitializeModel", [&] { InitializeModel(model); }, false},
        {"ModelInitializeSimulator", [&] { ModelInitializeSimulator(model); }, false},
        {"SetModelNotInitialized", [&] { SetModelNotInitialized(model); }, false},
        {"ExplicitEndSimulation", [&] { ExplicitEndSimulation(model); }, false},
        {"CalculateModelOnce", [&] { CalculateModelOnce(model); }, false},
        {"CalculateDiscreteModelOnce", [&] { CalculateDiscreteModelOnce(model, 0); }, false},
        {"CopyStatesToInitials", [&] { CopyStatesToInitials(model); }, false},
        {"CacheInstructions", [&] { CacheInstructions(model); }, false},
        {"RestoreInstructions", [&] { RestoreInstructions(model); }, false},
        {"ShowCCodeDialog", [&] { ShowCCodeDialog(model); }, false},
        {"GenerateCCode", [&] { GenerateCCode(model); }, false},
        {"OneSimulationStepWithHwnd", [&] { EXPECT_EQ(OneSimulationStepWithHwnd(model, 0, 0), 1); }, false},
        {"StartSimulation", [&] { EXPECT_EQ(StartSimulation(model, &Ended), 1); }, true},
        {"ContinueSimulation", [&] { EXPECT_EQ(ContinueSimulation(model, &Ended), 1); }, true},
        {"BruteForceSimulation", [&] { EXPECT_EQ(BruteForceSimulation(model, &Ended), 1); }, true},
        {"StartMultipleRunSimulation", [&] { EXPECT_EQ(StartMultipleRunSimulation(model, &Ended), 1); }, true},
        {"ReplaySimulation", [&] { EXPECT_EQ(ReplaySimulation(model, &Ended), 1); }, true},
        {"InitializeModel", [&] { InitializeModel(model); }, false},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.name);
        const int before = ends.load();
        c.call();
        ASSERT_NO_FATAL_FAILURE(WaitForTheEnd(before, c.callsBack));
        EXPECT_EQ(StopSimulation(model), 0) << "a command is still under way";
        EXPECT_EQ(ModelInitializeSimulator(model), 1);
        EXPECT_NE(simtest::LastLogLine(), "Error: Simulation Still running: Stop simulation first.");
        // The next run is taken and ends, its caller told once.
        const int now = ends.load();
        ASSERT_EQ(StartSimulation(model, &Ended), 1) << simtest::LastLogLine();
        ASSERT_TRUE(WaitFor([&] { return ends.load() > now && !M().IsRunUnderWay(); }));
        EXPECT_EQ(ends.load(), now + 1);
        EXPECT_EQ(GetModelRunEnd(model), RunEndFinished);
    }
}

// InitializeModel makes the run's start: the next command goes on from it to
// the finish, the start recorded once.
TEST_F(IdleAfter, InitializeModelLeavesTheRunAtItsStart)
{
    ASSERT_EQ(InitializeSimulatorTime(sim, 0.0, 0.01), 1);
    InitializeModel(model);
    EXPECT_EQ(StopSimulation(model), 0);
    ASSERT_EQ(StartSimulation(model, &Ended), 1);
    ASSERT_TRUE(WaitFor([&] { return ends.load() == 1 && !M().IsRunUnderWay(); }));
    EXPECT_EQ(GetModelRunEnd(model), RunEndFinished);
    const SampleArray* t = M().GetRecordedRun("T");
    ASSERT_NE(t, nullptr);
    // 0.01 at rows every 0.001: 11 rows, the start's among them.
    EXPECT_EQ(t->GetSize(), 11);
    EXPECT_DOUBLE_EQ((*t)[0], 90.0);
    EXPECT_NEAR((*t)[t->GetSize() - 1], 20.0 + 70.0 * std::exp(-0.005), 1e-4);
}

// GenerateCCode, given a target, is refused while the model runs, as the
// dialog is: nothing is written, and the run goes on; afterwards it writes.
TEST_F(IdleAfter, GenerateCCodeIsRefusedWhileTheModelRuns)
{
    const fs::path templates = dir / "templates", out = dir / "generated";
    fs::create_directories(templates);
    fs::create_directories(out);
    std::ofstream(templates / "model.c") << "/* %EXPERIMENT_NAME% */\n";
    std::ofstream(dir / "targets.ini") << "[targets]\nT\n\n[T]\ntargetName = T\ntemplateDirectory = templates\n"
                                          "templateFiles = model.c\ntargetDirectory = "
                                       << out.string() << "\n";
    CCodeGenerator* generator = GeneratorOfModel(model);
    ASSERT_NE(generator, nullptr);
    ASSERT_EQ(generator->LoadTargetsFile((dir / "targets.ini").string()), 1);
    generator->SelectTarget(0);
    ASSERT_NO_FATAL_FAILURE(Start([&] { return StartSimulation(model, &Ended); }));
    EXPECT_EQ(GenerateCCode(model), 0);
    EXPECT_EQ(simtest::LastLogLine(), "Error: Simulation Still running: Stop simulation first.");
    EXPECT_FALSE(fs::exists(out / "model.c"));
    EXPECT_EQ(M().GetRunState(), RunRunning);
    ASSERT_NO_FATAL_FAILURE(StopAndSeeOneEnd());
    EXPECT_EQ(GenerateCCode(model), 1) << simtest::LastLogLine();
    EXPECT_TRUE(fs::exists(out / "model.c"));
}

}  // namespace
