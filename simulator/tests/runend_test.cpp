// How a model says its last run ended: finished at the finish time, stopped
// by the model, ended by an error (also one at the very last step, which
// leaves the samples at the finish time), or interrupted.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <ostream>
#include <string>

#include "modelfiletest.h"
#include "platform/tests/waitfor.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/model/breakpoint.h"
#include "simulator/model/breakpointlist.h"
#include "simulator/model/model.h"
#include "simulator/model/runend.h"
#include "simulator/model/tables.h"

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

TEST(RunEnd, AnUnknownModelHasNone)
{
    EXPECT_EQ(GetModelRunEnd(-1), RunEndNone);
    EXPECT_EQ(GetModelRunEnd(1 << 20), RunEndNone);
}

}  // namespace
