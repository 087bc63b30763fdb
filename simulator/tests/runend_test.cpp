// How a model says its last run ended: finished at the finish time, stopped
// by the model, ended by an error (also one at the very last step, which
// leaves the samples at the finish time), or interrupted.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "kernel/methods/integrationmethod.h"
#include "kernel/simulator.h"
#include "modelfiletest.h"
#include "platform/tests/waitfor.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/model/breakpoint.h"
#include "simulator/model/breakpointlist.h"
#include "simulator/model/model.h"
#include "simulator/model/runend.h"
#include "simulator/model/tables.h"
#include "simulator/plots/plotmanager.h"

namespace {

std::atomic<int> completions{0};
void Completed() { ++completions; }

// x' = v, v' = -4x by Euler's step 0.01 from 0 to 1, with extra output lines
// that may use the unnamed cells U0 .. U3.
std::string Oscillator(const std::string& outputs, int outputCount)
{
    return "Model osc version 1\n#DIncond 2\n#real x0\n#real v0\n#DVariable 1\n#real shown\n"
           "#Dstate_ind 2\n#real x\n#real v\n#DRate_ind 2\n#real dx\n#real dv\n"
           "#DUnnamed 4\n#real\n#real\n#real\n#real\n"
           "#Edynamic 2\nmov R0 s1\nmul R1 s0 -4\n#Eoutputs " +
           std::to_string(outputCount + 1) + "\nmov V0 s0\n" + outputs;
}

struct RunEndCase {
    const char* label;
    std::string model;
    int end;
};

void PrintTo(const RunEndCase& c, std::ostream* out) { *out << c.label; }

const RunEndCase kCases[] = {
    {"ReachesTheFinishTime", Oscillator("", 0), RunEndFinished},
    {"StopInstruction", Oscillator("tim U0\nblt 2 U0 0.5\nstop\n", 3), RunEndStopped},
    // log of 0.5 - t throws once t passes 0.5.
    {"ErrorCaught", Oscillator("tim U0\nsub U1 0.5 U0\nlog U2 U1\n", 3), RunEndFailed},
    // "shown" becomes infinite at the last step only: the samples reach the
    // finish time, but the run ended in an error.
    {"InfiniteAtTheLastStep", Oscillator("tim U0\ntge U1 U0 0.995\nmul U2 U1 1e308\nmul V0 U2 10\n", 4),
     RunEndFailed},
    {"StartFails", Oscillator("log U0 -1\n", 1), RunEndFailed},
};

class RunEndTest : public simtest::ModelFileTest, public ::testing::WithParamInterface<RunEndCase> {
protected:
    void LoadForOneSecond(const std::string& text)
    {
        ASSERT_EQ(Load(text), 1);
        // Sets the times even where the model cannot start.
        InitializeSimulatorTime(sim, 0.0, 1.0);
    }
    // Runs (or continues) and waits for the completion.
    void Run()
    {
        const int before = completions;
        StartSimulation(model, &Completed);
        ASSERT_TRUE(platform::WaitFor([&] { return completions.load() > before; }));
    }
};

TEST_P(RunEndTest, TheModelKnowsHowItsRunEnded)
{
    ASSERT_NO_FATAL_FAILURE(LoadForOneSecond(GetParam().model));
    EXPECT_EQ(GetModelRunEnd(model), RunEndNone);
    ASSERT_NO_FATAL_FAILURE(Run());
    EXPECT_EQ(GetModelRunEnd(model), GetParam().end);
}

INSTANTIATE_TEST_SUITE_P(Models, RunEndTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RunEndCase>& info) { return info.param.label; });

// A breakpoint interrupts; continuing then finishes, and the new end replaces
// the old.
TEST_F(RunEndTest, ABreakpointInterruptsAndContinuingFinishes)
{
    ASSERT_NO_FATAL_FAILURE(LoadForOneSecond(Oscillator("", 0)));
    Model* m = ModelFromIndex(model);
    auto b = std::make_unique<BreakPoint>(m);
    b->SetBreakVariableName("shown");
    b->kind = BreakPoint::Less;
    b->compareValue = 0.0;
    m->BreakPoints().Append(std::move(b));
    *GetMemorySpace(model, "x0") = 1.0;
    ASSERT_NO_FATAL_FAILURE(Run());
    EXPECT_EQ(GetModelRunEnd(model), RunEndInterrupted);
    ASSERT_NO_FATAL_FAILURE(Run());
    EXPECT_EQ(GetModelRunEnd(model), RunEndFinished);
}

// An endless run goes on past its finish time, span after span, until it is
// stopped; the caller then hears of its end.
TEST_F(RunEndTest, AnEndlessRunReportsItsEndWhenStopped)
{
    ASSERT_NO_FATAL_FAILURE(LoadForOneSecond(Oscillator("", 0)));
    ModelFromIndex(model)->endless = 1;
    const int before = completions;
    StartSimulation(model, &Completed);
    const double* time = GetSimulationTime(sim);
    ASSERT_NE(time, nullptr);
    ASSERT_TRUE(platform::WaitFor([&] {
        platform::SingleLock lock(GlobalSimulationMutex(), true);
        return *time > 3.5;
    }));
    EXPECT_EQ(completions.load(), before);
    // Between two spans the model is not running and takes no stop request.
    ASSERT_TRUE(platform::WaitFor([&] {
        StopSimulation(model);
        return completions.load() > before;
    }));
    EXPECT_EQ(GetModelRunEnd(model), RunEndInterrupted);
}

// With an output grid a row is the first step after each grid point (the
// method does not shorten its steps to meet it); the state at the finish
// time, which the last call computes past the last grid row, is recorded
// too. Without the grid every step is a row, the last one at the finish.
TEST_F(RunEndTest, ARunRecordsTheStateAtItsFinishTimeOnce)
{
    const struct {
        int grid;
        std::vector<double> times;
    } cases[] = {
        {1, {0.0, 0.3125, 0.5625, 0.8125, 1.0}},
        {0, {0.0, 0.25, 0.5, 0.75, 1.0}},
    };
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(LoadForOneSecond(Oscillator("", 0)));
        const int plots = CreatePlotManager();
        ASSERT_EQ(SetSimulatorAndPlotManager(model, sim, plots), 1);
        PlotManagerAcquireVariableData(plots, "time", nullptr);
        Simulator* s = SimulatorFromIndex(sim);
        auto* euler = dynamic_cast<ExplicitFixedStep*>(s->GetIntegrationMethod());
        ASSERT_NE(euler, nullptr);
        // Exact in binary: the grid's points fall on steps.
        euler->SetStepSize(c.grid ? 0.0625 : 0.25);
        s->outputAfterEach = c.grid;
        s->outputAfterEachTime = 0.25;
        ASSERT_NO_FATAL_FAILURE(Run());
        EXPECT_EQ(GetModelRunEnd(model), RunEndFinished);
        const SampleArray* times = GetPlotManagerVariableDataList(plots)->Find("time")->GetRun(0);
        ASSERT_NE(times, nullptr);
        EXPECT_EQ(std::vector<double>(times->GetData(), times->GetData() + times->GetSize()), c.times) << c.grid;
        s->outputAfterEach = 0;
        ClearPlotManager(plots);
    }
}

// At the end of each span an endless run keeps the span just ended, from
// its first row on: after a stop the rows are consecutive steps beginning at
// the end of a span, one span to two (two when the stop comes after the last
// step of a span, before the span is closed).
TEST_F(RunEndTest, AnEndlessRunKeepsTheLastWholeSpan)
{
    ASSERT_NO_FATAL_FAILURE(LoadForOneSecond(Oscillator("", 0)));
    const int plots = CreatePlotManager();
    ASSERT_EQ(SetSimulatorAndPlotManager(model, sim, plots), 1);
    PlotManagerAcquireVariableData(plots, "time", nullptr);
    ModelFromIndex(model)->endless = 1;
    const int before = completions;
    StartSimulation(model, &Completed);
    const double* time = GetSimulationTime(sim);
    ASSERT_NE(time, nullptr);
    ASSERT_TRUE(platform::WaitFor([&] {
        platform::SingleLock lock(GlobalSimulationMutex(), true);
        return *time > 3.5;
    }));
    ASSERT_TRUE(platform::WaitFor([&] {
        StopSimulation(model);
        return completions.load() > before;
    }));
    const SampleArray* times = GetPlotManagerVariableDataList(plots)->Find("time")->GetRun(0);
    ASSERT_NE(times, nullptr);
    const int n = times->GetSize();
    ASSERT_GT(n, 100);
    EXPECT_NEAR((*times)[0], std::round((*times)[0]), 1e-9);
    EXPECT_GE((*times)[0], 1.0);
    EXPECT_GE((*times)[n - 1] - (*times)[0], 1.0 - 1e-9);
    EXPECT_LE((*times)[n - 1] - (*times)[0], 2.0 + 1e-9);
    for (int i = 1; i < n; ++i) ASSERT_NEAR((*times)[i] - (*times)[i - 1], 0.01, 1e-9) << i;
    ClearPlotManager(plots);
}

TEST(RunEnd, AnUnknownModelHasNone)
{
    EXPECT_EQ(GetModelRunEnd(-1), RunEndNone);
    EXPECT_EQ(GetModelRunEnd(1 << 20), RunEndNone);
}

}  // namespace
