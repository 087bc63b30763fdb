#pragma once
// The model, experiment and fixture of the tests of calls made while a model
// runs: a model bound to its own simulator and plot manager, a run (or a
// series) that goes on until it is stopped, and the checks that it ended as
// a run does and that the model runs again.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "simulator/experiment/experimentexports.h"
#include "simulator/model/model.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/runend.h"
#include "simulator/model/tables.h"
#include "simulator/plots/plotexports.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/samplearray.h"
#include "simulator/tests/simulatortest.h"

namespace runcontract {

namespace fs = std::filesystem;

using simtest::WaitFor;

inline std::atomic<int> ends{0};
inline void Ended() { ++ends; }

// The cooling model: T' = -k (T - Ta), an output excess = T - Ta.
inline const char* const kModel =
    "Model cooling version 1\n#DParam 2\n#real k\n#real Ta\n#DIncond 1\n#real T0\n#DVariable 1\n#real excess\n"
    "#Dstate_ind 1\n#real T\n#DRate_ind 1\n#real dT\n#DUnnamed 1\n#real\n#Edynamic 3\nsub U0 s0 P1\nmul U0 U0 P0\n"
    "mul R0 U0 -1\n#Eoutputs 1\nsub V0 s0 P1\n";

// Euler at a tiny step to a far finish time: a run (and each run of the
// sweep) goes on until it is stopped, recording a row every millisecond of
// model time only.
inline const char* const kExperiment =
    "[Parameters]\n\"k\"\t0.5\n\"Ta\"\t20\n\n[Initial Values]\n\"T0\"\t90\n\n[Run Specifications]\nStartTime\t0\n"
    "FinishTime\t20000\nOutputAfterEach\t1\nOutputAfterEachTime\t0.001\n1\nEuler\n\t1e-05\n0\n\n"
    "[Multiple Run Specifications]\nSteps\t3\nDrawDuringSimulation\t0\nMultipleRunType\tMultipleRun\n"
    "OptimizationVariable\t\"T\"\nResultVarUsage\t0\nNumberOfVariables\t1\n"
    "\"k\"\t0.1\t0.5\tlinear\tuniform\t0.3\t0.1\t1\nNominalValue\t0.5\n";

constexpr double kFinish = 20000.0;

// One call with the run's handles: `refused` says that it gave its neutral
// value (for the calls that must refuse while the model runs).
struct Call {
    const char* name;
    std::function<bool()> refused;
};

// A change of what a run uses: the export's name and the call.
struct Change {
    const char* name;
    std::function<void()> call;
};

class RunContractFixture : public simtest::TablesTest {
protected:
    void SetUp() override
    {
        TablesTest::SetUp();
        dir = fs::path(::testing::TempDir()) / ("runcontract_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        std::ofstream(dir / "cooling.l") << kModel;
        std::ofstream(dir / "cooling.exp") << kExperiment;
        sim = CreateSimulator();
        method = CreateIntegrationMethodByName(sim, "Euler");
        ASSERT_GE(method, 0);
        model = CreateModelWithSimulator("cooling", sim);
        ASSERT_GE(model, 0);
        plots = M().GetPlotManager();
        ASSERT_EQ(LoadModel(model, (dir / "cooling.l").string().c_str()), 1);
        ASSERT_EQ(LoadExperiment(model, (dir / "cooling.exp").string().c_str()), 1);
        ASSERT_EQ(GetFinishTime(sim), kFinish);
        ASSERT_NE(PlotManagerAcquireVariableData(plots, "T", nullptr), nullptr);
        ends = 0;
    }
    void TearDown() override
    {
        if (model >= 0) ClearModel(model);
        fs::remove_all(dir);
        TablesTest::TearDown();
    }
    Model& M() { return *ModelFromIndex(model); }

    // Started, and seen stepping (a run of the series, for a series).
    void Start(const std::function<int()>& start)
    {
        ASSERT_EQ(start(), 1);
        ASSERT_TRUE(WaitFor([&] { return M().GetRunState() == RunRunning; }));
    }
    // Stopped: the caller hears of the end once, and the model is idle.
    void StopAndSeeOneEnd()
    {
        EXPECT_EQ(ends.load(), 0) << "the run ended before it was stopped";
        EXPECT_EQ(StopSimulation(model), 1);
        ASSERT_TRUE(WaitFor([&] { return ends.load() >= 1 && !M().IsRunUnderWay(); }));
        EXPECT_EQ(ends.load(), 1);
    }
    // The model is whole and runs again, to its end: a short run.
    void RunsAgain()
    {
        EXPECT_NE(SimulatorFromIndex(sim), nullptr);
        EXPECT_EQ(M().GetBoundSimulator(), SimulatorFromIndex(sim));
        EXPECT_NE(M().GetBoundPlotManager(), nullptr);
        EXPECT_EQ(GetFinishTime(sim), kFinish) << "a call moved the run's times";
        EXPECT_NE(GetMemorySpace(model, "T"), nullptr);
        ASSERT_EQ(InitializeSimulatorTime(sim, 0.0, 0.01), 1);
        const int before = ends.load();
        ASSERT_EQ(StartSimulation(model, &Ended), 1);
        ASSERT_TRUE(WaitFor([&] { return ends.load() > before && !M().IsRunUnderWay(); }));
        EXPECT_EQ(ends.load(), before + 1);
        EXPECT_EQ(GetModelRunEnd(model), RunEndFinished);
        const SampleArray* t = M().GetRecordedRun("T");
        ASSERT_NE(t, nullptr);
        ASSERT_GT(t->GetSize(), 0);
        // T(0.01) = Ta + (T0 - Ta) exp(-0.01 k), Euler's error well below the
        // tolerance (a sweep leaves its k behind).
        const double k = *GetMemorySpace(model, "k");
        EXPECT_NEAR((*t)[t->GetSize() - 1], 20.0 + 70.0 * std::exp(-0.01 * k), 1e-4);
    }

    // `calls` made while a run goes on: the run still runs after them, ends
    // as interrupted once stopped, and the model runs again.
    void CallDuringARun(const std::function<void()>& calls)
    {
        ASSERT_NO_FATAL_FAILURE(Start([&] { return StartSimulation(model, &Ended); }));
        calls();
        EXPECT_EQ(M().GetRunState(), RunRunning) << "a call ended the run";
        ASSERT_NO_FATAL_FAILURE(StopAndSeeOneEnd());
        EXPECT_EQ(GetModelRunEnd(model), RunEndInterrupted);
        ASSERT_NO_FATAL_FAILURE(RunsAgain());
    }
    // The same while a series goes on.
    void CallDuringASeries(const std::function<void()>& calls)
    {
        ASSERT_NO_FATAL_FAILURE(Start([&] { return StartMultipleRunSimulation(model, &Ended); }));
        calls();
        EXPECT_TRUE(M().IsRunUnderWay()) << "a call ended the series";
        ASSERT_NO_FATAL_FAILURE(StopAndSeeOneEnd());
        ASSERT_NO_FATAL_FAILURE(RunsAgain());
    }

    // Runs `calls` on a thread of its own, as a second front-end thread
    // would make them, and reports each failure they add to the list.
    static void OnAnotherThread(const std::function<void(std::vector<std::string>& failures)>& calls)
    {
        std::vector<std::string> failures;
        std::thread caller([&] { calls(failures); });
        caller.join();
        for (const std::string& f : failures) ADD_FAILURE() << f;
    }

    // Each change, made while the model runs, is refused with its log line.
    void EachChangeSaysWhy(const std::vector<Change>& changes)
    {
        for (const Change& c : changes) {
            c.call();
            EXPECT_EQ(simtest::LastLogLine(), RefusalLine(c.name));
        }
    }

    // The log line of a change refused while the model runs.
    std::string RefusalLine(const char* name)
    {
        char modelName[64] = "";
        GetModelName(model, modelName, sizeof modelName);
        return std::string("Error: ") + name + " refused while the model \"" + modelName +
               "\" runs: stop the run and wait for its end first";
    }


    fs::path dir;
    int sim = -1, method = -1, model = -1, plots = -1;
};

}  // namespace runcontract
