// The state a caller reads once it hears of a run's end is the one the run is
// left in. A stop answered in the run's set-up (in one of its passes, or when
// the set-up is over and the caller already sees the run running) ends the
// run before its callback is called, and the command that follows acts on
// that state: a run stopped at its start is continued, a run that never began
// is started afresh.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <ostream>
#include <string>

#include "platform/simulationlock.h"
#include "platform/trace.h"
#include "simulator/tests/runcontract/runcontractfixture.h"

namespace runcontract {
namespace {

std::atomic<Model*> endingModel{nullptr};
std::atomic<int> stateAtEnd{-1};
// The callback looks at the state as a caller's callback does.
void EndedAndLooked()
{
    if (Model* m = endingModel.load()) stateAtEnd = m->GetRunState();
    ++ends;
}

struct SetUpStop {
    const char* pass;  // the trace line of the pass the stop comes in
    int leftIn;        // the state the run is left in
};

void PrintTo(const SetUpStop& stop, std::ostream* out) { *out << stop.pass; }

const SetUpStop kSetUpStops[] = {
    {"set-up pass: the variables' values cleared", RunIdle},
    {"set-up pass: the simulator initialised", RunIdle},
    {"set-up pass: the recorded names bound", RunIdle},
    {"set-up pass: the new runs made and sized", RunIdle},
    // The run is set up and seen running: the stop ends it at its start.
    {"set-up pass: the plots drawn for the run begun", RunStopRequested},
};

class EndState : public RunContractFixture, public ::testing::WithParamInterface<SetUpStop> {
protected:
    int RunsOfT() { return GetPlotManagerVariableDataList(plots)->Find("T")->GetRunCount(); }
    // Read at the run's hand-over between two steps, as a caller reads the
    // results of a run going on.
    int RowsOfT()
    {
        platform::SingleLock lock(GlobalSimulationMutex());
        if (!lock.Lock(kCommandLockWaitMs)) return -1;
        const SampleArray* t = M().GetRecordedRun("T");
        return t ? t->GetSize() : 0;
    }
};

TEST_P(EndState, AStopInTheSetUpSettlesTheStateBeforeTheCallback)
{
    const SetUpStop& c = GetParam();
    // The pass waits, on the model's thread, for the caller's stop.
    std::atomic<bool> armed{true}, reached{false}, stopped{false};
    const platform::TraceSink previous = platform::SetTraceSink([&](const char* line) {
        if (std::strcmp(line, c.pass) != 0 || !armed.exchange(false)) return;
        reached = true;
        WaitFor([&] { return stopped.load(); });
    });
    endingModel = &M();
    stateAtEnd = -1;
    ASSERT_EQ(StartSimulation(model, &EndedAndLooked), 1);
    const bool inPass = WaitFor([&] { return reached.load(); });
    if (inPass && c.leftIn == RunStopRequested) {
        EXPECT_EQ(M().GetRunState(), RunRunning);
    }
    EXPECT_EQ(StopSimulation(model), 1);
    stopped = true;
    ASSERT_TRUE(inPass);
    ASSERT_TRUE(WaitFor([&] { return ends.load() == 1; }));
    {
        // Once the model's thread has let go of the lock the run is over.
        platform::SingleLock lock(GlobalSimulationMutex());
        ASSERT_TRUE(lock.Lock(kCommandLockWaitMs));
        EXPECT_EQ(M().GetRunState(), c.leftIn);
    }
    platform::SetTraceSink(previous);
    EXPECT_EQ(stateAtEnd.load(), c.leftIn) << "the callback heard of the end before the run was left";
    EXPECT_EQ(GetModelRunEnd(model), RunEndInterrupted);
    EXPECT_EQ(ends.load(), 1);

    // Continued: one run, from the start, whichever way the first ended.
    ASSERT_EQ(ContinueSimulation(model, &EndedAndLooked), 1);
    ASSERT_TRUE(WaitFor([&] { return RowsOfT() > 2; }));
    EXPECT_EQ(StopSimulation(model), 1);
    ASSERT_TRUE(WaitFor([&] { return ends.load() == 2 && !M().IsRunUnderWay(); }));
    EXPECT_EQ(stateAtEnd.load(), RunStopRequested);
    EXPECT_EQ(RunsOfT(), 1) << "a run stopped at its start was not continued";
    EXPECT_EQ((*M().GetRecordedRun("T"))[0], 90.0);
    endingModel = nullptr;
    RunsAgain();
}

INSTANTIATE_TEST_SUITE_P(SetUpPasses, EndState, ::testing::ValuesIn(kSetUpStops),
                         [](const ::testing::TestParamInfo<SetUpStop>& info) {
                             return "Pass" + std::to_string(info.index);
                         });

}  // namespace
}  // namespace runcontract
