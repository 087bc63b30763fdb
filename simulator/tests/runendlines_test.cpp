// The lines a run's end posts are in the log before the caller hears of
// the end: a caller may end the process (the command-line driver) or
// unload the library at once, and a line posted later is lost ("Finished
// Simulation" once came after the completion and was missing from the
// driver's standard error in about half of its runs on a busy machine).
// Every kind of end, as one table: a run to its finish time, a run that
// fails, a run the model stops, a run stopped from outside, a real-time
// run and a series of runs. (A run the external link drives reports its
// end to the master; a user's stop of it posts its lines before
// StopSimulation returns: external_link_test.cpp.) The command line's own
// check runs the driver 200 times at once:
// tools/korvex/tests/check_outputs_inventory.py.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/simulationlock.h"
#include "simulator/app/messagelog.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"
#include "simulator/multirun/multirunexports.h"
#include "multirunfilestest.h"
#include "simulatortest.h"

namespace {

// What the log held when the caller heard of the end, taken on the
// model's thread in the completion callback itself.
std::mutex seenMutex;
std::string seenAtEnd;
std::atomic<int> ends{0};

void RunEnded()
{
    LogSnapshot log;
    const bool taken = GetLogSnapshot(log);
    {
        std::lock_guard<std::mutex> hold(seenMutex);
        seenAtEnd = taken ? log.text : "(no snapshot)";
    }
    ++ends;
}

// T' = -k (T - Ta), T(0) = 90; with `stops` the model stops once T falls
// below 25.
std::string CoolingModel(bool stops)
{
    std::string text =
        "Model cooling version 1\n#DParam 2\n#real k\n#real Ta\n#DIncond 1\n#real T0\n#DVariable 1\n"
        "#real excess\n#Dstate_ind 1\n#real T\n#DRate_ind 1\n#real dT\n#DUnnamed 1\n#real\n"
        "#Edynamic 3\nsub U0 s0 P1\nmul U0 U0 P0\nmul R0 U0 -1\n";
    text += stops ? "#Eoutputs 3\nsub V0 s0 P1\nbge 2 s0 25\nstop\n" : "#Eoutputs 1\nsub V0 s0 P1\n";
    return text;
}

std::string CoolingExperiment(double k, double finish, const std::string& method, double step,
                              const std::string& more = "")
{
    return "[Parameters]\n\"k\"\t" + std::to_string(k) +
           "\n\"Ta\"\t20\n\n[Initial Values]\n\"T0\"\t90\n\n[Run Specifications]\nStartTime\t0\nFinishTime\t" +
           std::to_string(finish) + "\n1\n" + method + "\n\t" + std::to_string(step) + "\n0\n\n" + more;
}

const char* const kSweep =
    "[Multiple Run Specifications]\nSteps\t3\nJoinParameterVariation\t1\nDrawDuringSimulation\t0\n"
    "MultipleRunType\tMultipleRun\nOptimizationVariable\t\"T\"\nResultVarUsage\t0\nNumberOfVariables\t1\n"
    "\"k\"\t0.1\t0.3\tlinear\tuniform\t0.1\t1\t1\nNominalValue\t0.1\n";

struct RunEnd {
    const char* name;
    bool modelStops;
    std::string experiment;
    // Starts the run or series with RunEnded as its callback, and does
    // what ends it when that is not the run itself.
    std::function<void(int model)> run;
    const char* lastLine;  // a line the log must hold when the end is heard of
    int times;
};

void PrintTo(const RunEnd& e, std::ostream* os) { *os << e.name; }

void Start(int model) { ASSERT_EQ(StartSimulation(model, &RunEnded), 1); }

const RunEnd kRunEnds[] = {
    {"ToTheFinishTime", false, CoolingExperiment(0.5, 10, "RungeKutta4", 0.05), Start, "Finished Simulation", 20},
    // T grows by 1000 per unit of time and soon passes every double.
    {"Failed", false, CoolingExperiment(-1000, 10, "RungeKutta4", 0.05), Start, "Error: ", 20},
    {"StoppedByTheModel", true, CoolingExperiment(0.5, 10, "RungeKutta4", 0.05), Start, "Finished Simulation", 20},
    {"StoppedFromOutside", false, CoolingExperiment(0.5, 1e4, "Euler", 1e-3),
     [](int model) {
         Start(model);
         // Asked until it ends: a request before the run began finds
         // nothing to stop.
         const int before = ends.load();
         while (ends.load() == before) {
             StopSimulation(model);
             std::this_thread::sleep_for(std::chrono::milliseconds(2));
         }
     },
     "Simulation interrupted", 10},
    {"InRealTime", false, CoolingExperiment(0.5, 0.2, "RungeKutta4", 0.05),
     [](int model) {
         ModelFromIndex(model)->performRealtime = 1;
         Start(model);
     },
     "Finished Simulation", 5},
    {"ASeries", false, CoolingExperiment(0.5, 10, "RungeKutta4", 0.05, kSweep),
     [](int model) { ASSERT_EQ(StartMultipleRunSimulation(model, &RunEnded), 1); }, "Multiple Run Finished", 10},
};

class RunEndLines : public simtest::MultipleRunFilesTest, public ::testing::WithParamInterface<RunEnd> {};

TEST_P(RunEndLines, AreInTheLogBeforeTheCallerHearsOfTheEnd)
{
    const RunEnd& e = GetParam();
    ASSERT_TRUE(LoadFiles("cooling", CoolingModel(e.modelStops), e.experiment, {"RungeKutta4", "Euler"}));
    for (int time = 0; time < e.times; ++time) {
        ASSERT_TRUE(SendLogCommand(ID_LOG_CLEAR));
        const int before = ends.load();
        e.run(model);
        ASSERT_TRUE(simtest::WaitFor([&] { return ends.load() > before; })) << time;
        // Once the command has let the model go, nothing more may come.
        {
            platform::SingleLock idle(GlobalSimulationMutex(), true);
        }
        LogSnapshot after;
        ASSERT_TRUE(GetLogSnapshot(after));
        std::string atEnd;
        {
            std::lock_guard<std::mutex> hold(seenMutex);
            atEnd = seenAtEnd;
        }
        EXPECT_NE(atEnd.find(e.lastLine), std::string::npos) << "run " << time << ", the log at the end:\n" << atEnd;
        ASSERT_EQ(after.text, atEnd) << "run " << time << ": lines posted after the caller heard of the end";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryEnd, RunEndLines, ::testing::ValuesIn(kRunEnds),
                         [](const ::testing::TestParamInfo<RunEnd>& info) { return info.param.name; });

}  // namespace
